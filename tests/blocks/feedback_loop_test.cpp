// Feedback loops without a loop delay: a loop whose blocks pass every sample on at once is
// reported and left instead of recursing until the stack is gone; a block re-entered through a
// loop that ends keeps its tables and gives the right samples; a loop through a block that waits
// for all its inputs stays a stuck instant. Each diagram runs in a child process, so a crash
// fails its test alone.
#include <cstdio>
#include <cstdlib>

#include "drive_util.h"

namespace {

using sgltest::BlocksTest;
using sgltest::FrameSource;
using sgltest::RecordingSink;

const char* const kExecute = "Sgl::Clock::Execute";
const char* const kRunaway = "Feedback loop without Sgl::u::LoopDelay runs without end (";

// Runs `scenario` in a child: the child ends with 0 when it returns "", else it writes what it
// returned and ends with 1.
template <typename Scenario>
void ExpectInChild(Scenario scenario) {
  EXPECT_EXIT(
      {
        const std::string failure = scenario();
        if (!failure.empty()) {
          std::fputs(failure.c_str(), stderr);
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

size_t Count(const sgltest::LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const sgltest::LogLine& l : log.lines())
    if (l.message.find(part) != std::string::npos) ++n;
  return n;
}

// A gate whose output comes straight back to its data input, through the automatic splitter
// that also feeds a sink: every sample goes round again within the same call.
TEST_F(BlocksTest, GateFeedingItselfIsReportedAndTheRunEnds) {
  ExpectInChild([this]() -> std::string {
    Sgl::Clock_ptr m = Sgl::Clock::CreateMasterClock();
    Sgl::u::Const one(m, 1.0f);
    Sgl::u::SampleSelector gate(m, 1);
    RecordingSink sink(1);
    if (!(one.Output("out") >> gate.Input("act")) || !(gate.Output("out1") >> gate.Input("in1")) ||
        !(gate.Output("out1") >> sink.Input("in")))
      return "not connected\n" + log_.Dump();
    for (int run = 0; run < 2; ++run) {
      log_.clear();
      if (Sgl::Clock::Execute(m, 4) != 0) return "the run did not end\n";
      if (Count(log_, kRunaway) != 1 || log_.ErrorCount() != 1)
        return "want one report per run\n" + log_.Dump();
      const std::string& line = log_.lines()[0].message;
      if (!log_.HasError(kExecute, kRunaway) || line.find("SampleSelector") == std::string::npos ||
          line.find("Splitter") == std::string::npos)
        return "the report names the loop\n" + log_.Dump();
    }
    // Nothing of the guard is left: a diagram without the loop runs as usual.
    Sgl::Clock_ptr m2 = Sgl::Clock::CreateMasterClock();
    FrameSource source(m2, 1, {1, 2, 3});
    Sgl::u::Amplifier gain(2.0f);
    RecordingSink out(1);
    source.Output("out") >> gain.Input("in");
    gain.Output("out") >> out.Input("in");
    log_.clear();
    Sgl::Clock::Execute(m2, 3);
    if (out.All() != std::vector<Sgl::Float>{2, 4, 6} || log_.ErrorCount() != 0)
      return "after\n" + log_.Dump();
    return "";
  });
}

// A complex demultiplexer that routes the imaginary part of its second pair back, through a
// gain, into its own real input: the sample comes back while the block is emitting.
TEST_F(BlocksTest, DemultiplexerReenteredThroughALoopThatEnds) {
  ExpectInChild([this]() -> std::string {
    Sgl::Clock_ptr m = Sgl::Clock::CreateMasterClock();
    FrameSource source(m, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    Sgl::u::Demultiplexer demux(true, 2);
    Sgl::u::Amplifier gain(10.0f);
    RecordingSink sink(3);
    bool ok = source.Output("out") >> demux.Input("in.im");
    ok = (demux.Output("out2.im") >> gain.Input("in")) && ok;
    ok = (gain.Output("out") >> demux.Input("in.re")) && ok;
    ok = (demux.Output("out1.re") >> sink.Input("in1")) && ok;
    ok = (demux.Output("out1.im") >> sink.Input("in2")) && ok;
    ok = (demux.Output("out2.re") >> sink.Input("in3")) && ok;
    if (!ok) return "not connected\n" + log_.Dump();
    // (The loop hands the demultiplexer's slower output clock back to its input: the clock
    // groups report the mismatch, and the lines are joined all the same.)
    log_.clear();
    Sgl::Clock::Execute(m, 8);
    // Every two arrivals make a pair for the next output pair; the gain's sample, arriving
    // during the emission of pair 2, is the first arrival of the next pair.
    const RecordingSink::Arrivals expected{{0, 0}, {1, 2},  {2, 0},  {0, 40},
                                           {1, 5}, {2, 40}, {0, 70}, {1, 8}};
    if (sink.arrivals() != expected) {
      std::string got;
      for (const auto& a : sink.arrivals())
        got += "(" + std::to_string(a.first) + "," + std::to_string(a.second) + ")";
      return "arrivals " + got + "\n";
    }
    if (log_.ErrorCount() != 0) return log_.Dump();
    return "";
  });
}

// A latch and an adder waiting for each other: the instant is stuck, reported as such, and no
// loop report is written.
TEST_F(BlocksTest, LoopThroughAnAdditionStaysAStuckInstant) {
  ExpectInChild([this]() -> std::string {
    Sgl::Clock_ptr m = Sgl::Clock::CreateMasterClock();
    FrameSource source(m, 1, {1, 2, 3});
    Sgl::u::Addition add(2u);
    Sgl::u::SampleSelector latch(m, m, false, 1);
    bool ok = source.Output("out") >> add.Input("in1");
    ok = (add.Output("out") >> latch.Input("in1")) && ok;
    ok = (latch.Output("out1") >> add.Input("in2")) && ok;
    if (!ok) return "not connected\n" + log_.Dump();
    log_.clear();
    if (Sgl::Clock::Execute(m, 3) == 0) return "the run did not stop\n";
    if (!log_.Has(kExecute, "Not all sources processed but no source is ready") ||
        Count(log_, kRunaway) != 0)
      return log_.Dump();
    return "";
  });
}

}  // namespace
