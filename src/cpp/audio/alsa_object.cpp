// The ALSA sound driver: opening the PCM devices, playback and capture with their retries on a
// busy device, and the conversion between float samples and the device's format.
#include "audio/alsa_object.h"

#include <errno.h>
#include <stdint.h>

#include <algorithm>

#include "Sgl_logstream.h"
#include "alsa_calls.h"
#include "io/Sgl_IO_types.h"
#include "io/Sgl_sleep.h"

namespace Sgl {

namespace {

// A device that answers "busy" this many times in a row without taking or giving a frame is
// given up on; each wait lasts at most kBusyWaitMs, so the bound is a few seconds.
const unsigned kMaxBusyWaits = 500;
// Milliseconds, as pcm_wait takes them: 500 waits of 10 ms add up to at most 5 seconds, besides
// the time spent in the sleep hook.
const int kBusyWaitMs = 10;
// Underruns (or overruns) recovered in a row without progress before a transfer is abandoned.
const unsigned kMaxRecoveries = 16;
// Frames per buffer when the caller asks for zero or fewer; at 8000 Hz this is one second of
// sound.
const uint64_t kDefaultFrames = 8000;
// Capture asks for a ring of this many chunks, so a chunk is never lost while it is converted.
const uint64_t kCaptureRingChunks = 4;

// Limits a sample to -1..1, the range the integer conversions below rely on. NaN fails both range
// comparisons and so reaches the test against itself.
Float Clip(Float v) {
  if (v > 1.0f) return 1.0f;
  if (v < -1.0f) return -1.0f;
  if (v != v) return 0.0f;  // NaN is played as silence, not cast to an integer
  return v;
}

// Declared without a body, so a sample type that has no specialisation below fails to build.
template <typename T>
T ToSample(Float v);
template <>
uint8_t ToSample<uint8_t>(Float v) {
  // Unsigned 8-bit sound has its middle at 128: -1 gives 1, 0 gives 128 and 1 gives 255.
  return static_cast<uint8_t>(static_cast<int>(v * 127.0f + 128.0f));
}
template <>
int16_t ToSample<int16_t>(Float v) {
  // The scale is symmetric, so -1 gives -32767 and 1 gives 32767. The cast cuts toward zero: 0.5
  // becomes 16383.
  return static_cast<int16_t>(v * 32767.0f);
}
template <>
int32_t ToSample<int32_t>(Float v) {
  // 1.0 * 2^31 is one above the largest value: clamp before the cast.
  const float x = v * 2147483648.0f;
  // The largest float below 2^31 is 2147483520, so a value that passes both tests fits the cast.
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}
template <>
float ToSample<float>(Float v) {
  return v;
}
template <>
double ToSample<double>(Float v) {
  return static_cast<double>(v);
}

// Converts the first sample of each frame (and the second of a two-channel frame) of `src`
// into `dst`; frames the source does not hold become silence.
template <typename T>
void ConvertFrames(std::vector<T>& dst, const Float_vector& src, uint64_t frames,
                   uint32_t channels) {
  // Only whole frames count: 7 samples in two channels give 3 frames, and frames from the fourth
  // on become silence. The channel count must not be zero, which set_stream_layout makes sure of
  // before a device opens.
  const uint64_t given = std::min<uint64_t>(frames, src.size() / channels);
  // With more than two channels one sample per frame is written, at k = 0, 4, 8 for four channels.
  // The other channels keep the silence they were allocated with.
  const uint64_t per_frame = channels == 2 ? 2 : 1;
  for (uint64_t f = 0; f < frames; ++f)
    for (uint64_t c = 0; c < per_frame; ++c) {
      const uint64_t k = f * channels + c;
      dst[k] = ToSample<T>(f < given ? src[k] : 0.0f);
    }
}

e::SampleType CaptureType(snd_pcm_format_t format) {
  switch (snd_pcm_format_physical_width(format)) {
    case 8: return e::SampleType::ST_uchar;
    case 16: return e::SampleType::ST_short;
    case 32:
      // Floats and 32-bit integers have the same physical width, so the width alone cannot tell
      // them apart.
      return snd_pcm_format_float(format) == 1 ? e::SampleType::ST_float : e::SampleType::ST_int;
    case 64: return e::SampleType::ST_double;
    default: return e::SampleType::ST_none;
  }
}

// How a transfer ended; `result` is the device's last answer.
struct TransferEnd {
  // Here busy and unrecovered mean that a retry limit was reached or a recovery failed, while
  // refused covers any other answer below 1, zero included.
  enum Stop { done, busy, unrecovered, refused } stop;
  long result;
};

// Moves `frames` frames with `transfer(buffer, frames)` (a write or a read). A busy device is
// waited for through the sleep hook, an under- or overrun recovered, each a bounded number of
// times without progress; `buffer` and `frames` advance past every frame that moved, so a
// transfer that stops short can be reported and taken up again from there.
template <typename Byte, typename Transfer>
TransferEnd MoveFrames(const alsa_detail::Calls& calls, snd_pcm_t* handle, uint64_t frame_bytes,
                       Byte*& buffer, uint64_t& frames, Transfer transfer) {
  // A request for zero frames skips the loop and ends as done with result 0.
  long result = 0;
  unsigned busy = 0;
  unsigned recoveries = 0;
  while (frames > 0) {
    result = transfer(buffer, frames);
    if (result == -EAGAIN) {
      // The 501st busy answer in a row ends the transfer, after 500 waits.
      if (++busy > kMaxBusyWaits) return {TransferEnd::busy, result};
      Sgl::f::Sleep(0);
      // The result of the wait is not needed, since the next transfer attempt shows whether the
      // device is ready.
      calls.pcm_wait(handle, kBusyWaitMs);
      continue;
    }
    if (result == -EPIPE || result == -ESTRPIPE) {
      // The count is tested first, so the 17th error in a row ends the transfer without another
      // recovery call. The last argument keeps libasound from printing its own message.
      if (++recoveries > kMaxRecoveries ||
          calls.pcm_recover(handle, static_cast<int>(result), 1) < 0)
        return {TransferEnd::unrecovered, result};
      continue;
    }
    // Zero has to stop the loop too, or a device that moves nothing without reporting an error
    // would keep it running forever.
    if (result < 1) return {TransferEnd::refused, result};
    // The cap keeps the unsigned count from wrapping below zero. If 800 frames are asked for and
    // 300 move, 500 remain, and with two 16-bit channels the buffer advances by 1200 bytes.
    const uint64_t moved = std::min<uint64_t>(static_cast<uint64_t>(result), frames);
    frames -= moved;
    buffer += moved * frame_bytes;
    busy = 0;
    recoveries = 0;
  }
  return {TransferEnd::done, result};
}

}  // namespace

// Opens no device. The call table is picked up once here and kept for the object's life; the rate,
// channel count and width are starting values that open_device replaces.
ALSA_object_t::ALSA_object_t()
    : calls(alsa_detail::CurrentCalls()),
      pcm_format(SND_PCM_FORMAT_UNKNOWN),
      sample_width(0),
      alsa_handle(nullptr),
      hw_params(nullptr),
      OutDevNo(1),
      InDevNo(1),
      NextBufferOutInd(0),
      sampling_rate_alsa(44100),
      no_of_channels_alsa(2),
      no_of_bytes_in_channel(2),
      IsHigherQualityMode(false),
      IsLittleEndian(alsa_detail::kLittleEndian),
      IsDeviceInputOpen(false),
      IsDeviceOutputOpen(false),
      IsPlayingNow(false),
      StopPlayback(false),
      StopRecording(false),
      IsRecordingNow(false),
      audio_inbuffer_size_in_frames(8000),
      audio_outbuffer_size_in_frames(8000),
      InSampleTypeALSA(e::SampleType::ST_none),
      non_blocking_mode(true),
      size_b(32) {}

// The flagged closes come first because closing the output may still write a waiting buffer, which
// needs both the handle and the buffers. The third test catches a handle left by a failed open,
// when neither flag is set.
ALSA_object_t::~ALSA_object_t() {
  if (IsDeviceInputOpen) close_PCM_device_input();
  if (IsDeviceOutputOpen) close_PCM_device_output(true);
  if (alsa_handle != nullptr) close_alsa_device(false);
  release_buffers();
  if (hw_params != nullptr) {
    snd_pcm_hw_params_free(hw_params);
    hw_params = nullptr;
  }
}

void ALSA_object_t::log_driver_data() {}

unsigned ALSA_object_t::select_input_device_by_number(const unsigned& device_number) {
  InDevNo = device_number;
  return InDevNo;
}

unsigned ALSA_object_t::select_output_device_by_number(const unsigned& device_number) {
  OutDevNo = device_number;
  return OutDevNo;
}

// Stores the request in the members that the opening steps read, then opens the stream. Negative
// values become 0: a channel count or width of 0 is refused later, and a buffer size of 0 is
// replaced by kDefaultFrames.
long ALSA_object_t::open_device(bool output, const int& no_of_channels, int no_of_bits,
                                const long& sampling_rate, const long& buffer_size) {
  no_of_channels_alsa = no_of_channels > 0 ? static_cast<uint32_t>(no_of_channels) : 0;
  // Whole bytes: 16 bits give 2 and 24 give 3, while anything under 8 gives 0, which has no
  // format.
  no_of_bytes_in_channel = no_of_bits > 0 ? static_cast<uint32_t>(no_of_bits / 8) : 0;
  sampling_rate_alsa = sampling_rate > 0 ? static_cast<uint32_t>(sampling_rate) : 0;
  const uint64_t frames = buffer_size > 0 ? static_cast<uint64_t>(buffer_size) : 0;
  if (output)
    audio_outbuffer_size_in_frames = frames;
  else
    audio_inbuffer_size_in_frames = frames;
  const int result = open_alsa_device(output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE);
  // A successful open gives 1 and the failures are negative. The caller sees just -1, with the
  // exact code going to the log.
  if (result < 1) {
    log << "Device has not been opened. Error code: " << result << std::endl;
    return -1;
  }
  if (output)
    IsDeviceOutputOpen = true;
  else
    IsDeviceInputOpen = true;
  // The rate may differ from the one asked for, because set_stream_layout lets the device replace
  // it with the nearest it supports.
  return static_cast<long>(sampling_rate_alsa);
}

long ALSA_object_t::open_PCM_device_4_output(const int& no_of_channels, int no_of_bits,
                                             const long& sampling_rate,
                                             const long& audio_outbuffer_size) {
  return open_device(true, no_of_channels, no_of_bits, sampling_rate, audio_outbuffer_size);
}

long ALSA_object_t::open_PCM_device_4_input(const int& no_of_channels, int no_of_bits,
                                            const long& sampling_rate,
                                            const long& audio_inbuffer_size) {
  return open_device(false, no_of_channels, no_of_bits, sampling_rate, audio_inbuffer_size);
}

int ALSA_object_t::set_snd_pcm_format(snd_pcm_hw_params_t* params) {
  snd_pcm_format_t format = alsa_detail::FormatFor(no_of_bytes_in_channel, IsLittleEndian, false);
  if (format == SND_PCM_FORMAT_UNKNOWN) {
    log << "Unsupported no of bytes in channel" << std::endl;
    return -1;
  }
  int result = calls->hw_set_format(alsa_handle, params, format);
  // The flag ends up true when samples travel as 32-bit integers: at once for width 3, and for
  // width 4 after the device has refused floats.
  if (no_of_bytes_in_channel == 3) IsHigherQualityMode = true;
  if (no_of_bytes_in_channel == 4) {
    IsHigherQualityMode = false;
    if (result < 0) {
      format = alsa_detail::FormatFor(4, IsLittleEndian, true);
      result = calls->hw_set_format(alsa_handle, params, format);
      IsHigherQualityMode = true;
    }
  }
  pcm_format = format;
  // The storage width can differ from the requested one: a request for 3 bytes gives 32 / 8 = 4.
  // Buffer sizes and frame steps are computed from this value, not from no_of_bytes_in_channel.
  sample_width = static_cast<uint32_t>(snd_pcm_format_physical_width(format) / 8);
  return result;
}

// Makes the object ready for a new open. There is one handle for both directions, so opening for
// input closes a device that was open for output, and the other way round.
void ALSA_object_t::forget_open_device() {
  if (alsa_handle != nullptr) close_alsa_device(false);
  release_buffers();
  if (hw_params != nullptr) {
    snd_pcm_hw_params_free(hw_params);
    hw_params = nullptr;
  }
}

// Fills the parameter set with all the device can do, then narrows it step by step. Gives 0, or -4
// when the format and -3 when the channel count is refused.
int ALSA_object_t::set_stream_layout(snd_pcm_hw_params_t* params) {
  calls->hw_any(alsa_handle, params);
  // The transfers use the interleaved read and write calls, and the buffers hold the samples frame
  // after frame.
  calls->hw_set_access(alsa_handle, params, SND_PCM_ACCESS_RW_INTERLEAVED);

  if (set_snd_pcm_format(params) < 0) return -4;

  // The transfer buffers are sized for this many channels: a device that cannot take them is
  // not opened.
  if (no_of_channels_alsa == 0) {
    log << "Unable to set channels: " << no_of_channels_alsa << std::endl;
    return -3;
  }
  const int result = calls->hw_set_channels(alsa_handle, params, no_of_channels_alsa);
  if (result < 0) {
    log << "Unable to set channels: " << snd_strerror(result) << std::endl;
    return -3;
  }
  int dir = 0;
  // The nearest supported rate is written back into sampling_rate_alsa.
  calls->hw_set_rate_near(alsa_handle, params, &sampling_rate_alsa, &dir);
  return 0;
}

// Must run after set_stream_layout, which settles sample_width. With 8000 frames, two channels and
// two-byte samples, `bytes` becomes 32000.
int ALSA_object_t::set_buffer_sizes(snd_pcm_hw_params_t* params, bool playback, uint64_t& frames,
                                    uint64_t& bytes) {
  uint64_t& frames_member =
      playback ? audio_outbuffer_size_in_frames : audio_inbuffer_size_in_frames;
  // This works through a reference, so the default is stored in the member as well.
  if (frames_member == 0) frames_member = kDefaultFrames;
  frames = frames_member;
  // Both factors are below 2^32 here, and the width is at most 8: no product overflows.
  const uint64_t frame_samples =
      frames > static_cast<uint64_t>(INT32_MAX) ? UINT64_MAX / 16 : frames * no_of_channels_alsa;
  bytes =
      frame_samples > static_cast<uint64_t>(INT32_MAX) ? UINT64_MAX : frame_samples * sample_width;
  if (bytes > static_cast<uint64_t>(INT32_MAX)) {
    log << "Unable to set a buffer size with error code: " << -EINVAL << std::endl;
    return -5;
  }
  size_b = static_cast<int32_t>(bytes);
  // The ring is counted in frames, not bytes: capture with 8000-frame chunks asks for 32000.
  const uint64_t ring = playback ? NoOfAudioOutputBuffers * frames : kCaptureRingChunks * frames;
  const int result = calls->hw_set_buffer_size(alsa_handle, params, ring);
  if (result < 0) {
    log << "Unable to set a buffer size with error code: " << result << std::endl;
    return -5;
  }
  // One period is one buffer. Whatever period the device picks, the transfers keep the
  // buffer's own frame count, so the transfer buffers are never over- or under-run.
  snd_pcm_uframes_t period = frames;
  int dir = 0;
  calls->hw_set_period_size_near(alsa_handle, params, &period, &dir);
  return 0;
}

int ALSA_object_t::apply_hw_params(snd_pcm_hw_params_t* params) {
  const int result = calls->hw_params(alsa_handle, params);
  if (result < 0) {
    log << "Unable to set hw parameters: " << snd_strerror(result) << std::endl;
    log << "Closing ALSA device" << std::endl;
    // The parameter set has not been stored in hw_params yet, so closing leaves it alone and
    // open_alsa_device frees it once.
    close_alsa_device(false);
    return -2;
  }
  // Read back what the device settled on before anything is sized by it.
  unsigned settled_channels = 0;
  snd_pcm_format_t settled_format = SND_PCM_FORMAT_UNKNOWN;
  // The buffers and the byte step of a transfer are computed from the requested channels and
  // format. A device that settled on others would read or write past them, so a mismatch ends the
  // open.
  if (calls->hw_get_channels(params, &settled_channels) < 0 ||
      calls->hw_get_format(params, &settled_format) < 0 ||
      settled_channels != no_of_channels_alsa ||
      settled_format != static_cast<snd_pcm_format_t>(pcm_format)) {
    LogError("Sgl::ALSA_object_t::open_alsa_device")
        << "Device settled on " << settled_channels << " channels and format "
        << static_cast<int>(settled_format) << " instead of " << no_of_channels_alsa
        << " channels and format " << pcm_format << std::endl;
    close_alsa_device(false);
    return -6;
  }
  return 0;
}

// Fills one family of vectors, chosen by the sample width, and keeps a byte pointer to the start
// of each in pcm_buffer. The conversion writes through the typed vectors, the transfer reads
// through the pointers.
void ALSA_object_t::allocate_playback_buffers(uint64_t frames) {
  const uint64_t samples = frames * no_of_channels_alsa;
  pcm_buffer.assign(NoOfAudioOutputBuffers, nullptr);
  pcm_buffer_size_in_frames.assign(NoOfAudioOutputBuffers, static_cast<int64_t>(frames));
  // Reserved, so that the buffer starts taken below stay where they are.
  buffers_8bit.reserve(NoOfAudioOutputBuffers);
  buffers_16bit.reserve(NoOfAudioOutputBuffers);
  buffers_32bit.reserve(NoOfAudioOutputBuffers);
  buffers_32bit_f.reserve(NoOfAudioOutputBuffers);
  buffers_64bit.reserve(NoOfAudioOutputBuffers);
  for (unsigned i = 0; i < NoOfAudioOutputBuffers; ++i) {
    switch (sample_width) {
      case 1:
        // Silence in unsigned 8-bit sound is 128, not 0.
        buffers_8bit.emplace_back(samples, ToSample<uint8_t>(0.0f));
        pcm_buffer[i] = buffers_8bit.back().data();
        break;
      case 2:
        buffers_16bit.emplace_back(samples, 0);
        pcm_buffer[i] = reinterpret_cast<uint8_t*>(buffers_16bit.back().data());
        break;
      case 4:
        // append_playback_buffer later tells floats from integers by which of these two families
        // is filled.
        if (snd_pcm_format_float(static_cast<snd_pcm_format_t>(pcm_format)) == 1) {
          buffers_32bit_f.emplace_back(samples, 0.0f);
          pcm_buffer[i] = reinterpret_cast<uint8_t*>(buffers_32bit_f.back().data());
        } else {
          buffers_32bit.emplace_back(samples, 0);
          pcm_buffer[i] = reinterpret_cast<uint8_t*>(buffers_32bit.back().data());
        }
        break;
      // The widths FormatFor can lead to are 1, 2, 4 and 8, so this case is the 8-byte one.
      default:
        buffers_64bit.emplace_back(samples, 0.0);
        pcm_buffer[i] = reinterpret_cast<uint8_t*>(buffers_64bit.back().data());
        break;
    }
  }
  NextBufferOutInd = 0;
}

// Capture has a single chunk. pcm_buffer[0] is the place where the next frame goes and
// pcm_buffer_size_in_frames[0] the frames still to read; both move as a chunk fills.
void ALSA_object_t::allocate_capture_buffer(uint64_t frames, uint64_t bytes) {
  capture_buffer.assign(bytes, 0);
  pcm_buffer.assign(1, capture_buffer.data());
  pcm_buffer_size_in_frames.assign(1, static_cast<int64_t>(frames));
  InSampleTypeALSA = CaptureType(static_cast<snd_pcm_format_t>(pcm_format));
}

// Gives 1, not 0, on success, because open_device takes any value below 1 as a failure.
int ALSA_object_t::set_blocking_mode() {
  if (calls->pcm_nonblock(alsa_handle, non_blocking_mode ? 1 : 0) < 0) {
    log << (non_blocking_mode ? "Unable to set non blocking mode" : "Unable to set blocking mode")
        << std::endl;
    return non_blocking_mode ? -8 : -7;
  }
  return 1;
}

// Runs the steps in a fixed order: open, layout, sizes, apply, buffers, blocking mode. Buffers
// come after apply_hw_params so that they are sized by a format the device has confirmed.
int ALSA_object_t::open_alsa_device(int stream_type) {
  forget_open_device();
  const snd_pcm_stream_t stream = static_cast<snd_pcm_stream_t>(stream_type);
  const bool playback = stream == SND_PCM_STREAM_PLAYBACK;

  // Opened non-blocking, so that a device in use elsewhere gives an error instead of holding the
  // caller.
  const int result = calls->pcm_open(&alsa_handle, "default", stream, SND_PCM_NONBLOCK);
  if (result < 0) {
    // The closing code takes a handle that is not null as an open device.
    alsa_handle = nullptr;
    log << "Unable to open pcm device: " << snd_strerror(result) << std::endl;
    return -1;
  }

  snd_pcm_hw_params_t* params = nullptr;
  if (snd_pcm_hw_params_malloc(&params) < 0) return -2;
  uint64_t frames = 0;
  uint64_t bytes = 0;
  int code = set_stream_layout(params);
  if (code == 0) code = set_buffer_sizes(params, playback, frames, bytes);
  if (code == 0) code = apply_hw_params(params);
  // The parameters of a failed open are freed; the handle stays open until the next open or the
  // destruction closes it.
  if (code < 0) {
    snd_pcm_hw_params_free(params);
    return code;
  }
  // From here the object owns the parameters, and close_alsa_device frees them together with the
  // handle.
  hw_params = params;

  if (playback)
    allocate_playback_buffers(frames);
  else
    allocate_capture_buffer(frames, bytes);
  return set_blocking_mode();
}

// The pointers are cleared along with the vectors they point into, so none is left dangling. An
// empty pcm_buffer also makes the size checks in the append and capture methods turn a call away.
void ALSA_object_t::release_buffers() {
  pcm_buffer.clear();
  pcm_buffer_size_in_frames.clear();
  buffers_8bit.clear();
  buffers_16bit.clear();
  buffers_32bit.clear();
  buffers_32bit_f.clear();
  buffers_64bit.clear();
  capture_buffer.clear();
}

// May be called with no device open; it then just clears the two flags.
void ALSA_object_t::close_alsa_device(bool do_drain) {
  if (alsa_handle != nullptr) {
    if (do_drain) {
      // Draining a non-blocking stream returns at once and drops what has not been played.
      calls->pcm_nonblock(alsa_handle, 0);
      // Returns once the queued frames have been played, which is why blocking mode is set first.
      calls->pcm_drain(alsa_handle);
    }
    calls->pcm_close(alsa_handle);
    alsa_handle = nullptr;
    if (hw_params != nullptr) {
      snd_pcm_hw_params_free(hw_params);
      hw_params = nullptr;
    }
  }
  IsDeviceInputOpen = false;
  IsDeviceOutputOpen = false;
}

bool ALSA_object_t::close_PCM_device_input() {
  close_alsa_device(true);
  return true;
}

bool ALSA_object_t::close_PCM_device_output(const bool& do_drain) {
  // Has to come before the close: it may queue a buffer that has not been sent, and the drain then
  // plays it.
  stop_playback();
  close_alsa_device(do_drain);
  return true;
}

bool ALSA_object_t::is_device_playing() { return IsPlayingNow; }
bool ALSA_object_t::is_device_recording() { return IsRecordingNow; }

bool ALSA_object_t::stop_recording() {
  StopRecording = true;
  return true;
}

bool ALSA_object_t::start_recording() {
  IsRecordingNow = true;
  return true;
}

// Sound moves when the caller asks: append_playback_buffer pushes a buffer and
// get_wave_in_raw_buffer pulls a chunk.
bool ALSA_object_t::is_input_callback_supported() { return false; }
bool ALSA_object_t::is_output_callback_supported() { return false; }

// Sends what was buffered before playback began. Playback starts with the second buffer, so after
// a single append the index is 1 and buffer 0 is still waiting; it is written here. If playback is
// running or the index is 0, there is nothing to send.
bool ALSA_object_t::stop_playback() {
  StopPlayback = true;
  if (IsPlayingNow || NextBufferOutInd == 0) return true;
  if (alsa_handle == nullptr || !IsDeviceOutputOpen || pcm_buffer.size() < NextBufferOutInd)
    return true;
  calls->pcm_prepare(alsa_handle);
  long result = 0;
  for (uint32_t i = 0; i < NextBufferOutInd; ++i)
    result = pcm_writei(pcm_buffer[i], static_cast<uint64_t>(pcm_buffer_size_in_frames[i]));
  // After a successful write this is true, so another stop returns early and does not send the
  // same buffer twice.
  IsPlayingNow = result > 0;
  return true;
}

// `frames` is a copy that MoveFrames counts down, so afterwards it holds the frames not written,
// the number the messages report.
long ALSA_object_t::pcm_writei(const uint8_t* buffer, uint64_t frames) {
  const uint64_t frame_bytes = static_cast<uint64_t>(no_of_channels_alsa) * sample_width;
  const TransferEnd end = MoveFrames(
      *calls, alsa_handle, frame_bytes, buffer, frames, [this](const uint8_t* from, uint64_t n) {
        return static_cast<long>(calls->pcm_writei(alsa_handle, from, n));
      });
  // The rest of the buffer is dropped.
  if (end.stop == TransferEnd::busy)
    LogError("Sgl::ALSA_object_t::pcm_writei")
        << "Device stays busy; " << frames << " frames dropped" << std::endl;
  if (end.stop == TransferEnd::unrecovered)
    LogError("Sgl::ALSA_object_t::pcm_writei")
        << "Unable to recover from underrun: " << snd_strerror(static_cast<int>(end.result)) << "; "
        << frames << " frames dropped" << std::endl;
  // This is the last answer, not the total: 8000 frames written as 5000 and 3000 give 3000.
  // stop_playback looks just at its sign.
  return end.result;
}

// Converts one buffer to the device's format and gives the frame count of the next one to fill, or
// 0 when no output is open. A short input is filled up with silence.
long ALSA_object_t::append_playback_buffer(Float_vector& float_buffer) {
  // Clips in the caller's own buffer, even when no device is open.
  for (Float& v : float_buffer) v = Clip(v);
  if (alsa_handle == nullptr || !IsDeviceOutputOpen || pcm_buffer.size() != NoOfAudioOutputBuffers)
    return 0;
  const uint32_t i = NextBufferOutInd;
  const uint64_t frames = static_cast<uint64_t>(pcm_buffer_size_in_frames[i]);
  const uint32_t channels = no_of_channels_alsa;
  switch (sample_width) {
    case 1: ConvertFrames(buffers_8bit[i], float_buffer, frames, channels); break;
    case 2: ConvertFrames(buffers_16bit[i], float_buffer, frames, channels); break;
    case 4:
      if (buffers_32bit_f.size() == NoOfAudioOutputBuffers)
        ConvertFrames(buffers_32bit_f[i], float_buffer, frames, channels);
      else
        ConvertFrames(buffers_32bit[i], float_buffer, frames, channels);
      break;
    default: ConvertFrames(buffers_64bit[i], float_buffer, frames, channels); break;
  }
  if (IsPlayingNow) {
    // Once playback runs, each buffer is sent at once. The write waits while the device is full,
    // which holds the caller to the playback speed.
    pcm_writei(pcm_buffer[i], frames);
  } else if (i == 1) {
    // The first buffer is held back until the second is ready, so the device starts with both
    // queued and has sound to play while the caller prepares the third.
    calls->pcm_prepare(alsa_handle);
    pcm_writei(pcm_buffer[0], static_cast<uint64_t>(pcm_buffer_size_in_frames[0]));
    pcm_writei(pcm_buffer[1], frames);
    IsPlayingNow = true;
  }
  // The index goes round the buffers, and the size returned belongs to the one filled next.
  NextBufferOutInd = (NextBufferOutInd + 1) % NoOfAudioOutputBuffers;
  return static_cast<long>(pcm_buffer_size_in_frames[NextBufferOutInd]);
}

// Gives true with a whole chunk, or false with the caller's vector untouched. The sample type is
// set in either case.
bool ALSA_object_t::get_wave_in_raw_buffer(e::SampleType& InSampleType,
                                           std::vector<uint8_t>& wave_in_raw_buffer) {
  InSampleType = InSampleTypeALSA;
  // A single entry in pcm_buffer is the capture layout made by allocate_capture_buffer.
  if (alsa_handle == nullptr || !IsDeviceInputOpen || pcm_buffer.size() != 1) return false;
  const uint64_t frame_bytes = static_cast<uint64_t>(no_of_channels_alsa) * sample_width;
  // Taken from the storage size, because the stored frame count shrinks while a chunk is partly
  // read.
  const int64_t chunk_frames = static_cast<int64_t>(capture_buffer.size() / frame_bytes);
  // The frames read so far stay in the chunk; the next request goes on from there.
  uint64_t frames =
      pcm_buffer_size_in_frames[0] > 0 ? static_cast<uint64_t>(pcm_buffer_size_in_frames[0]) : 0;
  const TransferEnd end = MoveFrames(
      *calls, alsa_handle, frame_bytes, pcm_buffer[0], frames, [this](uint8_t* into, uint64_t n) {
        return static_cast<long>(
            calls->pcm_readi(alsa_handle, into, static_cast<snd_pcm_uframes_t>(n)));
      });
  // If 3000 of 8000 frames arrive before the device stays busy, 5000 is stored here and
  // pcm_buffer[0] already points past the 3000, so the next call completes the same chunk.
  pcm_buffer_size_in_frames[0] = static_cast<int64_t>(frames);
  if (end.stop == TransferEnd::busy)
    LogError("Sgl::ALSA_object_t::get_wave_in_raw_buffer")
        << "Device stays busy; no chunk captured" << std::endl;
  if (end.stop == TransferEnd::unrecovered)
    LogError("Sgl::ALSA_object_t::get_wave_in_raw_buffer")
        << "Unable to recover from overrun: " << snd_strerror(static_cast<int>(end.result))
        << std::endl;
  if (end.stop != TransferEnd::done) return false;
  // The caller takes the captured bytes; the driver goes on in the caller's former storage.
  wave_in_raw_buffer.resize(capture_buffer.size());
  // The swap hands over the chunk without copying it. The resize before it gives the driver
  // storage of full chunk size in return.
  wave_in_raw_buffer.swap(capture_buffer);
  // After the swap the old pointer leads into the caller's vector, so it must be set to the new
  // storage before the next read.
  pcm_buffer[0] = capture_buffer.data();
  pcm_buffer_size_in_frames[0] = chunk_frames;
  return true;
}

}  // namespace Sgl
