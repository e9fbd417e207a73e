// Enumerations of the diagram export.
#pragma once

#include "Sgl_types.h"

namespace Sgl {
namespace e {
// How a macro is drawn in a DOT file.
enum class DOTmode : int32_t {
  DOT_macro_inactive = -1,
  DOT_macro_unwrap = 0,
  DOT_macro_wrap = 1,
  DOT_macro_as_component = 2,
  DOT_macro_subgraph = 3
};
}  // namespace e
}  // namespace Sgl
