#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and test.
# Idempotent: packages already present are skipped. Runs apt as root or through sudo.
# GLOOPOLIS_CI_WEB=0 leaves out the browser build's packages (emscripten, chromium, ...).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libbullet-dev librecast-dev
  libsdl2-dev libepoxy-dev libopenal-dev libfreetype-dev fonts-dejavu-core
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcli11-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri
)
# The browser build (scripts/web.sh): the compiler, dpkg-dev and tcl to unpack Debian's library
# sources and make SQLite's one-file source, and the browser its tests drive.
WEB_PACKAGES=(emscripten dpkg-dev tcl chromium)
if [ "${GLOOPOLIS_CI_WEB:-1}" != 0 ]; then PACKAGES+=("${WEB_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
