// The multichannel demodulator on its generated 48 kHz recording: the files of every stage, the
// lines it logs per segment, the pilot frequency and the bits of all twelve sub-channels it
// recovers, and its refusal of inputs at other rates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

// A closing error line waits for a key: give it an exhausted standard input.
const bool kStdinAtEnd = std::freopen("/dev/null", "r", stdin) != nullptr;

const char* const kInput = "c:/Varnok_2004/Input/S2.wav";
constexpr size_t kChannels = 12;
constexpr long kSegment = 5000;  // input samples per segment
constexpr size_t kSettling = 8;  // symbols before the timing and pilot loops have settled

// What the generator recorded for the recording.
struct Recording {
  long frames = 0;
  double pilot = 0;
  std::vector<std::string> states;  // hex, per channel
  std::vector<std::string> bits;    // '0'/'1', per channel
};

std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 1;
  return line.substr(from, line.find(' ', from) - from);
}

Recording ReadRecording() {
  Recording r;
  for (const std::string& line : ReadLines("fixtures.txt")) {
    if (line.rfind(std::string(kInput) + " ", 0) != 0) continue;
    r.frames = std::atol(Field(line, "frames").c_str());
    r.pilot = std::atof(Field(line, "pilot").c_str());
    for (const std::string& channel : ReadLines(Field(line, "bit_file"))) {
      r.states.push_back(Field(channel, "state"));
      r.bits.push_back(Field(channel, "bits"));
    }
  }
  return r;
}

std::vector<double> Oracle(const std::vector<std::string>& args) {
  return sgltest::RunOracle("multichannel_outputs.py", {}, args);
}

// Runs the example with its console lines kept off the test output; the log file is closed
// afterwards so it can be read.
int RunDemodulator() {
  ::testing::internal::CaptureStdout();
  const int result = test_4();
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  ::testing::internal::GetCapturedStdout();
  return result;
}

// The four lines each segment logs; `frequencies` gets the pilot frequency of each.
size_t Segments(const std::vector<std::string>& log, std::vector<double>& frequencies) {
  size_t count = 0;
  for (size_t k = 0; k + 3 < log.size(); ++k) {
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Info(MAIN): %2zu) pilot power:", count);
    if (log[k].rfind(expected, 0) != 0) continue;
    EXPECT_EQ(log[k + 1].rfind("   pilot frequency:", 0), 0u) << log[k + 1];
    EXPECT_EQ(log[k + 2].rfind("   elapsed time=", 0), 0u) << log[k + 2];
    EXPECT_EQ(log[k + 3].rfind("   L=", 0), 0u) << log[k + 3];
    frequencies.push_back(std::atof(log[k + 1].c_str() + 19));
    ++count;
  }
  return count;
}

class DemodulatorTest : public ExampleTest {
 protected:
  void SetUp() override {
    ExampleTest::SetUp();
    ASSERT_TRUE(kStdinAtEnd);
    recording_ = ReadRecording();
    ASSERT_EQ(recording_.bits.size(), kChannels);
    { std::ofstream("log_file.log") << "earlier line\n"; }
    components_ = Sgl::Component::GetNoOfComponentsInTable();
    ASSERT_EQ(RunDemodulator(), 0);
    log_ = ReadLines("log_file.log");
    segments_ = Segments(log_, frequencies_);
  }

  Recording recording_;
  int64_t components_ = 0;
  std::vector<std::string> log_;
  std::vector<double> frequencies_;
  size_t segments_ = 0;
};

TEST_F(DemodulatorTest, AppendsItsLinesAndStopsOneSegmentAfterTheData) {
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), components_);
  ASSERT_GE(log_.size(), 4u);
  EXPECT_EQ(log_[0], "earlier line");
  EXPECT_EQ(Find(log_, "Info(MAIN): L1=40 (Fp1=4800.0Hz)"),
            Find(log_, "Info(MAIN): L2=8 (Fp2=960.0Hz)") - 1);
  EXPECT_GE(Find(log_, "Info(MAIN): L1=40 (Fp1=4800.0Hz)"), 1);
  EXPECT_EQ(log_.back(), "Error(MAIN): Finished");
  // Four lines per segment and nothing else: every segment ran through, no instant stalled.
  EXPECT_EQ(
      static_cast<size_t>(Find(log_, "Info(MAIN): L2=8 (Fp2=960.0Hz)")) + 1 + 4 * segments_ + 1,
      log_.size());
  // The source reports an empty read only once the data is used up; one segment follows it.
  EXPECT_GT(static_cast<long>(segments_) * kSegment, recording_.frames + kSegment);
  EXPECT_LE(static_cast<long>(segments_) * kSegment, recording_.frames + 3 * kSegment);
  for (const std::string& line : log_)
    EXPECT_EQ(line.find("Unconnected output"), std::string::npos) << line;
}

