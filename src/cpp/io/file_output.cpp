// The file sink: opening and closing, segment and header writes, requests, input routines.
#include "io/Sgl_file_output.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "Sgl_logstream.h"
#include "encodings.h"
#include "io_detail.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {
const char* const kSource = "Sgl::u::FileOutput";
// An unsupported type is logged with this text twice during Open, once by GetSampleSize and once
// by ChooseEncoding; ST_none is logged only by the latter.
const char* const kUnsupported = "Unsupported data type changing to Sgl::e::SampleType::ST_short";
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void FileOutput::InitBlock(unsigned NoOfChannels) {
  // Fixes the number of lines for the life of the sink; later files are opened with the same
  // NoOfInputs.
  SetName("FileOutput", false);
  // Every line has a segment of File_buffer_size frames in the write buffers.
  if (!kit::LinesFit("Sgl::u::FileOutput", NoOfChannels, 1) ||
      !kit::TableFits("Sgl::u::FileOutput", "file buffer",
                      uint64_t{NoOfChannels} * File_buffer_size, "built with 1 line"))
    NoOfChannels = 1;
  Sgl::Component::SetNoOfOutputs(0, true);
  // A count of 0 is raised to 1, so the divisions by NoOfInputs elsewhere have a non-zero divisor.
  const unsigned lines = NoOfChannels == 0 ? 1 : NoOfChannels;
  Sgl::Block::SetNoOfInputs(lines, 0, true);
  kit::PortList ports;
  // One or two lines form a single port "in", real or complex. With more lines "in" covers all of
  // them, and the first two can also be reached as "in.re" and "in.im".
  if (lines <= 2) {
    kit::AddChannel(ports, "in", lines == 2, 0);
  } else {
    kit::AddAll(ports, "in", lines);
    ports.push_back({"in.re", 0, 1});
    ports.push_back({"in.im", 1, 1});
  }
  kit::AddNumbered(ports, "in", lines, false, false);
  kit::DefineInputs(*this, ports);
  // The range is inclusive, hence the - 1. All lines share one group because the sink writes whole
  // frames.
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
}

FileOutput::FileOutput(const std::string& FileName, Sgl::e::SampleType sample_type,
                       unsigned int NoOfChannels, Sgl::e::FileType file_type, long sampling_rate) {
  // Must come before Open, which derives the frame size from NoOfInputs.
  InitBlock(NoOfChannels);
  // A count of 0 became one line; the .flt header describes the lines the block has.
  Open(FileName, sample_type, NoOfInputs, file_type, sampling_rate);
}

// Builds a sink without a file. The paused routine discards values but still counts frames, so a
// ReOpen request is carried out at the end of the next complete frame.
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
  // Gives the bits of one frame across all lines: 32-bit samples on 2 lines make 64. Types without
  // a writer rule are sized as 16-bit samples, in line with the change to ST_short in
  // ChooseEncoding.
  if (SampleType_in == e::SampleType::ST_none) return 0;
  const codec::TypeCodec& row = codec::Of(SampleType_in);
  if (row.rule == codec::Rule::none) {
    LogError("Sgl::u::FileOutput::GetSampleSize") << kUnsupported << std::endl;
    return 16ull * NoOfInputs;
  }
  return static_cast<uint64_t>(row.bits) * NoOfInputs;
}

uint64_t FileOutput::GetRawBufferSize(const unsigned long& NoOfSamples) {
  // 0 stands for a full segment. The result is rounded up to whole bytes: 5 frames on 3 one-bit
  // lines are 15 bits, so (15 + 7) / 8 = 2.
  const uint64_t frames = NoOfSamples == 0 ? File_buffer_size : NoOfSamples;
  return (SampleSize * frames + 7) / 8;
}

