#!/usr/bin/env python3
"""Parameter and program changes during a held note, through the built plug-in: seeded random changes of any of the
77 parameters (choices between two of their options, continuous parameters between random values or across their whole
range) at random settings of all the others, and seeded random pairs of factory programs.

  param_changes.py [--build DIR] [--plugin VST3] [--count N] [--seed S] [--rate HZ] [--oversampling 0|1|2]
                   [--block N] [--jobs N] [--top N] [--only ID,ID]
  param_changes.py --programs N [--bursts] [--burst-lowpass HZ] ...

Each change renders a 220 Hz sine at -12 dBFS (or with --bursts 80 ms pink bursts every 400 ms) and moves the parameter
(or the host's program) at 2.2 s, 200 ms before a burst; the peak above 3 kHz (fourth-order high-pass) is taken from
20 ms before the change to 250 ms after it, in that render and in the renders that hold the old and the new setting
throughout. A click as issue reports count it: above -70 dBFS and more than 20 dB over both held renders; the engine
tests' stricter count (more than 6 dB over both) is printed too.

The settings around a change are drawn at random, each parameter where it is heard: an FX slot's own parameters with
the slot on (at a random place, the dry signal up where the slot plays on it), the ring modulator's with the ring
modulator playing, a style with its type, the tempo divisions with their sync on, the ducker's with the ducker on.
--oversampling sets the oversampling choice of every setting (the oversampling parameter's own changes aside).
Run from the repository root after a build (build/ by default); renders go to a scratch folder.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fx_changes  # noqa: E402  (the bursts)
import survey  # noqa: E402  (the render and measure tools)

CHANGE_AT = 2.2
SECONDS = 2.5

# The 77 parameters in host order: (ID, number of options or 0 for a continuous one, first option's plain value).
PARAMS = [("algo", 11, 0), ("algoBank", 2, 0), ("charMode", 3, 1), ("mix", 0, 0), ("dryLevel", 0, 0),
          ("reverbLevel", 0, 0), ("algoMod1", 0, 0), ("algoMod2", 0, 0), ("algoMod3", 0, 0), ("ducking", 0, 0),
          ("duckThresh", 0, 0), ("duckRange", 0, 0), ("duckRelease", 0, 0), ("decay", 0, 0), ("preDelay", 0, 0),
          ("early", 0, 0), ("late", 0, 0), ("lpHz", 0, 0), ("hpHz", 0, 0), ("panX", 0, 0), ("panY", 0, 0),
          ("panZ", 0, 0), ("panReverbOnly", 2, 0), ("panDryOnly", 2, 0), ("preampModel", 6, 0),
          ("preampDrive", 0, 0), ("dualMono", 2, 0), ("syncPreDelay", 2, 0), ("preDelayDiv", 8, 0),
          ("syncDecay", 2, 0), ("decayDiv", 8, 0), ("width", 0, 0), ("gain", 0, 0)]
for _prefix in ("fx", "fx2"):
    PARAMS += [(_prefix + "Enabled", 2, 0), (_prefix + "Type", 12, 0), (_prefix + "LfoSync", 2, 0),
               (_prefix + "LfoDiv", 17, 0), (_prefix + "LfoWave", 20, 0), (_prefix + "Depth", 0, 0)]
    if _prefix == "fx":
        PARAMS.append(("fxOnly", 2, 0))
    PARAMS += [(_prefix + k, 0, 0) for k in ("Feedback", "Tune", "Mod", "Tone")]
PARAMS += [("fxParallel", 2, 0), ("oversampling", 3, 0), ("guiScale", 5, 0)]
for _prefix in ("fx", "fx2"):
    PARAMS += [(_prefix + "RingPitch", 5, 0), (_prefix + "RingKey", 12, 0), (_prefix + "RingGlide", 5, 0),
               (_prefix + "RingBloom", 5, 0)]
STYLE_FAMILIES = [("Filter", 4, 3), ("Flanger", 7, 3), ("Chorus", 8, 4), ("Phaser", 9, 4), ("Gate", 11, 4)]
for _prefix in ("fx", "fx2"):
    PARAMS += [(_prefix + name + "Style", count, 0) for name, _, count in STYLE_FAMILIES]
PARAMS += [("fxTarget", 3, 0), ("fx2Target", 3, 0)]
assert len(PARAMS) == 77
SHAPE = {pid: (count, first) for pid, count, first in PARAMS}
PLACES = ["Reverb", "Dry", "Both"]
RING_MOD = 5
BLOOM_TYPES = (4, 5, 7, 8, 9)
SLOT_KEYS = ["Enabled", "Type", "LfoSync", "LfoDiv", "LfoWave", "Depth", "Feedback", "Tune", "Mod", "Tone", "RingPitch",
             "RingKey", "RingGlide", "RingBloom", "FilterStyle", "FlangerStyle", "ChorusStyle", "PhaserStyle",
             "GateStyle", "Target"]


def slot_of(pid):
    """0 or 1 for a parameter of FX 1 or FX 2, else None."""
    for slot, prefix in ((1, "fx2"), (0, "fx")):
        if pid.startswith(prefix) and pid[len(prefix):] in SLOT_KEYS:
            return slot
    return None


def slot_id(slot, key):
    return ("fx" if slot == 0 else "fx2") + key


class Setting:
    """Every parameter's value: ('@', normalised) for a continuous one, ('=', option) for one with options."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.values = {}

    def option(self, pid, k):
        self.values[pid] = ("=", k)

    def plain_fraction(self, pid, lo, hi, low, high):
        """A continuous parameter at a plain value drawn between `low` and `high` of its range [lo, hi] (linear
        ranges only)."""
        self.values[pid] = ("@", (self.rnd.uniform(low, high) - lo) / (hi - lo))

    def norm(self, pid, x):
        self.values[pid] = ("@", x)

    def sets(self):
        out = []
        for pid, _, first in PARAMS:
            kind, v = self.values[pid]
            out.append("%s=@%.6f" % (pid, v) if kind == "@" else "%s=%d" % (pid, v + first))
        return out