// Every stage's raw float file, read independently: frames at the rate of its stage.
TEST_F(DemodulatorTest, WritesEveryStageAtItsRate) {
  const long in = static_cast<long>(segments_) * kSegment;
  struct Stage {
    std::string file;
    int channels;
    long frames;
  };
  std::vector<Stage> stages = {{"MainHeter", 2, in},
                               {"FileIn", 1, in},
                               {"LPF_Hilbert", 2, in},
                               {"DCO_Main_Mul", 2, in / 10},
                               {"PilotDecimator", 2, in / 50},
                               {"PilotDCO", 2, in / 10},
                               {"pilot_heter_Mul", 2, in / 10},
                               {"phase_err", 1, in / 10},
                               {"freq_err", 1, in / 10},
                               {"Freq_error_zeroins", 1, in / 10}};
  for (size_t c = 0; c < kChannels; ++c) {
    char name[32];
    std::snprintf(name, sizeof(name), "%02zu", c);
    stages.push_back({std::string("subchannels_") + name, 2, in / 50});
    // One symbol sample per 400 input samples, the first after half a symbol.
    stages.push_back({std::string("subchannels_gardner_") + name, 2, in / 400});
    stages.push_back({std::string("subchannels_diff_") + name, 2, in / 400});
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("outputs"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, stages.size());
  for (const Stage& s : stages) {
    const std::vector<double> info =
        Oracle({"frames", Path("outputs/" + s.file + ".out"), std::to_string(s.channels)});
    ASSERT_EQ(info.size(), 2u) << s.file;
    EXPECT_EQ(info[0], static_cast<double>(s.frames)) << s.file;
    EXPECT_EQ(info[1], 1.0) << s.file;
  }
  // The input stage holds the recording's samples, then the source's zeros.
  const std::vector<double> input = Oracle({"input", Path(kInput), Path("outputs/FileIn.out")});
  ASSERT_EQ(input.size(), 4u);
  EXPECT_EQ(input[0], static_cast<double>(recording_.frames));
  EXPECT_EQ(input[1], 0.0);
  EXPECT_EQ(input[2], 0.0);
  EXPECT_EQ(input[3], static_cast<double>(in));
}

// The pilot loop's oscillator runs at the pilot's place in the shifted band, -5 channel
// spacings less the pilot's offset from its nominal 15800 Hz.
TEST_F(DemodulatorTest, LocksOnThePilotFrequency) {
  const double offset = recording_.pilot - 15800.0;
  const long data = recording_.frames / 10;  // oscillator samples while the recording lasts
  const std::vector<double> tracked = Oracle({"pilot", Path("outputs/PilotDCO.out"), "4800",
                                              std::to_string(data / 2), std::to_string(data)});
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_NEAR(tracked[0], -1000.0 - offset, 0.2);
  // The logged frequency is the loop's frequency register, which wanders by a few Hz about it.
  ASSERT_GT(frequencies_.size(), 20u);
  std::vector<double> settled(frequencies_.begin() + 10, frequencies_.end() - 3);
  std::nth_element(settled.begin(), settled.begin() + settled.size() / 2, settled.end());
  EXPECT_NEAR(settled[settled.size() / 2], recording_.pilot, 1.0);
  for (double f : settled) EXPECT_NEAR(f, recording_.pilot, 5.0);
}

// The differential detector's decisions equal the generated bits after the settling start.
TEST_F(DemodulatorTest, RecoversTheBitsOfEverySubchannel) {
  for (size_t c = 0; c < kChannels; ++c) {
    char name[64];
    std::snprintf(name, sizeof(name), "outputs/subchannels_diff_%02zu.out", c);
    const std::vector<double> decided = Oracle({"decisions", Path(name)});
    const std::string& sent = recording_.bits[c];
    ASSERT_GE(decided.size(), sent.size()) << c;
    // Symbol n leaves the detector as its n-th sample: no lag.
    size_t errors = 0;
    for (size_t n = kSettling; n < sent.size(); ++n)
      errors += (decided[n] > 0.5) != (sent[n] == '1');
    EXPECT_EQ(errors, 0u) << "channel " << c;
  }
}

// Inputs at other rates, or none: 1 before anything is built, the log settings changed all
// the same and left so.
struct RefusedInput {
  const char* name;
  long rate;  // of a silent wave written in its place; -1: no file
};

class DemodulatorRefusalTest : public ExampleTest,
                               public ::testing::WithParamInterface<RefusedInput> {};

TEST_P(DemodulatorRefusalTest, ReturnsOneAndKeepsTheLogSettings) {
  ASSERT_TRUE(kStdinAtEnd);
  std::filesystem::remove(kInput);
  if (GetParam().rate >= 0)
    WriteSilentWave(kInput, static_cast<uint32_t>(GetParam().rate), 1, 1000);
  { std::ofstream("log_file.log") << "earlier line\n"; }
  const int64_t components = Sgl::Component::GetNoOfComponentsInTable();
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  EXPECT_EQ(test_4(), 1);
  EXPECT_EQ(Sgl::log.GetLogState(), Sgl::e::LogState::console | Sgl::e::LogState::file_append);
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), components);
  EXPECT_FALSE(std::filesystem::exists("outputs"));
  // The next line goes where the example pointed the log.
  ::testing::internal::CaptureStdout();
  Sgl::log << "Finished test_4" << std::endl;
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadLines("log_file.log"),
            (std::vector<std::string>{"earlier line", "Finished test_4"}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DemodulatorRefusalTest,
                         ::testing::Values(RefusedInput{"Rate44100", 44100},
                                           RefusedInput{"Rate48001", 48001},
                                           RefusedInput{"RateBelow8", 7},
                                           RefusedInput{"RateZero", 0},
                                           RefusedInput{"Missing", -1}),
                         [](const ::testing::TestParamInfo<RefusedInput>& info) {
                           return std::string(info.param.name);
                         });

