// The audio output sink, the audio input source and their buffer size.
#include "audio/audio_blocks.h"

#include <string.h>

#include <algorithm>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace f {

// Scales the reference buffer size of one direction by the sampling frequency, so a buffer lasts
// about the same time at each rate. A type that is neither input nor output gives 0, and so does a
// rate of 0; BufferLength turns that into an error and the device stays closed.
uint32_t GetAudioBufferSize(const unsigned long& SamplingFreq, const e::AudioBufferType& type) {
  uint64_t base = 0;
  if (type == e::AudioBufferType::input)
    base = Reference_audio_inbuffer_size;
  else if (type == e::AudioBufferType::output)
    base = Reference_audio_outbuffer_size;
  else
    return 0;
  // floor(SamplingFreq * base / ReferenceFs), split so that no product overflows 64 bits.
  const uint64_t rate = SamplingFreq;
  // The whole multiples and the remainder are scaled apart, and only the remainder part is rounded
  // down, so the result equals the undivided formula. Say ReferenceFs were 1000, base 300 and rate
  // 2500: 2 * 300 + (500 * 300) / 1000 = 750, just as 2500 * 300 / 1000.
  const uint64_t frames = (rate / ReferenceFs) * base + ((rate % ReferenceFs) * base) / ReferenceFs;
  if (frames > UINT32_MAX)
    LogError("Sgl::f::GetAudioBufferSize")
        << "Buffer size (" << frames << ") > UINT32_MAX" << std::endl;
  return static_cast<uint32_t>(frames);
}

}  // namespace f