// Expects that no file is open; PerformReOpen calls Close first for this reason. The order inside
// matters: ChooseEncoding sets the type and the buffers, WriteFileHeader settles whether scaling
// applies, and InstallRoutine picks the routine from both.
bool FileOutput::Open(const std::string& FileName, Sgl::e::SampleType sample_type,
                      unsigned int NoOfChannels, Sgl::e::FileType file_type, long sampling_rate) {
  FileType = file_type;
  unsigned char header_channels = static_cast<unsigned char>(NoOfChannels);
  // The limit concerns only the one-byte count in a .flt header. Samples are stored for all
  // NoOfInputs lines whatever this value is.
  if (NoOfChannels > UCHAR_MAX) {
    LogError("Sgl::u::FileOutput::Open") << "NoOfChannels to large (> UCHAR_MAX)" << std::endl;
    header_channels = UCHAR_MAX;
  }
  ChooseEncoding(sample_type);
  FileHandle = fopen(FileName.c_str(), "wb");
  if (FileHandle == nullptr) {
    // Without this line every frame would vanish unnoticed.
    LogError(kSource) << "Block <" << GetName() << "> failed to create file \"" << FileName << "\""
                      << std::endl;
    // This routine still counts frames, so a later ReOpen can take effect.
    Execute_ptr = InputExecute_Dummy;
    return false;
  }
  WriteFileHeader(header_channels, sampling_rate);
  InstallRoutine();
  return true;
}

void FileOutput::ChooseEncoding(Sgl::e::SampleType sample_type) {
  SampleType = sample_type;
  TmpBuffer.clear();
  RawBuffer.clear();
  FlushBuffer_type = 0;
  // Depends on NoOfInputs and is needed by the buffer sizes and FrameBytes below.
  SampleSize = GetSampleSize(SampleType);
  if (codec::Of(SampleType).rule == codec::Rule::none) {
    LogError(kSource) << kUnsupported << std::endl;
    SampleType = e::SampleType::ST_short;
    SampleSize = 16ull * NoOfInputs;
  }
  // Looked up again, since the type may have just become ST_short. A type without an unscaled rule
  // falls back to its scaled one even in an unscaled file.
  const codec::TypeCodec& row = codec::Of(SampleType);
  // Cleared by every container but FT_flt_no_scaling.
  FileType_no_scaling = row.rule_no_scaling != codec::Rule::none;
  // One-bit samples are collected in TmpBuffer as one byte each and packed when the segment is
  // written. The other types are encoded straight into RawBuffer, which the E_FB_raw flag records
  // for RewindFrame and WritePending.
  const bool bits = row.rule == codec::Rule::bit;
  if (bits)
    TmpBuffer.assign(SampleSize * File_buffer_size, 0);
  else
    FlushBuffer_type = E_FB_raw;
  // The extra byte is needed by FlushBuffer, which clears the byte after each one it completes.
  RawBuffer.assign(GetRawBufferSize(0) + 1, 0);
  // The step from one frame to the next in memory, which differs from the file for bits: 3 lines
  // take 3 bytes here but 3 bits there. Three 16-bit lines take 48 / 8 = 6 bytes.
  FrameBytes = static_cast<uint32_t>(bits ? NoOfInputs : SampleSize / 8);
  // Must be null before RewindFrame, which places constants: the store of the previous file's rule
  // could use another sample width. InstallRoutine sets the new store and places them afterwards.
  StoreConstant = nullptr;
  RewindFrame();
  HeaderTooLargeReported = false;
}

