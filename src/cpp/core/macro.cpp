// Macros and the macro stack.
#include "Sgl_logstream.h"
#include "core/macro.h"

#include <algorithm>

namespace Sgl {

// --- MacroStack ---------------------------------------------------------------------------------

Macro_ptr* MacroStack::Stack = nullptr;
// Both the number of entries and the exact size of the array: there is no spare room, so each
// change of Stack goes through Resized, and Stack is null when Length is 0.
uint32_t MacroStack::Length = 0;
// Macros enter here in their constructor and leave in their destructor, whereas Stack holds them
// from MacroInitStarted to MacroInitFinished. The array is kept at exactly ListLength entries.
Macro_ptr* MacroStack::List = nullptr;
uint32_t MacroStack::ListLength = 0;

namespace {
// The array replaced by one of new_length entries: the first `keep` old entries in order.
Macro_ptr* Resized(Macro_ptr* old, uint32_t keep, uint32_t new_length) {
  // Allocates before anything is released, so if new throws, the old array is still whole. A new
  // length of 0 gives nullptr, which the callers store as the empty state.
  Macro_ptr* fresh = new_length > 0 ? new Macro_ptr[new_length] : nullptr;
  // keep may exceed neither the old nor the new length. Entries past keep are left unset: growing
  // from 2 to 3 leaves entry 2 for the caller to write.
  if (keep > 0) std::copy(old, old + keep, fresh);
  // The old array is gone from here on, so the caller must store the result over its own pointer.
  delete[] old;
  return fresh;
}

void WriteMacros(const char* where, const char* title, Macro_ptr* macros, uint32_t length) {
  LogInfo(where) << title << std::endl;
  for (uint32_t i = 0; i < length; ++i) LogInfo("  >>") << macros[i]->GetName() << std::endl;
  log << std::endl;
}
}  // namespace

// Hands out a copy that the caller owns and must release with delete[]; later changes of the stack
// do not show in it. An empty stack gives nullptr and 0. Whatever MacrosStack pointed to before is
// overwritten, not freed.
uint32_t MacroStack::GetCurrentMacroStack(Macro_ptr*& MacrosStack) {
  MacrosStack = nullptr;
  if (Length == 0) return 0;
  MacrosStack = new Macro_ptr[Length];
  std::copy(Stack, Stack + Length, MacrosStack);
  return Length;
}

// An empty list is a null pointer with length 0, which assign takes as an empty range, so the
// vector is cleared.
uint32_t MacroStack::GetCurrentMacroList(std::vector<Macro_ptr>& list) {
  list.assign(List, List + ListLength);
  return ListLength;
}

// The newest macro sits at the highest index. With Length 2 the array grows to 3, the macro is
// written to entry 2 and Length becomes 3.
void MacroStack::AddMacroToStack(Macro_ptr macro) {
  Stack = Resized(Stack, Length, Length + 1);
  Stack[Length++] = macro;
}

// Takes off only the newest entry, so macros must finish in the reverse order of their start. If
// the stack is empty or another macro is on top, an error is logged and the stack stays as it was.
void MacroStack::RemoveMacroFromStack(Macro_ptr macro) {
  const char* const where = "Sgl::MacroStack::RemoveMacroFromStack";
  if (Length == 0) {
    LogError(where) << "Stack empty. No macro:>>" << macro->GetName() << "<< on the list!"
                    << std::endl;
    return;
  }
  if (Stack[Length - 1] != macro) {
    WriteMacros(where, "Current macro stack:", Stack, Length);
    // [sic]
    LogError(where) << "Macro:>>" << macro->GetName() << "<< not found at the bottom of the stack!"
                    << std::endl;
    return;
  }
  // Length is lowered after the call because both arguments are worked out from the old value.
  Stack = Resized(Stack, Length - 1, Length - 1);
  --Length;
}

bool MacroStack::IsOnStack(Macro_ptr macro) {
  return std::find(Stack, Stack + Length, macro) != Stack + Length;
}

// Takes the macro out wherever it stands, unlike RemoveMacroFromStack, and keeps the others in
// order. For {A, B, A} without A, std::remove moves B to the front, kept is 1 and the stack
// becomes {B}. The result is false when the macro was not there.
bool MacroStack::DropFromStack(Macro_ptr macro) {
  Macro_ptr* end = std::remove(Stack, Stack + Length, macro);
  const uint32_t kept = static_cast<uint32_t>(end - Stack);
  if (kept == Length) return false;
  Stack = Resized(Stack, kept, kept);
  Length = kept;
  return true;
}

void MacroStack::AddMacroToList(Macro_ptr macro) {
  List = Resized(List, ListLength, ListLength + 1);
  List[ListLength++] = macro;
}

// The macro may stand anywhere, since macros can be destroyed in any order; only its first entry
// is removed.
void MacroStack::RemoveMacroFromList(Macro_ptr macro) {
  const char* const where = "Sgl::MacroStack::RemoveMacroFromList";
  if (ListLength == 0) {
    LogError(where) << "List empty. No macro:>>" << macro->GetName() << "<< on the list!"
                    << std::endl;
    return;
  }
  Macro_ptr* found = std::find(List, List + ListLength, macro);
  if (found == List + ListLength) {
    WriteMacros(where, "Current macro list:", List, ListLength);
    LogError(where) << "Macro:>>" << macro->GetName() << "<< not found on the list!" << std::endl;
    return;
  }
  // Closes the gap before the array is cut: taking B from {A, B, C} gives {A, C, C}, of which the
  // first two are kept.
  std::copy(found + 1, List + ListLength, found);
  List = Resized(List, ListLength - 1, ListLength - 1);
  --ListLength;
}

// --- Macro --------------------------------------------------------------------------------------

Macro::Macro(const std::string macro_name, uint32_t NoOfInputs_in, uint32_t NoOfOutputs_in)
    : name(macro_name),
      MacroInitializationOn(false),
      NoOfInputs(NoOfInputs_in),
      NoOfOutputs(NoOfOutputs_in),
      DOTmode(e::DOTmode::DOT_macro_wrap),
      MacroInput_block(nullptr),
      MacroOutput_block(nullptr) {
  // A user macro (the most derived class) constructs the virtual name base itself.
  SetName(macro_name);
  // The boundary blocks and the ports are sized from the counts.
  for (uint32_t* count : {&NoOfInputs, &NoOfOutputs}) {
    // The count held in the member is the one corrected, so MacroInitStarted later builds its
    // boundary blocks with the corrected number. A count of 0 is accepted.
    if (*count <= MaxNoOfLines) continue;
    LogError("Sgl::Macro::Macro") << "number of lines (=" << *count << ") must be at most "
                                  << MaxNoOfLines << " - built with 1 instead" << std::endl;
    *count = 1;
  }
  // From here on the macro list holds a raw pointer to this object, which the destructor has to
  // take out again.
  MacroStack::AddMacroToList(this);
}

// Undoes what the constructor and MacroInitStarted registered: the stack entry if there still is
// one, the boundary blocks, the back references of the members and last the entry in the macro
// list.
Macro::~Macro() {
  // Destroyed while still under construction: no stack entry may outlive it.
  if (MacroStack::IsOnStack(this)) {
    LogError("Sgl::Macro::~Macro")
        << "Macro:>>" << GetName() << "<< destroyed before MacroInitFinished" << std::endl;
    // RemoveMacroFromStack would refuse if an inner macro were still on top, so the entry is
    // dropped from any position.
    MacroStack::DropFromStack(this);
  }
  // For a macro that was never started both pointers are null, and delete does nothing.
  delete MacroInput_block;
  delete MacroOutput_block;
  MacroInput_block = nullptr;
  MacroOutput_block = nullptr;
  // Components built inside the macro that outlive it no longer belong to it.
  for (Component_ptr c : Members) {
    // MacrosStackLength repeats the size of the vector, so both have to be changed together.
    auto& stack = c->MacrosStack;
    stack.erase(std::remove(stack.begin(), stack.end(), static_cast<Macro_ptr>(this)), stack.end());
    c->MacrosStackLength = static_cast<uint32_t>(stack.size());
  }
  Members.clear();
  MacroStack::RemoveMacroFromList(this);
}

// Guards the port lookups, which follow the boundary pointers. where names the calling method in
// the log.
bool Macro::HasBoundaries(const char* where) const {
  if (MacroInput_block != nullptr && MacroOutput_block != nullptr) return true;
  LogError(where) << "Macro >>" << GetName() << "<< has no ports before MacroInitStarted"
                  << std::endl;
  return false;
}

// Has to run before ports are looked up or defined, as it creates the blocks that hold them. A
// second call is refused; otherwise the first pair of boundary blocks would be lost and the macro
// would be on the stack twice.
void Macro::MacroInitStarted() {
  if (MacroInput_block != nullptr || MacroOutput_block != nullptr) {
    LogError("Sgl::Macro::MacroInitStarted")
        << "Macro >>" << GetName() << "<< has already been started" << std::endl;
    return;
  }
  // Pushed before the boundary blocks are created, so they are constructed while this macro is the
  // top entry.
  MacroStack::AddMacroToStack(this);
  MacroInput_block = new u::Copy(NoOfInputs);
  MacroInput_block->SetName(GetName(), false);
  MacroInput_block->SetName("Input", true);
  MacroOutput_block = new u::Copy(NoOfOutputs);
  MacroOutput_block->SetName(GetName(), false);
  MacroOutput_block->SetName("Output", true);
  UndefineInput("");
  UndefineOutput("");

  std::vector<unsigned> all;
  if (NoOfInputs > 0) {
    DefineInput("in.re", 0);
    if (NoOfInputs > 1) DefineInput("in.im", 1);
    for (unsigned k = 1; k <= NoOfInputs; ++k) DefineInput("in" + std::to_string(k), k - 1);
  }
  // Also done for a macro without inputs: in then exists as a port with no lines.
  for (unsigned k = 0; k < NoOfInputs; ++k) all.push_back(k);
  DefineInput("in", all);
  // The vector is used again for the output lines and must not carry the input lines over.
  all.clear();
  if (NoOfOutputs > 0) {
    DefineOutput("out.re", 0);
    if (NoOfOutputs > 1) DefineOutput("out.im", 1);
    // Single outputs are called ou1, ou2 and so on; only the joint port and the re and im pair
    // start with out.
    for (unsigned k = 1; k <= NoOfOutputs; ++k) DefineOutput("ou" + std::to_string(k), k - 1);
  }
  for (unsigned k = 0; k < NoOfOutputs; ++k) all.push_back(k);
  DefineOutput("out", all);
  MacroInitializationOn = true;
}

// An inner macro must be finished first. If it is not, the stack refuses the removal and this
// macro stays on it, although MacroInitializationOn is already false.
void Macro::MacroInitFinished() {
  MacroInitializationOn = false;
  MacroStack::RemoveMacroFromStack(this);
}

// --- ports --------------------------------------------------------------------------------------

input& Macro::Input(const std::string port_name) {
  // The side seen from outside: what is connected here enters the macro through the input face of
  // its input boundary.
  if (!HasBoundaries("Sgl::Macro::Input")) return input::null();
  return MacroInput_block->Input(port_name);
}

// The same boundary seen from inside: blocks within the macro take their signal from its output
// face, which is why an input of the macro is returned as an output.
output& Macro::MacroInput(const std::string port_name) {
  if (!HasBoundaries("Sgl::Macro::MacroInput")) return output::null();
  return MacroInput_block->Output(port_name);
}

output& Macro::Output(const std::string port_name) {
  if (!HasBoundaries("Sgl::Macro::Output")) return output::null();
  return MacroOutput_block->Output(port_name);
}

// Blocks inside the macro deliver their results here, to the input face of the output boundary;
// Output gives the matching outer face.
input& Macro::MacroOutput(const std::string port_name) {
  if (!HasBoundaries("Sgl::Macro::MacroOutput")) return input::null();
  return MacroOutput_block->Input(port_name);
}

namespace {
// Both faces of one boundary block; the second definition only after the first succeeded.
template <typename... Lines>
bool DefineBoth(u::Copy_ptr boundary, const std::string& Name, const Lines&... lines) {
  if (boundary == nullptr) return false;
  // Calling through the base types makes name lookup find their overloads, whatever u::Copy
  // declares itself. The pack then picks the overload for one line, a pair or a vector.
  Block_ptr as_block = boundary;
  Component_ptr as_component = boundary;
  return as_block->DefineInput(Name, lines...) && as_component->DefineOutput(Name, lines...);
}

// Unlike DefineBoth, it calls both faces before joining the results, so a name missing on one face
// is still removed from the other.
bool UndefineBoth(u::Copy_ptr boundary, const std::string& Name) {
  if (boundary == nullptr) return false;
  Block_ptr as_block = boundary;
  Component_ptr as_component = boundary;
  const bool in_face = as_block->UndefineInput(Name);
  const bool out_face = as_component->UndefineOutput(Name);
  return in_face && out_face;
}
}  // namespace

// The boundary exists only after MacroInitStarted; before that this and the other define and
// undefine calls return false without a log line.
bool Macro::DefineInput(const std::string& Name, const unsigned& InputNo) {
  return DefineBoth(MacroInput_block, Name, InputNo);
}
bool Macro::DefineInput(const std::string& Name, const unsigned& InputNo_re,
                        const unsigned& InputNo_im) {
  return DefineBoth(MacroInput_block, Name, InputNo_re, InputNo_im);
}
bool Macro::DefineInput(const std::string& Name, const std::vector<unsigned>& Inputs) {
  return DefineBoth(MacroInput_block, Name, Inputs);
}
bool Macro::UndefineInput(const std::string& Name) { return UndefineBoth(MacroInput_block, Name); }

bool Macro::DefineOutput(const std::string& Name, const unsigned& OutputNo) {
  return DefineBoth(MacroOutput_block, Name, OutputNo);
}
bool Macro::DefineOutput(const std::string& Name, const unsigned& OutputNo_re,
                         const unsigned& OutputNo_im) {
  return DefineBoth(MacroOutput_block, Name, OutputNo_re, OutputNo_im);
}
bool Macro::DefineOutput(const std::string& Name, const std::vector<unsigned>& Outputs) {
  return DefineBoth(MacroOutput_block, Name, Outputs);
}
bool Macro::UndefineOutput(const std::string& Name) {
  return UndefineBoth(MacroOutput_block, Name);
}

// --- queries ------------------------------------------------------------------------------------

Clock_ptr Macro::GetOutputClock(uint32_t OutputNo) {
  if (MacroOutput_block == nullptr) return nullptr;
  Clock_ptr clock = MacroOutput_block->GetOutputClock(OutputNo);
  // The boundary may have no clock of its own yet. Line n of a copy block corresponds to its input
  // n, so for OutputNo 1 the producer wired to input 1 is asked for the clock of the line it sends
  // from.
  if (clock != nullptr || OutputNo >= MacroOutput_block->GetNoOfInputs()) return clock;
  Component_ptr producer;
  unsigned line;
  if (!MacroOutput_block->GetCopyInput(OutputNo, producer, line)) return nullptr;
  return producer->GetOutputClock(line);
}

bool Macro::FedThroughSplitters(Component_ptr splitter, Component_ptr block, uint32_t input_no) {
  // A boundary line with receivers on several levels is served by splitters behind splitters.
  std::vector<Component_ptr> pending{splitter};
  // pending grows during the walk, so it is indexed instead of iterated. No visited set is kept;
  // the bound on next ends the search even if splitters were connected in a ring.
  for (size_t next = 0;
       next < pending.size() && next <= static_cast<size_t>(Component::NoOfComponentsInTable);
       ++next) {
    // Copied out of the vector, because push_back below may move its storage.
    Component_ptr s = pending[next];
    for (uint32_t n = 0; n < s->NoOfOutputs; ++n) {
      Component_ptr receiver = s->OutputBlocks[n];
      if (receiver == block && s->OutputBlocks_InputNo[n] == input_no) return true;
      if (receiver != nullptr && receiver->IsAutoSplit) pending.push_back(receiver);
    }
  }
  return false;
}

// Finds the macro input line that feeds input input_no of block, and returns 0xFFFFFFFF when there
// is none. Lines are tried from 0 upwards and the first match is returned.
uint32_t Macro::GetMacroInputNo(Component_ptr block, uint32_t input_no) {
  constexpr uint32_t none = 0xFFFFFFFF;
  if (block == nullptr) return none;
  // The input boundary numbers its lines as the macro does, so the number needs no translation.
  if (block == static_cast<Component_ptr>(MacroInput_block) || block == &Component::DummyBlock)
    return input_no;
  if (block->Convert2Copy() != nullptr)
    LogError("Sgl::Macro::GetMacroInputNo") << "Encountered unrecognized copy block" << std::endl;
  if (MacroInput_block == nullptr) return none;
  for (uint32_t k = 0; k < NoOfInputs; ++k) {
    Block_ptr receiver;
    unsigned receiver_line;
    // Nothing is connected to this line, and receiver would not be usable.
    if (!MacroInput_block->GetCopyOutput(k, receiver, receiver_line)) continue;
    Component_ptr as_component = receiver;
    if (as_component == block && receiver_line == input_no) return k;
    // The boundary sees only the splitter, so the block has to be searched for behind it.
    if (as_component->IsAutoSplit && FedThroughSplitters(as_component, block, input_no)) return k;
    Component_ptr feeder;
    unsigned feeder_line;
    if (Component::IsOutputConnectedToThisInput2(receiver, receiver_line, feeder, feeder_line) &&
        feeder == block && feeder_line == input_no)
      return k;
  }
  return none;
}

}  // namespace Sgl
