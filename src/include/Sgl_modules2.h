// Communication and spectral blocks.
#pragma once

#include "comm/Sgl_comm_types.h"
// Topic headers, one line each:
#include "comm/psk_coding.h"
#include "comm/constellations.h"
#include "comm/serial_parallel.h"
