// Blocks: input lines, constant inputs, the default input routine and the teardown of feeders.
#include "Sgl_logstream.h"
#include "core/component.h"

#include <algorithm>

namespace Sgl {

// A new block has no lines and runs DummyExecute, which only logs; a derived constructor is
// expected to set its line counts and its own routine.
Block::Block()
    : NoOfInputs(0),
      NoOfInputsProcessed(0),
      NoOfRealInputs(0),
      NoOfInputsConnected(0),
      InitialNoOfInputsProcessed(0),
      IsComplex_real_odd(false),
      IsUsingConstants(false),
      BlockAllowsForConstantInputs(false),
      IsMultirate(false) {
  Type = Type | e::ComponentType::block;
  AutoFree = false;
  SetName("Noname block");
  Component::SetNoOfOutputs(0, true);
  SetNoOfInputs(0, 0, false);
  DefinedInputs.clear();
  DefinedOutputs.clear();
  Execute_ptr = &Block::DummyExecute;
}

Block::~Block() {
  // Every output line that still names this block goes back to the dummy block, whatever input
  // number it names, so no line is left pointing at a destroyed block.
  SmallTable<FeedRecord, 1> records;
  // The records are moved to a local table first, so the loop is unaffected if ClearOutput changes
  // Feeders.
  records.swap(Feeders);
  for (const FeedRecord& r : records) r.feeder->ClearOutput(r.feeder_line);
  SetNoOfInputs(0, 0, false);
  DefinedInputs.clear();
}

// Stores the new routine and then refreshes every line feeding the owner. The store must come
// first, so that a refreshed line can't pick up the old routine.
RoutineSlot& RoutineSlot::operator=(Block_Execute_ptr routine) {
  routine_ = routine;
  for (const Block::FeedRecord& r : owner_->Feeders) r.feeder->RefreshHop(r.feeder_line);
  return *this;
}

// Rebuilds the input side from scratch: constants, input clocks and counters are all dropped, so
// constants have to be set after this call. Feeders is left as it is.
void Block::SetNoOfInputs(unsigned No_real, unsigned No_complex, bool AllowForConstantInputs) {
  // Summed in 64 bits, since 2 * No_complex could wrap in 32 bits and slip under the limit.
  const uint64_t lines = uint64_t{No_real} + 2 * uint64_t{No_complex};
  if (lines > MaxNoOfLines) {
    LogError("Sgl::Block::SetNoOfInputs")
        << "No_real + 2 * No_complex (=" << lines << ") must be at most " << MaxNoOfLines
        << " - the block gets no input lines" << std::endl;
    No_real = No_complex = 0;
  }
  NoOfInputsConnected = 0;
  ConstantInputValues.clear();
  IsConstantInput.clear();
  InputClocks.clear();
  NoOfRealInputs = No_real;
  NoOfInputs = No_real + 2 * No_complex;
  IsComplex_real_odd = (No_real % 2) == 1;
  // A block without lines can't take constants, whatever the caller asked for.
  if (NoOfInputs != 0)
    InputClocks.assign(NoOfInputs, nullptr);
  else
    AllowForConstantInputs = false;
  IsUsingConstants = false;
  BlockAllowsForConstantInputs = AllowForConstantInputs;
  InitialNoOfInputsProcessed = 0;
  NoOfInputsProcessed = 0;
}

void Block::SetNoOfInputs(unsigned No_real, bool AllowForConstantInputs) {
  SetNoOfInputs(No_real, 0, AllowForConstantInputs);
}

Clock_ptr Block::GetBlockInputClock(unsigned InputNo) {
  return InputNo < InputClocks.size() ? InputClocks[InputNo] : nullptr;
}

// Logs and discards the value. The shared DummyBlock stands for an unconnected output, so the
// caller is named there; for any other block the missing routine is the news, and the block itself
// is named.
void Block::DummyExecute(Block_ptr block, uint32_t /*InputNo*/, Float /*value*/,
                         Component_ptr Caller) {
  if (block == &DummyBlock) {
    LogError("Sgl::Block::Execute")
        << "WARNING: Unconnected output detected (" << (Caller ? Caller->GetName() : std::string())
        << ")" << std::endl;
    return;
  }
  LogError("Sgl::Block::Execute") << "WARNING: Block uses DummyExecute. Check block constructor if "
                                     "Execute_ptr is set correctly ("
                                  << (block ? block->GetName() : std::string()) << ")" << std::endl;
}

// --- connections seen from the receiving side --------------------------------------------------

bool Block::ClearInput(unsigned InputNo) {
  if (NoOfInputsConnected == 0) {
    LogError("Sgl::Block::ClearInput") << "ClearInput: Input (" << GetName() << ":" << InputNo
                                       << ") must have already been cleared !!!" << std::endl;
  } else {
    Component_ptr feeder;
    unsigned feeder_line;
    // The count drops only if an output really feeds this line, so clearing an unconnected line
    // doesn't disturb it.
    if (IsOutputConnectedToThisInput2(this, InputNo, feeder, feeder_line)) {
      SetBlockInputClock(InputNo, nullptr);
      --NoOfInputsConnected;
    }
  }
  return NoOfInputsConnected == InitialNoOfInputsProcessed && AutoFree;
}

// A line is free when it exists, isn't constant and has no feeder. An index out of range is
// refused without a message, the other two cases with one.
bool Block::IsInputAvailable(unsigned InputNo) {
  if (InputNo >= NoOfInputs) return false;
  if (IsConstantLine(InputNo)) {
    LogError("IsInputAvailable") << "tried to connect to constant input (" << GetName() << ":"
                                 << InputNo << ")" << std::endl;
    return false;
  }
  Component_ptr feeder;
  unsigned feeder_line;
  if (IsOutputConnectedToThisInput2(this, InputNo, feeder, feeder_line) && feeder != nullptr) {
    LogError("IsInputAvailable") << "There is output (" << feeder->GetName() << ":" << feeder_line
                                 << ") already connected to this input (" << GetName() << ":"
                                 << InputNo << ")" << std::endl;
    return false;
  }
  return true;
}

unsigned Block::FindOutputIndex_by_InputIndex(unsigned InputIndex) {
  // The first feeding line in registry order.
  const FeedRecord* first = nullptr;
  // Feeders need not be in registry order, so all records are scanned for the earliest match.
  for (const FeedRecord& r : Feeders)
    if (r.input_line == InputIndex &&
        (first == nullptr ||
         ComesFirst(r.feeder, r.feeder_line, first->feeder, first->feeder_line)))
      first = &r;
  if (first == nullptr) return FO_NoOutput;
  // A feeder with a single output is reported by the special value FO_TheOnlyOutput instead of its
  // line number.
  return first->feeder->NoOfOutputs == 1 ? FO_TheOnlyOutput : first->feeder_line;
}

// --- constant inputs ---------------------------------------------------------------------------

namespace {
// First line of the port, or `fallback` for the null port (and for a port without lines).
unsigned FirstLine(const input& port, unsigned fallback) {
  return (port.is_null() || port.Inputs.empty()) ? fallback : port.Inputs[0];
}
}  // namespace

bool Block::SetConstInput(const std::string& InputName, Float value) {
  if (!BlockAllowsForConstantInputs) {
    LogError("Sgl::Block::SetConstInput")
        << "Block >>" << GetName() << "<< doesn't support constant inputs !!!" << std::endl;
    return false;
  }
  // An unknown port falls back to NoOfInputs, one past the last line, so the range test below
  // rejects it.
  const unsigned line = FirstLine(Input(InputName), NoOfInputs);
  if (line >= NoOfInputs) return false;
  if (ReportIfLinesFed(line, 1)) return false;
  StoreConstants(line, &value, 1);
  return true;
}

bool Block::SetConstInput(const std::string& InputName, Float real_value, Float imag_value) {
  if (!BlockAllowsForConstantInputs) {
    // [sic]
    LogError("Sgl::Block::SetConstInput")
        << "Block >>" << GetName() << "<< doesn't support for constant inputs !!!" << std::endl;
    return false;
  }
  const unsigned line = FirstLine(Input(InputName), NoOfInputs);
  if (static_cast<uint64_t>(line) + 1 >= NoOfInputs) return false;
  if (ReportIfLinesFed(line, 2)) return false;
  const Float values[2] = {real_value, imag_value};
  StoreConstants(line, values, 2);
  return true;
}

bool Block::SetConstInput(const std::string& InputName, Complex value) {
  return SetConstInput(InputName, value.re, value.im);
}

bool Block::ReportIfLinesFed(unsigned first, unsigned count) {
  // A constant would silence the connection: the routines skip a constant line's samples. A
  // macro boundary's record counts, as it becomes a connection once the boundary is fed.
  for (const FeedRecord& r : Feeders) {
    if (r.input_line < first || r.input_line - first >= count) continue;
    LogError("Sgl::Block::SetConstInput")
        << "Can't make input (" << GetName() << ":" << r.input_line
        << ") constant. It is already connected to output (" << r.feeder->GetName() << ":"
        << r.feeder_line << ")." << std::endl;
    return true;
  }
  return false;
}

void Block::StoreConstants(unsigned first, const Float* values, unsigned count) {
  // The tables are created on first use, or when their size doesn't match; later calls keep the
  // constants already set.
  if (IsConstantInput.size() != NoOfInputs) {
    ConstantInputValues.assign(NoOfInputs, 0);
    IsConstantInput.assign(NoOfInputs, false);
  }
  for (unsigned k = 0; k < count; ++k) {
    ConstantInputValues[first + k] = values[k];
    IsConstantInput[first + k] = true;
  }
  // Recounted rather than incremented, so setting the same line twice counts once.
  InitialNoOfInputsProcessed =
      static_cast<uint32_t>(std::count(IsConstantInput.begin(), IsConstantInput.end(), true));
  // Constant lines count as already received: with 3 inputs and 1 constant the count starts at 1
  // and two samples complete the set.
  NoOfInputsProcessed = InitialNoOfInputsProcessed;
  IsUsingConstants = true;
  // Runs last, when the constants and counts are in place.
  RecalculateInitials();
}

}  // namespace Sgl
