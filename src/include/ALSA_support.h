// Audio playback and capture: the sound-driver interface, its ALSA implementation and the
// audio blocks built on it.
#pragma once

#include "audio/alsa_object.h"
#include "audio/audio_blocks.h"
#include "audio/sound_object.h"
