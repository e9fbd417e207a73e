// File source: streams a raw, .flt, .wav or .tape sample file into a diagram.
#pragma once

#include "core/component.h"
#include "io/Sgl_file.h"
#include "io/Sgl_formats.h"

#include <string>
#include <vector>

namespace Sgl {
namespace u {

// Emits one sample per file channel on its output lines at every cycle of its clock, read in
// segments of File_buffer_size frames; after the end of the data it keeps emitting the decoding
// of zero bytes and GetBytesRead reports 0.
class FileInput final : public Sgl::File, public Sgl::Source {
 public:
  // NoOfChannels 0 takes the channel count of the header.
  FileInput(Clock_ptr ParentClock, const std::string& FileName, unsigned int NoOfChannels,
            Sgl::e::SampleType sample_type, Sgl::e::FileType FILEtype);
  ~FileInput() override;

  // Closes the open file and opens another; true when it can be read. A file whose channel
  // count differs from the source's output lines is refused.
  bool OpenFile(const std::string& FileName, Sgl::e::SampleType sample_type,
                Sgl::e::FileType FILEtype, unsigned int Default_NoOfChannels);

  uint64_t GetBytesRead() override { return BytesRead; }
  uint64_t GetSamplingRate() override { return SamplingRate; }
  bool SetSkip(long long Offset) override;
  Sgl::File_ptr Convert2File() override { return GetPointer2File(); }

  // Bits per frame of the encoding for the file's channels.
  uint64_t GetSampleSize(Sgl::e::SampleType SampleType_in);
  // Bytes of NoOfSamples frames (0 stands for File_buffer_size).
  uint64_t GetRawBufferSize(const unsigned long& NoOfSamples);
  // Values of NoOfSamples frames (0 stands for File_buffer_size).
  uint64_t GetFltBufferSize(const unsigned long& NoOfSamples);
  // Moves the file no_to_skip frames forward; no_to_skip, or 0 when nothing moved.
  int64_t SkipSamples(const long long& no_to_skip);
  // Reads and decodes size / (lines + pad_size) frames into flt_buffer, skipping pad_size
  // values after each frame; the bytes read.
  uint64_t ReadSegmentToBuffer(Sgl::Float_vector& flt_buffer, int pad_size);

  // The header of the open file when it is of T's container and index is 0; else null.
  template <typename T>
  T* GetHeader(const uint32_t& index);

 private:
  Sgl::e::SampleType SampleType;
  uint32_t NoOfFileChannels;
  Sgl::Float_vector Buffer;
  uint64_t BufferIndex;
  uint64_t BytesRead;
  uint64_t SamplingRate;
  std::vector<uint8_t> RawBuffer;
  std::vector<Sgl::T_FLT_header> flt_header;
  std::vector<Sgl::T_TAPE_header> tape_header;
  std::vector<Sgl::T_WAVEchunk> wav_header;

  bool CloseFile();
  // The header steps of OpenFile, each for its container; false when the file is refused.
  bool ReadTapeHeader();
  bool ReadFltHeader();
  bool ReadWavHeader(const std::string& FileName);
  // Reads the bytes of `frames` frames into RawBuffer (zeros after the data) and decodes them.
  uint64_t ReadAndDecode(Sgl::Float* out, uint64_t frames, uint64_t stride);

  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_Dummy(OUTPUT_EXECUTE_ARGS);
};

template <>
Sgl::T_FLT_header* FileInput::GetHeader<Sgl::T_FLT_header>(const uint32_t& index);
template <>
Sgl::T_TAPE_header* FileInput::GetHeader<Sgl::T_TAPE_header>(const uint32_t& index);
template <>
Sgl::T_WAVEchunk* FileInput::GetHeader<Sgl::T_WAVEchunk>(const uint32_t& index);

}  // namespace u
}  // namespace Sgl
