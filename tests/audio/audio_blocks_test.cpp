// The audio blocks on real libasound, with a "default" device each test configures itself:
// the null plugin, the file plugin over null (what was played, what is captured) and a
// configuration without any device. No sound card is needed and no test waits on a device.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "ALSA_support.h"
#include "Sgl_IO.h"
#include "Sgl_clocks.h"
#include "fake_alsa.h"
#include "log_capture.h"

namespace {

using sgltest::LogCapture;

// Records every complete set of its input lines.
class Recorder final : public Sgl::Block {
 public:
  explicit Recorder(unsigned lines) {
    SetNoOfInputs(lines, false);
    SetName("Recorder", false);
    if (lines == 1) DefineInput("in", 0u);
    for (unsigned k = 0; k < lines; ++k) DefineInput("in" + std::to_string(k + 1), k);
    Execute_ptr = Take;
  }
  std::vector<Sgl::Float> values;

 private:
  // The line number is not kept, so values holds the lines interleaved in arrival order: two lines
  // over 5 ticks give 10 entries.
  static void Take(INPUT_EXECUTE_ARGS) { static_cast<Recorder*>(block)->values.push_back(value); }
};

std::string Cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// A file that cannot be opened yields an empty vector, not an exception, so a test meets it as a
// size mismatch.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads samples in the host's byte order and drops an odd last byte. memcpy is skipped for an
// empty result, whose data pointer may be null.
std::vector<int16_t> ReadS16(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<int16_t> out(bytes.size() / 2);
  if (!out.empty()) memcpy(out.data(), bytes.data(), 2 * out.size());
  return out;
}

// Points libasound at a configuration written for this test, read afresh by the next open.
class AlsaDevice : public ::testing::Test {
 protected:
  void Use(const std::string& name, const std::string& text) {
    const std::string path = Cwd() + "/" + name + ".conf";
    std::ofstream(path) << text;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // libasound keeps its parsed global configuration between opens; without dropping it, a device
    // set up by an earlier call would answer again.
    snd_config_update_free_global();
  }
  // "default" plays into `out` (and captures from `in` when given) over the null device.
  void UseFile(const std::string& name, const std::string& in = std::string()) {
    out_path = Cwd() + "/" + name + ".raw";
    remove(out_path.c_str());
    std::string text =
        "pcm.!default { type file slave.pcm \"silent\" format \"raw\" file \"" + out_path + "\"";
    if (!in.empty()) text += " infile \"" + in + "\"";
    Use(name, text + " }\npcm.silent { type null }\n");
  }
  void UseNull() { Use("null", "pcm.!default { type null }\n"); }
  // With an empty configuration the name "default" is not defined, so opening it fails with
  // -ENOENT.
  void UseNone() { Use("none", ""); }
  // Runs after the test body's locals are gone, so blocks are destroyed before the clocks that
  // drove them are freed. Dropping the variable and the cache keeps this configuration out of the
  // next test.
  void TearDown() override {
    Sgl::Clock::FreeClocks();
    unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
  }
  static void Feed(Sgl::Block& block, unsigned line, Sgl::Float value) {
    block.Execute_ptr(&block, line, value, nullptr);
  }
  std::string out_path;
  LogCapture log;
};

// The size is rate * 4096 / 48000 rounded down: 8000 gives 682.67, so 682, and 44100 gives 3763.2,
// so 3763. Input and output agree, and the type none gives 0 at these rates.
TEST(AudioBufferSize, ScalesTheReferenceBuffer) {
  const std::pair<unsigned long, uint32_t> rates[] = {{8000, 682},   {11025, 940},  {16000, 1365},
                                                      {22050, 1881}, {44100, 3763}, {48000, 4096},
                                                      {96000, 8192}, {0, 0}};
  for (const auto& [rate, frames] : rates) {
    EXPECT_EQ(Sgl::f::GetAudioBufferSize(rate, Sgl::e::AudioBufferType::output), frames) << rate;
    EXPECT_EQ(Sgl::f::GetAudioBufferSize(rate, Sgl::e::AudioBufferType::input), frames) << rate;
    EXPECT_EQ(Sgl::f::GetAudioBufferSize(rate, Sgl::e::AudioBufferType::none), 0u) << rate;
  }
  LogCapture log;
  // The product no longer fits 64 bits, so the expected value is worked out in 128. The quotient,
  // about 1.57e18, fits uint64_t for the message but not the result type: the call reports it and
  // returns its low 32 bits.
  const unsigned long huge = ~0ul;
  const unsigned __int128 exact = static_cast<unsigned __int128>(huge) * 4096 / 48000;
  EXPECT_EQ(Sgl::f::GetAudioBufferSize(huge, Sgl::e::AudioBufferType::output),
            static_cast<uint32_t>(exact));
  EXPECT_EQ(log.Dump(), "E|Sgl::f::GetAudioBufferSize|Buffer size (" +
                            std::to_string(static_cast<uint64_t>(exact)) + ") > UINT32_MAX\n");
}

TEST_F(AlsaDevice, OutputPortsAndQuietOpenOnTheNullDevice) {
  UseNull();
  struct Case {
    unsigned inputs;
    std::vector<std::string> ports;
    std::vector<std::string> absent;
  } cases[] = {
      {1, {"in", "in.re", "in1"}, {"in.im", "in2"}},
      {2, {"in", "in.re", "in.im", "in1", "in2"}, {"in3"}},
      {3, {"in1", "in2", "in3"}, {"in", "in.re", "in4"}},
  };
  for (const Case& c : cases) {
    Sgl::u::AudioOutput out(8000, c.inputs, 16, 0xFFFFFFFFu);
    EXPECT_EQ(out.GetName(), "AudioOutput");
    EXPECT_EQ(out.GetNoOfInputs(), c.inputs);
    // Lines are served in turn, so a full round of them completes one frame. 2000 frames pass two
    // full buffers of 682 and leave 636 waiting, which exercises playback as well as opening.
    for (unsigned k = 0; k < 2000 * c.inputs; ++k) Feed(out, k % c.inputs, 0.25f);
    // The inner capture takes the lines written while it lives, so the errors provoked by absent
    // ports do not reach log, whose error count must still be 0 at the end.
    LogCapture probe;
    for (const std::string& port : c.ports) out.Input(port);
    EXPECT_EQ(probe.ErrorCount(), 0u) << c.inputs << "\n" << probe.Dump();
    for (const std::string& port : c.absent) {
      probe.clear();
      out.Input(port);
      EXPECT_GT(probe.ErrorCount(), 0u) << c.inputs << " " << port;
    }
  }
  Sgl::u::AudioOutput plain;
  EXPECT_EQ(plain.GetNoOfInputs(), 1u);
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

TEST_F(AlsaDevice, PlaysWholeBuffersScaledAndClipped) {
  struct Case {
    const char* name;
    unsigned samples;
    unsigned frames_played;
  } cases[] = {
      {"one buffer and 18 frames", 700, 682},
      {"two buffers", 1364, 1364},
      {"three buffers and a bit", 3 * 682 + 5, 3 * 682},
      {"less than a buffer", 600, 0},
  };
  for (const Case& c : cases) {
    UseFile(std::string("play") + std::to_string(c.samples));
    // A ramp from -1.5 to 1.49 in steps of 0.01 repeats every 300 samples, so both ends go beyond
    // full scale and clipping is tested on either side.
    auto value = [](unsigned k) { return static_cast<Sgl::Float>(k % 300) / 100.0f - 1.5f; };
    {
      // The inner scope ends the block before the file is read. An incomplete last buffer is not
      // written: of 700 samples, 682 reach the file and 18 do not.
      Sgl::u::AudioOutput out(8000, 1, 16, 0xFFFFFFFFu);
      for (unsigned k = 0; k < c.samples; ++k) Feed(out, 0, value(k));
    }
    const std::vector<int16_t> played = ReadS16(out_path);
    ASSERT_EQ(played.size(), c.frames_played) << c.name;
    for (unsigned k = 0; k < c.frames_played; ++k) {
      // Clipping comes before scaling, and the cast truncates toward zero: -1.5 becomes -1 and
      // then -32767, while 0.5 becomes 16383.5 and then 16383.
      const float v = std::max(-1.0f, std::min(1.0f, value(k)));
      ASSERT_EQ(played[k], static_cast<int16_t>(v * 32767.0f)) << c.name << " frame " << k;
    }
  }
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

TEST_F(AlsaDevice, ConstantInputFillsItsSlotFromTheSecondFrame) {
  UseFile("constant");
  {
    Sgl::u::AudioOutput out(8000, 2, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(out.SetConstInput("in2", 0.5f));
    for (unsigned k = 0; k < 682; ++k) Feed(out, 0, -0.25f);
  }
  const std::vector<int16_t> played = ReadS16(out_path);
  ASSERT_EQ(played.size(), 2u * 682);
  for (unsigned f = 0; f < 682; ++f) {
    EXPECT_EQ(played[2 * f], -8191) << f;
    // The second slot of frame 0 still holds silence, hence the single 0; from frame 1 on it is
    // 0.5 * 32767, truncated to 16383.
    EXPECT_EQ(played[2 * f + 1], f == 0 ? 0 : 16383) << f;
  }
}

TEST_F(AlsaDevice, ThreeChannelsCarryTheFirstLineOnly) {
  UseFile("three");
  {
    Sgl::u::AudioOutput out(8000, 3, 8, 0xFFFFFFFFu);
    for (unsigned k = 0; k < 3 * 682; ++k) Feed(out, k % 3, k % 3 == 0 ? 1.0f : -1.0f);
  }
  const std::vector<uint8_t> played = ReadFile(out_path);
  ASSERT_EQ(played.size(), 3u * 682);
  for (unsigned f = 0; f < 682; ++f) {
    EXPECT_EQ(played[3 * f], 255) << f;
    EXPECT_EQ(played[3 * f + 1], 128) << f;
    EXPECT_EQ(played[3 * f + 2], 128) << f;
  }
}

// A line count past the library's bound is refused with one error line; the block is built with
// one line and plays or captures as such.
TEST_F(AlsaDevice, LineCountsPastTheBoundAreRefusedOnce) {
  UseNull();
  const std::string refusal =
      "number of lines (=70000) must be at most 65536 - built with 1 instead";
  {
    Sgl::u::AudioOutput out(8000, 70000, 16, 0xFFFFFFFFu);
    EXPECT_EQ(out.GetNoOfInputs(), 1u);
    for (unsigned k = 0; k < 2000; ++k) Feed(out, 0, 0.25f);
  }
  EXPECT_EQ(log.ErrorCount(), 1u) << log.Dump();
  EXPECT_TRUE(log.Has("Sgl::u::AudioOutput", refusal)) << log.Dump();
  log.clear();
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::AudioInput in(clock, 8000, 70000, 16, 0xFFFFFFFFu);
  EXPECT_EQ(in.GetNoOfOutputs(), 1u);
  EXPECT_EQ(log.ErrorCount(), 1u) << log.Dump();
  EXPECT_TRUE(log.Has("Sgl::u::AudioInput", refusal)) << log.Dump();
  Recorder sink(1);
  ASSERT_TRUE(in.Output("out1") >> sink.Input("in1"));
  EXPECT_EQ(Sgl::Clock::Execute(clock, 5), 0u);
  EXPECT_EQ(sink.values.size(), 5u);
}

TEST_F(AlsaDevice, WithoutADeviceTheBlocksStaySilent) {
  UseNone();
  {
    Sgl::u::AudioOutput out(8000, 1, 16, 0xFFFFFFFFu);
    for (unsigned k = 0; k < 2000; ++k) Feed(out, 0, 0.5f);
  }
  std::vector<std::string> plain;
  for (const auto& line : log.lines()) plain.push_back(line.source + line.message);
  EXPECT_EQ(plain, (std::vector<std::string>{
                       std::string("Unable to open pcm device: ") + snd_strerror(-ENOENT),
                       "Device has not been opened. Error code: -1"}));
  log.clear();
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::AudioInput in(clock, 8000, 2, 16, 0xFFFFFFFFu);
  Recorder sink(2);
  ASSERT_TRUE(in.Output("out1") >> sink.Input("in1"));
  ASSERT_TRUE(in.Output("out2") >> sink.Input("in2"));
  EXPECT_TRUE(log.Has("Sgl::u::AudioInput::Init", "using non-callback mode"));
  EXPECT_EQ(Sgl::Clock::Execute(clock, 5), 0u);
  EXPECT_EQ(sink.values, std::vector<Sgl::Float>(10, 0.0f));
}

TEST_F(AlsaDevice, CaptureStartsWithThreeChunksOfSilence) {
  const unsigned chunk = 682;
  const std::string in_path = Cwd() + "/capture_in.raw";
  std::vector<int16_t> source(10 * chunk * 2);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<int16_t>((static_cast<int>(i) * 37) % 65536 - 32768);
  // This is the first sample of the fourth chunk, index 4092. At full scale it converts to exactly
  // 1.0, a clear mark for where the silence ends.
  source[3 * chunk * 2] = 32767;
  std::ofstream(in_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(source.data()),
             static_cast<std::streamsize>(2 * source.size()));
  UseFile("capture", in_path);

  sgltest::sleeps.clear();
  Sgl::f::SetSleepFunction(sgltest::CountSleep);
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::AudioInput in(clock, 8000, 2, 16, 0xFFFFFFFFu);
    Recorder sink(2);
    ASSERT_TRUE(in.Output("out.re") >> sink.Input("in1"));
    ASSERT_TRUE(in.Output("out.im") >> sink.Input("in2"));
    EXPECT_EQ(in.GetNoOfBuffers(), 4u);
    // Silence takes the place of the first three captured chunks: output sample i equals source
    // sample i from index 4092 on, so what was captured first does not come out. Five chunks leave
    // two with real data.
    const unsigned frames = 5 * chunk;
    EXPECT_EQ(Sgl::Clock::Execute(clock, frames), 0u);
    ASSERT_EQ(sink.values.size(), 2u * frames);
    for (unsigned i = 0; i < 2 * 3 * chunk; ++i) ASSERT_EQ(sink.values[i], 0.0f) << i;
    // Then the fourth captured chunk and the ones after it, interleaved as captured.
    for (unsigned i = 2 * 3 * chunk; i < 2 * frames; ++i)
      ASSERT_EQ(sink.values[i], static_cast<Sgl::Float>(source[i]) / 32767.0f) << i;
    EXPECT_EQ(sink.values[2 * 3 * chunk], 1.0f);
  }
  // Only the scheduler's wait of the first, not-ready poll: the null device is never busy.
  EXPECT_EQ(sgltest::sleeps, std::vector<uint32_t>{1u});
  Sgl::f::SetSleepFunction(nullptr);
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

TEST_F(AlsaDevice, CapturedChunksAreCheckedAndConverted) {
  UseNull();
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::AudioInput in(clock, 8000, 1, 16, 0xFFFFFFFFu);
  const unsigned len = 682;
  const std::string src = "Sgl::u::AudioInput::SOUND_object_callback";
  log.clear();
  // Three free buffers at first: a fourth chunk has no room.
  std::vector<uint8_t> bytes(2 * len, 0);
  // The accepted callbacks below take one buffer apiece: the valid chunk, the short one and the
  // one of an unsupported type. Then none is left and the last call returns false.
  EXPECT_EQ(in.GetNoOfFreeBuffers(), 3u);
  EXPECT_TRUE(in.SOUND_object_callback(Sgl::e::SampleType::ST_short, bytes));
  // A short chunk is converted as far as it goes.
  std::vector<uint8_t> shorter(10, 0xFF);
  // 10 bytes hold five 16-bit samples where 682, or 1364 bytes, were expected. The mismatch is
  // logged, but the chunk still counts as accepted.
  EXPECT_TRUE(in.SOUND_object_callback(Sgl::e::SampleType::ST_short, shorter));
  EXPECT_TRUE(log.Has(src, "incorrect wave_in_raw_buffer size: 10 instead of 1364")) << log.Dump();
  log.clear();
  EXPECT_TRUE(in.SOUND_object_callback(Sgl::e::SampleType::ST_int, bytes));
  EXPECT_EQ(log.Dump(), "I|" + src + "|Unsupported Current->InSampleType\nI|" + src +
                            "|Unsupported Current->InSampleType\n");
  EXPECT_EQ(in.GetNoOfFreeBuffers(), 0u);
  EXPECT_FALSE(in.SOUND_object_callback(Sgl::e::SampleType::ST_short, bytes));
}

TEST_F(AlsaDevice, EightBitCaptureFromAScriptedDeviceWaitsOnBusy) {
  // Declared first so that it is destroyed last: the sound object built by the input block must go
  // while the fake call table is still installed.
  sgltest::ScriptedDevice scripted;
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  Sgl::u::AudioInput in(clock, 8000, 1, 8, 0xFFFFFFFFu);
  Recorder sink(1);
  in.Output("out") >> sink.Input("in");
  // A frame is one byte at 8 bits and one channel. 255 becomes (255 - 128) / 128 = 127/128, so
  // captured samples differ from silence. Eight chunks are enough for both runs.
  scripted.device.capture_source.assign(8 * 682, 255);
  EXPECT_EQ(Sgl::Clock::Execute(clock, 4 * 682), 0u);
  ASSERT_EQ(sink.values.size(), 4u * 682);
  EXPECT_EQ(sink.values[3 * 682 - 1], 0.0f);
  EXPECT_EQ(sink.values[3 * 682], 127.0f / 128.0f);
  // Busy answers wait through the sleep hook with 0; the scheduler's own wait is 1 ms.
  scripted.device.read_script = {-EAGAIN, -EAGAIN};
  // Waits from the first run are dropped, so the list holds just those for the two busy answers.
  // The next read finds the script empty and succeeds.
  sgltest::sleeps.clear();
  EXPECT_EQ(Sgl::Clock::Execute(clock, 682), 0u);
  EXPECT_EQ(sgltest::sleeps, (std::vector<uint32_t>{0u, 0u}));
}

}  // namespace