def random_setting(rnd, oversampling):
    """All 77 at random, in the ranges a user plays (levels that let the reverb be heard, the ducker off half of the
    time, each FX slot on half of the time, tempo sync on now and then)."""
    s = Setting(rnd)
    for pid, count, _ in PARAMS:
        if count:
            s.option(pid, rnd.randrange(count))
        else:
            s.norm(pid, rnd.random())
    if rnd.random() < 0.5:
        s.norm("dryLevel", 0.0)
    else:
        s.plain_fraction("dryLevel", 0, 100, 30, 100)
    s.plain_fraction("reverbLevel", 0, 100, 50, 100)
    s.plain_fraction("early", 0, 100, 30, 100)
    s.plain_fraction("late", 0, 100, 30, 100)
    if rnd.random() < 0.5:
        s.norm("ducking", 0.0)
    for axis in ("panX", "panY", "panZ"):
        if rnd.random() < 0.5:
            s.norm(axis, 0.5)
    s.option("syncPreDelay", 1 if rnd.random() < 0.2 else 0)
    s.option("syncDecay", 1 if rnd.random() < 0.2 else 0)
    s.plain_fraction("gain", -24, 12, -12, 6)
    for slot in (0, 1):
        s.option(slot_id(slot, "Enabled"), 1 if rnd.random() < 0.5 else 0)
        s.option(slot_id(slot, "LfoSync"), 1 if rnd.random() < 0.7 else 0)
        s.plain_fraction(slot_id(slot, "Depth"), 0, 100, 30, 100)
    s.option("oversampling", oversampling)
    return s


