#!/usr/bin/env python3
"""The exact optimum of each allocation day that bench_allocation wrote as an integer programme.

    build/release/bench/bench_allocation [workload folder] --write-models MODELS
    python3 bench/allocation_optimum.py MODELS [seconds]
    build/release/bench/bench_allocation [workload folder] --rules-only --optima MODELS/optima.tsv

Solves every MODELS/*.lp with CBC (Debian package coinor-cbc), at most `seconds` (default 60)
each, and writes MODELS/optima.tsv: the day, the best plan found, the solver's bound, and
"proven" when the two meet, else "limit".
"""
import glob
import os
import re
import subprocess
import sys
import time


def solve(path, seconds):
    started = time.monotonic()
    try:
        # CBC keeps its limit in the search, not always while reading and
        # preparing a large model: a day it has not solved by three times
        # the limit has no figure.
        run = subprocess.run(["cbc", path, "sec", str(seconds), "solve"],
                             capture_output=True, text=True, check=False, timeout=3 * seconds)
        text = run.stdout
    except subprocess.TimeoutExpired:
        text = ""
    elapsed = time.monotonic() - started
    best = re.search(r"^Objective value:\s+(-?[\d.e+]+)", text, re.M)
    best = round(float(best.group(1))) if best else -1
    proven = "Result - Optimal solution found" in text
    bound = best
    if not proven:
        # A maximisation's bound, as CBC reports it when stopped early.
        found = re.search(r"^(?:Upper|Lower) bound:\s+(-?[\d.e+]+)", text, re.M)
        if found:
            bound = int(abs(float(found.group(1))) + 1e-6)
    return best, bound, proven, elapsed


def main():
    folder = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    rows = []
    for path in sorted(glob.glob(os.path.join(folder, "*.lp"))):
        name = os.path.basename(path)[:-3]
        best, bound, proven, elapsed = solve(path, seconds)
        status = "proven" if proven else "limit"
        print(f"{name:26s} {best:6d} {bound:6d} {status:6s} {elapsed:7.1f} s", flush=True)
        rows.append(f"{name}\t{best}\t{bound}\t{status}\t{elapsed:.1f}\n")
    with open(os.path.join(folder, "optima.tsv"), "w") as out:
        out.writelines(rows)


if __name__ == "__main__":
    main()
