#!/usr/bin/env bash
# Builds ZIRT and starts it in this terminal. With no arguments it starts the bundled demo host on
# a free loopback port and connects to it as "Hero" with the example script; the host stops again
# when ZIRT ends, however it ends. With arguments, they go to zirt as they are (see zirt --help).
# ZIRT runs in the directory this was started from, so its logs land there.
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset normal >/dev/null
cmake --build --preset normal --target zirt zirt-demo-host -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
zirt="$root/build/normal/src/zirt"
cd "$here"
if [ $# -gt 0 ]; then
    exec "$zirt" "$@"
fi

host_log=$(mktemp -t zirt-demo-host.XXXXXX)
coproc HOST { exec "$root/build/normal/tools/demo-host/zirt-demo-host" --telnet --colour 0 2>"$host_log"; }
host_pid=$HOST_PID
stop_host() {
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
    rm -f "$host_log"
}
trap stop_host EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if ! read -r -t 10 port <&"${HOST[0]}"; then
    echo "run.sh: the demo host did not start:" >&2
    cat "$host_log" >&2
    exit 1
fi
"$zirt" 127.0.0.1 "$port" "$root/examples/demo.zrt" -c=Hero -p=demo
