#!/usr/bin/env bash
# The flood benchmark of the whole program (see bench/README.md): builds the normal preset, runs
# zirt_flood_bench RUNS times for the wall and CPU time, then RUNS times under perf record and
# reports which share of zirt's samples fall in drawing the screen (draw_screen_if_due, with what
# it calls: composing the windows into the cell grid, curses, the writes to the terminal).
# Usage: bench/flood.sh [MB] [RUNS] [--firing]     (defaults: 20 MB, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-20}
runs=${2:-5}
firing=${3:-}
cmake --preset normal >/dev/null
cmake --build --preset normal --target zirt zirt-demo-host zirt_flood_bench -j "$(nproc)" >/dev/null
bench=build/normal/bench/zirt_flood_bench
zirt=build/normal/src/zirt
host=build/normal/tools/demo-host/zirt-demo-host

for _ in $(seq "$runs"); do
    "$bench" "$zirt" "$host" "$megabytes" $firing
done
if ! command -v perf >/dev/null; then
    echo "perf is not installed: no drawing share"
    exit 0
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for run in $(seq "$runs"); do
    "$bench" "$zirt" "$host" "$megabytes" $firing -- \
        perf record -F "${FREQUENCY:-2000}" --call-graph dwarf -q -o "$data/$run.data" >/dev/null
    perf report -i "$data/$run.data" --children --stdio --comm zirt 2>/dev/null |
        awk -v run="$run" '
            /^# Samples:/ { samples = $3 }
            /^ +[0-9.]+%/ && / run_main_loop$/ { loop = $1 }
            /^ +[0-9.]+%/ && /draw_screen_if_due$/ { draw = $1 }
            /^ +[0-9.]+%/ && /TerminalBackend::present/ { present = $1 }
            END { printf "perf run %s: %s samples, main loop %s, drawing %s (of it curses and writes %s)\n",
                         run, samples, loop, draw, present }'
done
