// Communication and spectral blocks: symbol mapping, PSK coding, serial/parallel conversion,
// gain control, SNR, FFT block, interpolation and timing recovery. A client umbrella: no
// library file includes it. One include per line.
#pragma once

#include "comm/Sgl_comm_types.h"
#include "comm/constellations.h"
#include "comm/farrow.h"
#include "comm/fft_block.h"
#include "comm/gain.h"
#include "comm/psk_coding.h"
#include "comm/serial_parallel.h"
#include "comm/snr.h"
#include "comm/timing.h"
