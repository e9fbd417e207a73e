// Listings of a diagram written to the log: components, their clocks and receivers, and the
// inputs left unconnected. They change nothing.
//
// Numbers are padded in string streams of their own, so no listing changes the fill character
// or width of the log. A clock pointer is only read once it is known to be a live clock: the
// listings may run after Sgl::Clock::FreeClocks. A line given only a source, as in
// LogInfo(text) << std::endl, has a first part only.
#include "Sgl_logstream.h"
#include "clock_domain.h"
#include "core/component.h"
#include "core/macro.h"

#include <iomanip>
#include <sstream>

namespace Sgl {

namespace {
// setw gives a least width, so a longer number is never cut: Padded(7, 3, ' ') is 7 after two
// blanks, Padded(7, 2, '0') is 07, and 1234 at width 3 stays 1234.
std::string Padded(uint64_t value, int width, char fill) {
  std::ostringstream text;
  text << std::setfill(fill) << std::setw(width) << value;
  return text.str();
}

// Prints the pointer's value without reading what it points to, so it also serves for a released
// clock or a null receiver.
std::string Address(const void* pointer) {
  std::ostringstream text;
  text << pointer;
  return text.str();
}
}  // namespace

// --- Sgl::Component ----------------------------------------------------------------------------

void Component::ListComponents() {
  // The loop follows each table entry without a null check, so the table is compacted before it is
  // walked.
  CompactRegistry();
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i)
    LogInfo(ComponentsTable[i]->GetName()) << std::endl;
}

// Lists the blocks driven by one clock. The clock is compared by address and never followed;
// nullptr picks the blocks whose deciding input line has no clock, which Clock::ListComponents
// uses for the last part of each domain.
void Component::ListComponents(Clock_ptr clock) {
  CompactRegistry();
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr c = ComponentsTable[i];
    if (c == &DummyBlock || c->Convert2Source() != nullptr)
      continue;  // hybrids are listed as sources
    Block_ptr b = c->Convert2Block();
    // Without inputs there is no line to take a clock from.
    if (b == nullptr || b->NoOfInputs == 0) continue;
    // The first line that is not constant tells the block's clock.
    unsigned line = 0;
    // With three inputs and IsConstantInput = {true, true, false}, line stops at 2 and
    // InputClocks[2] decides. Lines past the end of IsConstantInput count as not constant.
    if (b->IsUsingConstants) {
      while (line < b->NoOfInputs && line < b->IsConstantInput.size() && b->IsConstantInput[line])
        ++line;
      // All inputs are constant, so no clock drives this block and it appears under none, not even
      // under nullptr.
      if (line >= b->NoOfInputs) continue;
    }
    // The size is tested first because InputClocks may hold fewer entries than the block has
    // inputs.
    if (line < b->InputClocks.size() && b->InputClocks[line] == clock)
      LogInfo("  >>block") << c->GetName() << std::endl;
  }
}

