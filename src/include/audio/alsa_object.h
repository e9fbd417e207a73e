// The ALSA sound driver: interleaved PCM playback and capture on the "default" device in
// non-blocking mode; a busy device becomes short waits through the sleep hook, so a caller is
// paced by the sound card.
#pragma once

#include "Sgl_types.h"
#include "audio/sound_object.h"

#include <stdint.h>

#include <vector>

// ALSA's own handle types, so that clients need no ALSA header.
typedef struct _snd_pcm snd_pcm_t;
typedef struct _snd_pcm_hw_params snd_pcm_hw_params_t;

namespace Sgl {

namespace alsa_detail {
struct Calls;
}

class ALSA_object_t final : public SOUND_object_t {
 public:
  ALSA_object_t();
  ~ALSA_object_t() override;

  void log_driver_data() override;
  unsigned select_input_device_by_number(const unsigned& device_number) override;
  unsigned select_output_device_by_number(const unsigned& device_number) override;
  long open_PCM_device_4_output(const int& no_of_channels, int no_of_bits,
                                const long& sampling_rate,
                                const long& audio_outbuffer_size) override;
  long open_PCM_device_4_input(const int& no_of_channels, int no_of_bits, const long& sampling_rate,
                               const long& audio_inbuffer_size) override;
  bool close_PCM_device_input() override;
  bool close_PCM_device_output(const bool& do_drain) override;
  bool is_device_playing() override;
  bool stop_playback() override;
  bool is_device_recording() override;
  bool stop_recording() override;
  long append_playback_buffer(Float_vector& float_buffer) override;
  bool start_recording() override;
  bool is_input_callback_supported() override;
  bool get_wave_in_raw_buffer(e::SampleType& InSampleType,
                              std::vector<uint8_t>& wave_in_raw_buffer) override;
  bool is_output_callback_supported() override;

  // 1, or the negative code of the step that failed.
  int open_alsa_device(int stream_type);
  // The format for no_of_bytes_in_channel and the byte order; negative when refused.
  int set_snd_pcm_format(snd_pcm_hw_params_t* params);
  // Writes one buffer, waiting while the device is busy; the last write's result.
  long pcm_writei(const uint8_t* buffer, uint64_t frames);
  void close_alsa_device(bool do_drain);

 private:
  const alsa_detail::Calls* calls;  // libasound, or a scripted device in tests
  int pcm_format;                   // the format opened (an snd_pcm_format_t)
  uint32_t sample_width;            // bytes per sample of pcm_format

 public:
  snd_pcm_t* alsa_handle;
  snd_pcm_hw_params_t* hw_params;
  std::vector<uint8_t*> pcm_buffer;
  std::vector<int64_t> pcm_buffer_size_in_frames;
  uint32_t OutDevNo;
  uint32_t InDevNo;
  uint32_t NextBufferOutInd;
  uint32_t sampling_rate_alsa;
  uint32_t no_of_channels_alsa;
  uint32_t no_of_bytes_in_channel;
  std::vector<std::vector<uint8_t>> buffers_8bit;
  std::vector<std::vector<int16_t>> buffers_16bit;
  std::vector<std::vector<int32_t>> buffers_32bit;
  std::vector<std::vector<float>> buffers_32bit_f;
  std::vector<std::vector<double>> buffers_64bit;
  std::vector<uint8_t> capture_buffer;
  bool IsHigherQualityMode;
  bool IsLittleEndian;
  bool IsDeviceInputOpen;
  bool IsDeviceOutputOpen;
  bool IsPlayingNow;
  bool StopPlayback;
  bool StopRecording;
  bool IsRecordingNow;
  uint64_t audio_inbuffer_size_in_frames;
  uint64_t audio_outbuffer_size_in_frames;
  e::SampleType InSampleTypeALSA;
  bool non_blocking_mode;
  int32_t size_b;

 private:
  long open_device(bool output, const int& no_of_channels, int no_of_bits,
                   const long& sampling_rate, const long& buffer_size);
  void release_buffers();
  // The steps of open_alsa_device; those returning int give 0 or the negative code of the
  // failure.
  void forget_open_device();
  int set_stream_layout(snd_pcm_hw_params_t* params);
  int set_buffer_sizes(snd_pcm_hw_params_t* params, bool playback, uint64_t& frames,
                       uint64_t& bytes);
  int apply_hw_params(snd_pcm_hw_params_t* params);
  void allocate_playback_buffers(uint64_t frames);
  void allocate_capture_buffer(uint64_t frames, uint64_t bytes);
  int set_blocking_mode();  // 1 (opened), or the negative code
};

}  // namespace Sgl