def make_heard(s, pid, rnd):
    """The conditions under which `pid` is heard; returns a few words on the FX slot it plays in."""
    slot = slot_of(pid)
    if slot is not None:
        place = 1 if pid.endswith("Target") else rnd.randrange(3)
        s.option(slot_id(slot, "Enabled"), 1)
        s.option(slot_id(slot, "Target"), place)
        if place != 0:
            s.plain_fraction("dryLevel", 0, 100, 50, 100)
        key = pid[len("fx" if slot == 0 else "fx2"):]
        fx_type = rnd.randrange(12)
        if key in ("RingPitch", "RingKey", "RingGlide"):
            fx_type = RING_MOD
        if key == "RingKey":
            s.option(slot_id(slot, "RingPitch"), rnd.choice((1, 2, 4)))
        if key == "RingBloom":
            fx_type = rnd.choice(BLOOM_TYPES)
        for name, family_type, _ in STYLE_FAMILIES:
            if key == name + "Style":
                fx_type = family_type
        if key in ("LfoDiv", "LfoWave"):
            s.option(slot_id(slot, "LfoSync"), 1)
        if key != "Type":
            s.option(slot_id(slot, "Type"), fx_type)
        return "FX %d type %d at %s" % (slot + 1, s.values[slot_id(slot, "Type")][1] + 1, PLACES[place])
    if pid in ("duckThresh", "duckRange", "duckRelease"):
        s.plain_fraction("ducking", 0, 100, 50, 100)
    if pid == "preDelay":
        s.option("syncPreDelay", 0)
    if pid == "preDelayDiv":
        s.option("syncPreDelay", 1)
    if pid == "decay":
        s.option("syncDecay", 0)
    if pid == "decayDiv":
        s.option("syncDecay", 1)
    if pid == "preampDrive":
        s.option("preampModel", 1 + rnd.randrange(5))
    if pid in ("panReverbOnly", "panDryOnly"):
        for axis in ("panX", "panY", "panZ"):
            s.norm(axis, rnd.choice((rnd.uniform(0.0, 0.25), rnd.uniform(0.75, 1.0))))
        s.plain_fraction("dryLevel", 0, 100, 50, 100)
    if pid == "fxParallel":
        for slot in (0, 1):
            s.option(slot_id(slot, "Enabled"), 1)
    return ""


def random_changes(count, seed, oversampling, only):
    """(name, sets before, sets after): a random parameter moved between two values at random settings."""
    rnd = random.Random(seed)
    chosen = [p for p in PARAMS if not only or p[0] in only]
    cases = []
    for n in range(count):
        pid, options, first = chosen[rnd.randrange(len(chosen))]
        s = random_setting(rnd, oversampling)
        where = make_heard(s, pid, rnd)
        if options:
            a, b = rnd.sample(range(options), 2)
            old, new = ("=", a), ("=", b)
            moved = "%d -> %d" % (a + first, b + first)
        else:
            # A third of the moves cross the whole range, up or down.
            if rnd.random() < 1.0 / 3.0:
                a, b = (0.0, 1.0) if rnd.random() < 0.5 else (1.0, 0.0)
            else:
                a, b = rnd.random(), rnd.random()
            old, new = ("@", a), ("@", b)
            moved = "@%.3f -> @%.3f" % (a, b)
        s.values[pid] = old
        before = s.sets()
        s.values[pid] = new
        after = s.sets()
        algo = s.values["algo"][1] + 11 * s.values["algoBank"][1]
        name = "%s %s (%s %s%s%s, oversampling %d)" % (pid, moved, survey.NAMES[algo], "I" * (s.values["charMode"][1] + 1),
                                                       ", " if where else "", where, s.values["oversampling"][1])
        cases.append((pid, name, before, after))
    return cases


