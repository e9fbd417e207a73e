// A scripted sound device behind the ALSA sound object's call table: it records what the object
// asks for and answers transfers from scripts (busy, underrun, short transfers, failures).
#pragma once

#include <alsa/asoundlib.h>
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "audio/alsa_calls.h"
#include "io/Sgl_sleep.h"

namespace sgltest {

struct FakeDevice {
  // Answers.
  int open_result = 0;
  int hw_params_result = 0;
  int buffer_size_result = 0;
  int channels_result = 0;
  bool refuse_float = false;
  unsigned settle_channels = 0;         // 0: what was asked
  snd_pcm_uframes_t settle_period = 0;  // 0: what was asked
  int recover_result = 0;
  // Each transfer takes the next entry: a negative error, or the most frames it moves.
  // With the script empty a transfer moves everything asked for.
  std::deque<long> write_script;
  std::deque<long> read_script;
  std::vector<uint8_t> capture_source;  // bytes handed out by reads; zeros after the end

  // Records.
  std::vector<std::string> events;  // open, prepare, nonblock0/1, drain, close, recover
  std::vector<snd_pcm_format_t> formats_asked;
  unsigned channels = 0;
  snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
  snd_pcm_uframes_t buffer_size = 0;
  std::vector<uint8_t> written;
  std::vector<long> write_sizes;  // frames moved by each successful write
  size_t read_pos = 0;
  int waits = 0;

  size_t FrameBytes() const {
    return channels * static_cast<size_t>(snd_pcm_format_physical_width(format) / 8);
  }
  size_t Count(const std::string& event) const {
    return static_cast<size_t>(std::count(events.begin(), events.end(), event));
  }
};

inline FakeDevice* fake = nullptr;

namespace fake_calls {
inline snd_pcm_t* Handle() { return reinterpret_cast<snd_pcm_t*>(fake); }
inline int Open(snd_pcm_t** pcm, const char*, snd_pcm_stream_t, int) {
  fake->events.push_back("open");
  if (fake->open_result < 0) return fake->open_result;
  *pcm = Handle();
  return 0;
}
inline int Close(snd_pcm_t*) {
  fake->events.push_back("close");
  return 0;
}
inline int Drain(snd_pcm_t*) {
  fake->events.push_back("drain");
  return 0;
}
inline int Nonblock(snd_pcm_t*, int on) {
  fake->events.push_back(on ? "nonblock1" : "nonblock0");
  return 0;
}
inline int Prepare(snd_pcm_t*) {
  fake->events.push_back("prepare");
  return 0;
}
inline int Wait(snd_pcm_t*, int) {
  ++fake->waits;
  return 1;
}
inline int Recover(snd_pcm_t*, int, int) {
  fake->events.push_back("recover");
  return fake->recover_result;
}
inline long Next(std::deque<long>& script, snd_pcm_uframes_t size) {
  if (script.empty()) return static_cast<long>(size);
  const long step = script.front();
  script.pop_front();
  return step < 0 ? step : std::min<long>(step, static_cast<long>(size));
}
inline snd_pcm_sframes_t Writei(snd_pcm_t*, const void* buffer, snd_pcm_uframes_t size) {
  const long n = Next(fake->write_script, size);
  if (n <= 0) return n;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  fake->written.insert(fake->written.end(), bytes, bytes + n * fake->FrameBytes());
  fake->write_sizes.push_back(n);
  return n;
}
inline snd_pcm_sframes_t Readi(snd_pcm_t*, void* buffer, snd_pcm_uframes_t size) {
  const long n = Next(fake->read_script, size);
  if (n <= 0) return n;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  const size_t want = static_cast<size_t>(n) * fake->FrameBytes();
  for (size_t i = 0; i < want; ++i, ++fake->read_pos)
    bytes[i] =
        fake->read_pos < fake->capture_source.size() ? fake->capture_source[fake->read_pos] : 0;
  return n;
}
inline int Any(snd_pcm_t*, snd_pcm_hw_params_t*) { return 0; }
inline int Access(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t) { return 0; }
inline int Format(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t format) {
  fake->formats_asked.push_back(format);
  if (fake->refuse_float && snd_pcm_format_float(format) == 1) return -EINVAL;
  fake->format = format;
  return 0;
}
inline int Channels(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned channels) {
  if (fake->channels_result < 0) return fake->channels_result;
  fake->channels = fake->settle_channels ? fake->settle_channels : channels;
  return 0;
}
inline int Rate(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned*, int*) { return 0; }
inline int BufferSize(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t size) {
  fake->buffer_size = size;
  return fake->buffer_size_result;
}
inline int Period(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames, int*) {
  if (fake->settle_period) *frames = fake->settle_period;
  return 0;
}
inline int Params(snd_pcm_t*, snd_pcm_hw_params_t*) { return fake->hw_params_result; }
inline int GetChannels(const snd_pcm_hw_params_t*, unsigned* channels) {
  *channels = fake->channels;
  return 0;
}
inline int GetFormat(const snd_pcm_hw_params_t*, snd_pcm_format_t* format) {
  *format = fake->format;
  return 0;
}
}  // namespace fake_calls

inline const Sgl::alsa_detail::Calls kFakeCalls = {
    fake_calls::Open,     fake_calls::Close,       fake_calls::Drain,      fake_calls::Nonblock,
    fake_calls::Prepare,  fake_calls::Wait,        fake_calls::Recover,    fake_calls::Writei,
    fake_calls::Readi,    fake_calls::Any,         fake_calls::Access,     fake_calls::Format,
    fake_calls::Channels, fake_calls::Rate,        fake_calls::BufferSize, fake_calls::Period,
    fake_calls::Params,   fake_calls::GetChannels, fake_calls::GetFormat,
};

// Sleeps made through the sleep hook while a ScriptedDevice lives, by requested time.
inline std::vector<uint32_t> sleeps;
inline void CountSleep(uint32_t time) { sleeps.push_back(time); }

// Installs a fresh scripted device and the counting sleep hook for the sound objects built while
// it lives; destroy those objects first.
class ScriptedDevice {
 public:
  ScriptedDevice() {
    fake = &device;
    sleeps.clear();
    Sgl::alsa_detail::UseCalls(&kFakeCalls);
    Sgl::f::SetSleepFunction(CountSleep);
  }
  ~ScriptedDevice() {
    Sgl::alsa_detail::UseCalls(nullptr);
    Sgl::f::SetSleepFunction(nullptr);
    fake = nullptr;
  }
  FakeDevice device;
};

}  // namespace sgltest
