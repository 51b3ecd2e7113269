#!/usr/bin/env bash
# Builds the benchmarks (release preset) and prints one table of the game's speed figures:
# whole headless battles per city, scene loads, the road search load test, the render benchmark
# and the core/physics/navigation micro benchmarks, with the machine's core count.
#
# Usage: scripts/bench.sh [FILTER] [google-benchmark flags...]
#   scripts/bench.sh                 # everything (a few minutes)
#   scripts/bench.sh 'Battle|SceneLoad'
#   GLOOPOLIS_BENCH_JSON=out.json scripts/bench.sh   # also keep the raw results
#   GLOOPOLIS_BENCH_BIN=/path/gloopolis-bench scripts/bench.sh  # run a build you already have
set -euo pipefail
cd "$(dirname "$0")/.."

filter=${1:-.}
[ $# -gt 0 ] && shift

# GLOOPOLIS_BENCH_BIN: an already built gloopolis-bench to run instead of building the preset's.
preset=${GLOOPOLIS_PRESET:-release}
bin=${GLOOPOLIS_BENCH_BIN:-}
if [ -z "$bin" ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target gloopolis-bench >&2
  bin="build/$preset/gloopolis-bench"
fi

raw=${GLOOPOLIS_BENCH_JSON:-$(mktemp /tmp/gloopolis-bench-XXXXXX.json)}
# The render benchmark needs a display; give it a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  export DISPLAY=:98
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  sleep 1
fi

"$bin" --benchmark_filter="$filter" --benchmark_out="$raw" \
  --benchmark_out_format=json --benchmark_format=console "$@" >&2

python3 - "$raw" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
ctx = data.get("context", {})
print(f"\nmachine: {ctx.get('num_cpus', '?')} cores (nproc), {ctx.get('mhz_per_cpu', '?')} MHz, "
      f"{ctx.get('date', '')}")
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
rows = []
for b in data.get("benchmarks", []):
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "mean":
        continue
    label = b.get("label", "")
    name = b["name"] + (f" [{label[:40]}]" if label else "")
    if b.get("error_occurred"):
        rows.append((name, "ERROR", b.get("error_message", "")))
        continue
    time = f"{b['real_time']:.3g} {b['time_unit']}"
    counters = "  ".join(f"{k}={v:.4g}" if isinstance(v, float) else f"{k}={v}"
                         for k, v in b.items() if k not in skip and isinstance(v, (int, float)))
    rows.append((name, time, counters))
width = max([len(r[0]) for r in rows] + [9])
print(f"{'benchmark':<{width}}  {'time':>12}  figures")
print("-" * (width + 16 + 40))
for name, time, counters in rows:
    print(f"{name:<{width}}  {time:>12}  {counters}")
EOF
