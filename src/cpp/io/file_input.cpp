// The file interface (its repositioning) and the file source: opening, headers, segment reads.
#include "io/Sgl_file_input.h"

#include <stdint.h>

#include "Sgl_logstream.h"
#include "encodings.h"
#include "io_detail.h"
#include "kit/block_kit.h"

namespace Sgl {

// ---------------------------------------------------------------------------------------------
// File

bool File::SetOffset(long long Offset, e::OffsetMode mode) {
  // Offset counts frames, because SampleSize holds the bits of a whole frame in both the source
  // and the sink: 16-bit stereo has 32, so offset 100 becomes byte 100 * 32 / 8 = 400. Frames
  // narrower than a byte round down to the byte that holds them, so offset 13 of one-bit mono
  // gives byte 1.
  if (mode != e::OffsetMode::skip) {
    LogError("Sgl::u::FileOutput:: SetOffset") << "The mode is unsuported" << std::endl;
    return false;
  }
  if (FileHandle == nullptr) return false;
  // Offset * SampleSize / 8 in 64 bits; a product that does not fit is no position.
  const __int128 position = static_cast<__int128>(Offset) * static_cast<__int128>(SampleSize) / 8;
  // The range is tested on the 128-bit value, so the cast to int64_t below cannot change it.
  if (position < 0 || position > INT64_MAX) return false;
  return io_detail::SeekTo(FileHandle, static_cast<int64_t>(position));
}

namespace u {

namespace {
const char* const kOpenSource = "Sgl::u::FileInput::FileInput";

// A channel count from an argument sizes the sample buffers (File_buffer_size frames each).
unsigned CheckedChannels(unsigned channels) {
  // The count is widened to 64 bits before the multiplication, so a huge one cannot wrap to a
  // small product that would pass. A count refused by either test falls back to 1 line.
  if (kit::LinesFit(kOpenSource, channels, 1) &&
      kit::TableFits(kOpenSource, "file buffer", uint64_t{channels} * File_buffer_size,
                     "built with 1 line"))
    return channels;
  return 1;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// FileInput

FileInput::FileInput(Clock_ptr ParentClock, const std::string& FileName, unsigned int NoOfChannels,
                     Sgl::e::SampleType sample_type, Sgl::e::FileType FILEtype)
    : SampleType(sample_type), NoOfFileChannels(0), BufferIndex(0), BytesRead(0), SamplingRate(0) {
  SetName("FileInput", false);
  NoOfChannels = CheckedChannels(NoOfChannels);
  // Buffer is still empty here, which makes OpenFile skip its comparison of the file's channel
  // count with NoOfOutputs. The output lines do not exist yet, so the constructor makes that check
  // itself further down.
  bool ready = OpenFile(FileName, sample_type, FILEtype, NoOfChannels);

  unsigned lines = NoOfChannels;
  // An argument of 0 asks for the file's own count, which is known only now that OpenFile has read
  // the header.
  if (lines == 0) {
    if (FILEtype == e::FileType::FT_raw) {
      LogError(kOpenSource) << "Detection of no of channels is not supported for "
                               "Sgl::e::FileType::FT_raw (defaulting to 1 channels)"
                            << std::endl;
      lines = 1;
    } else {
      lines = NoOfFileChannels != 0 ? NoOfFileChannels : 1;
    }
  }
  Sgl::Source::SetNoOfOutputs(lines);
  // Holds interleaved frames, and a whole number of them, so BufferIndex moving on by `lines`
  // meets the end exactly and wraps there.
  Buffer.assign(static_cast<size_t>(lines) * File_buffer_size, 0.0f);
  BufferIndex = 0;

  if (FILEtype == e::FileType::FT_tape && lines != 2) {
    LogError(kOpenSource) << "Wrong number of channels for *.tape file !!!" << std::endl;
    ready = false;
  }
  // A mismatch does not stop construction: the block keeps the lines it was asked for and sends
  // zeros on them.
  if (lines != NoOfFileChannels) {
    LogError(kOpenSource) << "Incorrect number of input channels: expected " << lines
                          << " but found " << NoOfFileChannels << "!!!" << std::endl;
    ready = false;
  }
  io_detail::DefineFileOutputPorts(*this, lines);
  if (ParentClock != nullptr) RegisterOutputClock(ParentClock, 0);

  // The routine is chosen again because the checks above can refuse a file that OpenFile accepted.
  if (ready) {
    OutputExecute_ptr = OutputExecute;
  } else {
    LogError("Sgl::u::FileInput") << "Block <" << GetName() << "> failed to open file \""
                                  << FileName << "\"" << std::endl;
    OutputExecute_ptr = OutputExecute_Dummy;
  }
}

FileInput::~FileInput() {
  CloseFile();
  Buffer.clear();
}

// Can also run on a finished block: closing first drops the earlier handle and headers, while
// Buffer and the output lines stay. Each header reader leaves the file where the samples begin; a
// raw file is read from its first byte.
bool FileInput::OpenFile(const std::string& FileName, Sgl::e::SampleType sample_type,
                         Sgl::e::FileType FILEtype, unsigned int Default_NoOfChannels) {
  CloseFile();
  SampleType = sample_type;
  FileHandle = fopen(FileName.c_str(), "rb");
  SamplingRate = 0;
  NoOfFileChannels = 0;
  bool ready = FileHandle != nullptr;
  if (!ready) {
    // Reported by the constructor, which names the block.
  } else if (FILEtype == e::FileType::FT_tape) {
    ready = ReadTapeHeader();
  } else if (FILEtype == e::FileType::FT_flt) {
    ready = ReadFltHeader();
  } else if (FILEtype == e::FileType::FT_wav) {
    ready = ReadWavHeader(FileName);
  }

  // The argument only fills in where no header gave a usable count. It is checked here as well,
  // since a direct caller may pass one that the constructor never saw.
  if (NoOfFileChannels == 0) Default_NoOfChannels = CheckedChannels(Default_NoOfChannels);
  if (NoOfFileChannels == 0)
    NoOfFileChannels = Default_NoOfChannels != 0 ? Default_NoOfChannels : 1;
  // Once the lines exist, a file of another channel count would not fill them.
  if (!Buffer.empty() && NoOfFileChannels != NoOfOutputs) {
    LogError(kOpenSource) << "Incorrect number of input channels: expected " << NoOfOutputs
                          << " but found " << NoOfFileChannels << "!!!" << std::endl;
    ready = false;
  }

  RawBuffer.clear();
  // Needs the final SampleType and NoOfFileChannels, which a header may just have changed, and
  // GetRawBufferSize in turn needs SampleSize. Computed before the header reads, both would
  // describe the wrong format.
  SampleSize = GetSampleSize(SampleType);
  RawBuffer.assign(GetRawBufferSize(0) + 1, 0);
  BytesRead = 0;

  OutputExecute_ptr = ready ? OutputExecute : OutputExecute_Dummy;
  return ready;
}

bool FileInput::ReadTapeHeader() {
  bool ready = true;
  uint8_t bytes[TAPE_header_LEN];
  const size_t got = fread(bytes, 1, sizeof bytes, FileHandle);
  // Set whatever the read gave, so a short file still has the two channels that the constructor's
  // checks expect.
  NoOfFileChannels = 2;
  if (got < sizeof bytes) {
    // No header to hand out: a short file is not a recording.
    LogError(kOpenSource) << "*.tape file is shorter than its header (" << got << " of "
                          << TAPE_header_LEN << " bytes) !!!" << std::endl;
    ready = false;
  } else {
    tape_header.emplace_back();
    tape_header.back().FromBytes(bytes);
  }
  // The type is corrected as well as refused, so OpenFile goes on to compute the frame of a tape,
  // 2 * 16 = 32 bits.
  if (SampleType != e::SampleType::ST_short) {
    SampleType = e::SampleType::ST_short;
    ready = false;
    LogError(kOpenSource) << "Unsupported *.tape file sample type!!!" << std::endl;
  }
  // Empty after a short read; SamplingRate then keeps the 0 that OpenFile gave it.
  if (!tape_header.empty()) {
    const unsigned length = tape_header[0].header_size();
    if (length != TAPE_header_LEN)
      LogError(kOpenSource) << "Unsupported *.tape file version !!! (its header gives " << length
                            << " bytes, not " << TAPE_header_LEN << "; the data after byte "
                            << TAPE_header_LEN << " is read all the same)" << std::endl;
    SamplingRate = tape_header[0].sampling_rate();
  }
  return ready;
}

// Leaves SampleType alone: the caller's type, not the code in the header, decides how the data is
// decoded.
bool FileInput::ReadFltHeader() {
  // Header bytes a short file does not hold read as zero.
  T_FLT_header header = {};
  const size_t got = fread(header.data, 1, FLT_header_LEN, FileHandle);
  (void)got;
  flt_header.push_back(header);
  NoOfFileChannels = header.no_of_channels();
  SamplingRate = header.sampling_rate();
  // Tested last, so the header, the channel count and the rate can be queried even when the
  // version is refused.
  if (header.version() != 0) {
    LogError(kOpenSource) << "Unsupported *.flt file version !!!" << std::endl;
    return false;
  }
  return true;
}

// The width in the header takes precedence over the caller's sample type. A channel count above
// WAV_max_channels is stored as 0, which sends OpenFile back to its argument.
bool FileInput::ReadWavHeader(const std::string& FileName) {
  wav_header.emplace_back();
  T_WAVEchunk& header = wav_header.back();
  const bool parsed = header.WAVEinfo(FileHandle);
  // A refused count never sizes anything.
  NoOfFileChannels = header.nChannels <= WAV_max_channels ? header.nChannels : 0;
  SamplingRate = header.nSamplesPerSec;
  // An unknown width gives ST_none, and the caller's type then stays in place, so the frame size
  // is still computed from a real type although the file is refused.
  const e::SampleType width_type = codec::WavType(header.wBitsPerSample);
  if (width_type != e::SampleType::ST_none) SampleType = width_type;
  // One line for the first fault: the later tests would only restate it.
  if (!parsed) {
    LogError(kOpenSource) << "This (" << FileName
                          << ") is not PCM WAVE file or file is corrupted !!!" << std::endl;
    return false;
  }
  if (width_type == e::SampleType::ST_none) {
    LogError(kOpenSource) << "Unsupported PCM sample size ==> " << header.wBitsPerSample
                          << " bits!!!" << std::endl;
    return false;
  }
  // Segment reads continue from the position this call leaves, so nothing may move the file after
  // it.
  if (!header.FindDATA(FileHandle)) {
    LogError(kOpenSource) << "No data have been found in PCM file " << FileName << "!!!"
                          << std::endl;
    return false;
  }
  return true;
}

bool FileInput::CloseFile() {
  flt_header.clear();
  tape_header.clear();
  wav_header.clear();
  RawBuffer.clear();
  if (FileHandle == nullptr) return false;
  // fclose gives up the stream even when it reports an error, so the handle is cleared either way
  // and is never closed twice.
  const bool closed = fclose(FileHandle) == 0;
  FileHandle = nullptr;
  return closed;
}

bool FileInput::SetSkip(long long Offset) {
  (void)Offset;
  LogError("Sgl::u::FileInput::SetSkip") << "not implemented yet" << std::endl;
  return false;
}

// Returns the bits of one frame, not of one sample: 16-bit samples on 3 channels give 48.
uint64_t FileInput::GetSampleSize(Sgl::e::SampleType SampleType_in) {
  uint64_t bits = codec::SampleBits(SampleType_in);
  if (SampleType_in == e::SampleType::ST_none) {
    // ST_none keeps the width in force by dividing the current frame size by the channels, e.g. 48
    // / 2 = 24; the test avoids a division by zero.
    bits = NoOfFileChannels != 0 ? SampleSize / NoOfFileChannels : 0;
  } else if (SampleType_in == e::SampleType::ST_double ||
             SampleType_in == e::SampleType::ST_long_double) {
    LogError("Sgl::u::FileInput") << "Unsupported data type" << std::endl;
    bits = 16;
  }
  return bits * NoOfFileChannels;
}

// 0 stands for a full segment. Bits are rounded up to whole bytes: 12 frames of one-bit mono need
// (12 + 7) / 8 = 2.
uint64_t FileInput::GetRawBufferSize(const unsigned long& NoOfSamples) {
  const uint64_t frames = NoOfSamples == 0 ? File_buffer_size : NoOfSamples;
  return (SampleSize * frames + 7) / 8;
}

// Counts floats rather than bytes, and by output lines rather than file channels.
uint64_t FileInput::GetFltBufferSize(const unsigned long& NoOfSamples) {
  const uint64_t frames = NoOfSamples == 0 ? File_buffer_size : NoOfSamples;
  return frames * NoOfOutputs;
}

// Skips frames relative to the file position, which is already past the segment held in Buffer, so
// frames decoded earlier are still emitted. Returns the frames skipped, or 0 on any failure.
int64_t FileInput::SkipSamples(const long long& no_to_skip) {
  if (FileHandle == nullptr) return 0;
  if (no_to_skip < 0) {
    LogError("Sgl::u::FileInput::SkipSamples")
        << "no_to_skip must not be negative (" << no_to_skip << ")" << std::endl;
    return 0;
  }
  const __int128 bytes = static_cast<__int128>(no_to_skip) * static_cast<__int128>(SampleSize) / 8;
  if (bytes > INT64_MAX) return 0;
  // Seeking beyond the end succeeds, so a non-zero result does not show that data is left; later
  // reads simply come back short.
  if (fseeko(FileHandle, static_cast<off_t>(bytes), SEEK_CUR) != 0) return 0;
  return no_to_skip;
}

uint64_t FileInput::ReadSegmentToBuffer(Sgl::Float_vector& flt_buffer, int pad_size) {
  if (pad_size < 0 || NoOfOutputs == 0) {
    LogError("Sgl::u::FileInput::ReadSegmentToBuffer")
        << "pad_size must not be negative and the source needs output lines (pad_size = "
        << pad_size << ", lines = " << NoOfOutputs << ")" << std::endl;
    return 0;
  }
  // With 2 lines and pad_size 1 the stride is 3, so 3000 floats take 1000 frames and every third
  // float is left untouched. The read shares the file position with OutputExecute, so the segments
  // taken here are missing from the emitted stream.
  const uint64_t stride = static_cast<uint64_t>(NoOfOutputs) + static_cast<uint64_t>(pad_size);
  return ReadAndDecode(flt_buffer.data(), flt_buffer.size() / stride, stride);
}

uint64_t FileInput::ReadAndDecode(Sgl::Float* out, uint64_t frames, uint64_t stride) {
  const uint64_t bytes = GetRawBufferSize(frames);
  // Same size every segment: no allocation on the emitting path.
  RawBuffer.resize(bytes);
  uint8_t* raw = RawBuffer.data();
  // A missing file counts as one that has ended: nothing is read and the whole segment is cleared
  // below.
  BytesRead = (FileHandle != nullptr && bytes != 0) ? fread(raw, 1, bytes, FileHandle) : 0;
  // A frame that the data ends inside is dropped: it decodes as the zero bytes after the data.
  const uint64_t whole_bits = SampleSize == 0 ? 0 : BytesRead * 8 / SampleSize * SampleSize;
  // Also wipes what the previous segment left in RawBuffer, because fread changes only the bytes
  // it delivers. With 32-bit frames and 10 bytes read, 80 / 32 * 32 = 64 bits are kept and the
  // last 2 bytes are cleared.
  codec::ClearFrom(SampleType, raw, whole_bits, bytes);
  codec::DecodeFrames(SampleType, raw, frames, NoOfFileChannels, out, NoOfOutputs, stride);
  return BytesRead;
}

// Emits one frame per call and returns true even after the data has ended, when cleared segments
// follow.
bool FileInput::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  FileInput* self = static_cast<FileInput*>(source);
  const unsigned lines = self->NoOfOutputs;
  // Index 0 means that the buffer is used up or was never filled. BufferIndex counts floats, not
  // frames.
  if (self->BufferIndex == 0) self->ReadAndDecode(self->Buffer.data(), File_buffer_size, lines);
  const Float* frame = self->Buffer.data() + self->BufferIndex;
  for (unsigned k = 0; k < lines; ++k) self->EmitSample(k, frame[k]);
  self->BufferIndex += lines;
  if (self->BufferIndex >= self->Buffer.size()) self->BufferIndex = 0;
  return true;
}

// Keeps the connected blocks supplied with a value on every line when there is no usable file.
bool FileInput::OutputExecute_Dummy(OUTPUT_EXECUTE_ARGS) {
  FileInput* self = static_cast<FileInput*>(source);
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
  return true;
}

// The pointer leads into the vector, so it is valid only until CloseFile or the next OpenFile
// clears it. An index without a header gives nullptr, as it does for the other header types.
template <>
Sgl::T_FLT_header* FileInput::GetHeader<Sgl::T_FLT_header>(const uint32_t& index) {
  return index < flt_header.size() ? &flt_header[index] : nullptr;
}
template <>
Sgl::T_TAPE_header* FileInput::GetHeader<Sgl::T_TAPE_header>(const uint32_t& index) {
  return index < tape_header.size() ? &tape_header[index] : nullptr;
}
template <>
Sgl::T_WAVEchunk* FileInput::GetHeader<Sgl::T_WAVEchunk>(const uint32_t& index) {
  return index < wav_header.size() ? &wav_header[index] : nullptr;
}

}  // namespace u
}  // namespace Sgl
