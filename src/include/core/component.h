// The component model: names, the component root class, blocks (inputs), sources (outputs on a
// clock), the global registry and its dummy block.
//
// Samples travel by direct calls: a component emits value v on output line k with
//   EmitSample(k, v);   (the receiver's input routine is called directly);
// a block's stored input routine collects its inputs and, when the set is complete, computes and
// emits in the same way; a source's stored output routine is polled once per cycle of its clock.
#pragma once

#include "Sgl_types.h"
#include "core/clock_groups.h"
#include "core/ports.h"

#include <algorithm>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Connects the output port's lines one to one to the input port's lines; a line that already
// feeds a block is routed through an automatic splitter. False (with an error) on failure.
bool operator>>(const Sgl::output& out, const Sgl::input& in);
// The same connection written the other way round.
bool operator<<(const Sgl::input& in, const Sgl::output& out);

namespace Sgl {

class MacroStack;
class ComponentTestAccess;
namespace dot {
class ExportState;
}
namespace kit {
struct PortAccess;
}
class RoutineSlot;

// Colour tables of the diagram export: clock domains, and edges by output line.
extern std::vector<std::string> DOT_colors;
extern std::vector<std::string> DOT_edge_colors;

// The name of every component and macro.
class name {
 public:
  name();
  explicit name(const std::string& name_in);
  // Append == false replaces the name; true appends "<" + text + ">".
  void SetName(const std::string& name_in, bool Append = false);
  std::string GetName() const;

 private:
  std::string ObjectName;
};

// Holder of the connection operations used by operator>> and the constructors.
class _connect_class {
  friend bool ::operator>>(const Sgl::output& out, const Sgl::input& in);
  friend bool ::operator<<(const Sgl::input& in, const Sgl::output& out);

 protected:
  static bool connect(const output& out, const input& in, bool AllowSplit);
  static bool splitconnect(const output& out, const input& in);
  // Refuses (with its errors) joining line o of C to line j of K when copy blocks would form a
  // loop or K's copy line already has a producer; C_copy and K_copy are C and K as copy blocks.
  static bool RefusedByCopies(const char* where, Component_ptr C, unsigned o, u::Copy_ptr C_copy,
                              Component_ptr K, unsigned j, u::Copy_ptr K_copy);
  // Joins line o of C to line j of K when at least one of them is a copy block (C_copy, K_copy);
  // without `split` a connection that would need a splitter is refused with an error naming the
  // receiver it would displace.
  static bool ConnectCopyLine(Component_ptr C, unsigned o, u::Copy_ptr C_copy, Component_ptr K,
                              unsigned j, u::Copy_ptr K_copy, bool split);

 private:
  // Steps of splitconnect for one pair of lines.
  struct LinePair;
  static LinePair StartPair(Component_ptr C, unsigned o, Component_ptr K, unsigned j);
  // The producer, its current receiver and the destination.
  static void FindPairEnds(LinePair& pair);
  static bool RouteThroughNewSplitter(LinePair& pair);
  // The connection itself, by the first rule that applies; true when nothing failed.
  static bool JoinPair(const LinePair& pair);
  // P's line p goes back to the dummy block and its receiver R loses the connection.
  static void DetachReceiver(Component_ptr P, unsigned p, Block_ptr R, unsigned r);
  // An automatic splitter whose line 1 takes over (R, r) and whose line 0 feeds (D, d).
  static Component_ptr NewAutoSplitter(Block_ptr R, unsigned r, Component_ptr D, unsigned d,
                                       bool& ok);
  static bool IsAuto(Component_ptr component);
  // An automatic splitter that serves one producer's line, not a macro boundary.
  static bool IsOwnAuto(Component_ptr component);

