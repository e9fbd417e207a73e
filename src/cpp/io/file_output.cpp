// The file sink.
#include "io/Sgl_file_output.h"

#include <limits.h>
#include <stdint.h>

#include "Sgl_logstream.h"
#include "io/Sgl_encodings.h"
#include "io_detail.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {
const char* const kSource = "Sgl::u::FileOutput";
const char* const kUnsupported = "Unsupported data type changing to Sgl::e::SampleType::ST_short";

// .flt header code of a sample type; 0xFFFF for the types a .flt header cannot name.
unsigned short FltTypeCode(e::SampleType type) {
  switch (type) {
    case e::SampleType::ST_float: return 0;
    case e::SampleType::ST_uchar: return 1;
    case e::SampleType::ST_short: return 2;
    case e::SampleType::ST_int: return 3;
    default: return 0xFFFF;
  }
}

bool IsWritableType(e::SampleType type) {
  switch (type) {
    case e::SampleType::ST_float:
    case e::SampleType::ST_scaled_float:
    case e::SampleType::ST_uchar:
    case e::SampleType::ST_short:
    case e::SampleType::ST_int:
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed:
    case e::SampleType::ST_bit_text:
    case e::SampleType::ST_tchar: return true;
    default: return false;
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void FileOutput::InitBlock(unsigned NoOfChannels) {
  SetName("FileOutput", false);
  // Every line has a segment of File_buffer_size frames in the write buffers.
  if (!kit::LinesFit("Sgl::u::FileOutput", NoOfChannels, 1) ||
      !kit::TableFits("Sgl::u::FileOutput", "file buffer",
                      uint64_t{NoOfChannels} * File_buffer_size, "built with 1 line"))
    NoOfChannels = 1;
  Sgl::Component::SetNoOfOutputs(0, true);
  const unsigned lines = NoOfChannels == 0 ? 1 : NoOfChannels;
  Sgl::Block::SetNoOfInputs(lines, 0, true);
  kit::PortList ports;
  if (lines <= 2) {
    kit::AddChannel(ports, "in", lines == 2, 0);
  } else {
    kit::AddAll(ports, "in", lines);
    ports.push_back({"in.re", 0, 1});
    ports.push_back({"in.im", 1, 1});
  }
  kit::AddNumbered(ports, "in", lines, false, false);
  kit::DefineInputs(*this, ports);
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
}

FileOutput::FileOutput(const std::string& FileName, Sgl::e::SampleType sample_type,
                       unsigned int NoOfChannels, Sgl::e::FileType file_type, long sampling_rate) {
  InitBlock(NoOfChannels);
  // A count of 0 became one line; the .flt header describes the lines the block has.
  Open(FileName, sample_type, NoOfInputs, file_type, sampling_rate);
}

FileOutput::FileOutput(unsigned char NoOfChannels) {
  InitBlock(NoOfChannels);
  FileHandle = nullptr;
  SampleSize = 0;
  Execute_ptr = InputExecute_blocked;
}

FileOutput::~FileOutput() { Close(); }

// ---------------------------------------------------------------------------------------------
// Opening and closing

uint64_t FileOutput::GetSampleSize(Sgl::e::SampleType SampleType_in) {
  if (SampleType_in == e::SampleType::ST_none) return 0;
  if (!IsWritableType(SampleType_in)) {
    LogError("Sgl::u::FileOutput::GetSampleSize") << kUnsupported << std::endl;
    return 16ull * NoOfInputs;
  }
  return static_cast<uint64_t>(codec::SampleBits(SampleType_in)) * NoOfInputs;
}

uint64_t FileOutput::GetRawBufferSize(const unsigned long& NoOfSamples) {
  const uint64_t frames = NoOfSamples == 0 ? File_buffer_size : NoOfSamples;
  return (SampleSize * frames + 7) / 8;
}

bool FileOutput::Open(const std::string& FileName, Sgl::e::SampleType sample_type,
                      unsigned int NoOfChannels, Sgl::e::FileType file_type, long sampling_rate) {
  FileType = file_type;
  SampleType = sample_type;
  unsigned char header_channels = static_cast<unsigned char>(NoOfChannels);
  if (NoOfChannels > UCHAR_MAX) {
    LogError("Sgl::u::FileOutput::Open") << "NoOfChannels to large (> UCHAR_MAX)" << std::endl;
    header_channels = UCHAR_MAX;
  }
  TmpBuffer.clear();
  RawBuffer.clear();
  FlushBuffer_type = 0;
  FileType_no_scaling = true;
  SampleSize = GetSampleSize(SampleType);

  switch (SampleType) {
    case e::SampleType::ST_float: kind = Kind::float32; break;
    case e::SampleType::ST_scaled_float:
      kind = Kind::scaled_float;
      FileType_no_scaling = false;
      break;
    case e::SampleType::ST_uchar: kind = Kind::uchar; break;
    case e::SampleType::ST_short: kind = Kind::short16; break;
    case e::SampleType::ST_int: kind = Kind::int32; break;
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed: kind = Kind::bit; break;
    case e::SampleType::ST_bit_text: kind = Kind::bit_text; break;
    case e::SampleType::ST_tchar: kind = Kind::uchar_no_scaling; break;
    default:
      LogError(kSource) << kUnsupported << std::endl;
      SampleType = e::SampleType::ST_short;
      SampleSize = 16ull * NoOfInputs;
      kind = Kind::short16;
      break;
  }
  if (kind == Kind::bit)
    TmpBuffer.assign(SampleSize * File_buffer_size, 0);
  else
    FlushBuffer_type = E_FB_raw;

  RawBuffer.assign(GetRawBufferSize(0) + 1, 0);
  FrameBytes = static_cast<uint32_t>(kind == Kind::bit ? NoOfInputs : SampleSize / 8);
  RewindFrame();
  DataEnd = 0;
  HeaderTooLargeReported = false;

  FileHandle = fopen(FileName.c_str(), "wb");
  if (FileHandle == nullptr) {
    // Without this line every frame would vanish unnoticed.
    LogError(kSource) << "Block <" << GetName() << "> failed to create file \"" << FileName << "\""
                      << std::endl;
    Execute_ptr = InputExecute_Dummy;
    return false;
  }

  switch (FileType) {
    case e::FileType::FT_flt:
    case e::FileType::FT_flt_no_scaling: {
      if (FileType == e::FileType::FT_flt) FileType_no_scaling = false;
      T_FLT_header header = {};
      header.version(0);
      header.no_of_channels(header_channels);
      header.sampling_rate(static_cast<unsigned int>(sampling_rate));
      header.sample_type(FltTypeCode(SampleType));
      if (FileType_no_scaling) {
        if (kind == Kind::uchar) kind = Kind::uchar_no_scaling;
        if (kind == Kind::short16) kind = Kind::short_no_scaling;
        if (kind == Kind::int32) kind = Kind::int_no_scaling;
      }
      if (FltTypeCode(SampleType) == 0xFFFF)
        LogError(kSource) << "*.flt: unsupported sample type" << std::endl;
      WriteBytes(header.data, FLT_header_LEN);
      break;
    }
    case e::FileType::FT_wav: {
      FileType_no_scaling = false;
      if (SampleType != e::SampleType::ST_scaled_float && SampleType != e::SampleType::ST_uchar &&
          SampleType != e::SampleType::ST_short)
        LogError(kSource) << "*.wav: unsupported sample type" << std::endl;
      WAV_header.clear();
      WAV_header.PrepareHeader(static_cast<uint32_t>(sampling_rate),
                               static_cast<uint16_t>(NoOfInputs),
                               static_cast<uint16_t>(SampleSize / NoOfInputs));
      uint8_t bytes[WAV_header_LEN];
      WAV_header.ToBytes(bytes);
      WriteBytes(bytes, WAV_header_LEN);
      FlushBuffer_type |= E_FB_update_header;
      break;
    }
    default: FileType_no_scaling = false; break;
  }

  switch (kind) {
    case Kind::float32: Execute_ptr = InputExecute_float; break;
    case Kind::scaled_float: Execute_ptr = InputExecute_scaled_float; break;
    case Kind::uchar: Execute_ptr = InputExecute_uchar; break;
    case Kind::uchar_no_scaling: Execute_ptr = InputExecute_uchar_no_scaling; break;
    case Kind::short16: Execute_ptr = InputExecute_short; break;
    case Kind::short_no_scaling: Execute_ptr = InputExecute_short_no_scaling; break;
    case Kind::int32: Execute_ptr = InputExecute_int; break;
    case Kind::int_no_scaling: Execute_ptr = InputExecute_int_no_scaling; break;
    case Kind::bit_text: Execute_ptr = InputExecute_bit_text; break;
    case Kind::bit: Execute_ptr = InputExecute_bit; break;
  }
  PlaceConstants();
  UpdateSlowFrame();
  return true;
}

void FileOutput::Close() {
  Stored_Execute_ptr = nullptr;
  IsBlocked = false;
  Flush();
  RawBuffer.clear();
  TmpBuffer.clear();
  FramePtr = nullptr;
  if (FileHandle != nullptr) {
    if (fclose(FileHandle) != 0)
      LogError("Sgl::u::FileOutput::Close")
          << "Closing the file of block <" << GetName() << "> failed" << std::endl;
    FileHandle = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

bool FileOutput::WriteBytes(const uint8_t* data, uint64_t bytes) {
  const size_t written = bytes == 0 ? 0 : fwrite(data, 1, static_cast<size_t>(bytes), FileHandle);
  const bool flushed = fflush(FileHandle) == 0;
  const int64_t here = io_detail::Tell(FileHandle);
  if (here > DataEnd) DataEnd = here;
  if (written != bytes || !flushed) {
    LogError("Sgl::u::FileOutput") << "Block <" << GetName() << ">: writing to the file failed ("
                                   << written << " of " << bytes << " bytes written)" << std::endl;
    return false;
  }
  return true;
}

void FileOutput::raw_FlushBuffer() {
  if (FileHandle == nullptr || BufferIndex == 0) return;
  WriteBytes(RawBuffer.data(), (SampleSize / 8) * BufferIndex);
  RewindFrame();
}

void FileOutput::FlushBuffer() {
  if (FileHandle == nullptr || BufferIndex == 0) return;
  const uint64_t count = static_cast<uint64_t>(NoOfInputs) * BufferIndex;
  const bool msb_first = SampleType != e::SampleType::ST_bit_reversed;
  const uint8_t* bits = TmpBuffer.data();
  uint8_t* out = RawBuffer.data();
  uint64_t byte = 0;
  unsigned filled = 0;
  out[0] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (bits[i] != 0)
      out[byte] |= static_cast<uint8_t>(msb_first ? 0x80u >> filled : 0x01u << filled);
    if (++filled == 8) {
      filled = 0;
      out[++byte] = 0;  // the spare byte takes the last clear
    }
  }
  WriteBytes(out, (SampleSize * BufferIndex + 7) / 8);
  RewindFrame();
}

void FileOutput::RewindFrame() {
  BufferIndex = 0;
  FramePtr = kind == Kind::bit ? TmpBuffer.data() : RawBuffer.data();
  PlaceConstants();
}

void FileOutput::UpdateSlowFrame() {
  SlowFrame = skip_counter > 0 || IsUsingConstants || ReOpenFile || BlockFile;
}

void FileOutput::WritePending() {
  if ((FlushBuffer_type & E_FB_raw) != 0)
    raw_FlushBuffer();
  else
    FlushBuffer();
}

void FileOutput::UpdateWavHeader() {
  // Sizes come from the end of the data written, not from the file's length, which holds the
  // pad byte of an earlier update.
  const int64_t header = WAV_header_LEN;
  const int64_t data_end = DataEnd > header ? DataEnd : header;
  const int64_t data = data_end - header;
  const bool odd = (data % 2) != 0;
  const int64_t riff = data_end - 8 + (odd ? 1 : 0);
  if (riff > static_cast<int64_t>(UINT32_MAX)) {
    if (!HeaderTooLargeReported)
      LogError("Sgl::u::FileOutput::Flush")
          << "Block <" << GetName() << ">: *.wav data (" << data
          << " bytes) beyond the 4 GiB the header can describe; sizes kept "
             "at their largest values"
          << std::endl;
    HeaderTooLargeReported = true;
    WAV_header.size = UINT32_MAX;
    WAV_header.DataSize =
        static_cast<uint32_t>(data > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : data);
  } else {
    WAV_header.size = static_cast<uint32_t>(riff);
    WAV_header.DataSize = static_cast<uint32_t>(data);
  }
  const int64_t here = io_detail::Tell(FileHandle);
  bool ok = here >= 0;
  if (ok && odd) ok = io_detail::SeekTo(FileHandle, data_end) && fputc(0, FileHandle) != EOF;
  uint8_t bytes[WAV_header_LEN];
  WAV_header.ToBytes(bytes);
  ok = ok && io_detail::SeekTo(FileHandle, 0) &&
       fwrite(bytes, 1, sizeof bytes, FileHandle) == sizeof bytes;
  ok = io_detail::SeekTo(FileHandle, here) && ok;
  ok = fflush(FileHandle) == 0 && ok;
  WAV_header.BytesRead = ok ? static_cast<uint32_t>(WAV_header_LEN) : 0;
  if (!ok)
    LogError("Sgl::u::FileOutput::Flush")
        << "Block <" << GetName() << ">: updating the *.wav header failed" << std::endl;
}

void FileOutput::Flush() {
  if (FileHandle == nullptr) return;
  WritePending();
  if ((FlushBuffer_type & E_FB_update_header) != 0 && FileType == e::FileType::FT_wav)
    UpdateWavHeader();
}

uint64_t FileOutput::WriteSegmentFromBuffer(const Sgl::Float_vector& flt_buffer, int skip) {
  const char* const source = "Sgl::u::FileOutput::WriteSegmentToBuffer";
  const uint64_t lines = NoOfInputs;
  const uint64_t frames = lines == 0 ? 0 : flt_buffer.size() / lines;
  if (FileHandle != nullptr) {
    // Header upkeep stays with Flush.
    WritePending();
  }
  if (SampleType != e::SampleType::ST_float && SampleType != e::SampleType::ST_scaled_float &&
      SampleType != e::SampleType::ST_uchar && SampleType != e::SampleType::ST_short &&
      SampleType != e::SampleType::ST_tchar) {
    LogError(source) << "Unsupported file sample type - write aborted" << std::endl;
    return 0;
  }
  if (frames == 0 || FileHandle == nullptr) return 0;
  if (skip < 0) {
    LogError(source) << "skip (" << skip << ") must not be negative - write aborted" << std::endl;
    return 0;
  }
  const uint64_t count = lines * frames;
  const uint64_t stride = static_cast<uint64_t>(skip) + 1;
  if ((count - 1) * stride >= flt_buffer.size()) {
    LogError(source) << "skip (" << skip << ") takes " << count << " values beyond the buffer of "
                     << flt_buffer.size() << " values - write aborted" << std::endl;
    return 0;
  }
  const bool scaled = !FileType_no_scaling;
  std::vector<uint8_t> bytes(codec::BytesFor(SampleType, count), 0);
  codec::EncodeSamples(SampleType, scaled, flt_buffer.data(), count, stride, bytes.data());
  const size_t written = fwrite(bytes.data(), 1, bytes.size(), FileHandle);
  const bool flushed = fflush(FileHandle) == 0;
  const int64_t here = io_detail::Tell(FileHandle);
  if (here > DataEnd) DataEnd = here;
  if (written != bytes.size() || !flushed)
    LogError(source) << "Block <" << GetName() << ">: writing to the file failed (" << written
                     << " of " << bytes.size() << " bytes written)" << std::endl;
  return written;
}

// ---------------------------------------------------------------------------------------------
// Requests

bool FileOutput::SetSkip(long long Offset) {
  skip_counter = Offset;
  UpdateSlowFrame();
  return true;
}

void FileOutput::ReOpen(const std::string& FileName, Sgl::e::SampleType sample_type,
                        Sgl::e::FileType file_type, long sampling_rate) {
  ReOpen_FileName = FileName;
  ReOpen_SampleType = sample_type;
  ReOpen_FileType = file_type;
  ReOpen_sampling_rate = static_cast<uint64_t>(sampling_rate);
  ReOpenFile = true;
  UpdateSlowFrame();
}

bool FileOutput::BlockOutput(bool block) {
  if (FileHandle == nullptr) {
    LogInfo("Sgl::u::FileOutput::BlockOutput") << "Warning: FileHandle == NULL !!!" << std::endl;
    return false;
  }
  if (IsBlocked == block) return false;
  BlockFile = block;
  UnblockFile = !block;
  UpdateSlowFrame();
  return true;
}

void FileOutput::PerformReOpen() {
  Close();
  Open(ReOpen_FileName, ReOpen_SampleType, NoOfInputs, ReOpen_FileType,
       static_cast<long>(ReOpen_sampling_rate));
  ReOpenFile = false;
  UpdateSlowFrame();
}

void FileOutput::PerformBlock(bool block) {
  if (block) {
    if (!IsBlocked) {
      Stored_Execute_ptr = Execute_ptr;
      Execute_ptr = InputExecute_blocked;
      IsBlocked = true;
    }
  } else if (IsBlocked && Stored_Execute_ptr != nullptr) {
    Execute_ptr = Stored_Execute_ptr;
    Stored_Execute_ptr = nullptr;
    IsBlocked = false;
  }
  BlockFile = false;
  UnblockFile = false;
  UpdateSlowFrame();
}

void FileOutput::RecalculateInitials() {
  PlaceConstants();
  UpdateSlowFrame();
}

void FileOutput::PlaceConstants() {
  if (!IsUsingConstants || FramePtr == nullptr) return;
  for (unsigned k = 0; k < NoOfInputs; ++k)
    if (IsConstantInput[k]) StoreByKind(k, ConstantInputValues[k]);
}

// ---------------------------------------------------------------------------------------------
// Input routines

template <FileOutput::Kind K>
inline void FileOutput::Store(FileOutput* self, uint32_t line, Sgl::Float value) {
  uint8_t* frame = self->FramePtr;
  switch (K) {
    case Kind::float32: codec::StoreF32(frame + 4 * line, codec::EncodeFloat(value)); break;
    case Kind::scaled_float:
      codec::StoreF32(frame + 4 * line, codec::EncodeScaledFloat(value));
      break;
    case Kind::uchar: frame[line] = codec::EncodeUchar(value); break;
    case Kind::uchar_no_scaling: frame[line] = codec::EncodeUcharUnscaled(value); break;
    case Kind::short16:
      codec::StoreU16(frame + 2 * line, static_cast<uint16_t>(codec::EncodeShort(value)));
      break;
    case Kind::short_no_scaling:
      codec::StoreU16(frame + 2 * line, static_cast<uint16_t>(codec::EncodeShortUnscaled(value)));
      break;
    case Kind::int32:
      codec::StoreU32(frame + 4 * line, static_cast<uint32_t>(codec::EncodeInt(value)));
      break;
    case Kind::int_no_scaling:
      codec::StoreU32(frame + 4 * line, static_cast<uint32_t>(codec::EncodeIntUnscaled(value)));
      break;
    case Kind::bit_text: frame[line] = codec::EncodeBitText(value); break;
    case Kind::bit: frame[line] = codec::EncodeBit(value) ? 1 : 0; break;
  }
}

void FileOutput::StoreByKind(uint32_t line, Sgl::Float value) {
  switch (kind) {
    case Kind::float32: Store<Kind::float32>(this, line, value); break;
    case Kind::scaled_float: Store<Kind::scaled_float>(this, line, value); break;
    case Kind::uchar: Store<Kind::uchar>(this, line, value); break;
    case Kind::uchar_no_scaling: Store<Kind::uchar_no_scaling>(this, line, value); break;
    case Kind::short16: Store<Kind::short16>(this, line, value); break;
    case Kind::short_no_scaling: Store<Kind::short_no_scaling>(this, line, value); break;
    case Kind::int32: Store<Kind::int32>(this, line, value); break;
    case Kind::int_no_scaling: Store<Kind::int_no_scaling>(this, line, value); break;
    case Kind::bit_text: Store<Kind::bit_text>(this, line, value); break;
    case Kind::bit: Store<Kind::bit>(this, line, value); break;
  }
}

void FileOutput::PerformRequests(FileOutput* self) {
  if (self->ReOpenFile) self->PerformReOpen();
  if (self->BlockFile) self->PerformBlock(true);
}

template <FileOutput::Kind K>
inline void FileOutput::FrameComplete(FileOutput* self) {
  if (!self->SlowFrame) {
    self->FramePtr += self->FrameBytes;
    if (++self->BufferIndex == File_buffer_size) {
      if (K == Kind::bit)
        self->FlushBuffer();
      else
        self->raw_FlushBuffer();
    }
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
    return;
  }
  if (self->skip_counter > 0) {
    // The frame stays in place; the next one overwrites it.
    if (--self->skip_counter == 0) self->UpdateSlowFrame();
  } else {
    self->FramePtr += self->FrameBytes;
    if (++self->BufferIndex == File_buffer_size) {
      if (K == Kind::bit)
        self->FlushBuffer();
      else
        self->raw_FlushBuffer();
    }
  }
  if (self->IsUsingConstants) {
    for (unsigned k = 0; k < self->NoOfInputs; ++k)
      if (self->IsConstantInput[k]) Store<K>(self, k, self->ConstantInputValues[k]);
  }
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  if (self->ReOpenFile | self->BlockFile) PerformRequests(self);
}

template <FileOutput::Kind K>
inline void FileOutput::InputStep(Sgl::Block_ptr block, uint32_t InputNo, Sgl::Float value) {
  FileOutput* self = static_cast<FileOutput*>(block);
  Store<K>(self, InputNo, value);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  FrameComplete<K>(self);
}

void FileOutput::InputExecute_float(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::float32>(block, InputNo, value);
}
void FileOutput::InputExecute_scaled_float(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::scaled_float>(block, InputNo, value);
}
void FileOutput::InputExecute_uchar(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::uchar>(block, InputNo, value);
}
void FileOutput::InputExecute_uchar_no_scaling(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::uchar_no_scaling>(block, InputNo, value);
}
void FileOutput::InputExecute_short(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::short16>(block, InputNo, value);
}
void FileOutput::InputExecute_short_no_scaling(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::short_no_scaling>(block, InputNo, value);
}
void FileOutput::InputExecute_int(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::int32>(block, InputNo, value);
}
void FileOutput::InputExecute_int_no_scaling(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::int_no_scaling>(block, InputNo, value);
}
void FileOutput::InputExecute_bit_text(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::bit_text>(block, InputNo, value);
}
void FileOutput::InputExecute_bit(INPUT_EXECUTE_ARGS) {
  InputStep<Kind::bit>(block, InputNo, value);
}

void FileOutput::InputExecute_Dummy(INPUT_EXECUTE_ARGS) {
  FileOutput* self = static_cast<FileOutput*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  if (self->skip_counter > 0 && --self->skip_counter == 0) self->UpdateSlowFrame();
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  if (self->ReOpenFile | self->BlockFile) PerformRequests(self);
}

void FileOutput::InputExecute_blocked(INPUT_EXECUTE_ARGS) {
  FileOutput* self = static_cast<FileOutput*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  if (self->ReOpenFile)
    PerformRequests(self);
  else if (self->UnblockFile)
    self->PerformBlock(false);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

}  // namespace u
}  // namespace Sgl
