// Line counts given at once that would size the line tables without bound (a negative count
// passed as unsigned, 2^30 lines): a client block, a client source, a copy block and a macro
// each get the error line and no lines (a macro: one), and the diagram around them still runs.
// Every case runs in a child under a 2 GB address-space limit, where the tables cannot be had.
#include <gtest/gtest.h>

#include <memory>

#include "Sgl_clocks.h"
#include "bounded_child.h"
#include "core/macro.h"
#include "macro_test_util.h"

namespace {

using sgltest::RefusalCase;
using sgltest::SameValues;

// Classes of the library's users size themselves from their arguments.
class ClientBlock final : public Sgl::Block {
 public:
  ClientBlock(unsigned real, unsigned complex, unsigned outputs) {
    SetName("ClientBlock");
    SetNoOfInputs(real, complex, false);
    Sgl::Component::SetNoOfOutputs(outputs, true);
  }
};

class ClientSource final : public Sgl::Source {
 public:
  ClientSource(Sgl::Clock_ptr clock, unsigned lines) {
    SetName("ClientSource");
    Sgl::Source::SetNoOfOutputs(lines);
    if (NoOfOutputs > 0) RegisterOutputClock(clock, 0);
    OutputExecute_ptr = EmitOnEveryLine;
  }

 private:
  static bool EmitOnEveryLine(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<ClientSource*>(source);
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 1.0f);
    return true;
  }
};

// A diagram beside the refused component runs as if it were not there.
std::string DiagramRuns(Sgl::Clock_ptr master) {
  sgltest::PlaybackSource source(master, 1, {1, 2, 3});
  sgltest::RecordingSink sink(1);
  std::string why = source.Output("out") >> sink.Input("in") ? "" : " cannot connect";
  if (Sgl::Clock::Execute(master, 3) != 0) why += " the run stopped early";
  return why + SameValues(sink.All(), {1, 2, 3});
}

template <typename Component>
std::string NoLines(const Component& component, Sgl::Clock_ptr master) {
  std::string why = DiagramRuns(master);
  if (component.GetNoOfOutputs() != 0) why += " output lines left";
  return why;
}

std::string InputsMessage(const char* lines) {
  return std::string("No_real + 2 * No_complex (=") + lines +
         ") must be at most 65536 - the block gets no input lines";
}

std::string OutputsMessage(const char* lines) {
  return std::string("No (=") + lines +
         ") must be at most 65536 - the component gets no output lines";
}

std::string ClientInputs(Sgl::Clock_ptr m, unsigned real, unsigned complex) {
  ClientBlock block(real, complex, 1);
  std::string why = DiagramRuns(m);
  return why + (block.GetNoOfInputs() == 0 ? "" : " input lines left");
}

const std::vector<RefusalCase> kCases = {
    {"Block_inputs_minus_1", "Sgl::Block::SetNoOfInputs", InputsMessage("4294967295"),
     [](Sgl::Clock_ptr m) { return ClientInputs(m, 0xFFFFFFFFu, 0); }},
    {"Block_inputs_minus_100", "Sgl::Block::SetNoOfInputs", InputsMessage("4294967196"),
     [](Sgl::Clock_ptr m) { return ClientInputs(m, 0xFFFFFF9Cu, 0); }},
    {"Block_inputs_2_pow_30", "Sgl::Block::SetNoOfInputs", InputsMessage("1073741824"),
     [](Sgl::Clock_ptr m) { return ClientInputs(m, 1u << 30, 0); }},
    {"Block_complex_inputs_wrap", "Sgl::Block::SetNoOfInputs", InputsMessage("4294967297"),
     [](Sgl::Clock_ptr m) { return ClientInputs(m, 1, 0x80000000u); }},
    {"Block_outputs_2_pow_30", "Sgl::Component::SetNoOfOutputs", OutputsMessage("1073741824"),
     [](Sgl::Clock_ptr m) {
       ClientBlock block(1, 0, 1u << 30);
       return NoLines(block, m);
     }},
    {"Source_outputs_minus_1", "Sgl::Component::SetNoOfOutputs", OutputsMessage("4294967295"),
     [](Sgl::Clock_ptr m) {
       ClientSource source(m, 0xFFFFFFFFu);
       return NoLines(source, m);
     }},
    {"Copy_lines_minus_1", "Sgl::Component::SetNoOfOutputs", OutputsMessage("4294967295"),
     [](Sgl::Clock_ptr m) {
       Sgl::u::Copy copy(0xFFFFFFFFu);
       std::string why = NoLines(copy, m);
       return why + (copy.GetNoOfInputs() == 0 ? "" : " input lines left");
     }},
    {"Macro_inputs_minus_1", "Sgl::Macro::Macro",
     "number of lines (=4294967295) must be at most 65536 - built with 1 instead",
     [](Sgl::Clock_ptr m) {
       sgltest::TestMacro macro("bounded", true, 0xFFFFFFFFu, 1);
       sgltest::PlaybackSource source(m, 1, {1, 2, 3});
       std::string why = source.Output("out") >> macro.Input("in1") ? "" : " cannot feed in1";
       return why + DiagramRuns(m);
     }},
};

class CoreBounds : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CoreBounds, RefusedWithErrorLineAndTheDiagramRuns) { EXPECT_REFUSAL(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, CoreBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return info.param.name;
                         });

}  // namespace
