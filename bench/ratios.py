#!/usr/bin/env python3
"""Pairs our rows with the peer's in one Google Benchmark JSON report and
prints each pair as a Markdown table row: the medians over repetitions with
their range, and the ratio ours/peer of every repetition round (run with
--benchmark_enable_random_interleaving, round i of both rows ran together)
as its median and range, of wall time and, beside it, of CPU time (which
leaves out the time a loaded machine kept the pinned core from the program).

usage: ratios.py REPORT.json LABEL=OURS_RUN,PEER_RUN ...
"""
import json
import statistics
import sys


def times(report, name):
    by_round = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration" and b["run_name"] == name:
            by_round[b.get("repetition_index", 0)] = b["real_time"], b["time_unit"], b["cpu_time"]
    if not by_round:
        sys.exit(f"no run named {name}")
    return by_round


def show(values, unit):
    def f(v):
        return f"{v:.3g}" if v < 100 else f"{v:.0f}"
    return f"{f(statistics.median(values))} {unit} ({f(min(values))}–{f(max(values))})"


def main():
    report = json.load(open(sys.argv[1]))
    print("| case | ours | peer | ratio ours/peer | ratio of CPU times |")
    print("|---|---|---|---|---|")
    for spec in sys.argv[2:]:
        label, pair = spec.split("=", 1)
        ours_name, peer_name = pair.split(",")
        ours, peer = times(report, ours_name), times(report, peer_name)
        rounds = sorted(set(ours) & set(peer))
        unit = ours[rounds[0]][1]
        o = [ours[r][0] for r in rounds]
        p = [peer[r][0] for r in rounds]
        ratio = [a / b for a, b in zip(o, p)]
        cpu = [ours[r][2] / peer[r][2] for r in rounds]
        print(f"| {label} | {show(o, unit)} | {show(p, unit)} | "
              f"{statistics.median(ratio):.2f} ({min(ratio):.2f}–{max(ratio):.2f}) | "
              f"{statistics.median(cpu):.2f} ({min(cpu):.2f}–{max(cpu):.2f}) |")


if __name__ == "__main__":
    main()
