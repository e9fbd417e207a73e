// Containers of the sample files: the .flt, .wav and .tape header records and the mapping of
// file-name extensions to containers.
#pragma once

#include "Sgl_types.h"
#include "io/Sgl_IO_types.h"

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace Sgl {

// Most channels a .wav header may declare; more is taken as a corrupt file.
const unsigned WAV_max_channels = 256;
// Bytes of the .wav header the writer produces.
const int32_t WAV_header_LEN = 44;

// The 8 bytes of a .flt header, little-endian, read and written as they lie.
struct T_FLT_header {
  uint8_t data[FLT_header_LEN];

  unsigned char version() const { return data[0]; }
  void version(unsigned char val) { data[0] = val; }
  unsigned short sample_type() const {
    return static_cast<unsigned short>(data[1] | (data[2] << 8));
  }
  void sample_type(unsigned short val) {
    data[1] = static_cast<uint8_t>(val);
    data[2] = static_cast<uint8_t>(val >> 8);
  }
  unsigned char no_of_channels() const { return data[3]; }
  void no_of_channels(unsigned char val) { data[3] = val; }
  unsigned int sampling_rate() const {
    return static_cast<unsigned int>(data[4]) | (static_cast<unsigned int>(data[5]) << 8) |
           (static_cast<unsigned int>(data[6]) << 16) | (static_cast<unsigned int>(data[7]) << 24);
  }
  void sampling_rate(unsigned int val) {
    for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<uint8_t>(val >> (8 * i));
  }
};

// RIFF/WAVE PCM header: the 44-byte image in file order, then two in-memory fields. The image is
// converted field by field to and from little-endian bytes, so the record works on any host.
struct T_WAVEchunk {
  char Type[4];
  uint32_t size;
  char SubType[4];
  char FmtType[4];
  uint32_t Fmtsize;
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  char DataType[4];
  uint32_t DataSize;

  uint32_t BytesRead;  // bytes read or written by the last header operation
  int32_t HeaderSize;  // 44 once a header has been prepared, -1 before
  // End of the data in the file being written (the pad byte after odd data not counted): the
  // header's end once prepared, then where the last update found the data to end. A writer that
  // moves back in the file raises it to the end of what it wrote.
  int64_t DataEnd;

  T_WAVEchunk() { clear(); }
  void clear();

  // Fills the image for a new file (sizes 0).
  void PrepareHeader(uint32_t nSamplesPerSec_in, uint16_t nChannels_in, uint16_t wBitsPerSample_in);
  // Writes the prepared image at the stream's position.
  bool WriteHeader(FILE* hOut);
  // Sets both sizes from the end of the data (adding the pad byte after odd data) and rewrites
  // the image at the start, keeping the stream's position. The data end is the file's length, less
  // the pad of the previous update while that is still the last byte and the stream not past it.
  bool UpdateHeader(FILE* hOut);
  // Reads and checks the RIFF header and the format chunk at the stream's position.
  bool WAVEinfo(FILE* hIn);
  // After WAVEinfo: walks forward to the data chunk and leaves the stream at its first byte.
  bool FindDATA(FILE* hIn);
  // 0 when the first N characters are equal without regard to case (or both end together).
  int strncmpi(const char* str1, const char* str2, int N);

  // The first 44 bytes of the image, little-endian.
  void ToBytes(uint8_t* bytes) const;
};

// The 1388-byte header of a .tape recording; only TotalSize is interpreted.
struct T_TAPE_header {
  uint32_t TotalSize;
  char Filename[256];
  char CFG_filename[256];
  uint32_t SwRev;
  uint32_t HwRev;
  uint32_t file_pointer;
  uint32_t TAPE_TYPE;
  uint32_t start_time;
  uint32_t end_time;
  uint32_t TotalSamples;
  uint32_t current_sample;
  uint32_t loop_start_MSW;
  uint32_t loop_start_LSW;
  uint32_t loop_end_MSW;
  uint32_t loop_end_LSW;
  uint32_t loop;
  uint32_t group_size_32;
  uint32_t block_size;
  uint32_t block_count;
  uint32_t fifo_size;
  char comment[256];
  char misc[20];
  uint32_t status;
  int32_t time_stamps;
  float central_frequency;
  float cplx_datarate;
  uint8_t reserved[512];

  unsigned int header_size() const { return TotalSize + 4; }
  unsigned int sampling_rate() const { return 0; }
  // Fills every field from the TAPE_header_LEN little-endian bytes of a file header.
  void FromBytes(const uint8_t* bytes);
};

namespace f {
// FT_flt, FT_wav or FT_tape by the text after the last "." (any case); FT_raw otherwise.
e::FileType FileExtToFileType(const std::string& filename);
}  // namespace f

}  // namespace Sgl
