// Helpers shared by the block sources (not part of the public interface).
#pragma once

#include <string>

#include "Sgl_logstream.h"
#include "core/component.h"

// Emits `value` on output line `line` of `self`: a direct call of the receiver's stored input
// routine with the receiver's input number and `self` as the caller.
#define SGL_EMIT(self, line, value) (self)->EmitSample((line), (value))

namespace Sgl {
namespace blocks_detail {

// Port names with a running number: ("in", 3) -> "in3", ("out", 2, ".re") -> "out2.re".
inline std::string Numbered(const char* stem, unsigned number, const char* suffix = "") {
  return std::string(stem) + std::to_string(number) + suffix;
}

// The ports of a complex line pair on lines 0 and 1: the pair, then its real and imaginary part.
inline void DefineComplexInputPorts(Block& block) {
  block.DefineInput("in", 0u, 1u);
  block.DefineInput("in.re", 0u);
  block.DefineInput("in.im", 1u);
}
inline void DefineComplexOutputPorts(Component& component) {
  component.DefineOutput("out", 0u, 1u);
  component.DefineOutput("out.re", 0u);
  component.DefineOutput("out.im", 1u);
}

}  // namespace blocks_detail
}  // namespace Sgl
