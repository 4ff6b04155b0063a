#!/bin/sh
# Adapter for the shared flood harness (run_peer.sh PATH/TO/zirt.sh), run inside its tmux pane as
#   zirt.sh TRIGGERS_JSON WORKDIR
# Writes WORKDIR/bench.zrt from the harness's trigger list, starts a helper that answers the About box and
# the Open dialog with Enter as a player does (keys through tmux), then execs zirt with the
# connection on its command line. The helper leaves the pane's process tree at once (it is not
# the client) and ends when both are answered.
# Environment: ZIRT_BIN (default: the normal preset's build), ZIRT_INI (extra ZIRT.INI lines,
# '|'-separated; the default maximizes the session window as a player who played before has it).
set -eu
triggers=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
bin=${ZIRT_BIN:-$here/../../build/normal/src/zirt}
[ -x "$bin" ] || { echo "zirt.sh: no zirt at $bin (build the normal preset)" >&2; exit 2; }
python3 "$here/zirt_gen.py" "$triggers" "$work/bench.zrt"
config=${XDG_CONFIG_HOME:-$HOME/.config}/zirt
mkdir -p "$config"
printf '%s\n' "[SessionWindow]" "maximize=1" > "$config/ZIRT.INI"
if [ -n "${ZIRT_INI:-}" ]; then
  printf '%s\n' "${ZIRT_INI:-}" | tr '|' '\n' >> "$config/ZIRT.INI"
fi
# Subshell and background: the helper is reparented away from the client.
( "$here/zirt_keys.sh" "$work/keys.log" </dev/null >/dev/null 2>&1 & )
exec "$bin" "$BENCH_HOST" "$BENCH_PORT" "$work/bench.zrt" -c=bench
