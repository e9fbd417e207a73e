// File and audio input/output.
#pragma once

#include "Sgl_types.h"
#include "io/Sgl_IO_types.h"
#include "io/Sgl_buffers.h"
#include "io/Sgl_coef.h"
#include "io/Sgl_file.h"
#include "io/Sgl_file_input.h"
#include "io/Sgl_file_output.h"
#include "io/Sgl_formats.h"
#include "io/Sgl_sleep.h"
#include "io/Sgl_vacuum.h"
#include "io/Sgl_wave_input.h"
