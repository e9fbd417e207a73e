// Diagram export as a Graphviz DOT file.
//
// Sgl::Clock::SchemeToDOTfile(clock, file name, macro) writes the components fed from the
// sources of the clock's domain (and of the domains its clock triggers start), their
// connections and constant inputs, trigger and notification edges, the macros by their drawing
// modes (Sgl::Macro::SetDOTmode) and one cluster of clocks per domain. Given a macro, it opens
// up that macro instead. The export reads the diagram and changes nothing in it; it costs time
// linear in the size of the diagram. The operations it is made of are members of the core's
// classes, declared with them.
#pragma once

#include "Sgl_clocks.h"
#include "core/component.h"
#include "core/macro.h"
#include "core/splitter.h"
#include "dot/Sgl_DOT_types.h"
