// User macros: composites of blocks with ports of their own.
//
// A macro owns two boundary blocks of class Sgl::u::Copy. Each has two faces with the same port
// names: the input boundary's input ports are what the outside connects to and its output ports
// what the inside connects from; the output boundary the other way round. Copy blocks never
// carry samples: they record the half connections, and as soon as a chain from a real producer
// through copy blocks to a real receiver is complete, the connection code joins the producer's
// line directly to the receiver's line.
#pragma once

#include "core/component.h"
#include "dot/Sgl_DOT_types.h"

#include <iosfwd>
#include <string>
#include <unordered_set>
#include <vector>

namespace Sgl {

class CopyTestAccess;
class MacroTestAccess;

namespace u {

class Copy : public Sgl::Block {
  friend class Sgl::Component;
  friend class Sgl::_connect_class;
  friend class Sgl::Block;
  friend class Sgl::Macro;
  friend class Sgl::Clock;  // the diagram export reads the records
  friend class Sgl::CopyTestAccess;

 public:
  explicit Copy(unsigned NoOfInputs);
  ~Copy() override;

  Copy_ptr Convert2Copy() override { return this; }

 private:
  // Records the producer of an input line; true when the chain from the line already reaches
  // a real receiver.
  bool SetCopyInput(unsigned InputNo, Component_ptr block, unsigned block_OutputNo);
  // The real producer at the start of the chain; false while the chain has no producer.
  bool GetCopyInput(unsigned InputNo, Component_ptr& block, unsigned& block_OutputNo);
  // The real receiver at the end of the chain; false while the chain ends unconnected.
  bool GetCopyOutput(unsigned OutputNo, Block_ptr& block, unsigned& block_InputNo);
  // The receiver recorded for the line itself (the dummy block when none).
  bool GetOutput(unsigned OutputNo, Component_ptr& block, unsigned& block_InputNo);

  void RecordProducer(unsigned InputNo, Component_ptr block, unsigned block_OutputNo);
  // The one place that writes an input line's producer record (null: none).
  void SetProducerEntry(unsigned InputNo, Component_ptr block, unsigned block_OutputNo);
  // True when joining line from_line of `from` to line to_line of `to` would close a loop of
  // copy blocks (every walk along the records is bounded as well).
  static bool WouldFormLoop(Copy_ptr from, unsigned from_line, Copy_ptr to, unsigned to_line);
  // Drops every producer record that names `gone` (it is being destroyed).
  static void ForgetProducer(Component_ptr gone);
  // True when some copy line records `receiver` as the receiver standing for its line.
  static bool RecordsReceiver(Block_ptr receiver);

  std::vector<Component_ptr> InputBlocks;      // producer per input line; null when none
  std::vector<uint32_t> InputBlocks_OutputNo;  // its output line; 0xFFFFFFFF when none
  static uint32_t NoOfLiveCopies;              // lets teardown skip the record scan
};

}  // namespace u

// The macros under construction (every component built meanwhile records them) and all live
// macros.
class MacroStack {
  friend class Macro;
  friend class MacroTestAccess;

 public:
  // A new array (owned by the caller, null when empty) with the macros under construction,
  // outermost first; returns their number.
  static uint32_t GetCurrentMacroStack(Macro_ptr*& MacrosStack);
  // All live macros in construction order; returns their number.
  static uint32_t GetCurrentMacroList(std::vector<Macro_ptr>& list);

 private:
  static void AddMacroToStack(Macro_ptr macro);
  static void RemoveMacroFromStack(Macro_ptr macro);
  static void AddMacroToList(Macro_ptr macro);
  static void RemoveMacroFromList(Macro_ptr macro);
  // Removes every entry of the macro wherever it stands; true when there was one.
  static bool DropFromStack(Macro_ptr macro);
  static bool IsOnStack(Macro_ptr macro);

