#pragma once
// The browser build's stand-in for libepoxy: WebGL 2 is OpenGL ES 3.0 and emscripten links its
// functions directly, so there is nothing to load at run time.
#include <GLES3/gl3.h>

inline int epoxy_gl_version() { return 30; }
