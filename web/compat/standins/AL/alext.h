#pragma once
// The browser build's stand-in for OpenAL Soft's extension header: emscripten's OpenAL (on Web
// Audio) has no loopback device, so alcGetProcAddress answers null for its functions and the
// audio backend's loopback mode reports that it cannot open. Only the names the backend uses.
#include <AL/al.h>
#include <AL/alc.h>

#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406

typedef ALCdevice*(*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar* deviceName);
typedef void(*LPALCRENDERSAMPLESSOFT)(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