  // Plain arrays: constant-initialised, so components built during static initialisation
  // can take their copy of the stack.
  static Macro_ptr* Stack;
  static uint32_t Length;
  static Macro_ptr* List;
  static uint32_t ListLength;
};

// Base class of user macros. Protocol of a user macro's constructor: Macro(name, inputs,
// outputs); MacroInitStarted(); create the inner blocks and connect MacroInput(...) ports to
// them and them to MacroOutput(...) ports; MacroInitFinished(). The user macro owns and deletes
// its inner blocks; the base deletes the boundary blocks.
class Macro : public virtual name {
  friend class Component;  // keeps Members
  friend class Clock;      // the diagram export reads the drawing mode and the boundary blocks
  friend class MacroStack;
  friend class MacroTestAccess;

 public:
  Macro(const std::string macro_name, uint32_t NoOfInputs, uint32_t NoOfOutputs);
  virtual ~Macro();
  Macro(const Macro&) = delete;
  Macro& operator=(const Macro&) = delete;

  // The outside faces.
  input& Input(const std::string port_name);
  output& Output(const std::string port_name);

  // A port of both faces of the input (DefineInput) or output (DefineOutput) boundary.
  bool DefineInput(const std::string& Name, const unsigned& InputNo);
  bool DefineInput(const std::string& Name, const unsigned& InputNo_re, const unsigned& InputNo_im);
  bool DefineInput(const std::string& Name, const std::vector<unsigned>& Inputs);
  bool UndefineInput(const std::string& Name);
  bool DefineOutput(const std::string& Name, const unsigned& OutputNo);
  bool DefineOutput(const std::string& Name, const unsigned& OutputNo_re,
                    const unsigned& OutputNo_im);
  bool DefineOutput(const std::string& Name, const std::vector<unsigned>& Outputs);
  bool UndefineOutput(const std::string& Name);

  // The clock of a macro output line: the output boundary's, else that of the real producer
  // behind the boundary (boundary blocks carry no samples and so get no clock of their own).
  Clock_ptr GetOutputClock(uint32_t OutputNo);
  // Which macro input line leads to input line input_no of an inside block; 0xFFFFFFFF if none.
  uint32_t GetMacroInputNo(Component_ptr block, uint32_t input_no);
  void SetDOTmode(e::DOTmode mode) { DOTmode = mode; }

  // Diagram export. Only the wrap modes draw the macro as one node.
  bool DOT_DrawMacro() const {
    return DOTmode == e::DOTmode::DOT_macro_wrap || DOTmode == e::DOTmode::DOT_macro_as_component;
  }
  std::string GetMacroName_DOTfile() const;
  bool UsePorts_DOTfile() const { return true; }
  // The macro node and its edges, or, for DrawnMacro itself, its two boundary nodes and edges.
  void MacroToDOTfile(std::ostream& dot_file, Macro_ptr DrawnMacro);
  std::string GetMacroNodeParams_DOTfile();
  std::string GetMacroInputNodeParams_DOTfile();
  std::string GetMacroOutputNodeParams_DOTfile();
  std::string GetMacroEdgeParams_DOTfile(const unsigned& output_index);
  void MacroEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_name,
                           Macro_ptr DrawnMacro, unsigned space_sep);
  void MacroInputEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_input_name,
                                Macro_ptr DrawnMacro, unsigned space_sep);
  void MacroOutputEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_output_name,
                                 Macro_ptr DrawnMacro, unsigned space_sep);

 protected:
  void MacroInitStarted();
  void MacroInitFinished();
  // The inside faces.
  output& MacroInput(const std::string port_name);
  input& MacroOutput(const std::string port_name);

 private:
  bool MacroInitializationOn;
  uint32_t NoOfInputs;
  uint32_t NoOfOutputs;
  e::DOTmode DOTmode;
  // The live components built while this macro was under construction, so that its
  // destruction reaches them without reading the registry.
  std::unordered_set<Component_ptr> Members;

  // True when `splitter`, or a splitter it feeds, feeds line input_no of `block`.
  static bool FedThroughSplitters(Component_ptr splitter, Component_ptr block, uint32_t input_no);
  // False, with an error naming `where`, while the boundary blocks do not exist yet.
  bool HasBoundaries(const char* where) const;

 protected:
  u::Copy_ptr MacroInput_block;
  u::Copy_ptr MacroOutput_block;
};

}  // namespace Sgl
