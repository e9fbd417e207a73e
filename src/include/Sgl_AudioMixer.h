// The mixer facade: TAudioMixer, its line numbers and mute states.
#pragma once

#include "audio/Sgl_AudioMixer_types.h"
#include "audio/audio_mixer.h"