// A recording shorter than one segment: the run still ends, one segment after the empty read.
TEST_F(ExampleTest, DemodulatorEndsOnARecordingShorterThanASegment) {
  ASSERT_TRUE(kStdinAtEnd);
  WriteSilentWave(kInput, 48000, 1, 1000);
  ASSERT_EQ(RunDemodulator(), 0);
  std::vector<double> frequencies;
  const size_t segments = Segments(ReadLines("log_file.log"), frequencies);
  EXPECT_GE(segments, 2u);
  EXPECT_LE(segments, 3u);
  const std::vector<double> input = Oracle({"input", Path(kInput), Path("outputs/FileIn.out")});
  ASSERT_EQ(input.size(), 4u);
  EXPECT_EQ(input[0], 1000.0);
  EXPECT_EQ(input[3], static_cast<double>(segments * kSegment));
}

// The recording itself: a 16-bit mono 48 kHz wave below full scale, its energy in the band of
// the carriers and the pilot, the pilot its one spectral line; the recorded bits are the shift
// registers' sequences from their recorded states.
TEST_F(ExampleTest, MultichannelRecordingMatchesItsRecord) {
  const Recording r = ReadRecording();
  ASSERT_EQ(r.bits.size(), kChannels);
  EXPECT_EQ(r.frames, 6 * 48000);
  const std::vector<double> info = Oracle({"wave", Path(kInput), "12500", "16500"});
  ASSERT_EQ(info.size(), 7u);
  EXPECT_EQ(info[0], 1.0);
  EXPECT_EQ(info[1], 2.0);
  EXPECT_EQ(info[2], 48000.0);
  EXPECT_EQ(info[3], static_cast<double>(r.frames));
  EXPECT_LT(info[4], 0.9);
  EXPECT_GT(info[4], 0.3);
  EXPECT_GT(info[5], 0.97);
  EXPECT_NEAR(info[6], r.pilot, 0.5);

  for (size_t c = 0; c < kChannels; ++c) {
    const unsigned long state = std::strtoul(r.states[c].c_str(), nullptr, 16);
    std::vector<double> stages;
    for (int k = 0; k < 15; ++k) stages.push_back(static_cast<double>((state >> k) & 1u));
    const std::vector<double> expected = sgltest::RunOracle(
        "lfsr.py", {stages}, {"source", "14,15", std::to_string(r.bits[c].size())});
    ASSERT_EQ(r.bits[c].size(), static_cast<size_t>(r.frames / 400)) << c;
    ASSERT_EQ(expected.size(), r.bits[c].size()) << c;
    for (size_t n = 0; n < expected.size(); ++n)
      ASSERT_EQ(r.bits[c][n] == '1', expected[n] == 1.0) << "channel " << c << " bit " << n;
  }

  ASSERT_EQ(RunProgram({SGL_MAKE_FIXTURES, "again"}, false, 60), 0);
  for (const char* file : {kInput, "S2_bits.txt"}) {
    const std::string first = ReadAll(file);
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, ReadAll(std::string("again/") + file)) << file;
  }
}

}  // namespace
}  // namespace sgltest
