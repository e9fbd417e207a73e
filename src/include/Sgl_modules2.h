// Communication and spectral blocks. Each topic header below includes Sgl_modules.h.
#pragma once

#include "Sgl_modules.h"
#include "comm/Sgl_comm_types.h"
// Topic headers, one line each:
#include "comm/psk_coding.h"
#include "comm/constellations.h"
#include "comm/serial_parallel.h"