  // Steps of ConnectCopyLine.
  // False, with the errors of a refused connection, when X's line x is fed or recorded already.
  static bool ReceiverFree(Component_ptr C, unsigned o, Block_ptr X, unsigned x);
  // False, with the errors of a refused connection, when X's line x is fed by a real component.
  static bool ReceiverUnfed(Component_ptr C, unsigned o, Block_ptr X, unsigned x);
  // True, with message 5, when a new receiver of copy line o would need a splitter.
  static bool WouldNeedSplitter(const char* where, Component_ptr C, unsigned o, u::Copy_ptr c,
                                const std::string& X_name, unsigned x);
  // X (a real receiver, or what a lower copy line stands for) becomes a receiver of copy line
  // `line`.
  static bool AttachToCopyLine(u::Copy_ptr c, unsigned line, Block_ptr X, unsigned x);
  // True when `hub` is also what a copy line below (c, line) stands for.
  static bool StandsForLowerLine(u::Copy_ptr c, unsigned line, Block_ptr hub);
  // The copy line's only receiver Y and the new X behind one new automatic splitter.
  static bool SplitCopyReceiver(u::Copy_ptr c, unsigned line, Block_ptr Y, unsigned y, Block_ptr X,
                                unsigned x);
  // X becomes one more receiver of the real line p of P (directly, or through a splitter).
  static bool FeedFromRealLine(Component_ptr P, unsigned p, Block_ptr X, unsigned x);
};

class Component : public virtual name, public _connect_class {
  friend class _connect_class;
  friend class Block;
  friend class Source;
  friend class Clock;
  friend class Macro;
  friend class MacroStack;
  friend class u::Copy;
  friend class ComponentTestAccess;
  friend class dot::ExportState;  // indexes the registry once per diagram export
  friend struct kit::PortAccess;
  friend class RoutineSlot;

 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // What a component is. Blocks, sources, file sources, clock triggers and copy blocks
  // override the matching conversion.
  virtual Block_ptr Convert2Block();
  virtual Source_ptr Convert2Source();
  virtual File_ptr Convert2File();
  virtual Clock_trigger_ptr Convert2ClockTrigger();
  virtual u::Copy_ptr Convert2Copy();
  // Called after every successful SetConstInput, with the constant tables already updated.
  virtual void RecalculateInitials();
  // Input port lookup; only blocks have inputs (the base version reports an error).
  virtual input& Input(const std::string& Name);
  virtual bool Reset();

  // Diagram export attributes.
  virtual std::string GetComponentEdgeParams_DOTfile(const unsigned& output_index);
  virtual std::string GetComponentNodeParams_DOTfile(const std::string& leading_space);
  virtual std::string GetComponentNodeParams_DOTfile();
  virtual bool UsePorts_DOTfile();
  static std::string GetHtmlNodeLabel_DOTfile(const unsigned long& no_of_inputs,
                                              const unsigned long& no_of_outputs,
                                              const std::string& node_name,
                                              const std::string& leading_space,
                                              const unsigned& border_width);
  // Node name in a DOT file: type word and registry index; empty when not registered.
  std::string GetComponentName_DOTfile();
  // The macro this component is hidden behind in the current export; null when drawn.
  Macro_ptr DOT_DrawAsMacro(Macro_ptr DrawnMacro);
  // Writes this component (unless done or hidden) and what it feeds downstream.
  void ComponentToDOTfile(std::ostream& dot_file, std::vector<bool>& ComponentDoneTable,
                          int64_t max_components_number, std::vector<bool>& UsedMacrosTable,
                          std::vector<Macro_ptr>& MacrosList, std::vector<bool>& UsedClocksTable,
                          std::vector<Clock_ptr>& ClocksList, Macro_ptr DrawnMacro,
                          Clock_ptr clock_ptr);
  // The edges leaving this component's output lines, then its constant inputs.
  void ComponentEdgesToDOTfile(std::ostream& dot_file, const std::string& this_name,
                               std::vector<bool>& UsedMacrosTable,
                               std::vector<Macro_ptr>& MacrosList, Macro_ptr DrawnMacro,
                               unsigned space_sep);

  // Called at the start of every cycle of each clock the component registered with.
  virtual void Notify(Clock_ptr clock);

  // Registry (the dummy block is entry 0).
  static int64_t GetNoOfComponentsInTable();
  static Component_ptr GetComponent(long index);

  // Listings written to the log: the names of all components; the blocks whose input runs on
  // `clock` (null: on no clock); every component with its kind, lines and clocks (and, with
  // list_outputs, where each output line goes); the blocks whose inputs are not all fed.
  static void ListComponents();
  static void ListComponents(Clock_ptr clock);
  static void ListOfAllComponents(bool list_outputs);
  static void CheckInputsOfAllComponents();

  unsigned GetNoOfOutputs() const { return NoOfOutputs; }
  // Null when there is no such line; line 0's clock unless the component is multi-clock.
  Clock_ptr GetOutputClock(unsigned OutputNo);

  void RegisterForNotification(Clock_ptr clock);
  void UnregisterNotifications();

