// Enumerations of the audio mixer.
#pragma once

#include "Sgl_types.h"

namespace Sgl {
namespace e {
enum class AM_MutedState : int32_t { MUTED_INACTIVE = -1, MUTED_NO = 0, MUTED_YES = 1 };
}
}  // namespace Sgl