// Apart from the header it makes the final choice on scaling: only FT_flt_no_scaling keeps the
// unscaled rule found by ChooseEncoding.
void FileOutput::WriteFileHeader(unsigned char header_channels, long sampling_rate) {
  const codec::TypeCodec& row = codec::Of(SampleType);
  switch (FileType) {
    case e::FileType::FT_flt:
    case e::FileType::FT_flt_no_scaling: {
      if (FileType == e::FileType::FT_flt) FileType_no_scaling = false;
      T_FLT_header header = {};
      header.version(0);
      header.no_of_channels(header_channels);
      header.sampling_rate(static_cast<unsigned int>(sampling_rate));
      header.sample_type(row.flt_code);
      // 0xFFFF marks a type that the header cannot name. It is reported, and the header is written
      // all the same.
      if (row.flt_code == 0xFFFF)
        LogError(kSource) << "*.flt: unsupported sample type" << std::endl;
      WriteOut(header.data, FLT_header_LEN, kSource);
      break;
    }
    case e::FileType::FT_wav: {
      FileType_no_scaling = false;
      if (!row.wav) LogError(kSource) << "*.wav: unsupported sample type" << std::endl;
      WAV_header.clear();
      // The width is recovered from the frame size, e.g. 32 bits / 2 lines = 16.
      WAV_header.PrepareHeader(static_cast<uint32_t>(sampling_rate),
                               static_cast<uint16_t>(NoOfInputs),
                               static_cast<uint16_t>(SampleSize / NoOfInputs));
      uint8_t bytes[WAV_header_LEN];
      WAV_header.ToBytes(bytes);
      WriteOut(bytes, WAV_header_LEN, kSource);
      // The amount of data is unknown when the header is written, so this flag makes each Flush,
      // and with it Close, update the sizes.
      FlushBuffer_type |= E_FB_update_header;
      break;
    }
    default: FileType_no_scaling = false; break;
  }
}

