// The diagram export (Graphviz DOT). A client umbrella: no library file includes it.
#pragma once

#include "dot/Sgl_DOT_export.h"
#include "dot/Sgl_DOT_types.h"
