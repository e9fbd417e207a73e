// File and audio input/output.
#pragma once

#include "Sgl_types.h"
#include "io/Sgl_IO_types.h"
#include "io/Sgl_sleep.h"
