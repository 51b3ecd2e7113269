#pragma once
// The gloopolis program: parses the command line, then plays what it asks for (a replay, the
// menu loop, one headless battle, the window, or a headless scene run) through the harness.

namespace app {

// The whole program: parse, set up, run, report. Returns the exit status.
int Main(int argc, const char* const* argv);

}  // namespace app