  // Output ports.
  bool DefineOutput(const std::string& Name, const unsigned& OutputNo);
  bool DefineOutput(const std::string& Name, const unsigned& OutputNo_re,
                    const unsigned& OutputNo_im);
  bool DefineOutput(const std::string& Name, const std::vector<unsigned>& Outputs);
  // An empty name removes every output port.
  bool UndefineOutput(const std::string& Name);
  output& Output(const std::string& Name);

 protected:
  // Adds this component to the registry / removes it (both called by the constructor and
  // the destructor of Sgl::Component).
  void RegisterComponent();
  void UnregisterComponent();

  void SetNoOfOutputs(unsigned No, bool reset);
  // Appends one unconnected line; returns its index.
  int AddOutputLine();
  // The line feeds the dummy block again; its receiver's count and clock are left as they are.
  void ClearOutput(unsigned No);

  bool SetOutput(unsigned OutputNo, Component_ptr component, unsigned InputNo);
  bool SetOutput(Component_ptr Block, unsigned InputNo);

  // Who feeds input line InputNo of OutputBlock (a constant line counts as fed, with no
  // feeder). The first form reports a feed that ends at a copy block; the second follows copy
  // blocks to the real producer.
  static bool IsOutputConnectedToThisInput(Component_ptr OutputBlock, unsigned InputNo,
                                           Component_ptr& tempBlock, unsigned& tempNo);
  static bool IsOutputConnectedToThisInput2(Component_ptr OutputBlock, unsigned InputNo,
                                            Component_ptr& tempBlock, unsigned& tempNo);

  // Hands `value` to the receiver of output line `line`: a direct call of its stored input
  // routine. Every component emits through here, so the hop has one definition.
  inline void EmitSample(unsigned line, Float value);
  // A complex pair on lines `first` (real part, emitted first) and `first` + 1.
  inline void EmitPair(const Complex& value, unsigned first = 0);

  // The first receivers of the first output lines, copied from OutputBlocks and
  // OutputBlocks_InputNo (which stay the truth) so that a hop reads one record at a fixed place
  // in the emitter. SetOutputEntry, the one writer of those tables, refreshes the record. The
  // record holds the receiver's routine as well, so a hop touches nothing of the receiver
  // before the call (the receiver refreshes the copies whenever its routine is set).
  struct Hop {
    Block_ptr receiver;
    Block_Execute_ptr routine;
    uint32_t InputNo;
  };
  static constexpr unsigned NoOfHops = 4;
  Hop Hops[NoOfHops];
  inline void RefreshHop(unsigned line);

  // A feedback loop whose blocks all pass a sample on at once recurses without end. While
  // Execute runs, a hop that finds the stack below this address is refused instead (0: no run,
  // nothing is refused).
  static uintptr_t HopStackFloor;
  // Reports the loop once and drops the sample; every further hop of the run is dropped too.
  [[gnu::cold, gnu::noinline]] void RefuseRunawayHop(unsigned line);
  // Sets the floor for the outermost Execute of a thread and lifts it when that run ends.
  class HopGuard {
   public:
    HopGuard();
    ~HopGuard();
    HopGuard(const HopGuard&) = delete;
    HopGuard& operator=(const HopGuard&) = delete;
  };

  // Members in an order that leaves no holes: the flags share a word with Type, the line count
  // with the macro count.
  e::ComponentType Type;
  bool IsMultiClock;  // output lines run on different clocks
  bool AutoFree;      // destroyed when its last connected input is cleared

 private:
  bool IsAutoSplit;  // a splitter inserted by a connection

 protected:
  std::vector<Clock_ptr> OutputClocks;  // per output line
  std::vector<Block_ptr> OutputBlocks;  // receiver per line; the dummy block when unconnected
  std::vector<uint32_t> OutputBlocks_InputNo;  // receiver's input line per line
  uint32_t NoOfOutputs;

 private:
  uint32_t MacrosStackLength;

 protected:
  std::vector<output> DefinedOutputs;

 private:
  // One entry per RegisterForNotification call; made by the first (few components are notified).
  std::unique_ptr<std::vector<Clock_ptr>> NotificationClocks;
  // Macros (outermost first) under construction when this component was built.
  std::vector<Macro_ptr> MacrosStack;

  static int64_t GetComponentIndexInTable(Component_ptr component);

