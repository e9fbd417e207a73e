// Helpers shared by the file sources (not part of the public interface).
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <string>

namespace Sgl {
namespace io_detail {

// Directory and file name joined with "/" unless the directory is empty or already ends in a
// separator.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  if (last == '/' || last == '\\') return dir + name;
  return dir + "/" + name;
}

// Current position in 64 bits; -1 when unknown.
inline int64_t Tell(FILE* stream) { return static_cast<int64_t>(ftello(stream)); }

inline bool SeekTo(FILE* stream, int64_t position) {
  return position >= 0 && fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

// Length of the stream's file, keeping its position; -1 when it cannot be found.
inline int64_t Length(FILE* stream) {
  const int64_t here = Tell(stream);
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  const int64_t end = Tell(stream);
  if (!SeekTo(stream, here)) return -1;
  return end;
}

// Moves `bytes` forward, never past the end of the file; false (position unchanged) otherwise.
inline bool SkipForward(FILE* stream, uint64_t bytes) {
  const int64_t here = Tell(stream);
  const int64_t end = Length(stream);
  if (here < 0 || end < here) return false;
  if (bytes > static_cast<uint64_t>(end - here)) return false;
  return SeekTo(stream, here + static_cast<int64_t>(bytes));
}

}  // namespace io_detail
}  // namespace Sgl

#include "kit/block_kit.h"

namespace Sgl {
namespace io_detail {

// Output ports of a file source with `lines` lines: "out" (all lines), "out.re" (line 0),
// "out.im" (line 1, with two or more lines) and "out1", "out2", ... one per line.
inline void DefineFileOutputPorts(Component& source, unsigned lines) {
  if (lines == 0) return;
  kit::PortList ports;
  if (lines <= 2) {
    kit::AddChannel(ports, "out", lines == 2, 0);
  } else {
    kit::AddAll(ports, "out", lines);
    ports.push_back({"out.re", 0, 1});
    ports.push_back({"out.im", 1, 1});
  }
  kit::AddNumbered(ports, "out", lines, false, false);
  kit::DefineOutputs(source, ports);
}

}  // namespace io_detail
}  // namespace Sgl
