#!/usr/bin/env bash
# Builds ZIRT and runs every test, in the normal build and under the sanitizers, then each fuzz
# target for a short smoke time (scripts/fuzz.sh; FUZZ_SECONDS, default 20).
# Usage: scripts/test.sh [preset ...]   (default: normal asan fuzz; "fuzz" is the smoke run)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(normal asan fuzz)
jobs=$(nproc 2>/dev/null || echo 2)

summaries=()
status=0
for preset in "${presets[@]}"; do
    if [ "$preset" = fuzz ]; then
        log=$(mktemp)
        if ! bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" 2>&1 | tee "$log"; then
            status=1
        fi
        clean=$(grep -c ': clean' "$log" || true)
        failed=$(grep -c 'FAILED' "$log" || true)
        summaries+=("[fuzz] $clean targets clean, $failed failed")
        rm -f "$log"
        continue
    fi
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    log=$(mktemp)
    if ! ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"; then
        status=1
    fi
    summaries+=("[$preset] $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
    rm -f "$log"
done

echo
printf '%s\n' "${summaries[@]}"
exit $status
