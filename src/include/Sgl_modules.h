// The simulation core's component model: components, blocks, sources, ports, connections
// (operator>>), clock groups, the automatic splitter, clock triggers and macros, and the blocks
// built on it. A client umbrella: no library file includes it.
#pragma once

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_types.h"
#include "core/clock_groups.h"
#include "core/component.h"
#include "core/macro.h"
#include "core/ports.h"
#include "core/splitter.h"
#include "core/trigger.h"
// Processing blocks built on the core.
#include "blocks/arithmetic.h"
#include "blocks/complex_ops.h"
#include "blocks/delays.h"
#include "blocks/filters.h"
#include "blocks/generators.h"
#include "blocks/multirate.h"
#include "blocks/oscillators.h"
#include "blocks/products.h"
#include "blocks/random_sources.h"
#include "blocks/routing.h"
#include "blocks/sampling.h"
