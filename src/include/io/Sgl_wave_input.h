// Wave source: streams the data chunk of a PCM .wav file into a diagram.
#pragma once

#include "core/component.h"
#include "io/Sgl_file.h"
#include "io/Sgl_formats.h"

#include <string>
#include <vector>

namespace Sgl {
namespace u {

// One frame per cycle on OutputsNo lines: lines beyond the file's channels carry 0.0, channels
// beyond the lines are dropped. A missing or bad file gives zeros; the sampling rate reads
// DefaultSamplingFrequency until a header and data chunk have been found.
class WaveInput final : public Sgl::File, public Sgl::Source {
 public:
  WaveInput(Clock_ptr ParentClock, const std::string& FileName_in, const std::string& FileDir_in,
            unsigned int OutputsNo);
  ~WaveInput() override;

  uint64_t GetBytesRead() override { return BytesRead; }
  uint64_t GetSamplingRate() override { return SamplingRate; }
  bool SetSkip(long long Offset) override;
  Sgl::File_ptr Convert2File() override { return GetPointer2File(); }

 private:
  bool FileEnd;
  Sgl::T_WAVEchunk WAVEchunk;
  std::string FileName;
  std::string FileDir;
  uint32_t ReadBufferLen;
  std::vector<uint8_t> ReadBuffer;
  uint32_t AudioBufferLen;
  uint32_t BufferIndex;
  Sgl::Float_vector AudioBuffer;
  uint32_t BytesRemainingInFile;
  uint32_t BytesRead;
  uint32_t SegmentSize;
  uint32_t SamplingRate;

  bool Init();
  bool CloseFile();
  void ReadAudioSegment();

  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u

namespace f {
// Reads the RIFF header and format chunk of FileDir/FileName into *WAVEparams.
bool GetWAVEfileParams(const std::string& FileName, const std::string& FileDir,
                       Sgl::T_WAVEchunk_ptr WAVEparams);
}  // namespace f

}  // namespace Sgl
