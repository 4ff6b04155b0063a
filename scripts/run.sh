#!/usr/bin/env bash
# Builds the client and starts it in this terminal; arguments go to zirt (see zirt --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset normal >/dev/null
cmake --build --preset normal --target zirt -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec build/normal/src/zirt "$@"
