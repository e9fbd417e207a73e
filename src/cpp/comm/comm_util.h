// Helpers shared by the communication block sources (not part of the public interface).
#pragma once

#include "Sgl_modules2.h"

namespace Sgl {
namespace comm_detail {

// Ports of a complex line pair on lines 0 and 1: the pair, its real and its imaginary part.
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

}  // namespace comm_detail
}  // namespace Sgl
