// Enumerations of the communication blocks.
#pragma once

#include "Sgl_types.h"

namespace Sgl {
namespace e {
// Options of the Gardner timing recovery (bit set).
enum class GardnerSamplingOptions : uint32_t {
  none = 0,
  activate_output_clock = 1,
  use_activation_signal = 2,
  use_delay_output = 4,
  OQPSK = 8
};

inline GardnerSamplingOptions operator&(GardnerSamplingOptions left, GardnerSamplingOptions right) {
  return static_cast<GardnerSamplingOptions>(static_cast<uint32_t>(left) &
                                             static_cast<uint32_t>(right));
}
}  // namespace e
}  // namespace Sgl
