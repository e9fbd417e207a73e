// The two callable examples outside the program's sequence, on generated inputs: the pulse
// detector behind two rate-conversion stages (what it reports per pulse, measured with NumPy
// against the generator's record) and the ten-channel DBPSK transmitter (its spectrum and every
// channel's bits, demodulated by an independent NumPy receiver).
#include "example_env.h"
#include "oracle.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sgltest {
namespace {

constexpr size_t kDetectorSamples = 30000;

// The words of the record line that starts with `path`.
std::vector<std::string> RecordOf(const std::string& path) {
  for (const std::string& line : ReadLines("fixtures.txt")) {
    if (line.rfind(path + " ", 0) != 0) continue;
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }
  return {};
}

std::string ValueOf(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& word : words)
    if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
  return "";
}

std::vector<float> ReadFloats(const std::string& path) {
  const std::string bytes = ReadAll(path);
  std::vector<float> values(bytes.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), 4 * values.size());
  return values;
}

void WriteFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(4 * values.size()));
}

const char* const kDetectorFiles[] = {"test.out", "test_ind.out", "test_max.out", "test_puls.out"};

bool LoggedTimes(const sgltest::LogCapture& log) {
  for (const auto& line : log.lines())
    if (!line.is_error && line.source == "MAIN" && line.message.front() == '(' &&
        line.message.find(" ms + ") != std::string::npos &&
        line.message.find(" ms)") != std::string::npos)
      return true;
  return false;
}

TEST_F(ExampleTest, PulseDetectorFindsTheBandAndFrequencyOfEveryPulse) {
  const std::vector<std::string> record = RecordOf("waves/pulses_44100.wav");
  ASSERT_FALSE(record.empty());
  std::vector<std::string> args = {dir_.string(), "detector", "2205", "44100",
                                   ValueOf(record, "length")};
  for (int k = 1; k <= 5; ++k) args.push_back(ValueOf(record, "pulse" + std::to_string(k)));

  // The input's header as Python's wave module reads it: 44.1 kHz mono 16-bit, 2 s. (Its tones
  // are measured pulse by pulse in what the detector writes.)
  const std::vector<double> info =
      sgltest::RunOracle("wave_info.py", {}, {Path("waves/pulses_44100.wav"), "0"});
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], 1.0);
  EXPECT_EQ(info[1], 2.0);
  EXPECT_EQ(info[2], 44100.0);
  EXPECT_EQ(info[3], 88200.0);

  const int64_t components = Sgl::Component::GetNoOfComponentsInTable();
  sgltest::LogCapture log;
  Process(44100, "pulses_44100.wav", "waves", nullptr);
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
  EXPECT_TRUE(LoggedTimes(log)) << log.Dump();
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), components);

  const std::vector<double> found = sgltest::RunOracle("pulse_detector.py", {}, args);
  ASSERT_EQ(found.size(), 4 + 3 * 5u);
  // 44100 / 5 / 4 = 2205 Hz for the detector's 30000 cycles, every file one float per cycle.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(found[k], static_cast<double>(kDetectorSamples)) << kDetectorFiles[k];
  for (int k = 0; k < 5; ++k) {
    const std::string spec = args[5 + k];
    const double hertz = std::stod(spec.substr(spec.find(':') + 1));
    EXPECT_EQ(found[4 + 3 * k], 1.0) << spec << ": share of samples in the pulse's band";
    EXPECT_NEAR(found[5 + 3 * k], hertz, 2.0) << spec << ": phase step";
    // The pulse keeps its frequency through both stages only at the stated rate.
    EXPECT_NEAR(found[6 + 3 * k], hertz, 2.0) << spec << ": frequency in test.out";
  }
}

