#!/usr/bin/env python3
"""Listening in numbers, through the built plug-in: renders with velora_render and measures with velora_measure.

  survey.py decay     [--algos 0-21] [--knobs 2,9.86,25] [--macros alone,together]
                                                           readout seconds against the mid-band (500 Hz-2 kHz) T30
  survey.py tonality  [--algos 0-21] [--knob 9.86]         late-tail tonality of every algorithm and position
  survey.py clicks    [--match RE] [--block N]             peak above 3 kHz around parameter moves during a sine

Run from the repository root after a build (build/ by default; --build DIR for another folder). Renders go to a
scratch folder; nothing in the repository changes.
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A neutral chain around the algorithm: wet only, no pre-delay, filters open, preamp off, centred, macros at 50 %.
NEUTRAL = ["dryLevel=0", "reverbLevel=100", "early=100", "late=100", "lpHz=20000", "hpHz=20", "preampDrive=0",
           "preDelay=0", "width=100", "gain=0", "algoMod1=50", "algoMod2=50", "algoMod3=50", "ducking=0",
           "panX=0", "panY=0", "panZ=0", "fxEnabled=@0", "fx2Enabled=@0", "syncDecay=@0", "syncPreDelay=@0"]

# Short names by user-facing number - 1.
NAMES = ["Berry Holonomy", "Chartres", "Pine Cone", "Mobius Cascade", "Penrose", "Brutalist Modulor", "Conch Shell",
         "Spiral Spring", "Edfu Sanctum", "Studio Classics", "M63 Sunflower", "Hat Monotile", "Rainbow", "Black Hole",
         "Glymphatic Tide", "Time Reflection", "MOF Sponge", "Pulsar Array", "Kilonova", "Treg Hall",
         "Josephson Wells", "Dickson Fjord"]


def u_of(name):
    return NAMES.index(name)


def numbers_of(text, start):
    """The float literals of the C++ table that begins at `start`, up to its closing "};"."""
    body = text[text.index(start):]
    body = body[body.index("=") + 1:body.index("};")]
    return [float(x) for x in re.findall(r"(-?\d+\.\d+)f", body)]


def readout_table(root=ROOT):
    """The decay readout as the plug-in built from `root` has it: the anchor knobs, per algorithm and position the
    seconds there with the macros at 50, and the macro factors (core/DecayMacroFactors.h; a tree without them has a
    readout that ignores the macros). The knob values and macro settings measured (the grid) are in core/DecayGrid.h,
    or beside the tables in a tree from before it had one."""
    core = os.path.join(root, "core")
    text = open(os.path.join(core, "AlgorithmTables.h")).read()
    grid_path = os.path.join(core, "DecayGrid.h")
    grid = open(grid_path).read() if os.path.exists(grid_path) else text
    knobs = numbers_of(grid, "kDecayAnchorKnobs[")
    nums = numbers_of(text, "kDecayReadout[kNumAlgorithms]")
    n = len(knobs)
    rows = [[nums[(u * 3 + p) * n:(u * 3 + p + 1) * n] for p in range(3)] for u in range(22)]
    path = os.path.join(core, "DecayMacroFactors.h")
    if not os.path.exists(path):
        return knobs, rows, [knobs[-1]], [[[[1.0] * 45] for p in range(3)] for u in range(22)]
    factors_text = open(path).read()
    if "kDecayMacroKnobs[" not in grid:
        grid = factors_text
    macro_knobs = numbers_of(grid, "kDecayMacroKnobs[")
    points = int(re.search(r"kNumDecayMacroPoints = (\d+)", grid).group(1))
    f = numbers_of(factors_text, "kDecayMacroFactors[")
    k = len(macro_knobs)
    factors = [[[f[((u * 3 + p) * k + j) * points:((u * 3 + p) * k + j + 1) * points] for j in range(k)]
                for p in range(3)] for u in range(22)]
    return knobs, rows, macro_knobs, factors


def interpolate(xs, ys, x):
    """Straight lines between the points (xs rising), held at the ends."""
    if x <= xs[0]:
        return ys[0]
    for i in range(len(xs) - 1):
        if x <= xs[i + 1]:
            return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i])
    return ys[-1]


def macro_factor(f, macros):
    """The factor one knob value's measurements give at these macros, as core/AlgorithmTables.h computes it."""
    def level(i, lv):
        return f[13 + (lv - 1) * (9, 3, 1)[i]]

    alone, below, above = 1.0, [], []
    for i, m in enumerate(macros):
        e = f[27 + 6 * i:33 + 6 * i]
        alone *= interpolate([0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100],
                             [level(i, 0)] + e[:3] + [1.0] + e[3:] + [level(i, 2)], m)
        below.append(0 if m < 50 else 1)
        above.append((m - 50 * below[i]) * 0.02)
    together = 0.0
    for corner in range(8):
        weight, product, index = 1.0, 1.0, 0
        for i in range(3):
            up = (corner >> i) & 1
            lv = below[i] + up
            weight *= above[i] if up else 1.0 - above[i]
            product *= level(i, lv)
            index = 3 * index + lv
        if weight > 0:
            together += weight * f[index] / product
    return alone * together