void Component::ListOfAllComponents(bool list_outputs) {
  // " = <clock>; Master Clock index = <domain>", the index only for a live clock.
  auto clock_text = [](Clock_ptr clock) {
    // The address goes first, so a released clock can still be told apart from others in the log
    // even though its domain can no longer be found.
    std::string text = Address(clock) + "; Master Clock index = ";
    if (clock == nullptr) return text + "?";
    const uint32_t domain = Clock::LiveDomainOf(clock);
    if (domain == Clock::NoDomain) return text + "? (clock released)";
    return text + std::to_string(domain);
  };

  // The one taken off stands for DummyBlock, which the loop below passes over.
  LogInfo("  Number of components") << NoOfComponentsInTable - 1 << std::endl;
  CompactRegistry();
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr c = ComponentsTable[i];
    if (c == &DummyBlock) continue;
    Block_ptr b = c->Convert2Block();
    Source_ptr s = c->Convert2Source();
    // The index is the position in the table, so skipping DummyBlock leaves a gap in the printed
    // numbers.
    const std::string index = Padded(static_cast<uint64_t>(i), 3, ' ');
    // Element 0 is read only when the block has inputs and the vector is filled; otherwise the
    // clock stays nullptr and clock_text prints a question mark for its index.
    Clock_ptr input_clock = (b != nullptr && b->NoOfInputs > 0 && !b->InputClocks.empty())
                                ? b->InputClocks[0]
                                : nullptr;
    Clock_ptr output_clock = c->NoOfOutputs > 0 ? c->OutputClocks[0] : nullptr;
    // The two conversions sort a component into block, source or both. One that is neither gets no
    // heading, but its outputs are still listed when list_outputs is set.
    if (b != nullptr && s == nullptr) {
      // IsAutoSplit is tested before Convert2Copy, so a splitter that also converts to a copy
      // block is shown as auto.
      const char* kind =
          c->IsAutoSplit ? "auto" : (c->Convert2Copy() != nullptr ? "copy" : "block");
      LogInfo(index + ":  >>" + kind + "(inputs=" + std::to_string(b->NoOfInputs) +
              ",outputs=" + std::to_string(c->NoOfOutputs) + ")")
          << c->GetName() << std::endl;
      // The address in angle brackets has the same form as the receiver's address in the out
      // lines, so a connection can be followed through the log by searching for it.
      LogInfo("    InputClocks[0]")
          << "<" << Address(c) << "> = " << clock_text(input_clock) << std::endl;
    } else if (s != nullptr && b == nullptr) {
      LogInfo(index + ":  >>source(outputs=" + std::to_string(c->NoOfOutputs) + ")")
          << c->GetName() << std::endl;
      LogInfo("    OutputClocks[0]") << " = " << clock_text(output_clock) << std::endl;
    } else if (s != nullptr && b != nullptr) {
      LogInfo(index + ":  >>mixed(inputs=" + std::to_string(b->NoOfInputs) +
              ",outputs=" + std::to_string(c->NoOfOutputs) + ")")
          << c->GetName() << std::endl;
      if (b->NoOfInputs > 0)
        LogInfo("    InputClocks[0]") << " = " << clock_text(input_clock) << std::endl;
      if (c->NoOfOutputs > 0)
        LogInfo("    OutputClocks[0]")
            << "<" << Address(c) << "> = " << clock_text(output_clock) << std::endl;
      else
        LogInfo("    OutputClocks[0]") << "undefined (NoOfOutputs == 0)!" << std::endl;
    }
    if (!list_outputs) continue;
    // One line per output: its number, then the receiver's address, input number and name. A null
    // receiver is printed with an empty name instead of being followed.
    for (uint32_t k = 0; k < c->NoOfOutputs; ++k) {
      Component_ptr receiver = c->OutputBlocks[k];
      LogInfo("out" + Padded(k, 3, ' ') + " ==>  <" + Address(receiver) + ">[" +
              Padded(c->OutputBlocks_InputNo[k], 3, ' ') + "]")
          << (receiver != nullptr ? receiver->GetName() : std::string()) << std::endl;
    }
  }
  if (NoOfComponentsInTable > 1) log << std::endl;
}

