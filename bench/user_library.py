#!/usr/bin/env python3
"""What a library of user presets costs every instance, for one or more builds.

Runs velora_library_bench (built with the plug-in: build*/tools/velora_library_bench) for each library size, the
builds alternating within every round so a busy machine weighs on each alike, and prints a Markdown table: the
median over the rounds of each round's median, with the lowest and highest round in brackets.

  python3 bench/user_library.py build-before/tools/velora_library_bench build-after/tools/velora_library_bench
  python3 bench/user_library.py --presets 20000 --instances 2 --rounds 2 BENCH...
"""
import argparse
import statistics
import subprocess
import sys

FIELDS = ["presets", "instances", "start", "start_low", "start_high", "mb", "mb_low", "mb_high", "program_list",
          "user_program", "menu", "menu_low", "menu_high"]


def run(bench, presets, instances, menus):
    out = subprocess.run([bench, "--presets", str(presets), "--instances", str(instances), "--menus", str(menus)],
                         check=True, capture_output=True, text=True).stdout.strip().splitlines()[-1]
    return dict(zip(FIELDS, (float(x) for x in out.split("\t"))))


def cell(values, digits):
    mid = statistics.median(values)
    if len(values) == 1:
        return f"{mid:.{digits}f}"
    return f"{mid:.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("benches", nargs="+", metavar="BENCH", help="velora_library_bench of each build")
    parser.add_argument("--presets", default="1000,5000", help="library sizes, comma separated (default 1000,5000)")
    parser.add_argument("--instances", type=int, default=4, help="instances held at once (default 4)")
    parser.add_argument("--menus", type=int, default=5, help="preset menu openings per round (default 5)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds, the builds alternating (default 3)")
    args = parser.parse_args()
    sizes = [int(s) for s in args.presets.split(",") if s.strip()]

    results = {(b, n): [] for b in args.benches for n in sizes}
    for r in range(args.rounds):
        for n in sizes:
            order = args.benches if r % 2 == 0 else list(reversed(args.benches))
            for b in order:
                results[(b, n)].append(run(b, n, args.instances, args.menus))
                print(f"round {r + 1}/{args.rounds}: {n} presets, {b} done", file=sys.stderr)

    print(f"| build | user presets | start per instance, ms | memory per instance, MB | preset menu, ms "
          f"| host program list, ms | user program chosen, ms |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for n in sizes:
        for b in args.benches:
            rows = results[(b, n)]
            print(f"| {b} | {n} | {cell([r['start'] for r in rows], 0)} | {cell([r['mb'] for r in rows], 1)} "
                  f"| {cell([r['menu'] for r in rows], 0)} | {cell([r['program_list'] for r in rows], 2)} "
                  f"| {cell([r['user_program'] for r in rows], 2)} |")
    print(f"\n{args.instances} instances held at once, {args.menus} menu openings per round, {args.rounds} rounds; "
          "each figure the median of the rounds' medians (lowest-highest round).")


if __name__ == "__main__":
    main()