def readout(table, u, p, knob, macros=(50, 50, 50)):
    knobs, rows, macro_knobs, factors = table
    macros = [min(max(m, 0.0), 100.0) for m in macros]
    per_knob = [macro_factor(f, macros) for f in factors[u][p]]
    merged = sorted(set(knobs) | set(macro_knobs))
    row = [interpolate(knobs, rows[u][p], k) * interpolate(macro_knobs, per_knob, k) for k in merged]
    return interpolate(merged, row, knob)


# Studio Classics I is a gate: its readout is the length of the burst (until it has fallen 60 dB), not a T30.
GATED = (9, 0)


def algo_sets(u, p):
    bank, a = divmod(u, 11)
    return ["algoBank=@%d" % bank, "algo=@%.6f" % (a / 10.0), "charMode=@%.6f" % (p / 2.0)]


class Tools:
    def __init__(self, build):
        self.render = os.path.join(build, "tools", "velora_render_artefacts", "Release", "velora_render")
        self.measure = os.path.join(build, "velora_measure")
        self.plugin = os.path.join(build, "VeloraReverb_artefacts", "Release", "VST3", "Velora Reverb.vst3")
        self.home = os.path.join(build, "home")
        for path in (self.render, self.measure, self.plugin):
            if not os.path.exists(path):
                sys.exit("missing %s: build first" % path)

    def run_render(self, out, sets, extra):
        cmd = [self.render, "--plugin", self.plugin, "--bits", "32", "--out", out, "--quiet"]
        for s in sets:
            cmd += ["--set", s]
        env = dict(os.environ, HOME=self.home, XDG_DOCUMENTS_DIR=os.path.join(self.home, "Documents"))
        subprocess.run(cmd + extra, check=True, stdout=subprocess.DEVNULL, env=env)

    def run_measure(self, *args):
        out = subprocess.run([self.measure] + list(args), capture_output=True, text=True).stdout
        return dict(kv.split("=") for kv in out.split())


