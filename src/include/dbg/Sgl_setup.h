// Build set-up of the library: number type selection and the construction order of the
// library's global objects.
#pragma once

// Samples are single-precision floats; Sgl_types.h maps the maths names to the float functions.
#ifndef Sgl_USE_float
#define Sgl_USE_float
#endif

// Construction order of the library's static objects.
//
// C++ orders the construction of namespace-scope objects only within one translation unit;
// across units the order is unspecified. The log must be built after everything else (and
// destroyed first), and the core's dummy block and null ports must exist before anything
// that may refer to them. So every library global carries GCC's
// __attribute__((init_priority(N))): lower numbers are constructed first and destroyed last.
// Objects without a priority (all client statics) are constructed after all of these.
// Values 0-100 are reserved by the toolchain; keep gaps so a subsystem can slot in between.
#define SGL_INIT_PRIO_MIXER 1010  // mixer name tables
#define SGL_INIT_PRIO_CORE 1020   // null port objects and the dummy block
#define SGL_INIT_PRIO_DOT 1030    // DOT colour tables
#define SGL_INIT_PRIO_SLEEP 1040  // the sleep hook object
#define SGL_INIT_PRIO_SOUND 1050  // registry of live sound objects
#define SGL_INIT_PRIO_LOG 1060    // the global log, last

// Marks a library global with its construction priority: SGL_INIT_PRIORITY(SGL_INIT_PRIO_CORE).
#define SGL_INIT_PRIORITY(prio) __attribute__((init_priority(prio)))