def program_pairs(count, seed, programs):
    rnd = random.Random(seed)
    return [tuple(rnd.sample(range(programs), 2)) for _ in range(count)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(survey.ROOT, "build"))
    ap.add_argument("--plugin", default="", help="another VST3 bundle than the build's (a copy kept from before a change)")
    ap.add_argument("--count", type=int, default=500, help="random parameter changes")
    ap.add_argument("--programs", type=int, default=0, help="this many random factory program pairs instead")
    ap.add_argument("--only", default="", help="only these parameters (IDs, comma-separated)")
    ap.add_argument("--seed", type=int, default=40)
    ap.add_argument("--rate", type=float, default=48000.0)
    ap.add_argument("--oversampling", type=int, default=0, help="the oversampling choice: 0 off, 1 2x, 2 4x")
    ap.add_argument("--block", type=int, default=512)
    ap.add_argument("--bursts", action="store_true", help="80 ms pink bursts every 400 ms instead of the sine")
    ap.add_argument("--burst-lowpass", type=float, default=0.0, help="low-pass the bursts at this frequency")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--top", type=int, default=12, help="cases listed")
    args = ap.parse_args()
    tools = survey.Tools(os.path.abspath(args.build))
    if args.plugin:
        tools.plugin = os.path.abspath(args.plugin)
    only = set(x for x in args.only.split(",") if x)
    unknown = only - set(SHAPE)
    if unknown:
        sys.exit("unknown parameter IDs: %s" % ", ".join(sorted(unknown)))
    scratch_dir = tempfile.TemporaryDirectory(prefix="velora-param-changes-")
    scratch = scratch_dir.name
    common = ["--rate", "%g" % args.rate, "--block", str(args.block)]
    if args.bursts:
        bursts = os.path.join(scratch, "bursts.wav")
        fx_changes.write_bursts(bursts, args.rate, SECONDS, lowpass_hz=args.burst_lowpass)
        common += ["--in", bursts]
    else:
        common += ["--noise", "sine", "--freq", "220", "--seconds", str(SECONDS)]
    window = ["--at", "%.3f" % (CHANGE_AT - 0.015), "--window", "0.265", "--order", "4"]  # 5 ms before --at

    def peak(name, sets, extra):
        out = os.path.join(scratch, name + ".wav")
        tools.run_render(out, sets, common + extra)
        value = float(tools.run_measure("click", out, *window)["peak_above_hz_dbfs"])
        os.remove(out)
        return value

    if args.programs:
        env = dict(os.environ, HOME=tools.home, XDG_DOCUMENTS_DIR=os.path.join(tools.home, "Documents"))
        listing = subprocess.run([tools.render, "--plugin", tools.plugin, "--list-programs"], capture_output=True,
                                 text=True, env=env).stdout
        programs = len([line for line in listing.splitlines() if line.strip()])
        factory = min(programs, 122)
        pairs = program_pairs(args.programs, args.seed, factory)
        over = ["oversampling=%d" % args.oversampling]

        def one(index):
            a, b = pairs[index]
            moved = peak("moved-%d" % index, over, ["--program", str(a), "--at", "%.3f" % CHANGE_AT,
                                                    "Program=@%.9f" % (b / (programs - 1))])
            held = max(peak("old-%d" % index, over, ["--program", str(a)]),
                       peak("new-%d" % index, over, ["--program", str(b)]))
            return "programs", "program %d -> %d" % (a, b), moved, held
        cases = pairs
        what = "%d program pairs" % len(pairs)
    else:
        cases = random_changes(args.count, args.seed, args.oversampling, only)

        def one(index):
            pid, name, before, after = cases[index]
            old = dict(s.split("=", 1) for s in before)
            moves = [x for s in after if old.get(s.split("=", 1)[0]) != s.split("=", 1)[1]
                     for x in ("--at", "%.3f" % CHANGE_AT, s)]
            moved = peak("moved-%d" % index, before, moves)
            held = max(peak("old-%d" % index, before, []), peak("new-%d" % index, after, []))
            return pid, name, moved, held
        what = "%d random parameter changes" % len(cases)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(one, range(len(cases))))

    clicks = [r for r in rows if r[2] > max(-70.0, r[3] + 20.0)]
    strict = [r for r in rows if r[2] > max(-70.0, r[3] + 6.0)]
    worst = max(rows, key=lambda r: r[2] - r[3])
    print("## %s at %g Hz, oversampling choice %d, block %d%s, seed %d: %d clicks (above -70 dBFS and +20 dB), "
          "%d above -70 dBFS and +6 dB, worst rise %+.1f dB, loudest %.1f dBFS\n"
          % (what, args.rate, args.oversampling, args.block, ", bursts" if args.bursts else "", args.seed, len(clicks),
             len(strict), worst[2] - worst[3], max(r[2] for r in rows)))
    if not args.programs and clicks:
        counts = {}
        for pid, _, _, _ in clicks:
            counts[pid] = counts.get(pid, 0) + 1
        print("clicks by parameter: %s\n" % ", ".join("%s %d" % kv for kv in sorted(counts.items(),
                                                                                  key=lambda kv: -kv[1])))
    listed = sorted(strict, key=lambda r: r[2] - r[3], reverse=True)
    listed += sorted([r for r in rows if r not in strict], key=lambda r: r[2] - r[3], reverse=True)
    print("| change | peak > 3 kHz dBFS | held old/new dBFS | rise dB |")
    print("|---|---:|---:|---:|")
    for _, name, moved, held in listed[:max(args.top, len(clicks))]:
        print("| %s | %.1f | %.1f | %+.1f |" % (name, moved, held, moved - held))


if __name__ == "__main__":
    main()