def parse_range(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += list(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


# Macro settings by name, for --macros: the centre, each macro alone at either end, all three together at either end.
MACRO_SETS = {
    "centre": [(50, 50, 50)],
    "alone": [(0, 50, 50), (100, 50, 50), (50, 0, 50), (50, 100, 50), (50, 50, 0), (50, 50, 100)],
    "together": [(0, 0, 0), (100, 100, 100)],
}


def parse_macros(text):
    """'alone,together' or explicit settings such as '0/50/50,100/100/100'."""
    out = []
    for part in text.split(","):
        out += MACRO_SETS[part] if part in MACRO_SETS else [tuple(float(m) for m in part.split("/"))]
    return out


def decay(tools, args, scratch):
    table = readout_table(args.tables or ROOT)
    knobs = [float(k) for k in args.knobs.split(",")]
    settings = parse_macros(args.macros)
    cases = [(u, p, k, m) for u in parse_range(args.algos) for p in range(3) for k in knobs for m in settings]

    def one(index):
        u, p, k, m = cases[index]
        shown = readout(table, u, p, k, m)
        # The truth may be far from the readout: render long enough for a decay several times the one shown.
        tail = min(max(2.1 * shown * args.stretch, 3.0), 60.0) if m == (50, 50, 50) else min(max(6.0 * shown, 4.0), 90.0)
        out = os.path.join(scratch, "ir-%d.wav" % index)
        macro_sets = ["algoMod%d=%g" % (i + 1, v) for i, v in enumerate(m)]
        tools.run_render(out, NEUTRAL + macro_sets + algo_sets(u, p) + ["decay=%.3f" % k],
                         ["--noise", "impulse", "--seconds", "0.01", "--tail", "%.2f" % tail])
        wide = tools.run_measure("decay", out)
        if (u, p) == GATED:
            levels = subprocess.run([tools.measure, "levels", out, "--window", "0.01"], capture_output=True,
                                    text=True).stdout.split("\n")
            db = [float(line.split()[2]) for line in levels if line.strip()]
            top = max(db)
            t = 0.01 * (max(i for i, d in enumerate(db) if d > top - 60.0) + 1)
            return cases[index], shown, t, float(wide["t30"])
        mid = tools.run_measure("decay", out, "--band", "500:2000")
        t = float(mid["t30"]) if float(mid["t30"]) > 0 else float(mid["t20"])
        return cases[index], shown, t, float(wide["t30"])

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(one, range(len(cases))))
    print("| # | algorithm | pos | knob | macros | readout s | mid T30 s | ratio | broadband T30 s |")
    print("|---|---|---|---:|---|---:|---:|---:|---:|")
    off, worst = {}, {}
    for (u, p, k, m), shown, t, wide in rows:
        ratio = t / shown if shown > 0 and t > 0 else float("nan")
        bad = not (0.8 <= ratio <= 1.2)
        group = next((name for name, values in MACRO_SETS.items() if m in values), "/".join("%g" % v for v in m))
        off.setdefault(group, [0, 0])
        off[group][0] += bad
        off[group][1] += 1
        miss = abs(math.log(ratio)) if ratio > 0 else float("inf")   # a render that never fell 25 dB is the worst
        if miss >= worst.get(group, (-1.0, ""))[0]:
            worst[group] = (miss, "%s %s knob %.2f macros %s: shows %.2f s, rings %.2f s" % (
                NAMES[u], "I" * (p + 1), k, "/".join("%g" % v for v in m), shown, t))
        print("| %d | %s | %s | %.2f | %s | %.2f | %.2f | %.2f%s | %.2f |" % (
            u + 1, NAMES[u], "I" * (p + 1), k, "/".join("%g" % v for v in m), shown, t, ratio, " *" if bad else "",
            wide))
    print()
    for group, (bad, total) in off.items():
        print("macros %s: %d of %d cases outside +-20 %%; worst %s" % (group, bad, total, worst[group][1]))


def tonality(tools, args, scratch):
    cases = [(u, p) for u in parse_range(args.algos) for p in range(3)]
    table = readout_table()

    def one(case):
        u, p = case
        # -80 dB takes 1.33 T60; the readout may be half the truth.
        tail = min(max(3.2 * readout(table, u, p, args.knob) * args.stretch, 4.0), 60.0)
        out = os.path.join(scratch, "tone-%d-%d.wav" % case)
        tools.run_render(out, NEUTRAL + algo_sets(u, p) + ["decay=%.3f" % args.knob],
                         ["--noise", "impulse", "--seconds", "0.01", "--tail", "%.2f" % tail])
        return case, tools.run_measure("tonality", out)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(one, cases))
    print("| # | algorithm | pos | tonality | line Hz | T30 s |")
    print("|---|---|---|---:|---:|---:|")
    for (u, p), m in rows:
        flag = " *" if float(m["tonality"]) > 0.2 else (" (never fell 80 dB)" if float(m["tonality"]) < 0 else "")
        print("| %d | %s | %s | %s%s | %s | %s |" % (u + 1, NAMES[u], "I" * (p + 1), m["tonality"], flag, m["line_hz"],
                                                   m["t30"]))