namespace u {

namespace {

// "in"/"out" ports of an audio block: the one line or the pair, then the numbered lines; more
// than two lines have numbered ports only.
kit::PortList AudioPorts(const std::string& stem, unsigned lines) {
  kit::PortList ports;
  if (lines == 1 || lines == 2) kit::AddChannel(ports, stem, lines == 2, 0);
  kit::AddNumbered(ports, stem, lines, false, false);
  return ports;
}

// Samples per buffer of `lines` lines of `frames` frames; 0 with an error when they do not fit
// the 32-bit buffer counters.
uint32_t BufferLength(const char* source, unsigned lines, uint32_t frames, unsigned long rate) {
  // Zero frames come from a zero rate or from one so low that the scaling rounds down to nothing.
  // Both constructors test the returned 0 before they try to open a device.
  if (frames == 0) {
    LogError(source) << "No audio buffer at sampling frequency " << rate
                     << ": the device is not opened" << std::endl;
    return 0;
  }
  // The cast comes before the multiplication so that the product is formed in 64 bits: 3 lines of
  // 2,000,000,000 frames give 6,000,000,000 and are refused, where a 32-bit product would wrap to
  // a small, plausible length.
  const uint64_t length = static_cast<uint64_t>(lines) * frames;
  if (length > UINT32_MAX) {
    LogError(source) << "Buffer of " << lines << " x " << frames
                     << " samples too large: the device is not opened" << std::endl;
    return 0;
  }
  return static_cast<uint32_t>(length);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AudioOutput

AudioOutput::AudioOutput() : AudioOutput(DefaultSamplingFrequency, 1, 16, 0xFFFFFFFFu) {}

// The number of lines is settled first because the ports, the clock group, the buffer length and
// the device all depend on it. A device that does not open leaves a usable block with OutBufferLen
// 0, whose InputExecute drops the samples.
AudioOutput::AudioOutput(unsigned long SamplingFreq, unsigned InputsNo, unsigned char BitPrec,
                         unsigned WaveOutDevNo)
    : audio_outbuffer_size(0), OutBufferLen(0), BufferIndex(0) {
  if (!kit::LinesFit("Sgl::u::AudioOutput", InputsNo, 1)) InputsNo = 1;
  SetNoOfInputs(InputsNo, true);
  SetName("AudioOutput", false);
  kit::DefineInputs(*this, AudioPorts("in", InputsNo));
  ClockGroups.AddInputs2Group("input", 0, static_cast<int>(InputsNo) - 1);

  audio_outbuffer_size = f::GetAudioBufferSize(SamplingFreq, e::AudioBufferType::output);
  const uint32_t length = BufferLength("Sgl::u::AudioOutput::AudioOutput", InputsNo,
                                       audio_outbuffer_size, SamplingFreq);
  snd_object.select_output_device_by_number(WaveOutDevNo);
  // A length of 0 skips the open call altogether. The device is given the buffer size in frames,
  // while OutBuffer holds frames times lines samples.
  if (length > 0 && snd_object.open_PCM_device_4_output(
                        static_cast<int>(InputsNo), BitPrec, static_cast<long>(SamplingFreq),
                        static_cast<long>(audio_outbuffer_size)) >= 1) {
    // A nonzero length marks the device as open; InputExecute and the destructor both rely on it,
    // so it is set only after the open call succeeded.
    OutBufferLen = length;
    OutBuffer.assign(OutBufferLen, 0.0f);
  }
  BufferIndex = 0;
  Execute_ptr = InputExecute;
}

// Stops and closes only a device that the constructor opened. Samples of a buffer that is not yet
// full are not handed over here.
AudioOutput::~AudioOutput() {
  if (OutBufferLen != 0) {
    snd_object.stop_playback();
    snd_object.close_PCM_device_output(true);
    Float_vector().swap(OutBuffer);
  }
}

// Hands over the whole buffer, so it is called only when the frame index has wrapped to 0 and each
// frame has been written.
void AudioOutput::FlushBuffer() { snd_object.append_playback_buffer(OutBuffer); }

// Gathers one sample per line into the current frame and moves on when the frame is complete.
// Completion is decided by a count, not by the line number, so the lines of a frame may arrive in
// any order, but each just once.
void AudioOutput::InputExecute(INPUT_EXECUTE_ARGS) {
  AudioOutput* self = static_cast<AudioOutput*>(block);
  if (self->OutBufferLen == 0 || InputNo >= self->NoOfInputs) return;
  const uint32_t lines = self->NoOfInputs;
  self->OutBuffer[self->BufferIndex * lines + InputNo] = value;
  if (++self->NoOfInputsProcessed < lines) return;

  // With 4 frames per buffer the index runs 0, 1, 2, 3 and back to 0. The flush has to come right
  // at the wrap, before new samples overwrite frame 0.
  self->BufferIndex = (self->BufferIndex + 1) % self->audio_outbuffer_size;
  if (self->BufferIndex == 0) self->FlushBuffer();
  // Constant lines never arrive: their slots of the next frame are filled here.
  if (self->IsUsingConstants) {
    for (uint32_t k = 0; k < lines; ++k)
      if (self->IsConstantInput[k])
        self->OutBuffer[self->BufferIndex * lines + k] = self->ConstantInputValues[k];
  }
  // Restarts from the initial count and not from 0: lines that never deliver a sample must be
  // counted beforehand, or the frame would never be complete.
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

// ---------------------------------------------------------------------------------------------
// AudioInput

AudioInput::AudioInput(Sgl::Clock_ptr ParentClock, long SamplingFreq, unsigned OutputsNo,
                       char BitPrec, unsigned WaveInDevNo)
    : audio_inbuffer_size(0),
      InBufferLen(0),
      BufferIndex(0),
      EmptyBufferIndex(0),
      CurrentBufferIndex(0),
      SamplingFrequency(0),
      my_clock(ParentClock) {
  if (!kit::LinesFit("Sgl::u::AudioInput", OutputsNo, 1)) OutputsNo = 1;
  Sgl::Source::SetNoOfOutputs(OutputsNo);
  SetName("AudioInput", false);
  kit::DefineOutputs(*this, AudioPorts("out", OutputsNo));
  if (OutputsNo > 0) RegisterOutputClock(ParentClock, 0);

  // A negative frequency is mapped to 0 before it becomes unsigned; otherwise it would turn into a
  // huge rate. Rate 0 yields no frames, and the device is not opened.
  const unsigned long rate = SamplingFreq > 0 ? static_cast<unsigned long>(SamplingFreq) : 0;
  audio_inbuffer_size = f::GetAudioBufferSize(rate, e::AudioBufferType::input);
  snd_object.select_input_device_by_number(WaveInDevNo);
  // Decides who fills the buffers. After registration the driver calls SOUND_object_callback
  // itself; without it the callback object stays null, and OutputExecute fetches the chunks by
  // polling.
  if (snd_object.is_input_callback_supported()) {
    input_callback_function routine = &AudioInput::SOUND_object_callback;
    snd_object.register_input_callback_object(this, routine);
    LogInfo("Sgl::u::AudioInput::Init") << "using callback mode" << std::endl;
  } else {
    LogInfo("Sgl::u::AudioInput::Init") << "using non-callback mode" << std::endl;
  }

  const uint32_t length =
      BufferLength("Sgl::u::AudioInput::AudioInput", OutputsNo, audio_inbuffer_size, rate);
  // The clock is required because OutputExecute asks it for more time whenever no recorded data is
  // ready.
  if (length > 0 && ParentClock == nullptr) {
    LogError("Sgl::u::AudioInput::AudioInput")
        << "Undefined ParentClock: the device is not opened" << std::endl;
  } else if (length > 0 &&
             snd_object.open_PCM_device_4_input(static_cast<int>(OutputsNo), BitPrec, SamplingFreq,
                                                static_cast<long>(audio_inbuffer_size)) >= 1) {
    InBufferLen = length;
    for (Float_vector& buffer : InBuffers) buffer.assign(InBufferLen, 0.0f);
    // The buffers form a ring: EmptyBufferIndex is the next one to fill, CurrentBufferIndex the
    // one being read. Starting at 0 and at the last buffer leaves all but the current one free.
    EmptyBufferIndex = 0;
    CurrentBufferIndex = NoOfAudioInputBuffers - 1;
    BufferIndex = InBufferLen;  // the current buffer counts as used up
  }
  OutputExecute_ptr = OutputExecute;
}

AudioInput::~AudioInput() {
  if (InBufferLen != 0) {
    snd_object.stop_recording();
    snd_object.close_PCM_device_input();
    for (Float_vector& buffer : InBuffers) Float_vector().swap(buffer);
  }
}

// Distance from the buffer to fill next to the one being read. It is 0 when the filling side has
// caught up with the reader, and the polling loop in OutputExecute then stops.
unsigned AudioInput::GetNoOfFreeBuffers() {
  return (CurrentBufferIndex - EmptyBufferIndex) % NoOfAudioInputBuffers;
}

unsigned AudioInput::GetNoOfBuffers() { return NoOfAudioInputBuffers; }

// Converts one raw chunk to Float samples and stores it in the next buffer of the ring. Both the
// driver callback and the polling loop come through here; false means that the ring was full and
// the chunk was not taken.
bool AudioInput::SOUND_object_callback(const e::SampleType& InSampleType,
                                       const std::vector<uint8_t>& wave_in_raw_buffer) {
  const char* src = "Sgl::u::AudioInput::SOUND_object_callback";
  if (EmptyBufferIndex == CurrentBufferIndex) return false;
  Float_vector& buffer = InBuffers[EmptyBufferIndex];
  const size_t have = wave_in_raw_buffer.size();
  const uint8_t* raw = wave_in_raw_buffer.data();
  const bool is_uchar = InSampleType == e::SampleType::ST_uchar;
  const bool is_short = InSampleType == e::SampleType::ST_short;
  if (is_uchar || is_short) {
    // A short takes two bytes, so 1000 samples are expected as 2000 bytes. A different size is
    // logged, and the conversion still goes ahead.
    const size_t expected = static_cast<size_t>(InBufferLen) * (is_short ? 2 : 1);
    if (have != expected)
      LogInfo(src) << "incorrect wave_in_raw_buffer size: " << have << " instead of " << expected
                   << std::endl;
  } else {
    LogInfo(src) << "Unsupported Current->InSampleType" << std::endl;
  }
  // A short chunk is converted as far as it goes; the rest of the buffer is silence.
  const size_t count = std::min<size_t>(buffer.size(), is_short ? have / 2 : have);
  if (is_uchar) {
    // Unsigned bytes are centred on 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes about
    // 0.992.
    for (size_t i = 0; i < count; ++i)
      buffer[i] = static_cast<Float>(static_cast<int>(raw[i]) - 128) / 128.0f;
    // Buffers are reused, so without this the tail would replay samples from an earlier round.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0.0f);
  } else if (is_short) {
    for (size_t i = 0; i < count; ++i) {
      int16_t v;
      // Copied bytewise because the raw bytes need not be aligned for a 16-bit read; the byte
      // order is taken to be that of the machine.
      memcpy(&v, raw + 2 * i, sizeof v);
      // 32767 maps to exactly 1.0, and -32768 to slightly below -1.0.
      buffer[i] = static_cast<Float>(v) / 32767.0f;
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0.0f);
  } else {
    LogInfo(src) << "Unsupported Current->InSampleType" << std::endl;
  }
  // Moved on only after the conversion, because OutputExecute takes a buffer as ready once this
  // index has passed it.
  EmptyBufferIndex = (EmptyBufferIndex + 1) % NoOfAudioInputBuffers;
  return true;
}

// Emits one sample per line and returns true, or returns false after asking the clock for more
// time. With no open device it emits zeros, so the rest of the system still runs.
bool AudioInput::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  AudioInput* self = static_cast<AudioInput*>(source);
  const uint32_t lines = self->NoOfOutputs;
  if (self->InBufferLen == 0) {
    for (uint32_t k = 0; k < lines; ++k) self->EmitSample(k, 0.0f);
    return true;
  }
  ALSA_object_t& device = self->snd_object;
  if (device.get_input_callback_object() == nullptr) {
    e::SampleType type = e::SampleType::ST_none;
    while (self->GetNoOfFreeBuffers() > 0) {
      // Chunks are taken until the device has none left or the ring is full, so a burst is stored
      // in one call.
      if (!device.get_wave_in_raw_buffer(type, self->raw_chunk)) break;
      self->SOUND_object_callback(type, self->raw_chunk);
    }
  }
  if (!device.is_device_recording()) {
    device.start_recording();
    // The current buffer and buffers 0 and 1 are the silence emitted before the first chunk.
    self->EmptyBufferIndex = 2;
    std::fill(self->InBuffers[0].begin(), self->InBuffers[0].end(), 0.0f);
    std::fill(self->InBuffers[1].begin(), self->InBuffers[1].end(), 0.0f);
    // Rewinds the current buffer, which the constructor had marked as used up, so that it is
    // played as silence.
    self->BufferIndex = 0;
    Clock::SetInputNeedsMoreTime(self->my_clock->GetMasterClockIndex());
    return false;
  }
  if (self->BufferIndex >= self->InBufferLen) {
    const uint32_t next = (self->CurrentBufferIndex + 1) % NoOfAudioInputBuffers;
    // The next buffer is still waiting to be filled, so there is nothing to read. Neither index
    // has changed at this point, and a later call repeats the same test.
    if (next == self->EmptyBufferIndex) {
      Clock::SetInputNeedsMoreTime(self->my_clock->GetMasterClockIndex());
      return false;
    }
    self->CurrentBufferIndex = next;
    self->BufferIndex = 0;
  }
  const Float_vector& current = self->InBuffers[self->CurrentBufferIndex];
  // The buffer length is a multiple of the number of lines, so testing the index once per frame is
  // enough; it cannot run past the end within this loop.
  for (uint32_t k = 0; k < lines; ++k) self->EmitSample(k, current[self->BufferIndex++]);
  return true;
}

}  // namespace u
}  // namespace Sgl
