// The file interface of the file sources and sinks.
#pragma once

#include "Sgl_types.h"

#include <stdint.h>
#include <stdio.h>

namespace Sgl {

class File {
 public:
  File() : FileHandle(nullptr), SampleSize(0), skip_counter(0) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Bytes obtained by the last read; 0 once a read has found no data.
  virtual uint64_t GetBytesRead() = 0;
  virtual uint64_t GetSamplingRate() = 0;
  virtual bool SetSkip(long long Offset) = 0;
  virtual ~File() {}

  File_ptr GetPointer2File() { return this; }
  // With e::OffsetMode::skip positions the open file at frame Offset counted from the start of
  // the file (a header included); false when no file is open or the position is not valid.
  bool SetOffset(long long Offset, e::OffsetMode mode);

 protected:
  FILE* FileHandle;
  uint64_t SampleSize;   // bits per frame, all channels together
  int64_t skip_counter;  // frames a sink still drops
};

}  // namespace Sgl