  // DefineOutput of any form: the check of every line (with DefineOutput's messages), then the
  // port itself.
  bool DefineOutputLines(const std::string& Name, const PortLines& Outputs);
  bool AddOutputPort(const std::string& Name, const PortLines& Outputs);

  // Steps of SetOutput: checks 1 to 4 (the receiver as a block, or null after the error);
  // the already-connected checks; the copy-block resolution; the join of the real line.
  Block_ptr CheckedReceiver(unsigned OutputNo, Component_ptr component, unsigned InputNo);
  bool ReportIfSplitterFeedsItself(Block_ptr E, unsigned q, unsigned e_line);
  static bool ReportIfLineTaken(Component_ptr Q, unsigned q, const std::string& E_name,
                                unsigned e_line);
  bool ReportIfInputTaken(unsigned OutputNo, Block_ptr E, unsigned e_line);
  bool ConnectThroughCopies(unsigned OutputNo, Block_ptr block, unsigned InputNo);
  void JoinLine(unsigned q, Block_ptr E, unsigned e_line);
  // The one place that writes an output line's receiver.
  void SetOutputEntry(unsigned k, Block_ptr receiver, unsigned receiver_line);

  // The first steps of both feeder searches: no feeder named yet; the block whose line is to be
  // searched, or null when `answer` already holds the result (not a block, or a constant line).
  static Block_ptr FeederSearchTarget(Component_ptr OutputBlock, unsigned InputNo,
                                      Component_ptr& tempBlock, unsigned& tempNo, bool& answer);
  // The registry scan behind both feeder searches: the first output line, in registry order, that
  // feeds input InputNo of target and is not a copy block's (true); otherwise false, with
  // tempBlock and tempNo naming the last copy-block line that feeds it, if any.
  static bool FindRawFeeder(Block_ptr target, unsigned InputNo, Component_ptr& tempBlock,
                            unsigned& tempNo);
  // IsOutputConnectedToThisInput2, answered from the running diagram export's index when there is
  // one.
  static bool DOT_FeederOf(Component_ptr OutputBlock, unsigned InputNo, Component_ptr& tempBlock,
                           unsigned& tempNo);

  // Registry order of two output lines.
  static bool ComesFirst(Component_ptr a, unsigned a_line, Component_ptr b, unsigned b_line) {
    return a->RegistrySlot != b->RegistrySlot ? a->RegistrySlot < b->RegistrySlot : a_line < b_line;
  }
  // Closes the holes that removals left, keeping the order; every loop over the table by index
  // calls it first.
  static void CompactRegistry();

  // Entries are appended; a removal leaves a hole (null) until the next compaction, so
  // registering and unregistering take constant time (amortised) and the order is kept.
  static Component_ptr* ComponentsTable;
  static int64_t ComponentsTableSize;
  static int64_t NoOfComponentsInTable;  // live components
  static int64_t ComponentsTableUsed;    // slots in use, holes included
  static constexpr uint64_t ComponentsTableSegmentSize = 1024;
  int64_t RegistrySlot;  // this component's slot; -1 when not registered

