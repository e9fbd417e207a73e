// File sink: writes the frames arriving on its input lines to a raw, .flt or .wav file.
#pragma once

#include "core/component.h"
#include "io/Sgl_file.h"
#include "io/Sgl_formats.h"

#include <stdint.h>

#include <string>
#include <vector>

namespace Sgl {
namespace u {

// Encodes every sample straight into a segment of File_buffer_size frames and writes the
// segment in one go; requests from client code (ReOpen, BlockOutput) take effect at the next
// frame boundary. The .wav sizes are brought up to date at Flush, re-open and destruction.
class FileOutput final : public Sgl::File, public Sgl::Block {
 public:
  enum E_FlushBuffer : unsigned { E_FB_default = 0, E_FB_raw = 1, E_FB_update_header = 2 };

  FileOutput(const std::string& FileName, Sgl::e::SampleType sample_type, unsigned int NoOfChannels,
             Sgl::e::FileType file_type, long sampling_rate);
  // No file yet: frames are discarded until a ReOpen takes effect.
  explicit FileOutput(unsigned char NoOfChannels);
  ~FileOutput() override;

  uint64_t GetBytesRead() override { return 0; }
  // The rate of the last ReOpen (0 before any).
  uint64_t GetSamplingRate() override { return ReOpen_sampling_rate; }
  // The next Offset complete frames are dropped.
  bool SetSkip(long long Offset) override;

  // Bits per frame of the type for the block's inputs.
  uint64_t GetSampleSize(Sgl::e::SampleType SampleType_in);
  // Bytes of NoOfSamples frames (0 stands for File_buffer_size).
  uint64_t GetRawBufferSize(const unsigned long& NoOfSamples);
  // Writes whole frames of interleaved values, taking every (skip + 1)-th value; bytes written.
  uint64_t WriteSegmentFromBuffer(const Sgl::Float_vector& flt_buffer, int skip);
  // Writes the pending frames and refreshes the .wav header; the file stays open.
  void Flush();
  // Switches to another file after the frame that completes next.
  void ReOpen(const std::string& FileName, Sgl::e::SampleType sample_type,
              Sgl::e::FileType file_type, long sampling_rate);
  // Pauses (true) or resumes (false) writing at the next frame boundary; false when the state
  // in force is already the requested one or no file is open.
  bool BlockOutput(bool block);

  // Constant lines are placed in the frame being filled as soon as they are set.
  void RecalculateInitials() override;

 private:
  Sgl::e::SampleType SampleType = e::SampleType::ST_none;
  Sgl::e::FileType FileType = e::FileType::FT_raw;
  bool FileType_no_scaling = false;
  Sgl::T_WAVEchunk WAV_header;
  uint64_t BufferIndex = 0;
  std::vector<uint8_t> RawBuffer;
  std::vector<uint8_t> TmpBuffer;
  unsigned FlushBuffer_type = 0;
  bool ReOpenFile = false;
  std::string ReOpen_FileName;
  Sgl::e::SampleType ReOpen_SampleType = e::SampleType::ST_none;
  Sgl::e::FileType ReOpen_FileType = e::FileType::FT_raw;
  uint64_t ReOpen_sampling_rate = 0;
  bool IsBlocked = false;
  bool BlockFile = false;
  bool UnblockFile = false;
  Sgl::Block_Execute_ptr Stored_Execute_ptr = nullptr;

  // Encodes one sample into the frame being filled, by the rule of the installed routine.
  using SampleStore = void (*)(uint8_t* frame, uint64_t line, Sgl::Float value);
  SampleStore StoreConstant = nullptr;
  // The frame being filled (in RawBuffer, or TmpBuffer for bits) and its width in bytes.
  uint8_t* FramePtr = nullptr;
  uint32_t FrameBytes = 0;
  // A frame boundary has more to do than move on: skipping, constants or a pending request.
  bool SlowFrame = false;
  bool HeaderTooLargeReported = false;

  // The steps of the input routines, one instance per encoding (in the source).
  struct Steps;

  void InitBlock(unsigned NoOfChannels);
  bool Open(const std::string& FileName, Sgl::e::SampleType sample_type, unsigned int NoOfChannels,
            Sgl::e::FileType file_type, long sampling_rate);
  // The steps of Open: encoding and buffers, the container's header, the input routine.
  void ChooseEncoding(Sgl::e::SampleType sample_type);
  void WriteFileHeader(unsigned char header_channels, long sampling_rate);
  void InstallRoutine();
  void Close();
  void PerformReOpen();
  void PerformBlock(bool block);
  void FlushBuffer();
  void raw_FlushBuffer();
  void WritePending();
  // Writes `bytes` of `data` at the stream's position and flushes; the .wav record's data end
  // follows the position. Returns the bytes the stream took; a failure is logged under `source`.
  size_t WriteOut(const uint8_t* data, uint64_t bytes, const char* source);
  void UpdateWavHeader();
  // The constants of the constant lines in the frame being filled.
  void PlaceConstants();
  void UpdateSlowFrame();
  // Back to the first frame of the segment.
  void RewindFrame();

  static void InputExecute_float(INPUT_EXECUTE_ARGS);
  static void InputExecute_scaled_float(INPUT_EXECUTE_ARGS);
  static void InputExecute_uchar(INPUT_EXECUTE_ARGS);
  static void InputExecute_uchar_no_scaling(INPUT_EXECUTE_ARGS);
  static void InputExecute_short(INPUT_EXECUTE_ARGS);
  static void InputExecute_short_no_scaling(INPUT_EXECUTE_ARGS);
  static void InputExecute_int(INPUT_EXECUTE_ARGS);
  static void InputExecute_int_no_scaling(INPUT_EXECUTE_ARGS);
  static void InputExecute_bit_text(INPUT_EXECUTE_ARGS);
  static void InputExecute_bit(INPUT_EXECUTE_ARGS);
  static void InputExecute_Dummy(INPUT_EXECUTE_ARGS);
  static void InputExecute_blocked(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
