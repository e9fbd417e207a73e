// The audio blocks: a sink that plays its input lines and a source that emits captured sound,
// each owning one ALSA sound object.
#pragma once

#include "Sgl_types.h"
#include "audio/alsa_object.h"
#include "core/component.h"
#include "io/Sgl_IO_types.h"
#include "io/Sgl_formats.h"

#include <stdint.h>

#include <vector>

namespace Sgl {
namespace f {
// Frames of an audio buffer at SamplingFreq: 4096 frames at 48 kHz, scaled; 0 for type none.
uint32_t GetAudioBufferSize(const unsigned long& SamplingFreq, const e::AudioBufferType& type);
}  // namespace f

namespace u {

// Collects one interleaved frame per cycle and hands each full buffer to the sound object,
// which returns once the device has taken it. A block whose device failed stays silent.
class AudioOutput final : public Sgl::Block {
 public:
  AudioOutput();
  AudioOutput(unsigned long SamplingFreq, unsigned InputsNo, unsigned char BitPrec,
              unsigned WaveOutDevNo);
  ~AudioOutput() override;

 private:
  ALSA_object_t snd_object;
  uint32_t audio_outbuffer_size;  // frames per buffer
  uint32_t OutBufferLen;          // samples per buffer; 0 when no device is open
  Float_vector OutBuffer;
  uint32_t BufferIndex;   // frame being filled
  T_WAVEchunk WAVEchunk;  // default header record; the block's operations never use it

  void FlushBuffer();
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Emits one captured frame per cycle from a ring of four chunks. With no data ready it asks the
// scheduler to wait (its domain's InputNeedsMoreTime) and reports that it is not ready.
class AudioInput final : public Sgl::Source {
 public:
  AudioInput(Sgl::Clock_ptr ParentClock, long SamplingFreq, unsigned OutputsNo, char BitPrec,
             unsigned WaveInDevNo);
  ~AudioInput() override;

  // Stores one captured chunk in the next free ring buffer; false when none is free.
  bool SOUND_object_callback(const e::SampleType& InSampleType,
                             const std::vector<uint8_t>& wave_in_raw_buffer);
  unsigned GetNoOfFreeBuffers();
  unsigned GetNoOfBuffers();

 private:
  ALSA_object_t snd_object;
  uint32_t audio_inbuffer_size;  // frames per chunk
  uint32_t InBufferLen;          // samples per chunk; 0 when no device is open
  Float_vector InBuffers[NoOfAudioInputBuffers];
  uint32_t BufferIndex;         // next sample of the current buffer
  uint32_t EmptyBufferIndex;    // next buffer to fill
  uint32_t CurrentBufferIndex;  // buffer being emitted
  int32_t SamplingFrequency;
  Sgl::Clock_ptr my_clock;
  std::vector<uint8_t> raw_chunk;  // the chunk being handed over; keeps its storage between polls
  T_WAVEchunk WAVEchunk;           // default header record; the block's operations never use it

  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
