#pragma once
// Everything game code needs for sound, including reading clips from scene data by name.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioData.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
