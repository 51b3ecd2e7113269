#!/usr/bin/env bash
# Long fuzzing runs: builds the libFuzzer targets with clang (the fuzz preset) and runs one
# target, or each in turn, for SECONDS (default 300). New inputs collect in the build's corpus
# folder (reused by later runs and by the short CI runs); crashes land in fuzz-artifacts/NAME/,
# and are kept by copying them to fuzz/regressions/NAME/ (every build then replays them).
#
# Usage: scripts/fuzz.sh profile|loc|scene|all [SECONDS] [libFuzzer flags...]
#   scripts/fuzz.sh all 600
#   scripts/fuzz.sh scene 120 -jobs=4 -workers=4
#   GLOOPOLIS_FUZZ_BUILD=/path/to/build scripts/fuzz.sh loc   # an existing clang fuzz build
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
seconds=${2:-300}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
case "$target" in
  profile|loc|scene) targets=("$target") ;;
  all) targets=(profile loc scene) ;;
  *) echo "usage: scripts/fuzz.sh profile|loc|scene|all [SECONDS] [libFuzzer flags...]" >&2; exit 2 ;;
esac

build=${GLOOPOLIS_FUZZ_BUILD:-build/fuzz}
if [ -z "${GLOOPOLIS_FUZZ_BUILD:-}" ]; then
  cmake --preset fuzz >/dev/null
fi
cmake --build "$build" -j "$(nproc)" $(printf -- '--target gloopolis-fuzz-%s ' "${targets[@]}") >&2

data=data
status=0
for name in "${targets[@]}"; do
  case "$name" in
    profile) seeds=(fuzz/corpus/profile) ;;
    loc) seeds=(fuzz/corpus/loc "$data/JsonData") ;;
    scene) seeds=(fuzz/corpus/scene "$data/templates" "$data/scenes/test") ;;
  esac
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzzing $name for ${seconds}s (corpus $corpus, crashes in $artifacts)" >&2
  if ! "$build/gloopolis-fuzz-$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "${seeds[@]}"; then
    echo "== $name: a finding, see $artifacts" >&2
    status=1
  fi
done
exit $status
