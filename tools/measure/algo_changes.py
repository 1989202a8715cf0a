#!/usr/bin/env python3
"""Algorithm and position changes during a held note, through the built plug-in: seeded random changes between all 22
algorithms and their three positions, at a random decay with the three macros drawn towards their tops (where the
tanks modulate, diffuse and feed back hardest), plus the changes issue reports named.

  algo_changes.py [--build DIR] [--plugin VST3] [--count N] [--seed S] [--rate HZ] [--oversampling 0|1|2] [--jobs N] [--top N]
  algo_changes.py --named ...          only the named changes

Each case renders a 220 Hz sine at -12 dBFS, wet only (the neutral chain of survey.py), with the change at 3.0 s, and
takes the peak above 3 kHz from 20 ms before the change to 250 ms after it, against the LARGER of the same peak in the
renders held at the old and at the new setting. A click as issue reports count it: above -70 dBFS and more than 20 dB
over both held renders; the engine tests' stricter count (more than 6 dB over both) is printed too.
Run from the repository root after a build (build/ by default); renders go to a scratch folder.
"""
import argparse
import concurrent.futures
import os
import random
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import survey  # noqa: E402  (the render and measure tools, the neutral chain)

CHANGE_AT = 3.0
SECONDS = 3.3
POS = ["I", "II", "III"]

# (user-facing algorithm, position) before and after, decay, macros: the changes issue reports named.
NAMED = [((16, 2), (4, 2), 11.61, (97.3, 36.8, 88.9)),
         ((9, 1), (9, 2), 14.46, (86.1, 89.2, 16.3))]


def high_macro(rnd):
    """0..100, drawn towards the top: half of the draws above 80."""
    return 100.0 * (1.0 - rnd.random() ** 3.1)


def random_cases(count, seed):
    rnd = random.Random(seed)
    cases = []
    while len(cases) < count:
        a = (rnd.randrange(22), rnd.randrange(3))
        # Half the changes stay on the algorithm and move its position, half go to another algorithm.
        b = (a[0], rnd.choice([p for p in range(3) if p != a[1]])) if rnd.random() < 0.5 else \
            (rnd.choice([u for u in range(22) if u != a[0]]), rnd.randrange(3))
        decay = round(10 ** rnd.uniform(-0.3, 1.4), 2)
        macros = tuple(round(high_macro(rnd), 1) for _ in range(3))
        cases.append((a, b, decay, macros))
    return cases


def name_of(case):
    (ua, pa), (ub, pb), decay, macros = case
    return "%s %s -> %s %s, decay %.2f, macros %s" % (survey.NAMES[ua], POS[pa], survey.NAMES[ub], POS[pb], decay,
                                                       "/".join("%.1f" % m for m in macros))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(survey.ROOT, "build"))
    ap.add_argument("--plugin", default="", help="another VST3 bundle than the build's (a copy kept from before a change)")
    ap.add_argument("--count", type=int, default=120)
    ap.add_argument("--seed", type=int, default=34)
    ap.add_argument("--rate", type=float, default=48000.0)
    ap.add_argument("--oversampling", type=int, default=0, help="the oversampling choice: 0 off, 1 2x, 2 4x")
    ap.add_argument("--named", action="store_true", help="only the changes issue reports named")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--top", type=int, default=10, help="worst cases listed")
    args = ap.parse_args()
    tools = survey.Tools(os.path.abspath(args.build))
    if args.plugin:
        tools.plugin = os.path.abspath(args.plugin)
    cases = NAMED if args.named else NAMED + random_cases(args.count, args.seed)
    common = ["--noise", "sine", "--freq", "220", "--seconds", str(SECONDS), "--rate", "%g" % args.rate]
    window = ["--at", "%.3f" % (CHANGE_AT - 0.015), "--window", "0.265"]  # velora_measure looks 5 ms before --at

    def sets_of(sel, decay, macros):
        return survey.NEUTRAL + ["algoMod%d=%g" % (i + 1, m) for i, m in enumerate(macros)] + \
            survey.algo_sets(*sel) + ["decay=%g" % decay, "oversampling=%d" % args.oversampling]

    with tempfile.TemporaryDirectory(prefix="velora-algo-changes-") as scratch:
        def peak(name, sets, extra):
            out = os.path.join(scratch, name + ".wav")
            tools.run_render(out, sets, common + extra)
            return float(tools.run_measure("click", out, *window)["peak_above_hz_dbfs"])

        def one(index):
            a, b, decay, macros = cases[index]
            before, after = sets_of(a, decay, macros), sets_of(b, decay, macros)
            old = dict(s.split("=", 1) for s in before)
            moves = [x for s in after if old.get(s.split("=", 1)[0]) != s.split("=", 1)[1]
                     for x in ("--at", "%.3f" % CHANGE_AT, s)]
            moved = peak("moved-%d" % index, before, moves)
            held = max(peak("old-%d" % index, before, []), peak("new-%d" % index, after, []))
            return name_of(cases[index]), moved, held

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(one, range(len(cases))))

    rows.sort(key=lambda r: r[1] - r[2], reverse=True)
    loud = sum(moved > max(-70.0, held + 20.0) for _, moved, held in rows)
    strict = sum(moved > max(-70.0, held + 6.0) for _, moved, held in rows)
    print("## %d changes at %g Hz, oversampling choice %d, seed %d: %d clicks (above -70 dBFS and +20 dB), %d above "
          "-70 dBFS and +6 dB, worst rise %+.1f dB, loudest %.1f dBFS\n"
          % (len(rows), args.rate, args.oversampling, args.seed, loud, strict, rows[0][1] - rows[0][2],
             max(r[1] for r in rows)))
    # The clicks first (loudest first), then the largest rises.
    clicks = sorted([r for r in rows if r[1] > max(-70.0, r[2] + 6.0)], key=lambda r: r[1], reverse=True)
    listed = rows if args.named else clicks + [r for r in rows if r not in clicks][:max(args.top - len(clicks), 3)]
    print("| change | peak > 3 kHz dBFS | held old/new dBFS | rise dB |")
    print("|---|---:|---:|---:|")
    for name, moved, held in listed:
        print("| %s | %.1f | %.1f | %+.1f |" % (name, moved, held, moved - held))


if __name__ == "__main__":
    main()