// 8000 Hz against a design rate of 48000: L1 = 6 and M1 = 6, so the detector runs at 2000 Hz.
TEST_F(ExampleTest, PulseDetectorInterpolatesARateBelowTheDesignRate) {
  std::vector<float> stage1 = ReadFloats("coef/Stage1_fp44100.flt");
  ASSERT_FALSE(stage1.empty());
  stage1[0] = 48000.0f;
  // The taps' gain becomes L1 = 6 for the zeros inserted between the input samples.
  for (size_t k = 9; k < stage1.size(); ++k) stage1[k] *= 6.0f;
  WriteFloats("coef/Stage1_fp44100.flt", stage1);
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::DDScos tone(clock, 0.5f, static_cast<Sgl::Float>(2.0 * M_PI * 500.0 / 8000.0), 0.0f);
    Sgl::u::FileOutput wave("waves/tone_8000.wav", Sgl::e::SampleType::ST_short, 1,
                            Sgl::e::FileType::FT_wav, 8000);
    tone.Output("out") >> wave.Input("in");
    Sgl::Clock::Execute(clock, 40000, false);
  }
  Sgl::Clock::FreeClocks();

  sgltest::LogCapture log;
  Process(8000, "tone_8000.wav", "waves", nullptr);
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
  const std::vector<double> found =
      sgltest::RunOracle("pulse_detector.py", {}, {dir_.string(), "tone", "2000"});
  ASSERT_EQ(found.size(), 5u);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(found[k], static_cast<double>(kDetectorSamples)) << kDetectorFiles[k];
  EXPECT_NEAR(found[4], 500.0, 1.0);
}

TEST_F(ExampleTest, PulseDetectorWithoutItsWaveRunsOnZeros) {
  std::filesystem::remove("waves/pulses_44100.wav");
  Process(44100, "pulses_44100.wav", "waves", nullptr);
  for (const char* name : kDetectorFiles) {
    const std::vector<float> values = ReadFloats(name);
    ASSERT_EQ(values.size(), kDetectorSamples) << name;
    // Band 1 wins every tie of zero magnitudes.
    const float expected = std::strcmp(name, "test_ind.out") == 0 ? 1.0f : 0.0f;
    for (size_t k = 0; k < values.size(); ++k) ASSERT_EQ(values[k], expected) << name << " " << k;
  }
}

struct RefusalCase {
  const char* name;
  long Fs;
  const char* remove;       // input removed before the call
  const char* stage2_rate;  // design rate written into the stage-2 file
  const char* error;        // expected error text under "Process", or empty
};

class PulseDetectorRefusalTest : public ExampleTest,
                                 public ::testing::WithParamInterface<RefusalCase> {};

