#!/usr/bin/env python3
"""How long the longest settings ring, against the tail the plug-in reports to the host.

  tail_survey.py [--build DIR] [--seconds S] [--fx]
  tail_survey.py --grid [--build DIR] [--seconds S] [--seed N]

Renders an impulse through the built VST3 (wet only, filters open, no pre-delay, no FX) at decay 25 on the longest
positions, with the macros at 50 and at 100, and prints the time the output takes to fall 90 dB under its peak
(0.05 s windows) beside the tail the plug-in reports for the same settings (the render tool's tail_s, as the VST3 host reads it; a build without it shows -). Renders go
to a scratch folder. --fx instead measures what each FX type adds at full feedback, time and depth, on a short
decay (Berry Holonomy I at knob 0.1) against the same with the FX off. --grid renders every algorithm and position at
decay 25 with the macros at 0/0/0, 50/50/50, 100/100/100 and at one random setting (seeded), and lists the settings
whose fall outlasts the reported tail, with the level at the reported time below the peak.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import survey  # noqa: E402

CASES = [(1, 2), (17, 2), (10, 2)]   # Chartres III, Pulsar III, Sunflower III


def time_to_fall(tools, wav, db_down):
    out = subprocess.run([tools.measure, "levels", wav, "--window", "0.05"], capture_output=True, text=True).stdout
    levels = [float(line.split()[2]) for line in out.split("\n") if line.strip()]
    top = max(levels)
    above = [i for i, d in enumerate(levels) if d > top - db_down]
    return 0.05 * (max(above) + 1), levels[-1] - top


def fx_tails(tools, args):
    types = [None] + list(range(12))
    with tempfile.TemporaryDirectory() as scratch:
        def one(index):
            sets = [s for s in survey.NEUTRAL if not s.startswith("fxEnabled")] + survey.algo_sets(0, 0) + ["decay=0.1"]
            if types[index] is not None:
                sets += ["fxEnabled=@1", "fxType=%d" % types[index], "fxFeedback=100", "fxTune=100", "fxDepth=100"]
            wav = os.path.join(scratch, "fx-%d.wav" % index)
            tools.run_render(wav, sets, ["--noise", "impulse", "--seconds", "0.01", "--tail", "30"])
            return types[index], time_to_fall(tools, wav, 90.0)[0]

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(one, range(len(types))))
    print("| FX 1 type | time to -90 dB s |")
    print("|---|---:|")
    for t, fall in rows:
        print("| %s | %.2f |" % ("off" if t is None else t + 1, fall))


def time_and_level_at(tools, wav, db_down, at_seconds):
    out = subprocess.run([tools.measure, "levels", wav, "--window", "0.05"], capture_output=True, text=True).stdout
    levels = [float(line.split()[2]) for line in out.split("\n") if line.strip()]
    top = max(levels)
    above = [i for i, d in enumerate(levels) if d > top - db_down]
    i = min(int(at_seconds / 0.05), len(levels) - 1)
    return 0.05 * (max(above) + 1), max(levels[i:]) - top


def grid(tools, args):
    import random
    rnd = random.Random(args.seed)
    settings = []
    for u in range(22):
        for p in range(3):
            for m in ((0, 0, 0), (50, 50, 50), (100, 100, 100),
                      tuple(round(rnd.uniform(0, 100), 1) for _ in range(3))):
                settings.append((u, p, m))
    with tempfile.TemporaryDirectory() as scratch:
        def one(index):
            u, p, m = settings[index]
            sets = survey.NEUTRAL + ["algoMod%d=%g" % (i + 1, m[i]) for i in range(3)] + survey.algo_sets(u, p) + ["decay=25"]
            wav = os.path.join(scratch, "ir-%d.wav" % index)
            cmd = [tools.render, "--plugin", tools.plugin, "--bits", "32", "--out", wav, "--quiet", "--noise", "impulse",
                   "--seconds", "0.01", "--tail", "%.1f" % args.seconds] + sum((["--set", s] for s in sets), [])
            summary = subprocess.run(cmd, check=True, capture_output=True, text=True,
                                     env=dict(os.environ, HOME=tools.home)).stdout
            reported = float(next(kv.split("=")[1] for kv in summary.split() if kv.startswith("tail_s=")))
            fall, after = time_and_level_at(tools, wav, 90.0, reported)
            os.remove(wav)
            return u, p, m, fall, reported, after

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(one, range(len(settings))))
    short = [r for r in rows if r[3] > r[4]]
    print("%d of %d settings outlast the reported tail; reported over fall: median %.2f, largest %.2f" % (
        len(short), len(rows), sorted(r[4] / r[3] for r in rows)[len(rows) // 2], max(r[4] / r[3] for r in rows)))
    print("| algorithm | pos | macros | time to -90 dB s | reported tail s | loudest after it, dB under the peak |")
    print("|---|---|---|---:|---:|---:|")
    for u, p, m, fall, reported, after in sorted(rows, key=lambda r: r[3] - r[4], reverse=True)[:args.top]:
        print("| %s | %s | %s | %.1f | %.1f | %.1f |" % (survey.NAMES[u], "I" * (p + 1), "/".join("%g" % x for x in m),
                                                      fall, reported, after))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(survey.ROOT, "build"))
    ap.add_argument("--seconds", type=float, default=150.0, help="length of the render after the impulse")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--fx", action="store_true", help="the time each FX type adds to the fall instead")
    ap.add_argument("--grid", action="store_true", help="every algorithm and position at the macros' corners")
    ap.add_argument("--seed", type=int, default=34)
    ap.add_argument("--top", type=int, default=10, help="rows listed by --grid")
    args = ap.parse_args()
    tools = survey.Tools(args.build)
    if args.fx:
        return fx_tails(tools, args)
    if args.grid:
        return grid(tools, args)
    settings = [(u, p, m) for u, p in CASES for m in (50, 100)]
    with tempfile.TemporaryDirectory() as scratch:
        def one(index):
            u, p, m = settings[index]
            sets = survey.NEUTRAL + ["algoMod%d=%g" % (i + 1, m) for i in range(3)] + survey.algo_sets(u, p) + ["decay=25"]
            wav = os.path.join(scratch, "ir-%d.wav" % index)
            cmd = [tools.render, "--plugin", tools.plugin, "--bits", "32", "--out", wav, "--quiet", "--noise", "impulse",
                   "--seconds", "0.01", "--tail", "%.1f" % args.seconds] + sum((["--set", s] for s in sets), [])
            summary = subprocess.run(cmd, check=True, capture_output=True, text=True,
                                     env=dict(os.environ, HOME=tools.home)).stdout
            reported = next((kv.split("=")[1] for kv in summary.split() if kv.startswith("tail_s=")), "-")
            fall, end = time_to_fall(tools, wav, 90.0)
            return u, p, m, fall, end, reported

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(one, range(len(settings))))
    print("| algorithm | pos | macros | time to -90 dB s | level at the end dB | reported tail s |")
    print("|---|---|---|---:|---:|---:|")
    for u, p, m, fall, end, reported in rows:
        print("| %s | %s | %d | %.1f | %.1f | %s |" % (survey.NAMES[u], "I" * (p + 1), m, fall, end, reported))


if __name__ == "__main__":
    main()
