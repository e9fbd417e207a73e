// Everything a client of the library needs. A client umbrella: no library file includes it.
#pragma once

#include "Sgl_Fourier.h"
#include "Sgl_IO.h"
#include "Sgl_logstream.h"
#include "Sgl_misc.h"
#include "Sgl_types.h"
#include "Sgl_version.h"
#include "audio/Sgl_AudioMixer_types.h"
#include "comm/Sgl_comm_types.h"
#include "dbg/Sgl_setup.h"
#include "dot/Sgl_DOT_types.h"
// Subsystem headers, one line each:
#include "ALSA_support.h"
#include "Sgl_AudioMixer.h"
#include "Sgl_DOT.h"
#include "Sgl_clocks.h"
#include "Sgl_modules.h"
#include "Sgl_modules2.h"
