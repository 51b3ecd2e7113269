#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Arguments go to the game
# (see `scripts/play.sh --help`).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target gloopolis >&2
exec build/release/gloopolis "$@"
