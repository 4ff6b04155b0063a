#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each fuzz target over its corpus in fuzz/corpus/NAME plus the inputs it makes up, for the
# given time each, up to five at once, one core each. A crash, a hang (an input running longer
# than 25 s), a leak or a sanitizer report fails the run; its input is kept in
# build/fuzz/artifacts/NAME/ and the target's log named.
# Usage: scripts/fuzz.sh [seconds] [target ...]   (default: 20 s, every target)
# New inputs go to build/fuzz/found/NAME/, never into the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] &&
    targets=(profile_fuzz script_fuzz receive_fuzz settings_fuzz terminal_input_fuzz)

build_log=$(mktemp)
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j 6; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"

# Each input's fresh directory goes in TMPDIR: a tmpfs keeps the settings writes' fsync cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
# A small quarantine keeps the per-input leak checks quick.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
    local name=$1
    local out=$root/build/fuzz
    mkdir -p "$out/found/$name" "$out/artifacts/$name" "$out/logs"
    local max_len=4096
    [ "$name" = receive_fuzz ] && max_len=16384
    "$out/fuzz/$name" -max_total_time="$seconds" -timeout=25 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
        "$out/found/$name" "$root/fuzz/corpus/$name" >"$out/logs/$name.log" 2>&1
}

pids=()
names=()
status=0
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge 5 ]; do
        sleep 1
    done
    run_one "$name" &
    pids+=($!)
    names+=("$name")
done
for i in "${!pids[@]}"; do
    log=build/fuzz/logs/${names[$i]}.log
    if wait "${pids[$i]}"; then
        runs=$(grep -a -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
        cov=$(grep -a -E '^#[0-9]+.*DONE' "$log" | sed -E 's/.*cov: ([0-9]+).*/\1/' || true)
        echo "[fuzz] ${names[$i]}: clean, ${runs:-?} runs, coverage ${cov:-?} (${seconds} s)"
    else
        echo "[fuzz] ${names[$i]}: FAILED, see $log" >&2
        grep -a -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 >&2 || true
        status=1
    fi
done
exit $status
