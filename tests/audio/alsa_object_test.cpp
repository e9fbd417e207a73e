// The ALSA sound object against a scripted device: formats, conversion, the write schedule,
// waits on a busy device, underruns, short transfers and open failures.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <limits>

#include "ALSA_support.h"
#include "fake_alsa.h"
#include "log_capture.h"

namespace {

using sgltest::FakeDevice;
using sgltest::LogCapture;
using sgltest::ScriptedDevice;

// Frames per buffer in most tests, small enough to work out sizes by hand: a 16-bit mono buffer is
// 4 * 2 = 8 bytes, a stereo one 16.
const long kFrames = 4;

// Reads the device's byte stream back as values of T in the host's byte order, so expectations can
// be written as numbers on either kind of host.
template <typename T>
std::vector<T> Samples(const std::vector<uint8_t>& bytes) {
  // The integer division drops trailing bytes that do not fill a whole T.
  std::vector<T> out(bytes.size() / sizeof(T));
  // An empty vector may hand out null pointers, which memcpy must not be given even for a length
  // of 0.
  if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

// Looks for a line that was not logged as an error. Source and message are joined before the
// comparison, so the result does not depend on how the logger splits the text between them.
bool HasPlain(const LogCapture& log, const std::string& text) {
  for (const auto& line : log.lines())
    if (!line.is_error && line.source + line.message == text) return true;
  return false;
}

TEST(AlsaFormat, ChosenByWidthAndByteOrder) {
  using Sgl::alsa_detail::FormatFor;
  struct Case {
    unsigned bytes;
    bool little;
    // Set when the device has refused floating point: 4 bytes then select a 32-bit integer format
    // instead of float.
    bool fallback;
    snd_pcm_format_t format;
  } cases[] = {
      {1, true, false, SND_PCM_FORMAT_U8},         {1, false, false, SND_PCM_FORMAT_U8},
      {2, true, false, SND_PCM_FORMAT_S16_LE},     {2, false, false, SND_PCM_FORMAT_S16_BE},
      {3, true, false, SND_PCM_FORMAT_S32_LE},     {3, false, false, SND_PCM_FORMAT_S32_BE},
      {4, true, false, SND_PCM_FORMAT_FLOAT_LE},   {4, false, false, SND_PCM_FORMAT_FLOAT_BE},
      {4, true, true, SND_PCM_FORMAT_S32_LE},      {4, false, true, SND_PCM_FORMAT_S32_BE},
      {8, true, false, SND_PCM_FORMAT_FLOAT64_LE}, {8, false, false, SND_PCM_FORMAT_FLOAT64_BE},
      {0, true, false, SND_PCM_FORMAT_UNKNOWN},    {5, true, false, SND_PCM_FORMAT_UNKNOWN},
  };
  // The table also covers widths without a format of their own: 3 bytes travel in a 32-bit
  // integer, while 0 and 5 bytes give UNKNOWN. One byte has no order, so both values of little
  // give U8.
  for (const Case& c : cases)
    EXPECT_EQ(FormatFor(c.bytes, c.little, c.fallback), c.format)
        << c.bytes << " bytes, little " << c.little << ", fallback " << c.fallback;
  // The build's own byte order, found without asking any program.
  const uint16_t probe = 1;
  // The byte at the lowest address of the value 1 is 1 on a little-endian host and 0 on a
  // big-endian one.
  uint8_t first;
  memcpy(&first, &probe, 1);
  EXPECT_EQ(Sgl::alsa_detail::kLittleEndian, first == 1);
}

TEST(AlsaObject, OpensWithTheFormatOfTheRequestedWidth) {
  struct Case {
    // Requested bits per sample, reduced to whole bytes by integer division: 12 / 8 = 1, so 12
    // bits open as U8 just as 8 bits do.
    int bits;
    bool refuse_float;
    snd_pcm_format_t format;
    Sgl::e::SampleType capture_type;
  } cases[] = {
      {8, false, SND_PCM_FORMAT_U8, Sgl::e::SampleType::ST_uchar},
      {12, false, SND_PCM_FORMAT_U8, Sgl::e::SampleType::ST_uchar},
      {16, false, SND_PCM_FORMAT_S16_LE, Sgl::e::SampleType::ST_short},
      {24, false, SND_PCM_FORMAT_S32_LE, Sgl::e::SampleType::ST_int},
      {32, false, SND_PCM_FORMAT_FLOAT_LE, Sgl::e::SampleType::ST_float},
      {32, true, SND_PCM_FORMAT_S32_LE, Sgl::e::SampleType::ST_int},
      {64, false, SND_PCM_FORMAT_FLOAT64_LE, Sgl::e::SampleType::ST_double},
  };
  for (const Case& c : cases) {
    // Declared before the sound object here and in the other tests: locals are destroyed in
    // reverse order, so the scripted device still exists when the sound object's destructor closes
    // its handle.
    ScriptedDevice scripted;
    scripted.device.refuse_float = c.refuse_float;
    Sgl::ALSA_object_t sound;
    EXPECT_EQ(sound.open_PCM_device_4_input(1, c.bits, 8000, kFrames), 8000) << c.bits;
    // Holds on a host of either byte order, because the expected format is derived from the
    // object's own flag.
    EXPECT_EQ(scripted.device.format,
              Sgl::alsa_detail::FormatFor(c.bits / 8, sound.IsLittleEndian, c.refuse_float))
        << c.bits;
    // The table spells out little-endian names, so the literal comparison makes sense only on a
    // little-endian build.
    if (Sgl::alsa_detail::kLittleEndian) {
      EXPECT_EQ(scripted.device.format, c.format) << c.bits;
    }
    EXPECT_EQ(sound.InSampleTypeALSA, c.capture_type) << c.bits;
    // The flag marks the cases where samples travel as 32-bit integers: 24 bits requested, or 32
    // bits on a device that refuses float.
    EXPECT_EQ(sound.IsHigherQualityMode, c.bits == 24 || c.refuse_float) << c.bits;
  }
}

// Plays one buffer of the given values twice (the second append starts playback) and returns
// the bytes of the first buffer as the device received them.
std::vector<uint8_t> PlayedBytes(int bits, int channels, const Sgl::Float_vector& values,
                                 Sgl::Float_vector* clipped = nullptr) {
  ScriptedDevice scripted;
  Sgl::ALSA_object_t sound;
  // The buffer is opened at exactly the length of the values, so one append fills one buffer; 6
  // values on 3 channels make 2 frames.
  const long frames = static_cast<long>(values.size()) / channels;
  EXPECT_EQ(sound.open_PCM_device_4_output(channels, bits, 8000, frames), 8000);
  // Two separate copies, because append_playback_buffer clips the vector it is given in place and
  // the caller's values are const.
  Sgl::Float_vector first = values;
  Sgl::Float_vector second = values;
  sound.append_playback_buffer(first);
  sound.append_playback_buffer(second);
  if (clipped) *clipped = first;
  // Both appends carry the same values and hence the same number of bytes, so the first buffer is
  // the first half of what was written.
  const size_t buffer_bytes = scripted.device.written.size() / 2;
  return std::vector<uint8_t>(scripted.device.written.begin(),
                              scripted.device.written.begin() + static_cast<long>(buffer_bytes));
}

TEST(AlsaObject, ConvertsAndClipsEachFormat) {
  // Covers both ends of the range, zero, a value beyond each end and one whose scaled result has a
  // fraction.
  const Sgl::Float_vector values = {-1.0f, 0.0f, 1.0f, 1.5f, -2.0f, 0.5f};
  // Scaled by 127 around the midpoint 128 and cut to an integer: 0.5 gives 63.5 + 128 = 191.5,
  // stored as 191. The out-of-range 1.5 and -2.0 end at 255 and 1, like 1.0 and -1.0.
  EXPECT_EQ(PlayedBytes(8, 1, values), (std::vector<uint8_t>{1, 128, 255, 255, 1, 191}));
  EXPECT_EQ(Samples<int16_t>(PlayedBytes(16, 1, values)),
            (std::vector<int16_t>{-32767, 0, 32767, 32767, -32767, 16383}));
  // A 32-bit scale of 2^31 puts 1.0 one above the largest int32_t, so it has to saturate at top,
  // while -1.0 is exactly bottom and 0.5 is exactly 2^30 = 1073741824.
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(Samples<int32_t>(PlayedBytes(24, 1, values)),
            (std::vector<int32_t>{bottom, 0, top, top, bottom, 1073741824}));
  EXPECT_EQ(Samples<float>(PlayedBytes(32, 1, values)),
            (std::vector<float>{-1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f}));
  EXPECT_EQ(Samples<double>(PlayedBytes(64, 1, values)),
            (std::vector<double>{-1.0, 0.0, 1.0, 1.0, -1.0, 0.5}));
  // Not a number is played as silence.
  EXPECT_EQ(Samples<int16_t>(PlayedBytes(16, 1, {std::nanf(""), 0.25f})),
            (std::vector<int16_t>{0, 8191}));

  Sgl::Float_vector clipped;
  // The clipping is visible to the caller: 1.5 and -2.0 come back as 1.0 and -1.0 in the appended
  // vector, and values within the range are unchanged.
  PlayedBytes(16, 1, values, &clipped);
  EXPECT_EQ(clipped, (Sgl::Float_vector{-1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f}));
}

TEST(AlsaObject, ConvertsTheFirstTwoChannelsOnly) {
  // Frames of three channels: only channel 0 is converted, the rest stays 0.
  EXPECT_EQ(Samples<int16_t>(PlayedBytes(16, 3, {0.5f, 0.25f, 1.0f, -0.5f, -0.25f, -1.0f})),
            (std::vector<int16_t>{16383, 0, 0, -16383, 0, 0}));
  // With two channels both are converted. Fractions are cut toward zero on either side: 0.25 *
  // 32767 = 8191.75 gives 8191, and -0.25 gives -8191.
  EXPECT_EQ(Samples<int16_t>(PlayedBytes(16, 2, {0.5f, 0.25f, -0.5f, -0.25f})),
            (std::vector<int16_t>{16383, 8191, -16383, -8191}));
}

TEST(AlsaObject, StartsPlaybackWithTheSecondBufferThenWritesEachBuffer) {
  ScriptedDevice scripted;
  FakeDevice& dev = scripted.device;
  Sgl::ALSA_object_t sound;
  ASSERT_EQ(sound.open_PCM_device_4_output(1, 16, 8000, kFrames), 8000);
  // The device is asked for room for three buffers, 12 frames here.
  EXPECT_EQ(dev.buffer_size, 3u * kFrames);
  std::vector<size_t> writes_after;
  for (int k = 0; k < 5; ++k) {
    // Each buffer has its own level, so a lost, repeated or swapped buffer shows up in the played
    // values.
    Sgl::Float_vector buffer(kFrames, 0.125f * static_cast<float>(k));
    EXPECT_EQ(sound.append_playback_buffer(buffer), kFrames);
    writes_after.push_back(dev.write_sizes.size());
    EXPECT_EQ(sound.is_device_playing(), k >= 1);
  }
  // The first append only holds its buffer back, the second writes both, and each later append
  // writes one.
  EXPECT_EQ(writes_after, (std::vector<size_t>{0, 2, 3, 4, 5}));
  // The stream is prepared once for the whole run, not once per buffer.
  EXPECT_EQ(dev.Count("prepare"), 1u);
  const std::vector<int16_t> played = Samples<int16_t>(dev.written);
  ASSERT_EQ(played.size(), 5u * kFrames);
  // Checks the first sample of each buffer: 0.125 * 32767 = 4095.875 per step, so buffer 3 starts
  // with 12287.625 cut to 12287.
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(played[k * kFrames], static_cast<int16_t>(4095.875f * k)) << k;
}

TEST(AlsaObject, ClosingAfterOneBufferPlaysItAndDrainsBlocking) {
  ScriptedDevice scripted;
  FakeDevice& dev = scripted.device;
  {
    Sgl::ALSA_object_t sound;
    ASSERT_EQ(sound.open_PCM_device_4_output(1, 16, 8000, kFrames), 8000);
    Sgl::Float_vector buffer(kFrames, 0.5f);
    sound.append_playback_buffer(buffer);
    // A single buffer does not start playback, so closing has to write it or it would be lost.
    EXPECT_TRUE(dev.written.empty());
    EXPECT_TRUE(sound.close_PCM_device_output(true));
    // The close itself started playback, which a lone append does not do.
    EXPECT_TRUE(sound.is_device_playing());
  }
  // Exactly one buffer arrives, with no silence added: 0.5 * 32767 = 16383.5, cut to 16383.
  EXPECT_EQ(Samples<int16_t>(dev.written), std::vector<int16_t>(kFrames, 16383));
  // Draining a non-blocking stream would drop what is queued: blocking mode first.
  const auto drain = std::find(dev.events.begin(), dev.events.end(), "drain");
  ASSERT_NE(drain, dev.events.end());
  // Guards the step back to the preceding event below.
  ASSERT_NE(drain, dev.events.begin());
  EXPECT_EQ(*(drain - 1), "nonblock0");
  EXPECT_EQ(dev.events.back(), "close");
  // Counted after the block has ended: the explicit close and the destructor together close the
  // handle once.
  EXPECT_EQ(dev.Count("close"), 1u);
}

TEST(AlsaObject, WaitsOnABusyDeviceAndRecoversUnderruns) {
  struct Case {
    const char* name;
    // Results of successive device writes: a negative entry is an error code, a positive one the
    // number of frames accepted. Writes after the last entry take everything offered. In "short
    // writes", 1 + 2 frames, a wait and 1 more complete the first buffer.
    std::deque<long> script;
    size_t sleeps;
    size_t recovers;
    // An error other than a busy device or an underrun costs only the rest of its own buffer: 2
    // frames of the first buffer plus 4 of the second make 6.
    size_t frames_played;  // of the two buffers of kFrames written at playback start
  } cases[] = {
      {"busy three times", {-EAGAIN, -EAGAIN, -EAGAIN}, 3, 0, 2 * kFrames},
      {"underrun", {-EPIPE}, 0, 1, 2 * kFrames},
      {"short writes", {1, 2, -EAGAIN, 1}, 1, 0, 2 * kFrames},
      {"other error drops the rest", {2, -EIO}, 0, 0, 2 + kFrames},
  };
  for (Case& c : cases) {
    ScriptedDevice scripted;
    FakeDevice& dev = scripted.device;
    LogCapture log;
    Sgl::ALSA_object_t sound;
    ASSERT_EQ(sound.open_PCM_device_4_output(1, 16, 8000, kFrames), 8000);
    // Installed before the first append, but consumed from the second one on, since that is when
    // writing starts.
    dev.write_script = c.script;
    Sgl::Float_vector buffer(kFrames, 0.25f);
    sound.append_playback_buffer(buffer);
    sound.append_playback_buffer(buffer);
    // Every wait asks for 0 milliseconds, so a busy device is retried as soon as the hook returns.
    EXPECT_EQ(sgltest::sleeps, std::vector<uint32_t>(c.sleeps, 0u)) << c.name;
    EXPECT_EQ(dev.Count("recover"), c.recovers) << c.name;
    // Sizes are in bytes, 2 for each 16-bit mono frame.
    EXPECT_EQ(dev.written.size(), c.frames_played * 2) << c.name;
    // Even the dropped frames of the last case are not logged as an error.
    EXPECT_EQ(log.ErrorCount(), 0u) << c.name << "\n" << log.Dump();
  }
}

TEST(AlsaObject, GivesUpOnADeviceThatStaysBusy) {
  for (bool underrun : {false, true}) {
    ScriptedDevice scripted;
    FakeDevice& dev = scripted.device;
    LogCapture log;
    Sgl::ALSA_object_t sound;
    ASSERT_EQ(sound.open_PCM_device_4_output(1, 16, 8000, kFrames), 8000);
    // Far more failures than the retry limit allows. If the script ran out, the writes would
    // succeed and the bound would go untested.
    dev.write_script.assign(100000, underrun ? -EPIPE : -EAGAIN);
    Sgl::Float_vector buffer(kFrames, 0.25f);
    sound.append_playback_buffer(buffer);
    sound.append_playback_buffer(buffer);  // returns: the wait is bounded
    EXPECT_TRUE(dev.written.empty());
    // Both buffers together may use fewer than 10000 of the 100000 entries.
    EXPECT_GT(dev.write_script.size(), 90000u);
    EXPECT_EQ(log.ErrorCount(), 2u) << log.Dump();  // one per buffer
    EXPECT_TRUE(log.HasError("Sgl::ALSA_object_t::pcm_writei",
                             underrun ? "Unable to recover from underrun" : "Device stays busy"))
        << log.Dump();
    if (!underrun) {
      // The limit is 500 waits for each buffer and starts anew with the second one, giving 1000 in
      // total.
      EXPECT_EQ(sgltest::sleeps.size(), 2u * 500u);
    }
  }
}

TEST(AlsaObject, AssemblesACaptureChunkFromShortReads) {
  ScriptedDevice scripted;
  FakeDevice& dev = scripted.device;
  // Every byte equals its position, so lost, repeated or reordered data is visible. The 40 bytes
  // hold 10 stereo frames, more than the two chunks of 4 need.
  for (int i = 0; i < 40; ++i) dev.capture_source.push_back(static_cast<uint8_t>(i));
  Sgl::ALSA_object_t sound;
  ASSERT_EQ(sound.open_PCM_device_4_input(2, 16, 8000, kFrames), 8000);
  // The first chunk needs 4 frames and gets them as 1 + 2 + 1, with two waits and one underrun
  // recovery in between that must not disturb what was already collected.
  dev.read_script = {1, -EAGAIN, -EAGAIN, 2, -EPIPE, 1, 3};
  Sgl::e::SampleType type = Sgl::e::SampleType::ST_none;
  std::vector<uint8_t> chunk;
  ASSERT_TRUE(sound.get_wave_in_raw_buffer(type, chunk));
  EXPECT_EQ(type, Sgl::e::SampleType::ST_short);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(chunk, expected);
  EXPECT_EQ(sgltest::sleeps, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(dev.Count("recover"), 1u);
  // The next chunk starts afresh: the 3-frame read went only as far as the first chunk needed.
  ASSERT_TRUE(sound.get_wave_in_raw_buffer(type, chunk));
  // The second chunk continues at byte 16, directly after the first, so nothing is lost between
  // calls.
  expected.clear();
  for (int i = 16; i < 32; ++i) expected.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(chunk, expected);
}

TEST(AlsaObject, CaptureGivesUpOnErrorsAndABusyDevice) {
  ScriptedDevice scripted;
  FakeDevice& dev = scripted.device;
  LogCapture log;
  Sgl::ALSA_object_t sound;
  ASSERT_EQ(sound.open_PCM_device_4_input(1, 16, 8000, kFrames), 8000);
  Sgl::e::SampleType type;
  std::vector<uint8_t> chunk;
  // An error that is neither busy nor underrun fails the call at once; the total of 500 sleeps
  // checked below leaves no room for a wait here.
  dev.read_script = {-EIO};
  EXPECT_FALSE(sound.get_wave_in_raw_buffer(type, chunk));
  // Twice the limit of 500 waits, so the call ends by giving up rather than by running out of
  // script.
  dev.read_script.assign(1000, -EAGAIN);
  EXPECT_FALSE(sound.get_wave_in_raw_buffer(type, chunk));
  EXPECT_TRUE(log.HasError("Sgl::ALSA_object_t::get_wave_in_raw_buffer", "Device stays busy"));
  EXPECT_EQ(sgltest::sleeps.size(), 500u);
  // Removes the busy results still queued. The same object then delivers a full chunk, so neither
  // failure is permanent.
  dev.read_script.clear();
  EXPECT_TRUE(sound.get_wave_in_raw_buffer(type, chunk));
  EXPECT_EQ(chunk.size(), 2u * kFrames);
}

TEST(AlsaObject, OpenFailuresReportTheirStepAndCode) {
  struct Case {
    const char* name;
    // Sets the one result that makes opening fail at the wanted step; the width case needs none,
    // as its 0 bits already give 0 bytes per sample.
    void (*script)(FakeDevice&);
    int bits;
    std::string plain_line;  // the step's own line
    // Identifies the failed step in the summary log line only; the caller gets -1 whatever the
    // step.
    int code;
  } cases[] = {
      {"no device", [](FakeDevice& d) { d.open_result = -ENOENT; }, 16,
       std::string("Unable to open pcm device: ") + snd_strerror(-ENOENT), -1},
      {"width", [](FakeDevice&) {}, 0, "Unsupported no of bytes in channel", -4},
      {"channels", [](FakeDevice& d) { d.channels_result = -EINVAL; }, 16,
       std::string("Unable to set channels: ") + snd_strerror(-EINVAL), -3},
      {"buffer size", [](FakeDevice& d) { d.buffer_size_result = -EINVAL; }, 16,
       "Unable to set a buffer size with error code: " + std::to_string(-EINVAL), -5},
      {"parameters", [](FakeDevice& d) { d.hw_params_result = -EBUSY; }, 16,
       std::string("Unable to set hw parameters: ") + snd_strerror(-EBUSY), -2},
  };
  for (const Case& c : cases) {
    ScriptedDevice scripted;
    c.script(scripted.device);
    LogCapture log;
    {
      // The inner block destroys the sound object before the closes are counted, so a second close
      // by the destructor would be noticed.
      Sgl::ALSA_object_t sound;
      EXPECT_EQ(sound.open_PCM_device_4_output(1, c.bits, 8000, kFrames), -1) << c.name;
      EXPECT_TRUE(HasPlain(log, c.plain_line)) << c.name << "\n" << log.Dump();
      EXPECT_TRUE(
          HasPlain(log, "Device has not been opened. Error code: " + std::to_string(c.code)))
          << c.name << "\n"
          << log.Dump();
      if (c.code == -2) {
        EXPECT_TRUE(HasPlain(log, "Closing ALSA device")) << log.Dump();
      }
      Sgl::Float_vector buffer(kFrames, 0.5f);
      // Appending without an open device is harmless and reports 0 frames taken.
      EXPECT_EQ(sound.append_playback_buffer(buffer), 0) << c.name;
    }
    // Every handle that was opened is closed, by the failed step or by the destruction.
    EXPECT_EQ(scripted.device.Count("close"), c.code == -1 ? 0u : 1u) << c.name;
    EXPECT_TRUE(scripted.device.written.empty()) << c.name;
  }
}

TEST(AlsaObject, RefusesADeviceThatSettlesOnOtherChannels) {
  ScriptedDevice scripted;
  // The device accepts the request for two channels but ends up with one, so a frame would be 2
  // bytes instead of the 4 asked for.
  scripted.device.settle_channels = 1;
  LogCapture log;
  Sgl::ALSA_object_t sound;
  EXPECT_EQ(sound.open_PCM_device_4_output(2, 16, 8000, kFrames), -1);
  EXPECT_TRUE(log.HasError("Sgl::ALSA_object_t::open_alsa_device", "Device settled on 1 channels"))
      << log.Dump();
  // The sound object is still alive here, so the failed open itself closed the handle.
  EXPECT_EQ(scripted.device.Count("close"), 1u);
}

TEST(AlsaObject, ALargerPeriodDoesNotResizeTheTransfers) {
  ScriptedDevice scripted;
  // A period of 256 frames, far above the 4 requested.
  scripted.device.settle_period = 64 * kFrames;
  Sgl::ALSA_object_t sound;
  ASSERT_EQ(sound.open_PCM_device_4_input(1, 16, 8000, kFrames), 8000);
  Sgl::e::SampleType type;
  std::vector<uint8_t> chunk;
  ASSERT_TRUE(sound.get_wave_in_raw_buffer(type, chunk));
  EXPECT_EQ(chunk.size(), 2u * kFrames);
  // Counted in bytes: the object took 4 frames of 2 bytes from the device, not a whole period.
  EXPECT_EQ(scripted.device.read_pos, 2u * kFrames);
}

TEST(AlsaObject, CallbacksAreNotSupported) {
  ScriptedDevice scripted;
  Sgl::ALSA_object_t sound;
  // A real routine, so the refusal below cannot be due to a null function.
  Sgl::input_callback_function routine = &Sgl::u::AudioInput::SOUND_object_callback;
  EXPECT_FALSE(sound.is_input_callback_supported());
  EXPECT_FALSE(sound.is_output_callback_supported());
  EXPECT_FALSE(sound.register_input_callback_object(nullptr, routine));
  EXPECT_EQ(sound.get_input_callback_object(), nullptr);
  EXPECT_FALSE(sound.input_callback_call(Sgl::e::SampleType::ST_short, {}));
  // The selection hands back the number it was given, even the largest 32-bit value, without
  // looking for such a device.
  EXPECT_EQ(sound.select_input_device_by_number(7u), 7u);
  EXPECT_EQ(sound.select_output_device_by_number(0xFFFFFFFFu), 0xFFFFFFFFu);
  // Recording can be started with no device opened; the call just succeeds and the state follows.
  EXPECT_TRUE(sound.start_recording());
  EXPECT_TRUE(sound.is_device_recording());
}

TEST(SoundRegistry, ReusesTheFirstFreeSlot) {
  // The registry is static and shared by every test in the process, so it may already have slots.
  // Sizes and slot numbers are therefore compared with each other, not with fixed values.
  const size_t before = Sgl::SOUND_object_t::CallbackSoundObjects.size();
  auto* a = new Sgl::ALSA_object_t;
  auto* b = new Sgl::ALSA_object_t;
  auto* c = new Sgl::ALSA_object_t;
  const int64_t slot_b = b->get_current_CallbackInstance();
  // Consecutive numbers presume that the free slots left by earlier tests have no occupied slot
  // between them. A test that keeps objects alive could break this.
  EXPECT_EQ(a->get_current_CallbackInstance() + 1, slot_b);
  EXPECT_EQ(slot_b + 1, c->get_current_CallbackInstance());
  EXPECT_EQ(Sgl::SOUND_object_t::get_CallbackSoundObject(static_cast<long>(slot_b)), b);
  delete b;
  // The slot is emptied rather than removed, since the numbers held by later objects such as c
  // must stay valid.
  EXPECT_EQ(Sgl::SOUND_object_t::get_CallbackSoundObject(static_cast<long>(slot_b)), nullptr);
  auto* d = new Sgl::ALSA_object_t;
  // The gap left by b is filled before the registry grows.
  EXPECT_EQ(d->get_current_CallbackInstance(), slot_b);
  const size_t size = Sgl::SOUND_object_t::CallbackSoundObjects.size();
  EXPECT_GE(size, before);
  // The index just past the end and a negative one are answered with null instead of reading
  // outside the vector.
  EXPECT_EQ(Sgl::SOUND_object_t::get_CallbackSoundObject(static_cast<long>(size)), nullptr);
  EXPECT_EQ(Sgl::SOUND_object_t::get_CallbackSoundObject(-1), nullptr);
  delete a;
  delete c;
  delete d;
  // Deleting objects never shrinks the registry.
  EXPECT_EQ(Sgl::SOUND_object_t::CallbackSoundObjects.size(), size);
  // A driver object that outlives the registry's contents leaves it alone.
  std::vector<Sgl::SOUND_object_t*> saved;
  auto* e = new Sgl::ALSA_object_t;
  // Leaves the registry empty while e still holds its old slot number, as can happen when static
  // objects are destroyed in an unlucky order.
  saved.swap(Sgl::SOUND_object_t::CallbackSoundObjects);
  // The destructor must notice that its slot no longer exists; writing to it would go outside the
  // empty vector.
  delete e;
  EXPECT_TRUE(Sgl::SOUND_object_t::CallbackSoundObjects.empty());
  saved.swap(Sgl::SOUND_object_t::CallbackSoundObjects);
  // The restored contents still hold the address of the deleted e, because its destructor could
  // not reach them. Clearing the entry frees the slot and keeps later lookups from returning a
  // dangling pointer.
  for (auto*& entry : Sgl::SOUND_object_t::CallbackSoundObjects)
    if (entry == e) entry = nullptr;
}

}  // namespace
