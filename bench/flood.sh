#!/usr/bin/env bash
# The flood benchmark of the whole program (see bench/README.md). By default through the shared
# flood harness and zirt's adapter (bench/peers/zirt.sh), as the side-by-side comparison runs it:
# RUNS runs for the wall time, CPU time and peak memory, then RUNS runs with zirt under perf record
# for the share of its samples spent drawing the screen (draw_screen_if_due, with what it calls).
# With --demo, zirt_flood_bench against the demo host's --flood instead (no harness needed).
# Usage: bench/flood.sh [--mb N] [--runs N] [--triggers K] [--eol crlf|lf]
#        bench/flood.sh --demo [MB] [RUNS] [--firing]
# Environment: BENCH_HARNESS (default ../shared/bench beside the project), FREQUENCY (perf's rate, 2000), TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake --preset normal >/dev/null
cmake --build --preset normal --target zirt zirt-demo-host zirt_flood_bench -j6 >/dev/null
zirt=$root/build/normal/src/zirt
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

drawing_share() {  # perf data file, label
    perf report -i "$1" --children --stdio --comm zirt 2>/dev/null |
        awk -v run="$2" '
            /^# Samples:/ { samples = $3 }
            /^ +[0-9.]+%/ && / run_main_loop$/ { loop = $1 }
            /^ +[0-9.]+%/ && /draw_screen_if_due$/ { draw = $1 }
            /^ +[0-9.]+%/ && /TerminalBackend::present/ { present = $1 }
            END { printf "perf run %s: %s samples, main loop %s, drawing %s (of it curses and writes %s)\n",
                         run, samples, loop, draw, present }'
}

if [ "${1:-}" = --demo ]; then
    shift
    megabytes=${1:-20} runs=${2:-5} firing=${3:-}
    bench=build/normal/bench/zirt_flood_bench
    host=build/normal/tools/demo-host/zirt-demo-host
    for _ in $(seq "$runs"); do
        "$bench" "$zirt" "$host" "$megabytes" $firing
    done
    command -v perf >/dev/null || { echo "perf is not installed: no drawing share"; exit 0; }
    for run in $(seq "$runs"); do
        "$bench" "$zirt" "$host" "$megabytes" $firing -- \
            perf record -F "${FREQUENCY:-2000}" --call-graph dwarf -q -o "$data/$run.data" >/dev/null
        drawing_share "$data/$run.data" "$run"
    done
    exit 0
fi

harness=${BENCH_HARNESS:-$(cd "$(dirname "$0")" && pwd)/../../shared/bench}
[ -x "$harness/run_peer.sh" ] || { echo "flood.sh: no harness in $harness (or use --demo)" >&2; exit 2; }
mb=20 runs=5 triggers=10 eol=crlf
while [ $# -gt 0 ]; do
    case $1 in
        --mb) mb=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --triggers) triggers=$2; shift 2 ;;
        --eol) eol=$2; shift 2 ;;
        *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
setting=(--mb "$mb" --triggers "$triggers" --eol "$eol")
"$harness/run_peer.sh" --runs "$runs" "${setting[@]}" "$root/bench/peers/zirt.sh" | tail -n 1
command -v perf >/dev/null || { echo "perf is not installed: no drawing share"; exit 0; }
for run in $(seq "$runs"); do
    printf '#!/bin/sh\nexec perf record -F %s --call-graph dwarf -q -o %s -- %s "$@"\n' \
        "${FREQUENCY:-2000}" "$data/$run.data" "$zirt" > "$data/zirt-under-perf"
    chmod +x "$data/zirt-under-perf"
    ZIRT_BIN=$data/zirt-under-perf "$harness/run_peer.sh" --runs 1 "${setting[@]}" \
        "$root/bench/peers/zirt.sh" >/dev/null
    drawing_share "$data/$run.data" "$run"
done
