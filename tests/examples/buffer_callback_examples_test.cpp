// The channelizer example and the sign-changing callback example on generated inputs: the bits
// the channelizer recovers, the files and logs both leave, and their buffer callbacks on
// buffers that are smaller or larger than the callbacks expect.
#include <cmath>
#include <cstdio>
#include <memory>

#include "diagram_parts.h"
#include "example_env.h"
#include "oracle.h"

namespace sgltest {
namespace {

// Console lines that pause read a key: an exhausted standard input returns at once.
const bool kStdinAtEnd = std::freopen("/dev/null", "r", stdin) != nullptr;

constexpr size_t kSymbols = 94 * 512 / 32;  // notifications of the symbol clock in the run
// Decisions lag the generated symbols by the first (empty) block plus the prototype's
// 127.5-sample delay, four blocks.
constexpr size_t kLag = 5;

// Recorded bits of one channel ("out8", "out10", "out13"), two per symbol.
std::string RecordedBits(const std::string& channel) {
  for (const std::string& line : ReadLines("cw5_zad1_bits.txt"))
    if (line.rfind(channel + " ", 0) == 0) return line.substr(channel.size() + 1);
  return "";
}

std::string BitsOf(const std::vector<double>& stored) {
  std::string bits;
  for (size_t k = 1; k < stored.size(); ++k) bits += stored[k] != 0.0 ? '1' : '0';
  return bits;
}

// The version banner and the empty line after it open each example's log.
size_t ExpectBanner(const std::vector<std::string>& lines) {
  std::string banner;
  size_t k = 0;
  for (; k < lines.size() && !lines[k].empty(); ++k) banner += (k == 0 ? "" : "\n") + lines[k];
  EXPECT_EQ(banner, Sgl::lib_version_string());
  EXPECT_LT(k, lines.size());
  return k + 1;
}

void ExpectRecovered(const std::string& decided, const std::string& sent,
                     const std::string& channel) {
  ASSERT_EQ(sent.size(), 2 * kSymbols) << channel;
  ASSERT_GE(decided.size(), 2 * kSymbols) << channel;
  // The empty first block decides symbol 0.
  EXPECT_EQ(decided.substr(0, 2), "00") << channel;
  const size_t compared = 2 * (kSymbols - kLag);
  EXPECT_EQ(decided.substr(2 * kLag, compared), sent.substr(0, compared)) << channel;
}

TEST_F(ExampleTest, ChannelizerRecoversTheBitsOfItsThreeChannels) {
  EXPECT_EQ(test_11(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);

  ExpectRecovered(ReadAll("cw5_zad2a.dat"), RecordedBits("out8"), "out8");
  for (const auto& file :
       {std::make_pair("cw5_zad2b.dat", "out10"), std::make_pair("cw5_zad2c.dat", "out13")}) {
    const std::string decided =
        BitsOf(sgltest::RunOracle("sample_files.py", {}, {Path(file.first), "raw", "bit", "2"}));
    // 2 x 1504 bits fill 376 bytes exactly.
    EXPECT_EQ(decided.size(), 2 * kSymbols) << file.first;
    ExpectRecovered(decided, RecordedBits(file.second), file.second);
  }
  EXPECT_EQ(read_buffer, nullptr);
}

TEST_F(ExampleTest, ChannelizerFilesHaveTheirHeaders) {
  EXPECT_EQ(test_11(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);

  // Symbols of FFT output 10 at the symbol rate, two float channels.
  EXPECT_EQ(sgltest::RunOracle("file_headers.py", {}, {Path("cw5_zad2a.flt"), "flt"}),
            (std::vector<double>{0, 0, 2, 1500, 8.0 * kSymbols}));
  // Its symbols are those of the second decoder's channel, "out10", whatever the name says.
  const std::vector<double> symbols =
      sgltest::RunOracle("sample_files.py", {}, {Path("cw5_zad2a.flt"), "flt", "f4", "2"});
  ASSERT_EQ(symbols.size(), 1 + 2 * kSymbols);
  std::string decided;
  for (size_t k = 0; k < kSymbols; ++k) {
    const double re = symbols[1 + 2 * k], im = symbols[2 + 2 * k];
    if (std::fabs(re) >= std::fabs(im))
      decided += re >= 0 ? "00" : "11";
    else
      decided += im >= 0 ? "10" : "01";
  }
  ExpectRecovered(decided, RecordedBits("out10"), "cw5_zad2a.flt");
  EXPECT_EQ(std::filesystem::file_size("cw5_zad2a.dat"), 2 * kSymbols);
  EXPECT_EQ(std::filesystem::file_size("cw5_zad2b.dat"), 2 * kSymbols / 8);
  EXPECT_EQ(std::filesystem::file_size("cw5_zad2c.dat"), 2 * kSymbols / 8);
  const std::string text = ReadAll("cw5_zad2a.dat");
  EXPECT_EQ(text.find_first_not_of("01"), std::string::npos);
  EXPECT_TRUE(DotAccepts("Cw5_zad2.dot"));

  // The generated inputs, read with struct: the prototype is the library's own design.
  EXPECT_EQ(sgltest::RunOracle("file_headers.py", {}, {Path("cw5_zad1.flt"), "flt"}),
            (std::vector<double>{0, 0, 2, 48000, 8.0 * 94 * 512}));
  const std::vector<double> coef =
      sgltest::RunOracle("file_headers.py", {}, {Path("matlab/cw5_zad1_h_rc.coef"), "coef"});
  ASSERT_EQ(coef.size(), 6u + 256u);
  EXPECT_EQ(std::vector<double>(coef.begin(), coef.begin() + 6),
            (std::vector<double>{1, 48000, 1, 1, 1, 256}));
  Sgl::Float_vector h;
  Sgl::f::LPF_LS(256, 600.0f / 48000.0f, 900.0f / 48000.0f, h, 10.0f);
  for (size_t k = 0; k < h.size(); ++k) EXPECT_EQ(coef[6 + k], static_cast<double>(h[k])) << k;
}

TEST_F(ExampleTest, ChannelizerInputsAreTheSameOnEveryRun) {
  ASSERT_EQ(RunProgram({SGL_MAKE_FIXTURES, "again"}, false, 60), 0);
  for (const char* file : {"matlab/cw5_zad1_h_rc.coef", "cw5_zad1.flt", "cw5_zad1_bits.txt"}) {
    const std::string first = ReadAll(file);
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, ReadAll(std::string("again/") + file)) << file;
  }
  EXPECT_TRUE(Contains(
      ReadLines("fixtures.txt"),
      "matlab/cw5_zad1_h_rc.coef version=1 rate=48000 dim=1 ST_float vectors=1 taps=256 LPF_LS "
      "fp=600Hz fs=900Hz Ws=10"));
}

TEST_F(ExampleTest, ChannelizerLogsToItsFileOnly) {
  ASSERT_TRUE(kStdinAtEnd);
  { std::ofstream("log_file.log") << "earlier line\n"; }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(test_11(0, nullptr), 0);
  EXPECT_EQ(Sgl::log.GetLogState(), Sgl::e::LogState::file);
  Sgl::log << "after the example" << std::endl;
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  const std::vector<std::string> lines = ReadLines("log_file.log");
  ASSERT_GT(lines.size(), 3u);
  const size_t after_banner = ExpectBanner(lines);
  EXPECT_EQ(Find(lines, "earlier line"), -1);
  ASSERT_LT(after_banner, lines.size());
  EXPECT_EQ(lines[after_banner], "Fsymb = 1500, Fp2 = 48000, L = 32");
  // Only the first notification finds the buffer empty.
  const std::string short_read = "Info(FFTout_clbk): counter(0) < NoOfOutputs(32)";
  const long first = Find(lines, short_read);
  EXPECT_GE(first, 0);
  EXPECT_EQ(Find(lines, short_read, static_cast<size_t>(first + 1)), -1);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
  EXPECT_EQ(lines.back(), "after the example");
}

struct UnusableCoef {
  const char* name;
  void (*prepare)();
};

class ChannelizerCoefTest : public ExampleTest,
                            public ::testing::WithParamInterface<UnusableCoef> {};

TEST_P(ChannelizerCoefTest, ReturnsMinusOneBeforeAnyClock) {
  GetParam().prepare();
  EXPECT_EQ(test_11(0, nullptr), -1);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::vector<std::string> lines = ReadLines("log_file.log");
  EXPECT_TRUE(Contains(lines, "Error: No cw5_zad1_h_rc.coef: aboarding"));
  EXPECT_EQ(lines.back(), "Error: No cw5_zad1_h_rc.coef: aboarding");
  EXPECT_FALSE(std::filesystem::exists("Cw5_zad2.dot"));
  EXPECT_FALSE(std::filesystem::exists("cw5_zad2a.dat"));
  EXPECT_EQ(read_buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChannelizerCoefTest,
    ::testing::Values(UnusableCoef{"Missing",
                                   [] { std::filesystem::remove("matlab/cw5_zad1_h_rc.coef"); }},
                      UnusableCoef{"EmptyVector",
                                   [] {
                                     // Version 1, 48000 Hz, real floats, one vector of no entries.
                                     const unsigned char bytes[] = {1, 0x80, 0xBB, 0, 0,
                                                                    1, 1,    1,    0, 0};
                                     std::ofstream out("matlab/cw5_zad1_h_rc.coef",
                                                       std::ios::binary | std::ios::trunc);
                                     out.write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
                                   }}),
    [](const ::testing::TestParamInfo<UnusableCoef>& info) {
      return std::string(info.param.name);
    });

// A prototype shorter than the 32 branches leaves most branches without a tap of their own;
// the run goes on and every file is still written.
TEST_F(ExampleTest, ChannelizerRunsWithAShortPrototype) {
  const unsigned char bytes[] = {1, 0x80, 0xBB, 0,    0,    1, 1, 1,    2,
                                 0, 0,    0,    0x80, 0x3F, 0, 0, 0x80, 0x3F};
  {
    std::ofstream out("matlab/cw5_zad1_h_rc.coef", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
  }
  EXPECT_EQ(test_11(0, nullptr), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  EXPECT_EQ(std::filesystem::file_size("cw5_zad2a.dat"), 2 * kSymbols);
  EXPECT_EQ(read_buffer, nullptr);
}

TEST_F(ExampleTest, CallbackExampleLogsToTheConsoleAndItsFile) {
  ASSERT_TRUE(kStdinAtEnd);
  { std::ofstream("log_file.log") << "earlier line\n"; }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(test_12(), 0);
  EXPECT_EQ(Sgl::log.GetLogState(), Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Info(MAIN): end"), std::string::npos) << console;

  const std::vector<std::string> lines = ReadLines("log_file.log");
  ASSERT_GT(lines.size(), 2u);
  ExpectBanner(lines);
  EXPECT_EQ(Find(lines, "earlier line"), -1);
  EXPECT_EQ(lines.back(), "Info(MAIN): end");
  // 20000 samples at 8000 Hz in passes of 1000: the first read that finds no data is the one
  // of the fourth segment of 8192 frames, in pass 25.
  EXPECT_GE(Find(lines, "Info(MAIN): 25"), 0);
  EXPECT_EQ(Find(lines, "Info(MAIN): 26"), -1);
  EXPECT_TRUE(DotAccepts("callbacks_scheme.dot"));
  EXPECT_EQ(read_buffer, nullptr);
}

// Below 8 Hz a pass has no cycle: the scheduler refuses it and the run ends after that pass.
TEST_F(ExampleTest, CallbackExampleMakesOneEmptyPassAtARateBelowEight) {
  WriteSilentWave("test.wav", 7, 1, 100);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(test_12(), 0);
  Sgl::log.SetLogState(Sgl::e::LogState::off);
  ::testing::internal::GetCapturedStdout();
  const std::vector<std::string> lines = ReadLines("log_file.log");
  EXPECT_TRUE(Contains(lines, "Error(Sgl::Clock::Execute): NoOfCyclesToProcess must be positive"));
  EXPECT_GE(Find(lines, "Info(MAIN): 1"), 0);
  EXPECT_EQ(Find(lines, "Info(MAIN): 2"), -1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Info(MAIN): end");
  EXPECT_TRUE(DotAccepts("callbacks_scheme.dot"));
  EXPECT_EQ(read_buffer, nullptr);
}

// The callbacks on buffers of other shapes than the examples': a read area smaller than the
// outputs, fewer outputs than four. Each value is the frame number plus one.
class BufferCallbackTest : public ::testing::Test {
 protected:
  void TearDown() override { Sgl::Clock::FreeClocks(); }
  static std::vector<Sgl::Float> Ramp(size_t n) {
    std::vector<Sgl::Float> values;
    for (size_t k = 0; k < n; ++k) values.push_back(static_cast<Sgl::Float>(k + 1));
    return values;
  }
  sgltest::LogCapture log_;
};

TEST_F(BufferCallbackTest, WholeBufferCallbackFillsOutputsBeyondItsAreaWithZeros) {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr blocks = Sgl::Clock::GetClock(clock, 1, 4);
  sgltest::PlaybackSource source(clock, 1, Ramp(12));
  std::vector<std::vector<Sgl::Float>> outputs;
  {
    // Four frames of one line: a 16-byte area for eight outputs.
    Sgl::u::OutputBuffer buffer(4, 1, Sgl::e::BufferType::stop_when_full, clock, blocks, 8,
                                FFTout_clbk, 0);
    ASSERT_NE(read_buffer, nullptr);
    EXPECT_EQ(buffer_size, 16);
    sgltest::RecordingSink sink(8);
    source.Output("out") >> buffer.Input("in");
    buffer.Output("out") >> sink.Input("in");
    Sgl::Clock::Execute(clock, 12, false);
    for (unsigned k = 0; k < 8; ++k) outputs.push_back(sink.Line(k));
  }
  EXPECT_EQ(read_buffer, nullptr);
  const std::vector<std::vector<Sgl::Float>> expected = {
      {0, 1, 5}, {0, 2, 6}, {0, 3, 7}, {0, 4, 8}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(outputs, expected);
  EXPECT_TRUE(log_.Has("FFTout_clbk", "counter(0) < NoOfOutputs(8)")) << log_.Dump();
  EXPECT_TRUE(log_.Has("FFTout_clbk", "counter(4) < NoOfOutputs(8)")) << log_.Dump();
}

struct NegatingCase {
  const char* name;
  unsigned identifier;
  unsigned outputs;
  std::vector<std::vector<Sgl::Float>> expected;  // per output line
};

class NegatingCallbackTest : public BufferCallbackTest,
                             public ::testing::WithParamInterface<NegatingCase> {};

TEST_P(NegatingCallbackTest, PassesBlocksOfFourWithinTheOutputs) {
  const NegatingCase& c = GetParam();
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(clock, 1, Ramp(12));
  std::vector<std::vector<Sgl::Float>> outputs;
  {
    Sgl::u::OutputBuffer buffer(4, 1, Sgl::e::BufferType::standard, clock, -1, c.outputs,
                                BufferCallback, c.identifier);
    ASSERT_NE(read_buffer, nullptr);
    sgltest::RecordingSink sink(c.outputs);
    source.Output("out") >> buffer.Input("in");
    buffer.Output("out") >> sink.Input("in");
    Sgl::Clock::Execute(clock, 12, false);
    for (unsigned k = 0; k < c.outputs; ++k) outputs.push_back(sink.Line(k));
  }
  EXPECT_EQ(read_buffer, nullptr);
  EXPECT_EQ(outputs, c.expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NegatingCallbackTest,
    ::testing::Values(
        NegatingCase{"Negating", 1, 4, {{0, 1, 5}, {0, -2, -6}, {0, 3, 7}, {0, -4, -8}}},
        NegatingCase{"Unchanged", 0, 4, {{0, 1, 5}, {0, 2, 6}, {0, 3, 7}, {0, 4, 8}}},
        NegatingCase{"TwoOutputs", 1, 2, {{0, 1, 5}, {0, -2, -6}}},
        NegatingCase{"SixOutputs",
                     1,
                     6,
                     {{0, 1, 5}, {0, -2, -6}, {0, 3, 7}, {0, -4, -8}, {0, 0, 0}, {0, 0, 0}}}),
    [](const ::testing::TestParamInfo<NegatingCase>& info) {
      return std::string(info.param.name);
    });

// Only one buffer may hold the shared area: a second one takes it over (the first one's area is
// released, not leaked), and once either is destroyed the other sends zeros instead of reading
// a released area.
TEST_F(BufferCallbackTest, SecondBufferTakesTheAreaOver) {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr blocks = Sgl::Clock::GetClock(clock, 1, 4);
  sgltest::PlaybackSource source(clock, 1, Ramp(16));
  auto first = std::make_unique<Sgl::u::OutputBuffer>(4, 1, Sgl::e::BufferType::stop_when_full,
                                                      clock, blocks, 4, FFTout_clbk, 0);
  Sgl::u::OutputBuffer second(4, 1, Sgl::e::BufferType::stop_when_full, clock, blocks, 4,
                              FFTout_clbk, 0);
  sgltest::RecordingSink first_sink(4);
  sgltest::RecordingSink second_sink(4);
  source.Output("out") >> first->Input("in");
  source.Output("out") >> second.Input("in");
  first->Output("out") >> first_sink.Input("in");
  second.Output("out") >> second_sink.Input("in");
  Sgl::Clock::Execute(clock, 8, false);
  first.reset();
  EXPECT_EQ(read_buffer, nullptr);
  Sgl::Clock::Execute(clock, 8, false);
  EXPECT_EQ(first_sink.Line(0), (std::vector<Sgl::Float>{0, 1}));
  EXPECT_EQ(second_sink.Line(0), (std::vector<Sgl::Float>{0, 1, 0, 0}));
  EXPECT_EQ(second_sink.Line(3), (std::vector<Sgl::Float>{0, 4, 0, 0}));
  // No read into the released area is even tried.
  EXPECT_FALSE(log_.HasError("Sgl::u::OutputBuffer::ReadBuffer", "dest == NULL")) << log_.Dump();
}

TEST_F(BufferCallbackTest, CallbacksCalledByAnotherBlockWriteZeros) {
  Sgl::u::Amplifier other(2.0f);
  for (auto callback : {FFTout_clbk, BufferCallback}) {
    Sgl::Float_vector outputs(4, 7.0f);
    callback(1, 4, outputs, nullptr, 1, &other);
    EXPECT_EQ(outputs, Sgl::Float_vector(4, 0.0f));
    callback(1, 4, outputs, nullptr, 1, nullptr);
    EXPECT_EQ(outputs, Sgl::Float_vector(4, 0.0f));
  }
  EXPECT_TRUE(log_.HasError("FFTout_clbk", "Caller is not an OutputBuffer")) << log_.Dump();
  EXPECT_TRUE(log_.HasError("BufferCallback", "Caller is not an OutputBuffer")) << log_.Dump();
}

}  // namespace
}  // namespace sgltest