 protected:
  // Receiver of every unconnected output line; registry entry 0.
  static Block DummyBlock;
};

// A table of a few entries that holds up to N of them in itself and all of them on the heap once
// there are more: most blocks have one or two input lines and one feeder per line.
template <typename T, unsigned N>
class SmallTable {
 public:
  SmallTable() = default;
  SmallTable(const SmallTable&) = delete;
  SmallTable& operator=(const SmallTable&) = delete;
  ~SmallTable() { delete[] heap_; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return heap_ != nullptr ? heap_ : inline_; }
  const T* data() const { return heap_ != nullptr ? heap_ : inline_; }
  T& operator[](size_t k) { return data()[k]; }
  const T& operator[](size_t k) const { return data()[k]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& back() { return data()[size_ - 1]; }

  // Empty again, the heap released.
  void clear() {
    delete[] heap_;
    heap_ = nullptr;
    size_ = capacity_ = 0;
  }
  void assign(size_t count, const T& value) {
    clear();
    if (count > N) Grow(count);
    for (size_t k = 0; k < count; ++k) data()[k] = value;
    size_ = static_cast<uint32_t>(count);
  }
  void push_back(const T& value) {
    if (size_ == (heap_ != nullptr ? capacity_ : N)) Grow(2 * static_cast<size_t>(size_));
    data()[size_++] = value;
  }
  void pop_back() { --size_; }
  void swap(SmallTable& other) {
    std::swap(inline_, other.inline_);
    std::swap(heap_, other.heap_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void Grow(size_t capacity) {
    T* grown = new T[capacity];
    std::copy(data(), data() + size_, grown);
    delete[] heap_;
    heap_ = grown;
    capacity_ = static_cast<uint32_t>(capacity);
  }

  T inline_[N] = {};
  T* heap_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // of heap_
};

// A block's input routine, used as a plain function pointer. Setting it refreshes the copy
// that each line feeding the block keeps in its emitter's hop record.
class RoutineSlot {
 public:
  explicit RoutineSlot(Block_ptr owner) : owner_(owner) {}
  RoutineSlot(const RoutineSlot&) = delete;
  RoutineSlot& operator=(Block_Execute_ptr routine);
  RoutineSlot& operator=(const RoutineSlot& other) { return *this = other.routine_; }
  operator Block_Execute_ptr() const { return routine_; }

 private:
  Block_Execute_ptr routine_ = nullptr;
  Block_ptr owner_;
};

class Block : public virtual Component {
  friend class Component;
  friend class RoutineSlot;
  friend class _connect_class;
  friend class Clock;
  friend class u::Copy;
  friend struct kit::PortAccess;

 public:
  Block();
  ~Block() override;

  Block_ptr Convert2Block() override { return this; }
  input& Input(const std::string& Name) override;
  // Records the clock of an input line and propagates the derived output clocks downstream;
  // a null clock withdraws them.
  virtual void SetBlockInputClock(unsigned InputNo, Clock_ptr InputClock);
  // The line may receive a new connection (not constant, not fed yet).
  virtual bool IsInputAvailable(unsigned InputNo);

  unsigned GetNoOfInputs() const { return NoOfInputs; }
  Clock_ptr GetBlockInputClock(unsigned InputNo);

  bool DefineInput(const std::string& Name, const unsigned& InputNo);
  bool DefineInput(const std::string& Name, const unsigned& InputNo_re, const unsigned& InputNo_im);
  bool DefineInput(const std::string& Name, const std::vector<unsigned>& Inputs);
  // An empty name removes every input port.
  bool UndefineInput(const std::string& Name);

  // Constant inputs: the first line of the port (and the line after it for the two-value forms).
  bool SetConstInput(const std::string& InputName, Float value);
  bool SetConstInput(const std::string& InputName, Float real_value, Float imag_value);
  bool SetConstInput(const std::string& InputName, Complex value);

  // Default input routine: warns and discards the sample.
  static void DummyExecute(Block_ptr block, uint32_t InputNo, Float value, Component_ptr Caller);

 protected:
  void SetNoOfInputs(unsigned No_real, unsigned No_complex, bool AllowForConstantInputs);
  void SetNoOfInputs(unsigned No_real, bool AllowForConstantInputs);
  // Takes one connection off the count; true when the block should now be deleted.
  bool ClearInput(unsigned InputNo);
  unsigned FindOutputIndex_by_InputIndex(unsigned InputIndex);
  // L/M by which OutputClock runs faster than InputClock; false only when both are 1.
  bool GetMultirateFactorsFromClocks(Clock_ptr InputClock, Clock_ptr OutputClock, int64_t& L,
                                     int64_t& M, bool ClocksShouldBeSynchronous);

  std::vector<input> DefinedInputs;
  SmallTable<Clock_ptr, 2> InputClocks;  // per input line; null until a connection hands one over
  clock_groups ClockGroups;
  uint32_t NoOfInputs;
  uint32_t NoOfInputsProcessed;  // inputs arrived in the current set
  uint32_t NoOfRealInputs;       // real lines first, then complex pairs
  uint32_t NoOfInputsConnected;
  uint32_t InitialNoOfInputsProcessed;  // number of constant lines
  bool IsComplex_real_odd;
  bool IsUsingConstants;
  bool BlockAllowsForConstantInputs;
  bool IsMultirate;
  std::vector<Float> ConstantInputValues;
  std::vector<bool> IsConstantInput;

  // Every output line (of any component, copy blocks included) whose receiver is this block,
  // kept by the one function that writes the output tables.
  struct FeedRecord {
    Component_ptr feeder;
    uint32_t feeder_line;
    uint32_t input_line;
  };
  SmallTable<FeedRecord, 1> Feeders;

 public:
  RoutineSlot Execute_ptr{this};  // input routine

 private:
  // The line is a constant input.
  bool IsConstantLine(unsigned InputNo) const {
    return IsUsingConstants && InputNo < IsConstantInput.size() && IsConstantInput[InputNo];
  }

  // True, with an error line, when one of `count` lines from `first` is fed or recorded by a
  // macro boundary.
  bool ReportIfLinesFed(unsigned first, unsigned count);

  // DefineInput of any form: the check of every line (with DefineInput's messages), then the
  // port itself.
  bool DefineInputLines(const std::string& Name, const PortLines& Inputs);
  bool AddInputPort(const std::string& Name, const PortLines& Inputs);

  // Marks `count` lines from `first` constant with `values` and recounts the constant lines.
  void StoreConstants(unsigned first, const Float* values, unsigned count);

  // Steps of SetBlockInputClock.
  // The group "all" of every line, for a block that declared no groups.
  void CreateClockGroupAll();
  // Every derived output clock becomes null, downstream too.
  void WithdrawOutputClocks();
  // Stores the line's clock and fixes its group's clock when unset; returns the group's name.
  std::string RecordInputClock(unsigned InputNo, Clock_ptr InputClock);
  // False when an input line's clock differs from the one its group relation expects.
  bool InputClocksAgree(const std::string& G, Clock_ptr InputClock);
  // Output clocks from group G's clock: one per line on a multi-clock block, else line 0's.
  void DeriveOutputClocksPerLine(const std::string& G, unsigned InputNo, Clock_ptr InputClock);
  void DeriveSharedOutputClock(const std::string& G, unsigned InputNo);
  // Sets the clock of output line k and hands it on to the receivers it governs: line k's
  // alone on a multi-clock block, every line's otherwise (line 0's clock is then the clock of all).
  void ChangeOutputClock(uint32_t k, Clock_ptr clock);
  void PassClockToReceiver(uint32_t k, Clock_ptr clock);
};

class Source : public virtual Component {
  friend class Component;
  friend class Clock;

 public:
  Source();
  ~Source() override;

  Source_ptr Convert2Source() override { return this; }

  // Default output routine: warns and reports the cycle as done.
  static bool DummyExecute(Source_ptr source, Clock_ptr clock);

 protected:
  // All lines new and unconnected.
  void SetNoOfOutputs(unsigned No);
  // Sets the clock of one output line and has that clock poll this source once per cycle.
  void RegisterOutputClock(Clock_ptr clock, unsigned output_index);
  void UnregisterOutputClocks();

  std::vector<bool> SourceReady;  // per output line; free for the source's own use

 public:
  Source_Execute_ptr OutputExecute_ptr;  // output routine

 protected:
  // Held by a source only while its output routine would return false and change nothing (the
  // rate converter with its queue empty), so that the scheduler's fast path may skip the poll.
  bool KnownNotReady = false;
};

inline void Component::RefreshHop(unsigned line) {
  if (line >= NoOfHops) return;
  // The dummy block's routine is named, not read: components built during static initialisation
  // may come before the dummy block itself.
  Block_ptr receiver = line < NoOfOutputs ? OutputBlocks[line] : &DummyBlock;
  Block_Execute_ptr routine = &Block::DummyExecute;
  if (receiver != &DummyBlock)
    routine = receiver != nullptr ? static_cast<Block_Execute_ptr>(receiver->Execute_ptr) : nullptr;
  Hops[line] = {receiver, routine, line < NoOfOutputs ? OutputBlocks_InputNo[line] : 0};
}

inline void Component::EmitSample(unsigned line, Float value) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Two instructions per hop: the stack pointer against the floor.
  asm goto("cmpq %0, %%rsp\n\tjb %l[runaway]" : : "m"(HopStackFloor) : "cc" : runaway);
#else
  {
    const char probe = 0;
    if (reinterpret_cast<uintptr_t>(&probe) < HopStackFloor) goto runaway;
  }
#endif
  if (line < NoOfHops) {
    const Hop& hop = Hops[line];
    hop.routine(hop.receiver, hop.InputNo, value, this);
  } else {
    EXECUTE_PTR(OutputBlocks[line], OutputBlocks_InputNo[line], value, this);
  }
  return;
runaway:
  RefuseRunawayHop(line);
}

inline void Component::EmitPair(const Complex& value, unsigned first) {
  EmitSample(first, value.re);
  EmitSample(first + 1, value.im);
}

}  // namespace Sgl
