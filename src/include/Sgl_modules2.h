// Communication blocks: gain control, SNR, FFT block, interpolation, timing. One include per line.
#pragma once

#include "Sgl_modules.h"
#include "comm/Sgl_comm_types.h"
#include "comm/gain.h"
#include "comm/snr.h"
#include "comm/fft_block.h"
#include "comm/farrow.h"
#include "comm/timing.h"