// Every way the inputs cannot serve ends the example before its run, with nothing written and no
// clock left behind.
TEST_P(PulseDetectorRefusalTest, ReturnsBeforeTheRun) {
  const RefusalCase& c = GetParam();
  if (c.remove[0] != '\0') {
    ASSERT_TRUE(std::filesystem::remove(c.remove));
  }
  if (c.stage2_rate[0] != '\0') {
    std::vector<float> stage2 = ReadFloats("coef/Stage2_fp4000.flt");
    stage2[0] = std::stof(c.stage2_rate);
    WriteFloats("coef/Stage2_fp4000.flt", stage2);
  }
  sgltest::LogCapture log;
  Process(c.Fs, "pulses_44100.wav", "waves", nullptr);
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  EXPECT_FALSE(LoggedTimes(log)) << log.Dump();
  for (const char* name : kDetectorFiles) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  if (c.error[0] == '\0') {
    EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
  } else {
    EXPECT_TRUE(log.HasError("Process", c.error)) << log.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PulseDetectorRefusalTest,
    ::testing::Values(RefusalCase{"MissingStage1", 44100, "coef/Stage1_fp44100.flt", "", ""},
                      RefusalCase{"MissingStage2", 44100, "coef/Stage2_fp4000.flt", "", ""},
                      RefusalCase{"Stage2NotAt4000", 44100, "", "3000", ""},
                      RefusalCase{"MissingThirdBand", 44100, "coef/IIR_3.flt", "", ""},
                      RefusalCase{"MissingFifthBand", 44100, "coef/IIR_5.flt", "", ""},
                      RefusalCase{"RateAboveDesign", 48000, "", "", ""},
                      RefusalCase{"RateNotADivisor", 30000, "", "", ""},
                      RefusalCase{"ZeroRate", 0, "", "", "Sampling rate 0 Hz must be positive"},
                      RefusalCase{"NegativeRate", -44100, "", "",
                                  "Sampling rate -44100 Hz must be positive"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

long PeakResidentKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A delay from the file longer than the whole run only delays that band out of it: the same
// result as the run itself gives, without a buffer of that size.
TEST_F(ExampleTest, PulseDetectorDelayPastTheRunAllocatesNoBufferForIt) {
  std::vector<float> band1 = ReadFloats("coef/IIR_1.flt");
  ASSERT_EQ(band1.size(), 10u);
  band1[9] = 1e8f;  // 400 MB of buffer if taken as it stands
  WriteFloats("coef/IIR_1.flt", band1);
  const long before = PeakResidentKilobytes();
  sgltest::LogCapture log;
  Process(44100, "pulses_44100.wav", "waves", nullptr);
  EXPECT_LT(PeakResidentKilobytes() - before, 100000);
  EXPECT_TRUE(LoggedTimes(log)) << log.Dump();
  // Band 1 never leaves zero, so the 290 Hz pulse goes to a neighbouring band.
  const std::vector<float> ind = ReadFloats("test_ind.out");
  ASSERT_EQ(ind.size(), kDetectorSamples);
  const std::vector<float> max = ReadFloats("test_max.out");
  size_t band1_won = 0;
  for (size_t k = 0; k < ind.size(); ++k) band1_won += (ind[k] == 1.0f && max[k] > 0.0f);
  EXPECT_EQ(band1_won, 0u);
}

// The multiplex at 19200 Hz: 40 segments of 2400 cycles at 9600 Hz, two output samples each.
constexpr size_t kMultiplexSamples = 192000;

std::vector<std::string> MultiplexArgs(const std::string& path, const std::string& text) {
  std::vector<std::string> args = {path, "19200", "120", "3000", text};
  for (int k = 0; k < 10; ++k) args.push_back(std::to_string(800 + 200 * k));
  return args;
}

TEST_F(ExampleTest, TransmitterSendsTheTextOnTenCarriersAndAPilot) {
  ASSERT_GE(std::filesystem::file_size("Tekst.txt"), 1500u);
  const int64_t components = Sgl::Component::GetNoOfComponentsInTable();
  sgltest::LogCapture log;
  EXPECT_EQ(VarnokSimulation(), 0);
  EXPECT_EQ(Sgl::Clock::GetNoOfClocks(), 0u);
  // Every block it made is gone again, the encoders included (the registry keeps a leaked block
  // reachable, so the leak checker would not see it).
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), components);
  // Without a sound card only the audio output may complain; the file is written all the same.
  for (const auto& line : log.lines())
    if (line.is_error) {
      EXPECT_NE(line.source.find("Audio"), std::string::npos)
          << line.source << ": " << line.message;
    }

  const std::vector<double> r = sgltest::RunOracle(
      "dbpsk_multiplex.py", {}, MultiplexArgs(Path("Signal.out"), Path("Tekst.txt")));
  ASSERT_EQ(r.size(), 1 + 1 + 10 + 1 + 10 + 1u);
  EXPECT_EQ(r[0], static_cast<double>(kMultiplexSamples));
  EXPECT_GT(r[1], 1000.0) << "pilot line at 3000 Hz";
  for (int k = 0; k < 10; ++k) EXPECT_GT(r[2 + k], 5.0) << "carrier at " << 800 + 200 * k << " Hz";
  EXPECT_LE(r[12], 2.0) << "symbol lag";
  // 1200 bits per channel in ten seconds; all but the first and the lag's are compared.
  EXPECT_GE(r[23], 1190.0);
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(r[13 + k], 0.0) << "wrong bits on " << 800 + 200 * k << " Hz";
}

TEST_F(ExampleTest, TransmitterWithoutItsTextSendsZeros) {
  std::filesystem::remove("Tekst.txt");
  sgltest::LogCapture log;
  EXPECT_EQ(VarnokSimulation(), 0);
  EXPECT_GT(log.ErrorCount(), 0u);
  const std::vector<double> r =
      sgltest::RunOracle("dbpsk_multiplex.py", {}, MultiplexArgs(Path("Signal.out"), "-"));
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(r[0], static_cast<double>(kMultiplexSamples));
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(r[13 + k], 0.0) << "wrong bits on " << 800 + 200 * k << " Hz";
}

}  // namespace
}  // namespace sgltest
