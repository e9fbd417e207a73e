// Sample-file containers: .flt, .wav and .tape header records, extension mapping.
#include "io/Sgl_formats.h"

#include <ctype.h>
#include <string.h>

#include <cstddef>

#include "Sgl_logstream.h"
#include "encodings.h"
#include "io_detail.h"

namespace Sgl {

// Turns .wav and .tape header records into fields, .wav fields back into bytes, and file names
// into file types. A .wav writer calls PrepareHeader, then WriteHeader at the start of the file,
// then UpdateHeader once samples have followed; both writers build their bytes with ToBytes and
// share HeaderSize and DataEnd. A reader calls WAVEinfo and then FindDATA on the same stream,
// because the second starts where the first stops. The .tape record is only decoded here, from a
// buffer the caller has filled.
static_assert(sizeof(T_FLT_header) == FLT_header_LEN, "the .flt record is its 8 header bytes");
// BytesRead starts right behind the image, so it and the other bookkeeping fields never reach the
// disk: ToBytes stops after DataSize.
static_assert(offsetof(T_WAVEchunk, DataSize) == 40 && offsetof(T_WAVEchunk, BytesRead) == 44,
              "the .wav image lies without gaps in the first 44 bytes");
static_assert(sizeof(T_TAPE_header) == TAPE_header_LEN && offsetof(T_TAPE_header, reserved) == 876,
              "the .tape record is its 1388 header bytes");

using codec::LoadU16;
using codec::LoadU32;
using codec::StoreU16;
using codec::StoreU32;

// --- .wav ----------------------------------------------------------------------------------------

void T_WAVEchunk::clear() {
  memset(Type, 0, 4);
  memset(SubType, 0, 4);
  memset(FmtType, 0, 4);
  memset(DataType, 0, 4);
  size = 0;
  Fmtsize = 0;
  wFormatTag = 1;
  nChannels = 0;
  nSamplesPerSec = 0;
  nAvgBytesPerSec = 0;
  nBlockAlign = 0;
  wBitsPerSample = 0;
  DataSize = 0;
  BytesRead = 0;
  // A negative size makes WriteHeader and UpdateHeader refuse to run until PrepareHeader has set a
  // real one.
  HeaderSize = -1;
  DataEnd = 0;
}

// Fills exactly 44 bytes, so the caller's buffer must hold WAV_header_LEN. Each field goes to its
// fixed file offset, independent of how the struct lies in memory.
void T_WAVEchunk::ToBytes(uint8_t* bytes) const {
  memcpy(bytes + 0, Type, 4);
  StoreU32(bytes + 4, size);
  memcpy(bytes + 8, SubType, 4);
  memcpy(bytes + 12, FmtType, 4);
  StoreU32(bytes + 16, Fmtsize);
  StoreU16(bytes + 20, wFormatTag);
  StoreU16(bytes + 22, nChannels);
  StoreU32(bytes + 24, nSamplesPerSec);
  StoreU32(bytes + 28, nAvgBytesPerSec);
  StoreU16(bytes + 32, nBlockAlign);
  StoreU16(bytes + 34, wBitsPerSample);
  memcpy(bytes + 36, DataType, 4);
  StoreU32(bytes + 40, DataSize);
}

// Describes an empty PCM file: both size fields stay 0 until UpdateHeader measures the data, and
// DataEnd starts right behind the header.
void T_WAVEchunk::PrepareHeader(uint32_t nSamplesPerSec_in, uint16_t nChannels_in,
                                uint16_t wBitsPerSample_in) {
  memcpy(Type, "RIFF", 4);
  size = 0;
  memcpy(SubType, "WAVE", 4);
  memcpy(FmtType, "fmt ", 4);
  Fmtsize = 16;
  wFormatTag = 1;
  nSamplesPerSec = nSamplesPerSec_in;
  nChannels = nChannels_in;
  wBitsPerSample = wBitsPerSample_in;
  if (wBitsPerSample % 8 != 0) {
    LogError("T_WAVEchunk::PrepareHeader")
        << "wBitsPerSample_in in not a multiple of 8" << std::endl;
  }
  // Bytes per frame over all channels: 16 bits and 2 channels give 4, and at 48000 frames per
  // second the next line gets 192000 bytes per second.
  nBlockAlign = static_cast<uint16_t>((wBitsPerSample / 8) * nChannels);
  nAvgBytesPerSec = nSamplesPerSec * nBlockAlign;
  memcpy(DataType, "data", 4);
  DataSize = 0;
  HeaderSize = WAV_header_LEN;
  DataEnd = HeaderSize;
}

// Writes at the current position, so the stream must still be at its start. BytesRead holds the
// count written here, and a short write returns false.
bool T_WAVEchunk::WriteHeader(FILE* hOut) {
  if (HeaderSize <= 0 || HeaderSize > WAV_header_LEN || hOut == nullptr) return false;
  uint8_t bytes[WAV_header_LEN];
  ToBytes(bytes);
  BytesRead = static_cast<uint32_t>(fwrite(bytes, 1, static_cast<size_t>(HeaderSize), hOut));
  return BytesRead == static_cast<uint32_t>(HeaderSize);
}

// May be called repeatedly while samples are still being appended: it finds where the data ends,
// pads it to an even length, rewrites the header and returns to the caller's position.
bool T_WAVEchunk::UpdateHeader(FILE* hOut) {
  if (HeaderSize <= 0 || HeaderSize > WAV_header_LEN || hOut == nullptr) return false;
  const int64_t here = io_detail::Tell(hOut);
  const int64_t length = io_detail::Length(hOut);
  if (here < 0 || length < 0) return false;
  // Only the pad of the previous update can lie past the data: a file one byte longer than that
  // data, of odd size, may still end in it. The stream's position tells a byte written over it.
  const bool may_end_in_pad = length == DataEnd + 1 && (DataEnd - HeaderSize) % 2 != 0;
  // With 5 data bytes behind a 44-byte header, the last update left DataEnd at 49 and a pad that
  // makes the length 50, so the end is taken as 49. If one more sample byte has since replaced the
  // pad, the position is 50 and the next line moves the end there.
  int64_t end = may_end_in_pad ? DataEnd : length;
  if (here <= length && here > end) end = here;
  // The end never moves back from one update to the next, even if the caller has moved the stream
  // to an earlier position.
  if (DataEnd > end) end = DataEnd;
  if (end < HeaderSize) end = HeaderSize;
  DataEnd = end;
  // The size fields hold 32 bits: a longer file saturates them rather than wrapping.
  const auto to32 = [](int64_t v) {
    return static_cast<uint32_t>(v < 0 ? 0 : (v > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : v));
  };
  const int64_t data = end - HeaderSize;
  const bool odd = data % 2 != 0;
  // The RIFF size leaves out its own first 8 bytes but counts the pad, while DataSize leaves the
  // pad out: data ending at 49 gives a size of 42 and a DataSize of 5.
  size = to32(end - 8 + (odd ? 1 : 0));
  DataSize = to32(data);
  // The pad goes at the end of the data without moving DataEnd, so later samples overwrite it. If
  // this step fails, the header on disk is left as it was.
  bool ok = !odd || (io_detail::SeekTo(hOut, end) && fputc(0, hOut) != EOF);
  ok = ok && io_detail::SeekTo(hOut, 0);
  uint8_t bytes[WAV_header_LEN];
  ToBytes(bytes);
  BytesRead =
      ok ? static_cast<uint32_t>(fwrite(bytes, 1, static_cast<size_t>(HeaderSize), hOut)) : 0;
  // The seek stands first in the condition so that the position is restored even after a failed
  // write.
  ok = io_detail::SeekTo(hOut, here) && ok;
  return ok && BytesRead == static_cast<uint32_t>(HeaderSize);
}

// Tells only equal (0) from different (1), ignoring case, and gives no ordering. The tags have
// four bytes and no terminator, so N must bound the comparison.
int T_WAVEchunk::strncmpi(const char* str1, const char* str2, int N) {
  for (int i = 0; i < N; ++i) {
    if (str1[i] == 0 && str2[i] == 0) return 0;
    if (toupper(static_cast<unsigned char>(str1[i])) !=
        toupper(static_cast<unsigned char>(str2[i])))
      return 1;
  }
  return 0;
}

// Reads the 36 bytes up to the end of the fixed format fields and leaves the stream at the next
// chunk. The fields are filled before they are checked, so after a false return they may hold
// refused values.
bool T_WAVEchunk::WAVEinfo(FILE* hIn) {
  if (hIn == nullptr) return false;
  uint8_t bytes[36];
  const size_t got = fread(bytes, 1, sizeof bytes, hIn);
  BytesRead = static_cast<uint32_t>(got);
  if (got < sizeof bytes) return false;
  memcpy(Type, bytes + 0, 4);
  size = LoadU32(bytes + 4);
  memcpy(SubType, bytes + 8, 4);
  memcpy(FmtType, bytes + 12, 4);
  Fmtsize = LoadU32(bytes + 16);
  wFormatTag = LoadU16(bytes + 20);
  nChannels = LoadU16(bytes + 22);
  nSamplesPerSec = LoadU32(bytes + 24);
  nAvgBytesPerSec = LoadU32(bytes + 28);
  nBlockAlign = LoadU16(bytes + 32);
  wBitsPerSample = LoadU16(bytes + 34);
  // A format chunk shorter than its 16 fixed bytes would have us read other chunks as fields.
  if (Fmtsize < 16) return false;
  // A longer format chunk, for example one of 18 bytes, has its extra 2 bytes skipped so that
  // FindDATA starts on a chunk header.
  if (Fmtsize > 16 && !io_detail::SkipForward(hIn, Fmtsize - 16)) return false;
  if (wFormatTag != 1) return false;
  if (strncmpi(Type, "RIFF", 4) != 0 && strncmpi(Type, "FMT ", 4) != 0) return false;
  // Refused before anyone sizes buffers by it.
  if (nChannels == 0 || nChannels > WAV_max_channels) return false;
  return true;
}

// Walks the chunks until the data chunk and leaves the stream on its first sample byte. DataSize
// is the length the file declares, so a reader must still expect fewer bytes. BytesRead counts
// only header bytes, not the chunks skipped.
bool T_WAVEchunk::FindDATA(FILE* hIn) {
  if (hIn == nullptr) return false;
  uint8_t bytes[8];
  size_t got = fread(bytes, 1, sizeof bytes, hIn);
  BytesRead += static_cast<uint32_t>(got);
  if (got < sizeof bytes) return false;
  memcpy(DataType, bytes, 4);
  DataSize = LoadU32(bytes + 4);
  while (strncmpi(DataType, "DATA", 4) != 0) {
    // 64 bits: a size of 0xFFFFFFFF must not round up to 0 and loop on the same chunk.
    const uint64_t skip = (static_cast<uint64_t>(DataSize) + 1) & ~static_cast<uint64_t>(1);
    // Chunks start at even offsets, so a size of 5 skips 6 bytes. Even an empty chunk moves the
    // stream on by its 8-byte header, so the loop ends at the data chunk or at the end of the
    // file.
    if (!io_detail::SkipForward(hIn, skip)) return false;
    got = fread(bytes, 1, sizeof bytes, hIn);
    BytesRead += static_cast<uint32_t>(got);
    if (got < sizeof bytes) return false;
    memcpy(DataType, bytes, 4);
    DataSize = LoadU32(bytes + 4);
  }
  return true;
}

// --- .tape ---------------------------------------------------------------------------------------

void T_TAPE_header::FromBytes(const uint8_t* bytes) {
  TotalSize = LoadU32(bytes + 0);
  // The text fields are copied whole, so a name that fills all 256 bytes has no terminator.
  memcpy(Filename, bytes + 4, 256);
  memcpy(CFG_filename, bytes + 260, 256);
  // The order must match the record, since entry i is read from offset 516 + 4 * i:
  // loop_start_MSW, entry 8, comes from 548. The 17 words end at 584, where the comment begins.
  uint32_t* const words[] = {&SwRev,          &HwRev,          &file_pointer, &TAPE_TYPE,
                             &start_time,     &end_time,       &TotalSamples, &current_sample,
                             &loop_start_MSW, &loop_start_LSW, &loop_end_MSW, &loop_end_LSW,
                             &loop,           &group_size_32,  &block_size,   &block_count,
                             &fifo_size};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i)
    *words[i] = LoadU32(bytes + 516 + 4 * i);
  memcpy(comment, bytes + 584, 256);
  memcpy(misc, bytes + 840, 20);
  status = LoadU32(bytes + 860);
  time_stamps = codec::LoadI32(bytes + 864);
  central_frequency = codec::LoadF32(bytes + 868);
  cplx_datarate = codec::LoadF32(bytes + 872);
  memcpy(reserved, bytes + 876, 512);
}

// --- Extensions ----------------------------------------------------------------------------------

namespace f {

// Looks only at what follows the last dot, in either case: "take.1.WaV" gives FT_wav. A name with
// no dot, an empty extension or an unknown one counts as raw, so there is no failure result.
e::FileType FileExtToFileType(const std::string& filename) {
  const size_t dot = filename.rfind('.');
  if (dot == std::string::npos) return e::FileType::FT_raw;
  std::string ext = filename.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (ext == "FLT") return e::FileType::FT_flt;
  if (ext == "WAV") return e::FileType::FT_wav;
  if (ext == "TAPE") return e::FileType::FT_tape;
  return e::FileType::FT_raw;
}

}  // namespace f
}  // namespace Sgl
