// Sizes, rates and enumerations of the file and audio input/output.
#pragma once

#include "Sgl_types.h"

namespace Sgl {
namespace e {
enum class AudioBufferType : int32_t { none = 0, input = 1, output = 2 };
}

const unsigned long File_buffer_size = 8192;                // frames per file segment
const unsigned long DefaultSamplingFrequency = 8000;        // Hz
const unsigned long ReferenceFs = 48000;                    // rate of the reference buffer sizes
const unsigned long Reference_audio_outbuffer_size = 4096;  // frames at ReferenceFs
const unsigned long Reference_audio_inbuffer_size = 4096;   // frames at ReferenceFs
const unsigned long NoOfAudioInputBuffers = 4;
const unsigned long NoOfAudioOutputBuffers = 3;
const unsigned long FLT_header_LEN = 8;      // bytes of a .flt header
const unsigned long TAPE_header_LEN = 1388;  // bytes of a .tape header
}  // namespace Sgl
