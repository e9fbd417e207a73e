// The boundary between the audio blocks and a sound-card driver, with the process-wide
// registry of live driver objects and the callbacks through which an asynchronous driver would
// hand over captured buffers.
#pragma once

#include "Sgl_types.h"

#include <stdint.h>

#include <vector>

namespace Sgl {

class SOUND_object_t {
 public:
  SOUND_object_t();
  virtual ~SOUND_object_t();
  SOUND_object_t(const SOUND_object_t&) = delete;
  SOUND_object_t& operator=(const SOUND_object_t&) = delete;

  virtual void log_driver_data() = 0;
  virtual unsigned select_input_device_by_number(const unsigned& device_number) = 0;
  virtual unsigned select_output_device_by_number(const unsigned& device_number) = 0;
  // The sampling rate obtained, or -1 on failure.
  virtual long open_PCM_device_4_output(const int& no_of_channels, int no_of_bits,
                                        const long& sampling_rate,
                                        const long& audio_outbuffer_size) = 0;
  // Below 1 on failure.
  virtual long open_PCM_device_4_input(const int& no_of_channels, int no_of_bits,
                                       const long& sampling_rate,
                                       const long& audio_inbuffer_size) = 0;
  virtual bool close_PCM_device_input() = 0;
  virtual bool close_PCM_device_output(const bool& do_drain) = 0;
  virtual bool is_device_playing() = 0;
  virtual bool stop_playback() = 0;
  virtual bool is_device_recording() = 0;
  virtual bool stop_recording() = 0;
  // Queues one buffer of interleaved frames (values clipped in place); returns the frame count
  // of the next buffer.
  virtual long append_playback_buffer(Float_vector& float_buffer) = 0;
  virtual bool start_recording() = 0;
  virtual bool is_input_callback_supported() = 0;
  // Polling: the next captured chunk; false when none could be delivered.
  virtual bool get_wave_in_raw_buffer(e::SampleType& InSampleType,
                                      std::vector<uint8_t>& wave_in_raw_buffer) = 0;
  virtual bool is_output_callback_supported() = 0;

  // Index of the first free registry slot; a new slot is appended when none is free.
  static uint64_t get_free_CallbackInstance();
  // Null for a free slot or an index outside the registry.
  static const SOUND_object_t* get_CallbackSoundObject(const long& instance_number);
  int64_t get_current_CallbackInstance();

  // False (nothing changes) unless the driver calls back by itself.
  bool register_input_callback_object(u::AudioInput* callback_object, input_callback_function& cp);
  bool register_output_callback_object(u::AudioOutput* callback_object,
                                       output_callback_function& cp);
  u::AudioInput* get_input_callback_object();
  u::AudioOutput* get_output_callback_object();
  // False when nothing is registered, else the registered routine's answer.
  bool input_callback_call(const e::SampleType& InSampleType,
                           const std::vector<uint8_t>& wave_in_raw_buffer);
  bool output_callback_call(const e::SampleType& OutSampleType,
                            const std::vector<uint8_t>& wave_out_raw_buffer);

  // The live driver objects; a null entry is a free slot. Never shrinks, so slot numbers stay
  // valid for their object's lifetime.
  static std::vector<SOUND_object_t*> CallbackSoundObjects;

 protected:
  u::AudioInput* AudioInput_object;
  input_callback_function AudioInput_callback;
  u::AudioOutput* AudioOutput_object;
  output_callback_function AudioOutput_callback;
  uint64_t Current_CallbackInstance;
};

}  // namespace Sgl
