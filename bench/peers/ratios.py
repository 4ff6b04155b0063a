#!/usr/bin/env python3
"""ratios.py HARNESS_DIR RUNS.jsonl - zirt against the faster peer in each setting.

The faster peer is the one with the higher median MB/s. Printed: zirt's MB/s over the peer's
(target at least 10), its CPU time and peak RSS over the peer's (targets below 0.1 and 1, the
latter taken against the smaller peer's), and whether every run of zirt was verified.
"""

import sys

sys.path.insert(0, sys.argv[1])
import benchtool  # noqa: E402


def main():
    rows = benchtool.summarize(benchtool._load_records([sys.argv[2]]))
    by_setting = {}
    for s in rows:
        by_setting.setdefault(s["setting"], {})[s["client"]] = s
    print("| setting | zirt MB/s | faster peer | its MB/s | MB/s ratio | CPU ratio | "
          "RSS MiB (zirt / smaller peer) | zirt verified |")
    print("|---|---|---|---|---|---|---|---|")
    for setting in sorted(by_setting):
        clients = by_setting[setting]
        ours = clients.get("zirt")
        peers = [s for c, s in clients.items() if c != "zirt" and s["mb_per_s"]]
        if ours is None or not peers or not ours["mb_per_s"]:
            continue
        fast = max(peers, key=lambda s: s["mb_per_s"])
        small = min(s["client_peak_rss_kb"] for s in peers)
        print("| %s | %.1f | %s | %.2f | %.1fx | %.3f | %.1f / %.1f | %d/%d |" % (
            setting, ours["mb_per_s"], fast["client"], fast["mb_per_s"],
            ours["mb_per_s"] / fast["mb_per_s"], ours["client_cpu_s"] / fast["client_cpu_s"],
            ours["client_peak_rss_kb"] / 1024, small / 1024, ours["verified_runs"], ours["runs"]))


if __name__ == "__main__":
    main()