// Makes two separate checks on each block: its counters must add up, and each input must have a
// feeder that is not merely a copy block. Findings are only logged, so a caller gets no result to
// test.
void Component::CheckInputsOfAllComponents() {
  const char* const where = "Sgl::Component::CheckInputsOfAllComponents";
  LogInfo(where) << "Start" << std::endl;
  // Both counters are raised before non-blocks are skipped, and they do not exclude each other: a
  // component that is a copy and a splitter counts in both.
  uint64_t copies = 0;
  uint64_t autosplitters = 0;
  CompactRegistry();
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr c = ComponentsTable[i];
    const bool is_copy = c->Convert2Copy() != nullptr;
    if (is_copy) ++copies;
    if (c->IsAutoSplit) ++autosplitters;
    Block_ptr b = c->Convert2Block();
    if (b == nullptr) continue;
    const std::string name = c->GetName();
    // With 3 inputs, 2 connected and 1 initially processed, 2 + 1 == 3 passes; with 2 and 0 the
    // block is reported.
    if (b->NoOfInputs > 0 &&
        b->NoOfInputsConnected + b->InitialNoOfInputsProcessed != b->NoOfInputs) {
      // The four lines carry a first part only.
      LogInfo("  >>block (" + name +
              "): NoOfInputsConnected + InitialNoOfInputsProcessed != NoOfInputs")
          << std::endl;
      LogInfo("    NoOfInputs = " + std::to_string(b->NoOfInputs)) << std::endl;
      LogInfo("    NoOfInputsConnected = " + std::to_string(b->NoOfInputsConnected)) << std::endl;
      LogError("    InitialNoOfInputsProcessed = " + std::to_string(b->InitialNoOfInputsProcessed))
          << std::endl;
    }
    for (uint32_t j = 0; j < b->NoOfInputs; ++j) {
      Component_ptr feeder;
      unsigned feeder_line;
      // feeder and feeder_line start out uninitialized and are read only in the branch where this
      // call returned true.
      if (!IsOutputConnectedToThisInput(c, j, feeder, feeder_line)) {
        LogError("   Block >>" + name + "<< input " + Padded(j, 2, '0') + " UNCONNECTED")
            << std::endl;
      } else if (feeder != nullptr && feeder->Convert2Copy() != nullptr && !is_copy) {
        // A copy block feeding another copy block is left out of this message; only other blocks
        // are reported here.
        LogError("   Block >>" + name + "<< input " + Padded(j, 2, '0') +
                 " connected only to Sgl::u::Copy >>" + feeder->GetName() + "<< input " +
                 Padded(feeder_line, 2, '0'))
            << std::endl;
      }
    }
  }
  LogInfo("  Number of checked components")
      << NoOfComponentsInTable - 1 << " (" << copies << " copy blocks & " << autosplitters
      << " autosplitters)" << std::endl;
  if (NoOfComponentsInTable > 1) log << std::endl;
  LogInfo(where) << "End" << std::endl;
}

// --- Sgl::Clock --------------------------------------------------------------------------------

void Clock::ListOfAllComponents(bool list_outputs) {
  LogInfo("Sgl::Clock::ListOfAllComponents") << "Starting ..." << std::endl;
  Component::ListOfAllComponents(list_outputs);
  LogInfo("Sgl::Clock::ListOfAllComponents") << "End" << std::endl;
  log << std::endl;
}

void Clock::ListComponents() {
  const char* const where = "Sgl::Clock::ListComponents";
  LogInfo(where) << "Starting ..." << std::endl;
  for (uint32_t d = 0; d < NoOfMasterClocks; ++d) {
    LogInfo(where) << "Master clock (index = " << d << ") / Number of Master clocks "
                   << NoOfMasterClocks << std::endl;
    // Walks the clocks of the domain through Next; for each one its sources come first, then the
    // blocks it drives.
    for (Clock_ptr c = Domains[d]->First; c != nullptr; c = c->Next) {
      for (uint32_t k = 0; k < c->NoOfSources; ++k)
        LogInfo("  >>source") << c->SourcesTable[k]->GetName() << std::endl;
      Component::ListComponents(c);
      log << std::endl;
    }
    LogInfo(where) << "Master clock >>NULL<<" << std::endl;
    // Runs inside the domain loop, so blocks without a clock are listed after each master clock,
    // and not at all when there is none.
    Component::ListComponents(nullptr);
  }
  LogInfo(where) << "End" << std::endl;
  log << std::endl;
}

// Accepts only a clock that is the MasterClock of a domain; another clock of that domain ends in
// the warning. The argument is compared and never followed, so nullptr or a released clock leads
// to the warning as well.
void Clock::ListComponents(Clock_ptr MasterClock) {
  const char* const where = "Sgl::Clock::ListComponents";
  LogInfo(where) << "Starting ..." << std::endl;
  uint32_t domain = NoDomain;
  for (uint32_t d = 0; d < NoOfMasterClocks && MasterClock != nullptr; ++d)
    if (Domains[d]->MasterClock == MasterClock) domain = d;
  if (domain != NoDomain) {
    LogInfo(where) << "List for master clock with index: " << domain << std::endl;
    for (Clock_ptr c = Domains[domain]->First; c != nullptr; c = c->Next) {
      for (uint32_t k = 0; k < c->NoOfSources; ++k)
        LogInfo("  >>source") << c->SourcesTable[k]->GetName() << std::endl;
      Component::ListComponents(c);
    }
  } else {
    // [sic]
    LogInfo(">> WARNING") << "Given Clock does not exists" << std::endl;
  }
  LogInfo(where) << "End" << std::endl;
  log << std::endl;
}

}  // namespace Sgl
