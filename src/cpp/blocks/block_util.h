// Helpers shared by the block sources (not part of the public interface).
#pragma once

#include <string>

#include "Sgl_logstream.h"
#include "Sgl_modules.h"

// Emits `value` on output line `line` of `self`: a direct call of the receiver's stored input
// routine with the receiver's input number and `self` as the caller.
#define SGL_EMIT(self, line, value) \
  EXECUTE_PTR((self)->OutputBlocks[line], (self)->OutputBlocks_InputNo[line], (value), (self))

namespace Sgl {
namespace blocks_detail {

// Port names with a running number: ("in", 3) -> "in3", ("out", 2, ".re") -> "out2.re".
inline std::string Numbered(const char* stem, unsigned number, const char* suffix = "") {
  return std::string(stem) + std::to_string(number) + suffix;
}

}  // namespace blocks_detail
}  // namespace Sgl