// Also ends a pause, since the stored routine belongs to the file being closed.
void FileOutput::Close() {
  Stored_Execute_ptr = nullptr;
  IsBlocked = false;
  // Must run while the buffers and the handle still exist, because it writes the last, partly
  // filled segment.
  Flush();
  RawBuffer.clear();
  TmpBuffer.clear();
  // The buffers are gone, and PlaceConstants relies on null to know that there is no frame to
  // write to.
  FramePtr = nullptr;
  if (FileHandle != nullptr) {
    // Closing can be the first call to report a write error that the system had held back.
    if (fclose(FileHandle) != 0)
      LogError("Sgl::u::FileOutput::Close")
          << "Closing the file of block <" << GetName() << "> failed" << std::endl;
    FileHandle = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

size_t FileOutput::WriteOut(const uint8_t* data, uint64_t bytes, const char* source) {
  // Cleared so that an old error is not reported as the cause of this failure. The cause is saved
  // after fwrite because fflush may overwrite it.
  errno = 0;
  const size_t written = bytes == 0 ? 0 : fwrite(data, 1, static_cast<size_t>(bytes), FileHandle);
  int error = written != bytes ? errno : 0;
  const bool flushed = fflush(FileHandle) == 0;
  if (error == 0 && !flushed) error = errno;
  const int64_t here = io_detail::Tell(FileHandle);
  // DataEnd keeps the furthest position reached, and UpdateWavHeader computes the sizes from it.
  if (here > WAV_header.DataEnd) WAV_header.DataEnd = here;
  if (written != bytes || !flushed) {
    // What stdio took says nothing of what reached the file: a failed flush drops its buffer.
    auto& line = LogError(source);
    line << "Block <" << GetName() << ">: writing to the file failed, " << bytes << " bytes lost";
    if (error != 0) line << " (" << strerror(error) << ")";
    line << std::endl;
  }
  // This is the count that stdio accepted, so it can equal `bytes` even when the flush failed and
  // was logged.
  return written;
}

void FileOutput::raw_FlushBuffer() {
  // BufferIndex counts complete frames, so a frame still being filled is not written.
  if (FileHandle == nullptr || BufferIndex == 0) return;
  // A partly filled segment is written at its true length: 100 frames of 32 bits give 4 * 100 =
  // 400 bytes. The rewind follows even after a failure, so lost data is not tried again.
  WriteOut(RawBuffer.data(), (SampleSize / 8) * BufferIndex, kSource);
  RewindFrame();
}

void FileOutput::FlushBuffer() {
  if (FileHandle == nullptr || BufferIndex == 0) return;
  // Samples are packed in stream order across lines and frames. Three lines over 3 frames are 9
  // samples: 8 fill the first byte and the ninth takes the top bit of the second, or its lowest
  // bit for ST_bit_reversed.
  const uint64_t count = static_cast<uint64_t>(NoOfInputs) * BufferIndex;
  const bool msb_first = SampleType != e::SampleType::ST_bit_reversed;
  const uint8_t* bits = TmpBuffer.data();
  uint8_t* out = RawBuffer.data();
  uint64_t byte = 0;
  unsigned filled = 0;
  // Bits are only ever set by OR, so each byte has to be cleared before its first bit arrives.
  out[0] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (bits[i] != 0)
      out[byte] |= static_cast<uint8_t>(msb_first ? 0x80u >> filled : 0x01u << filled);
    if (++filled == 8) {
      filled = 0;
      out[++byte] = 0;  // the spare byte takes the last clear
    }
  }
  // For those 9 samples (9 + 7) / 8 = 2 bytes are written. The unused bits stay clear, and the
  // next segment starts on a new byte.
  WriteOut(out, (SampleSize * BufferIndex + 7) / 8, kSource);
  RewindFrame();
}

void FileOutput::RewindFrame() {
  BufferIndex = 0;
  // Points to the buffer that the current rule stores into, so it has to be called after the
  // buffers are assigned.
  FramePtr = (FlushBuffer_type & E_FB_raw) != 0 ? RawBuffer.data() : TmpBuffer.data();
  // The first frame needs its constants again: after a bit segment or an early flush FramePtr has
  // moved back to it.
  PlaceConstants();
}

void FileOutput::UpdateSlowFrame() {
  // Gathers the rare conditions into one flag, so the usual frame costs a single test in
  // FrameComplete. Call this after changing any of them. UnblockFile is left out because only the
  // paused routine looks at it.
  SlowFrame = skip_counter > 0 || IsUsingConstants || ReOpenFile || BlockFile;
}

// Must pick the same buffer as RewindFrame, hence the test of the same flag.
void FileOutput::WritePending() {
  if ((FlushBuffer_type & E_FB_raw) != 0)
    raw_FlushBuffer();
  else
    FlushBuffer();
}

void FileOutput::UpdateWavHeader() {
  bool ok = WAV_header.UpdateHeader(FileHandle);
  // fflush stands first so that it runs even when the update has failed.
  ok = fflush(FileHandle) == 0 && ok;
  const int64_t data = WAV_header.DataEnd - WAV_header_LEN;
  // The RIFF size leaves out its own first 8 bytes and counts a padding byte after odd data: 1001
  // data bytes add 1, 1000 add none.
  const int64_t riff = WAV_header.DataEnd - 8 + data % 2;
  if (riff > static_cast<int64_t>(UINT32_MAX) && !HeaderTooLargeReported) {
    LogError("Sgl::u::FileOutput::Flush")
        << "Block <" << GetName() << ">: *.wav data (" << data
        << " bytes) beyond the 4 GiB the header can describe; sizes kept "
           "at their largest values"
        << std::endl;
    // Keeps the message to one per file; ChooseEncoding resets it for the next.
    HeaderTooLargeReported = true;
  }
  if (!ok)
    LogError("Sgl::u::FileOutput::Flush")
        << "Block <" << GetName() << ">: updating the *.wav header failed" << std::endl;
}

void FileOutput::Flush() {
  if (FileHandle == nullptr) return;
  // Comes before the header update, so that DataEnd already includes these frames.
  WritePending();
  if ((FlushBuffer_type & E_FB_update_header) != 0 && FileType == e::FileType::FT_wav)
    UpdateWavHeader();
}

// Writes a caller's buffer directly, after the frames already collected so that the stream keeps
// its order. Returns the bytes accepted, or 0 if nothing was written.
uint64_t FileOutput::WriteSegmentFromBuffer(const Sgl::Float_vector& flt_buffer, int skip) {
  const char* const source = "Sgl::u::FileOutput::WriteSegmentToBuffer";
  const uint64_t lines = NoOfInputs;
  const uint64_t frames = lines == 0 ? 0 : flt_buffer.size() / lines;
  if (FileHandle != nullptr) {
    // Header upkeep stays with Flush.
    WritePending();
  }
  // Tested after the pending frames were written, so even a refused call empties the segment
  // buffer.
  if (!codec::Of(SampleType).whole_buffer) {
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
  // The last value read is at (count - 1) * stride. With 3 lines and 5 values, count is 3: skip 1
  // reads indices 0, 2 and 4 and fits, while skip 2 would reach index 6 and is refused.
  if ((count - 1) * stride >= flt_buffer.size()) {
    LogError(source) << "skip (" << skip << ") takes " << count << " values beyond the buffer of "
                     << flt_buffer.size() << " values - write aborted" << std::endl;
    return 0;
  }
  const bool scaled = !FileType_no_scaling;
  std::vector<uint8_t> bytes(codec::BytesFor(SampleType, count), 0);
  codec::EncodeSamples(SampleType, scaled, flt_buffer.data(), count, stride, bytes.data());
  return WriteOut(bytes.data(), bytes.size(), source);
}

// ---------------------------------------------------------------------------------------------
// Requests

bool FileOutput::SetSkip(long long Offset) {
  // Sets the number of coming frames to drop, replacing an earlier request. Zero cancels it, and a
  // negative value drops nothing.
  skip_counter = Offset;
  UpdateSlowFrame();
  return true;
}

void FileOutput::ReOpen(const std::string& FileName, Sgl::e::SampleType sample_type,
                        Sgl::e::FileType file_type, long sampling_rate) {
  // Only records the request; the last one before the frame ends wins. The switch waits for a
  // complete frame, so no frame is split between two files.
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
  // False also means that the sink is already in the requested state, so there is nothing to do.
  if (IsBlocked == block) return false;
  // As with ReOpen, the change takes effect when the current frame is complete.
  BlockFile = block;
  UnblockFile = !block;
  UpdateSlowFrame();
  return true;
}

void FileOutput::PerformReOpen() {
  // Writes the frames collected so far to the old file before Open replaces the buffers.
  Close();
  Open(ReOpen_FileName, ReOpen_SampleType, NoOfInputs, ReOpen_FileType,
       static_cast<long>(ReOpen_sampling_rate));
  // Cleared whether or not the file could be created, so a failure is not retried at every frame.
  ReOpenFile = false;
  // Needed although InstallRoutine has already done it: ReOpenFile was still set at that point,
  // and it is not reached when Open fails.
  UpdateSlowFrame();
}

void FileOutput::PerformBlock(bool block) {
  if (block) {
    // Without this test a second pause would store the paused routine itself, and the writing
    // routine would be lost.
    if (!IsBlocked) {
      Stored_Execute_ptr = Execute_ptr;
      Execute_ptr = InputExecute_blocked;
      IsBlocked = true;
    }
  } else if (IsBlocked && Stored_Execute_ptr != nullptr) {
    // Writing resumes in the same segment: a pause leaves the collected frames in the buffer.
    Execute_ptr = Stored_Execute_ptr;
    Stored_Execute_ptr = nullptr;
    IsBlocked = false;
  }
  BlockFile = false;
  UnblockFile = false;
  UpdateSlowFrame();
}

void FileOutput::RecalculateInitials() {
  // Changed constants are stored in the current frame at once, and the flag is refreshed because
  // IsUsingConstants is part of it.
  PlaceConstants();
  UpdateSlowFrame();
}

void FileOutput::PlaceConstants() {
  // FramePtr is null after Close, and StoreConstant is null while an encoding is being chosen.
  if (!IsUsingConstants || FramePtr == nullptr || StoreConstant == nullptr) return;
  for (unsigned k = 0; k < NoOfInputs; ++k)
    if (IsConstantInput[k]) StoreConstant(FramePtr, k, ConstantInputValues[k]);
}

// ---------------------------------------------------------------------------------------------
// Input routines

struct FileOutput::Steps {
  template <codec::Rule R>
  static void Store(FileOutput* self, uint32_t line, Sgl::Float value) {
    // The line number serves as the sample index because FramePtr already points to the start of
    // the current frame. R is fixed at compile time, so the choice of rule costs nothing per
    // sample.
    codec::StoreSample<R>(self->FramePtr, line, value);
  }

  // On to the next frame; the segment is written when it is full.
  template <codec::Rule R>
  static void Advance(FileOutput* self) {
    // FramePtr may end up just past the segment here; the flush below moves it back through
    // RewindFrame.
    self->FramePtr += self->FrameBytes;
    if (++self->BufferIndex == File_buffer_size) {
      // Has to match ChooseEncoding, where only the bit rule collects in TmpBuffer.
      if (R == codec::Rule::bit)
        self->FlushBuffer();
      else
        self->raw_FlushBuffer();
    }
  }

  template <codec::Rule R>
  static void FrameComplete(FileOutput* self) {
    // The usual case: no skip, constants or requests, so only the position and the count change.
    if (!self->SlowFrame) {
      Advance<R>(self);
      self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
      return;
    }
    // After SetSkip(2) two frames end here, taking the counter to 1 and then 0, and the third is
    // the first to be kept.
    if (self->skip_counter > 0) {
      // The frame stays in place; the next one overwrites it.
      if (--self->skip_counter == 0) self->UpdateSlowFrame();
    } else {
      Advance<R>(self);
    }
    // FramePtr may have moved to a new frame, whose constant lines have to be filled again.
    if (self->IsUsingConstants) {
      for (unsigned k = 0; k < self->NoOfInputs; ++k)
        if (self->IsConstantInput[k]) Store<R>(self, k, self->ConstantInputValues[k]);
    }
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
    // Comes last, when the frame is stored and counted, so the Close in a re-open still writes it
    // to the old file.
    if (self->ReOpenFile | self->BlockFile) PerformRequests(self);
  }

  template <codec::Rule R>
  static void Input(Sgl::Block_ptr block, uint32_t InputNo, Sgl::Float value) {
    FileOutput* self = static_cast<FileOutput*>(block);
    Store<R>(self, InputNo, value);
    // A frame is complete by count, not by line number, so lines may arrive in any order but each
    // must deliver once per frame.
    if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
    FrameComplete<R>(self);
  }

  // After a complete frame: the pending re-open, then the pending pause.
  static void PerformRequests(FileOutput* self);

  // The input routine and the store of constants of each rule, in the order of codec::Rule.
  struct ForRule {
    Sgl::Block_Execute_ptr routine;
    SampleStore store;
  };
  static const ForRule& Of(codec::Rule rule) {
    using codec::StoreSample;
    static const ForRule table[] = {
        {InputExecute_Dummy, nullptr},
        {InputExecute_float, StoreSample<codec::Rule::float32>},
        {InputExecute_scaled_float, StoreSample<codec::Rule::scaled_float>},
        {InputExecute_uchar, StoreSample<codec::Rule::uchar>},
        {InputExecute_uchar_no_scaling, StoreSample<codec::Rule::uchar_unscaled>},
        {InputExecute_short, StoreSample<codec::Rule::short16>},
        {InputExecute_short_no_scaling, StoreSample<codec::Rule::short_unscaled>},
        {InputExecute_int, StoreSample<codec::Rule::int32>},
        {InputExecute_int_no_scaling, StoreSample<codec::Rule::int_unscaled>},
        {InputExecute_bit_text, StoreSample<codec::Rule::bit_text>},
        {InputExecute_bit, StoreSample<codec::Rule::bit>},
    };
    // Checks only the number of entries. Their order has to follow the enumeration by hand,
    // because the rule is used as the index.
    static_assert(sizeof table / sizeof table[0] == static_cast<size_t>(codec::Rule::bit) + 1,
                  "one entry per rule");
    return table[static_cast<size_t>(rule)];
  }
};

void FileOutput::Steps::PerformRequests(FileOutput* self) {
  // The re-open goes first because Close ends a pause: in the other order the new file would not
  // start paused.
  if (self->ReOpenFile) self->PerformReOpen();
  if (self->BlockFile) self->PerformBlock(true);
}

void FileOutput::InstallRoutine() {
  const codec::TypeCodec& row = codec::Of(SampleType);
  // FileType_no_scaling is final by now, as WriteFileHeader has run.
  const Steps::ForRule& routine = Steps::Of(FileType_no_scaling ? row.rule_no_scaling : row.rule);
  Execute_ptr = routine.routine;
  StoreConstant = routine.store;
  // Fills the constants of the first frame, which ChooseEncoding had to leave out while no store
  // was set.
  PlaceConstants();
  UpdateSlowFrame();
}

// Each routine of this kind only binds a rule to Steps::Input, which gives Execute_ptr a plain
// function to point to.
void FileOutput::InputExecute_float(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::float32>(block, InputNo, value);
}
void FileOutput::InputExecute_scaled_float(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::scaled_float>(block, InputNo, value);
}
// 0.5 is stored as 128 * 0.5 + 128 = 192; 1.0 would give 256 and is clipped to 255.
void FileOutput::InputExecute_uchar(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::uchar>(block, InputNo, value);
}
void FileOutput::InputExecute_uchar_no_scaling(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::uchar_unscaled>(block, InputNo, value);
}
// 1.0 would give 32768 and is clipped to 32767, while -1.0 gives exactly -32768.
void FileOutput::InputExecute_short(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::short16>(block, InputNo, value);
}
// The fraction is cut off towards zero, so 12.9 is stored as 12 and -1.9 as -1.
void FileOutput::InputExecute_short_no_scaling(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::short_unscaled>(block, InputNo, value);
}
void FileOutput::InputExecute_int(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::int32>(block, InputNo, value);
}
void FileOutput::InputExecute_int_no_scaling(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::int_unscaled>(block, InputNo, value);
}
void FileOutput::InputExecute_bit_text(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::bit_text>(block, InputNo, value);
}
// Stores a whole byte per sample; the packing waits for FlushBuffer.
void FileOutput::InputExecute_bit(INPUT_EXECUTE_ARGS) {
  Steps::Input<codec::Rule::bit>(block, InputNo, value);
}

// Discards the values but keeps the frame count, the skip counter and the requests going, so a
// sink whose file could not be created can still move to another one.
void FileOutput::InputExecute_Dummy(INPUT_EXECUTE_ARGS) {
  FileOutput* self = static_cast<FileOutput*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  if (self->skip_counter > 0 && --self->skip_counter == 0) self->UpdateSlowFrame();
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  if (self->ReOpenFile | self->BlockFile) Steps::PerformRequests(self);
}

// Unlike the other routines it leaves skip_counter alone, so frames that pass during a pause do
// not count as skipped.
void FileOutput::InputExecute_blocked(INPUT_EXECUTE_ARGS) {
  FileOutput* self = static_cast<FileOutput*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  // A re-open comes before a resume and makes it unnecessary, since it installs a fresh routine
  // and ends the pause. Both wait for the end of a frame, so the new routine starts with a whole
  // one.
  if (self->ReOpenFile)
    Steps::PerformRequests(self);
  else if (self->UnblockFile)
    self->PerformBlock(false);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

}  // namespace u
}  // namespace Sgl
