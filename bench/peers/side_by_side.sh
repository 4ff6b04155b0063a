#!/bin/sh
# Runs zirt and the two peers (tf5, tintin++) side by side through the shared flood harness, in
# every setting of the comparison (20 MB: 10 triggers CR LF, 50 triggers CR LF, 10 triggers bare
# LF), interleaved: each round runs every setting once for every client. Then prints the harness's
# table of medians and the ratios of zirt against the faster peer.
#
# usage: bench/peers/side_by_side.sh [--runs N] [--mb N] [--out FILE] [--reply-all-check]
#   --runs N            rounds (default 5), --mb N stream size (default 20)
#   --out FILE          the per-run JSON lines (default bench/results/side_by_side-DATE.jsonl)
#   --reply-all-check   one more round in which every trigger answers (zirt only), so that the
#                       harness checks every trigger's firings, not only the hungry ones
# Environment: BENCH_HARNESS (default ../shared/bench beside the project), ZIRT_BIN (see zirt.sh), TMPDIR.
# Installs the peers with apt-get when they are missing (as root).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
harness=${BENCH_HARNESS:-$(cd "$(dirname "$0")" && pwd)/../../../shared/bench}
runs=5 mb=20 out= check=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --reply-all-check) check=1; shift ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
[ -x "$harness/run_peer.sh" ] || { echo "side_by_side.sh: no harness in $harness" >&2; exit 2; }
if ! command -v tf5 >/dev/null || { ! command -v tt++ >/dev/null && [ ! -x /usr/games/tt++ ]; }; then
  [ "$(id -u)" = 0 ] || { echo "side_by_side.sh: install tf5 and tintin++ (as root)" >&2; exit 2; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y tf5 tintin++ >/dev/null
fi
mkdir -p "$here/../results"
out=${out:-$here/../results/side_by_side-$(date -u +%Y%m%dT%H%M).jsonl}
zirt=$here/zirt.sh
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rc=0 r=1
while [ "$r" -le "$runs" ]; do
  echo "side_by_side.sh: round $r of $runs" >&2
  for setting in 10:crlf 50:crlf 10:lf; do
    k=${setting%%:*} eol=${setting#*:}
    for client in "$zirt" tf5 tintin; do
      "$harness/run_peer.sh" --runs 1 --mb "$mb" --triggers "$k" --eol "$eol" --out "$out" \
        "$client" >/dev/null || rc=1
    done
  done
  r=$((r + 1))
done
if [ "$check" = 1 ]; then
  "$harness/run_peer.sh" --runs 1 --mb "$mb" --reply-all --out "$out" "$zirt" >/dev/null || rc=1
fi
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) CPUs)"
echo "results: $out"
python3 "$harness/benchtool.py" table "$out"
echo
python3 "$here/ratios.py" "$harness" "$out"
exit $rc
