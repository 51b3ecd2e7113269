#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
# Usage: scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -R Physics
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)
# Compiler cache hits for any checkout folder (paths inside the tree are hashed relative to it).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
preset=${GLOOPOLIS_PRESET:-ci}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

# Screenshot tests need a display: start a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  export DISPLAY=:97
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
fi

ctest --test-dir "build/$preset" --output-on-failure -j "$jobs" --timeout 600 "$@"

# The whole run (no ctest arguments) also fuzzes each libFuzzer target for a short time, in a
# separate clang build of just the fuzz targets (the main build may be gcc). GLOOPOLIS_CI_FUZZ=0
# skips it; without clang's libFuzzer it is skipped with a note.
if [ $# -eq 0 ] && [ "${GLOOPOLIS_CI_FUZZ:-1}" != 0 ]; then
  if command -v clang++ >/dev/null 2>&1 &&
     [ -n "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null | grep /)" ] &&
     [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs" --target gloopolis-fuzz-profile gloopolis-fuzz-loc gloopolis-fuzz-scene
    ctest --test-dir build/fuzz --output-on-failure -j "$jobs" -L '^fuzz$'
  else
    echo "test.sh: clang's libFuzzer is not installed; the fuzz targets ran only on their corpora" >&2
  fi
fi

# The whole run also builds the browser version and plays it in headless chromium
# (scripts/web.sh). GLOOPOLIS_CI_WEB=0 skips it; without emscripten or chromium it is skipped
# with a note.
if [ $# -eq 0 ] && [ "${GLOOPOLIS_CI_WEB:-1}" != 0 ]; then
  if command -v emcc >/dev/null 2>&1 && { [ -x /usr/bin/chromium ] || [ -n "${CHROMIUM:-}" ]; }; then
    ./scripts/web.sh build
    ./scripts/web.sh test
  else
    echo "test.sh: emscripten or chromium is not installed; the browser tests were skipped" >&2
  fi
fi
