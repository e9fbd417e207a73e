// The program's oscillator macro against a phasor recursion computed in double precision, and
// the example that drives it from a wave file.
#include <cmath>

#include "diagram_test.h"
#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

struct OscillatorCase {
  const char* name;
  float w_n;
  bool noisy_phase;  // else the phase input stays 0
  size_t cycles;
};

class DDSMacroTest : public sgltest::DiagramTest,
                     public ::testing::WithParamInterface<OscillatorCase> {};

TEST_P(DDSMacroTest, FollowsThePhasorRecursion) {
  const OscillatorCase& c = GetParam();
  const std::vector<Sgl::Float> phase =
      c.noisy_phase ? sgltest::Noise(c.cycles, 7) : std::vector<Sgl::Float>(c.cycles, 0.0f);
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(clock, 1, phase);
  sgltest::RecordingSink sink(2);
  {
    DDS_macro dds(clock, c.w_n);
    ASSERT_TRUE(source.Output("out") >> dds.Input("in"));
    ASSERT_TRUE(dds.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(clock, c.cycles);
  }
  const std::vector<Sgl::Float> out = sink.All();
  ASSERT_EQ(out.size(), 2 * c.cycles);
  double re = 1.0, im = 0.0;
  for (size_t n = 0; n < c.cycles; ++n) {
    EXPECT_NEAR(out[2 * n], re, 2e-4) << n;
    EXPECT_NEAR(out[2 * n + 1], im, 2e-4) << n;
    const double step = static_cast<double>(phase[n]) + static_cast<double>(c.w_n);
    const double next_re = re * std::cos(step) - im * std::sin(step);
    im = re * std::sin(step) + im * std::cos(step);
    re = next_re;
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(Rotations, DDSMacroTest,
                         ::testing::Values(OscillatorCase{"QuarterTurn", 1.57079633f, false, 8},
                                           OscillatorCase{"ExampleRate", 0.47123894f, false, 400},
                                           OscillatorCase{"PhaseInput", 0.1f, true, 400}),
                         [](const ::testing::TestParamInfo<OscillatorCase>& info) {
                           return std::string(info.param.name);
                         });

using DDSMacroRegistryTest = sgltest::DiagramTest;

TEST_F(DDSMacroRegistryTest, DeletedMacroLeavesNoComponent) {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  delete new DDS_macro(clock, 0.3f);
  log_.clear();
  Sgl::Clock::ListOfAllComponents(false);
  EXPECT_TRUE(log_.Has("  Number of components", "0")) << log_.Dump();
}

// Passes of the run loop logged by the macro example, 1, 2, ... in order; -1 when out of order.
long Passes(const std::vector<std::string>& lines) {
  long passes = 0;
  for (const std::string& line : lines) {
    if (line.rfind("Info(MAIN): ", 0) != 0 || line == "Info(MAIN): end") continue;
    if (line != "Info(MAIN): " + std::to_string(passes + 1)) return -1;
    ++passes;
  }
  return passes;
}

TEST_F(ExampleTest, MacroExampleRunsToTheEndOfItsWave) {
  { std::ofstream("log_file.log") << "stale line\n"; }
  EXPECT_EQ(test_7(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::vector<std::string> lines = ReadLines("log_file.log");
  ASSERT_GT(lines.size(), 3u);
  // Truncated at the first line, which is the version banner.
  EXPECT_EQ(lines[0], Sgl::lib_version_string().substr(0, lines[0].size()));
  EXPECT_FALSE(Contains(lines, "stale line"));
  // 20000 samples at 8000 Hz, 1000 cycles a pass: at least 20 passes, then "end" last.
  const long passes = Passes(lines);
  EXPECT_GE(passes, 20);
  EXPECT_LE(passes, 30);
  EXPECT_EQ(lines.back(), "Info(MAIN): end");
  EXPECT_TRUE(Contains(lines, "Info(Sgl::u::WaveInput::Init): >> MONO, Fs=8000, 16bits"));
  EXPECT_EQ(Find(lines, "Error(Sgl::Component::CheckInputsOfAllComponents): "), -1);
}

TEST_F(ExampleTest, MacroExampleWritesItsWaveAndDiagrams) {
  EXPECT_EQ(test_7(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const long passes = Passes(ReadLines("log_file.log"));

  // Header through Python's wave module: stereo 16-bit at the input's rate, one frame a cycle.
  const std::vector<double> info =
      sgltest::RunOracle("wave_info.py", {}, {Path("test_out.wav"), "0"});
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], 2.0);
  EXPECT_EQ(info[1], 2.0);
  EXPECT_EQ(info[2], 8000.0);
  EXPECT_EQ(info[3], 1000.0 * static_cast<double>(passes));
  // The oscillator's output is a unit phasor: channels cos and sin of one phase.
  const std::vector<double> stored =
      sgltest::RunOracle("sample_files.py", {}, {Path("test_out.wav"), "wav", "i2", "2"});
  ASSERT_EQ(stored.size(), 1 + 2 * static_cast<size_t>(info[3]));
  EXPECT_EQ(stored[0], info[3]);
  EXPECT_EQ(stored[1], 32767.0);
  EXPECT_EQ(stored[2], 0.0);
  for (size_t k = 1; k + 1 < stored.size(); k += 2) {
    const double re = stored[k] / 32767.0, im = stored[k + 1] / 32767.0;
    ASSERT_NEAR(re * re + im * im, 1.0, 2e-3) << k;
  }

  for (const char* dot : {"macro_wraped.dot", "macro_DDS.dot", "macro_unwraped.dot"})
    EXPECT_TRUE(DotAccepts(dot)) << dot;
  // Wrapped, the macro is one node; unwrapped, its inner blocks are drawn instead.
  const std::string wrapped = ReadAll("macro_wraped.dot");
  const std::string unwrapped = ReadAll("macro_unwraped.dot");
  const std::string opened = ReadAll("macro_DDS.dot");
  EXPECT_NE(wrapped.find("macro_"), std::string::npos) << wrapped;
  EXPECT_EQ(wrapped.find("PCCC"), std::string::npos) << wrapped;
  EXPECT_EQ(unwrapped.find("macro_"), std::string::npos) << unwrapped;
  EXPECT_NE(unwrapped.find("PCCC"), std::string::npos) << unwrapped;
  EXPECT_NE(opened.find("PCCC"), std::string::npos) << opened;
}

TEST_F(ExampleTest, MacroExampleWithoutItsWaveMakesOnePass) {
  std::filesystem::remove("test.wav");
  EXPECT_EQ(test_7(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::vector<std::string> lines = ReadLines("log_file.log");
  EXPECT_EQ(Passes(lines), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Info(MAIN): end");
}

// Below 8 Hz a pass has no cycle: the scheduler refuses it, nothing is read, and the run ends
// after that one pass as the example always ends.
TEST_F(ExampleTest, MacroExampleMakesOneEmptyPassAtARateThatGivesNoCycles) {
  WriteSilentWave("test.wav", 7, 1, 100);
  EXPECT_EQ(test_7(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::vector<std::string> lines = ReadLines("log_file.log");
  EXPECT_TRUE(Contains(lines, "Error(Sgl::Clock::Execute): NoOfCyclesToProcess must be positive"));
  EXPECT_EQ(Passes(lines), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Info(MAIN): end");
  // Nothing of the example stays registered.
  sgltest::LogCapture log;
  Sgl::Clock::ListOfAllComponents(false);
  EXPECT_TRUE(log.Has("  Number of components", "0")) << log.Dump();
}

TEST_F(ExampleTest, MacroExampleRunsAtTheLowestRate) {
  WriteSilentWave("test.wav", 8, 1, 20);
  EXPECT_EQ(test_7(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  EXPECT_GE(Passes(ReadLines("log_file.log")), 1);
}

}  // namespace
}  // namespace sgltest