# Parameter moves during a 220 Hz sine at -12 dBFS, wet only; each is compared with the render that holds the start
# value. (name, settings or None for factory preset 0, move arguments of velora_render)
def click_cases():
    cases = []
    for u in range(22):
        cases.append(("%s position I->III" % NAMES[u], algo_sets(u, 0) + ["decay=5"],
                      ["--at", "1.0", "charMode=@1"]))
    cases += [("preset 0 decay drag 2->12", None, ["--sweep", "1.0", "1.4", "decay=2:12"]),
              ("Conch Shell decay 5->20", algo_sets(u_of("Conch Shell"), 1) + ["decay=5"], ["--at", "1.0", "decay=20"])]
    for name in ("Conch Shell", "M63 Sunflower", "Hat Monotile", "Pulsar Array"):
        for m in (1, 2, 3):
            cases.append(("%s macro %d sweep" % (name, m), algo_sets(u_of(name), 1) + ["decay=5"],
                          ["--sweep", "1.0", "1.3", "algoMod%d=20:80" % m]))
    # Every knob of every Nova algorithm (position II): the decay knob dragged and each macro swept.
    for u in range(11, 22):
        cases.append(("%s decay sweep 5->20" % NAMES[u], algo_sets(u, 1) + ["decay=5"],
                      ["--sweep", "1.0", "1.3", "decay=5:20"]))
        for m in (1, 2, 3):
            if NAMES[u] not in ("Hat Monotile", "Pulsar Array"):
                cases.append(("%s macro %d sweep" % (NAMES[u], m), algo_sets(u, 1) + ["decay=5"],
                              ["--sweep", "1.0", "1.3", "algoMod%d=20:80" % m]))
    # Kilonova's position acts without a fade; at a short decay its positions mix the early and long clouds apart.
    # (Its position III turns a held sine into harmonics above 3 kHz by design, so the moves stay between I and II.)
    for a, b in ((0, 1), (1, 0)):
        cases.append(("Kilonova position %s->%s at decay 0.8" % ("I" * (a + 1), "I" * (b + 1)),
                      algo_sets(u_of("Kilonova"), a) + ["decay=0.8"], ["--at", "1.0", "charMode=@%.1f" % (b / 2.0)]))
    cases += [
        ("pre-delay 10->50 ms", algo_sets(u_of("Studio Classics"), 2) + ["decay=5", "preDelay=10"],
         ["--at", "1.0", "preDelay=50"]),
        ("oversampling 1x->2x", algo_sets(u_of("Studio Classics"), 2) + ["decay=5"],
         ["--at", "1.0", "oversampling=@0.5"]),
    ]
    return cases


def clicks(tools, args, scratch):
    chosen = [c for c in click_cases() if re.search(args.match, c[0])]

    def one(index):
        name, sets, move = chosen[index]
        # No settings: factory preset 0 as it is, wet only.
        base = ["--program", "0"] if sets is None else []
        sets = ["dryLevel=0"] if sets is None else NEUTRAL + sets
        moved = os.path.join(scratch, "click-%d-moved.wav" % index)
        still = os.path.join(scratch, "click-%d-still.wav" % index)
        common = base + ["--noise", "sine", "--freq", "220", "--seconds", "2", "--block", str(args.block)]
        tools.run_render(moved, sets, common + move)
        tools.run_render(still, sets, common)
        m = tools.run_measure("click", moved, "--at", move[1], "--ref", still)
        return name, m

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(one, range(len(chosen))))
    print("| move | peak > 3 kHz dBFS | without the move | rise dB |")
    print("|---|---:|---:|---:|")
    for name, m in rows:
        print("| %s | %s | %s | %s |" % (name, m["peak_above_hz_dbfs"], m["reference_dbfs"], m["rise_db"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=["decay", "tonality", "clicks"])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--tables", default="", help="decay: the source tree whose readout is shown (default: this one)")
    ap.add_argument("--algos", default="0-21")
    ap.add_argument("--knobs", default="2,9.86,25")
    ap.add_argument("--knob", type=float, default=9.86)
    ap.add_argument("--macros", default="centre", help="decay: macro settings, e.g. alone,together or 0/50/100")
    ap.add_argument("--stretch", type=float, default=1.0, help="render length factor")
    ap.add_argument("--match", default="", help="clicks: only the moves whose name matches this pattern")
    ap.add_argument("--block", type=int, default=512, help="clicks: block size of the renders")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 2))
    args = ap.parse_args()
    tools = Tools(os.path.abspath(args.build))
    with tempfile.TemporaryDirectory(prefix="velora-survey-") as scratch:
        {"decay": decay, "tonality": tonality, "clicks": clicks}[args.what](tools, args, scratch)


if __name__ == "__main__":
    main()
