#!/usr/bin/env python3
"""FX changes during a held note, through the built plug-in: every FX type pair, place pair and on/off switch on both
slots over a few classic and Nova algorithms, LFO wave and sync changes, every style pair of the styled types, and
program changes that move FX settings.

  fx_changes.py [--build DIR] [--groups types,places,onoff,lfo,styles,programs] [--match TEXT] [--jobs N] [--top N]
  fx_changes.py --knobs N [--seed S] [--rate HZ] [--oversampling 0|1|2] [--bursts] ...
  fx_changes.py --place-knobs N [--seed S] [--rate HZ] [--oversampling 0|1|2] [--bursts] ...
  fx_changes.py --choices N [--seed S] [--rate HZ] [--oversampling 0|1|2] [--block N] [--groups bloom,...] ...
  fx_changes.py --program-pairs N [--seed S] [--rate HZ] [--block N] [--bursts] ...

--knobs N instead draws N changes with the FX knobs at random (seeded) where the gate and expander or the sidechain
pump takes part, half of them with knobs that hold the note down (the gate keyed far above it, the pump ducking
steeply): types out of and into them on both slots (groups knob-types), place changes at dry 0 and 100 (knob-places),
switching off and on (knob-onoff), a change undone 10 ms later (knob-undone) and automation sweeping through all twelve
types in 0.3 s (knob-sweeps, held against every type it passes), over five algorithms. --bursts plays 80 ms pink
bursts every 400 ms instead of the sine (--burst-lowpass HZ low-passes them, so a filter ringing above 3 kHz is not
hidden by the bursts' own highs).
--place-knobs N instead draws N place moves (group knob-place-moves) of every FX type in turn with its knobs and style
at random (seeded), half of them with the Feedback / Resonance knob high (85-100) and the Mod knob past 60 (filters
sweeping far up), at dry 0 and 100, both slots, over the same five algorithms.
--choices N (seeded with --seed) instead measures the choices that shape a type while it plays, on both slots in turn
at the three places (dry 0 at place Reverb, dry 100 at Dry and Both), half the cases with the FX knobs at random, N
random pairs (all of them where there are no more) per type and style: Bloom pairs on every type and style that blooms
(group bloom), LFO division pairs (division; 4N on the Golden Section and Tape chorus, whose delays follow the LFO
rate), host tempo changes between 20 and 400 BPM (tempo; 4N on those two), oversampling switch pairs under every type
and style at each place and every pair on the bare dry path (oversampling), and N LFO waves held on every type and
style (every wave on the Classic chorus) at the default Mod and at full Mod with an eighth-note LFO, against the same
setting on the sine wave (waves, no change: a held crackle), and the Classic chorus under Bloom 100 % on every wave
that jumps as the note starts, over its first 0.5 s, against the same on the sine wave (starts).
--program-pairs N (seeded) renders N random factory
program pairs.
Clicks are also counted as issue reports count them: above -70 dBFS and more than 20 dB over both held renders.

Each case renders a 220 Hz sine at -12 dBFS, wet only, with the change at 3.0 s, and takes the peak above 3 kHz from
20 ms before the change to 250 ms after it. The rise is that peak in dB over the LARGER of the same peak in the render
held at the old setting and in the render held at the new one (an effect that makes overtones of its own is not a
click). Prints, per group, the worst rise, how many cases rise by more than 6 and 20 dB, how many click as the engine
tests count it (above -70 dBFS and more than 6 dB over both held renders), the loudest peak, and the cases with the
largest rises and with the loudest peaks.
Run from the repository root after a build (build/ by default); renders go to a scratch folder.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import survey  # noqa: E402  (the render and measure tools, the neutral chain)

CHANGE_AT = 3.0
SECONDS = 3.3
FX_LEVEL = 80
TYPES = ["Vortex", "Binaural Orbit", "Elevation Halo", "Sidechain Pump", "Sweeping Filter", "Ring Mod",
         "Inhale Choir", "Flanger", "Chorus", "Phaser", "3D Panner Orbit", "Gate & Expander"]
PLACES = ["Reverb", "Dry", "Both"]
# (label, user-facing algorithm index 0..21, position 0..2)
ALGOS = [("Berry Holonomy II", 0, 1), ("Studio Classics III", 9, 2), ("Hat Monotile II", 11, 1)]
SLOT_IDS = [dict(on="fxEnabled", type="fxType", level="fxDepth", place="fxTarget", sync="fxLfoSync", wave="fxLfoWave",
                 styles=["fxFilterStyle", "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle", "fxGateStyle"]),
            dict(on="fx2Enabled", type="fx2Type", level="fx2Depth", place="fx2Target", sync="fx2LfoSync",
                 wave="fx2LfoWave",
                 styles=["fx2FilterStyle", "fx2FlangerStyle", "fx2ChorusStyle", "fx2PhaserStyle", "fx2GateStyle"])]
# The styled types (filter, flanger, chorus, phaser, gate) and their style counts, in the order of the style IDs.
STYLED = [(4, 3), (7, 3), (8, 4), (9, 4), (11, 4)]
# LFO changes: (sync, wave) before and after; sync off plays the free-running wave whatever the wave choice.
LFO_MOVES = [((1, 0), (1, 17)), ((1, 17), (1, 3)), ((1, 9), (1, 0)), ((1, 0), (0, 0)), ((0, 0), (1, 5))]


def base_sets(algo, slot, dry=0):
    _, u, p = algo
    ids = SLOT_IDS[slot]
    ours = ["dryLevel=%d" % dry, "decay=5", "%s=%d" % (ids["level"], FX_LEVEL)]
    replaced = {s.split("=")[0] for s in ours} | {ids["on"]}
    return [s for s in survey.NEUTRAL if s.split("=")[0] not in replaced] + survey.algo_sets(u, p) + ours


def slot_sets(slot, on, fx_type, place):
    ids = SLOT_IDS[slot]
    return ["%s=%d" % (ids["on"], 1 if on else 0), "%s=%d" % (ids["type"], fx_type), "%s=%d" % (ids["place"], place)]


def lfo_sets(slot, sync, wave):
    return ["%s=%d" % (SLOT_IDS[slot]["sync"], sync), "%s=%d" % (SLOT_IDS[slot]["wave"], wave)]


def setting_cases():
    """(group, name, sets before, sets after): the render moves from the first to the second at CHANGE_AT."""
    cases = []
    for algo in ALGOS:
        for slot in (0, 1):
            if slot == 1 and algo[1] == 9:
                continue  # FX 2 on one classic and one Nova algorithm
            tag = "%s FX %d" % (algo[0], slot + 1)
            base = base_sets(algo, slot)
            for a in range(12):
                for b in range(12):
                    if a != b:
                        cases.append(("types", "%s: %s -> %s" % (tag, TYPES[a], TYPES[b]),
                                      base + slot_sets(slot, True, a, 0), base + slot_sets(slot, True, b, 0)))
            # Places and switches with the dry signal up too, so a slot at place Dry is heard.
            for dry in (0, 100):
                placed = base_sets(algo, slot, dry)
                for t in range(12):
                    for a in range(3):
                        for b in range(3):
                            if a != b:
                                cases.append(("places", "%s dry %d: %s %s -> %s" % (tag, dry, TYPES[t], PLACES[a],
                                                                                     PLACES[b]),
                                              placed + slot_sets(slot, True, t, a), placed + slot_sets(slot, True, t, b)))
                for t in range(12):
                    for place in range(3):
                        for on in (True, False):
                            cases.append(("onoff", "%s dry %d: %s at %s %s" % (tag, dry, TYPES[t], PLACES[place],
                                                                               "on" if on else "off"),
                                          placed + slot_sets(slot, not on, t, place),
                                          placed + slot_sets(slot, on, t, place)))
            # LFO waves and sync on every type, and every style pair of the styled types, at place Reverb.
            for t in range(12):
                for (sa, wa), (sb, wb) in LFO_MOVES:
                    cases.append(("lfo", "%s: %s LFO %s %d -> %s %d" % (tag, TYPES[t], "sync" if sa else "free", wa,
                                                                       "sync" if sb else "free", wb),
                                  base + slot_sets(slot, True, t, 0) + lfo_sets(slot, sa, wa),
                                  base + slot_sets(slot, True, t, 0) + lfo_sets(slot, sb, wb)))
            for family, (t, count) in enumerate(STYLED):
                style_id = SLOT_IDS[slot]["styles"][family]
                for a in range(count):
                    for b in range(count):
                        if a != b:
                            cases.append(("styles", "%s: %s style %d -> %d" % (tag, TYPES[t], a, b),
                                          base + slot_sets(slot, True, t, 0) + ["%s=%d" % (style_id, a)],
                                          base + slot_sets(slot, True, t, 0) + ["%s=%d" % (style_id, b)]))
    return cases


# (label, user-facing algorithm index) for the random-knob changes.
KNOB_ALGOS = [("Pine Cone", 2), ("Edfu Sanctum", 8), ("Kilonova", 18), ("Spiral Spring", 7), ("Time Reflection", 15)]
GATE, PUMP = 11, 3
KNOB_IDS = [["fxFeedback", "fxTune", "fxMod", "fxTone"], ["fx2Feedback", "fx2Tune", "fx2Mod", "fx2Tone"]]


def knob_cases(count, seed, oversampling):
    """(group, name, sets before, sets after, extra moves): random FX knobs where the gate or the pump takes part."""
    import random
    rnd = random.Random(seed)
    groups = ["knob-types"] * 5 + ["knob-places"] * 2 + ["knob-onoff", "knob-undone", "knob-sweeps"]
    cases = []
    for n in range(count):
        group = groups[n % len(groups)]
        label, u = rnd.choice(KNOB_ALGOS)
        pos = rnd.randrange(3)
        slot = rnd.randrange(2)
        holder = rnd.choice((GATE, PUMP))
        held_down = rnd.random() < 0.5
        ids = SLOT_IDS[slot]
        depth = rnd.uniform(85, 100) if held_down and holder == GATE else rnd.uniform(50, 100)
        knobs = [rnd.uniform(0, 100) for _ in range(4)]
        if held_down and holder == GATE:
            knobs[3] = rnd.uniform(80, 100)
        if held_down and holder == PUMP:
            knobs[0] = rnd.uniform(70, 100)
        dry = rnd.choice((0, 100)) if group in ("knob-places", "knob-onoff") else 0
        base = base_sets((label, u, pos), slot, dry)
        base = [x for x in base if not x.startswith(ids["level"] + "=")]
        base += ["%s=%.1f" % (ids["level"], depth), "oversampling=%d" % oversampling,
                 "%s=%d" % (ids["styles"][4], rnd.choice((0, 2, 3)))]
        base += ["%s=%.1f" % (k, v) for k, v in zip(KNOB_IDS[slot], knobs)]
        tag = "%s %s FX %d %s knobs %s depth %.1f" % (label, "I" * (pos + 1), slot + 1, "held down" if held_down
                                                      else "random", "/".join("%.1f" % k for k in knobs), depth)
        other = rnd.choice([t for t in range(12) if t != holder])
        extra = []
        if group == "knob-types":
            a, b = (holder, other) if rnd.random() < 0.7 else (other, holder)
            before, after = base + slot_sets(slot, True, a, 0), base + slot_sets(slot, True, b, 0)
            name = "%s: %s -> %s" % (tag, TYPES[a], TYPES[b])
        elif group == "knob-places":
            a, b = rnd.sample(range(3), 2)
            before, after = base + slot_sets(slot, True, holder, a), base + slot_sets(slot, True, holder, b)
            name = "%s dry %d: %s %s -> %s" % (tag, dry, TYPES[holder], PLACES[a], PLACES[b])
        elif group == "knob-onoff":
            place = rnd.randrange(3)
            on = rnd.random() < 0.3
            before = base + slot_sets(slot, not on, holder, place)
            after = base + slot_sets(slot, on, holder, place)
            name = "%s dry %d: %s at %s %s" % (tag, dry, TYPES[holder], PLACES[place], "on" if on else "off")
        elif group == "knob-undone":
            a, b = (holder, other) if rnd.random() < 0.5 else (other, holder)
            before = after = base + slot_sets(slot, True, a, 0)
            extra = ["--at", "%.3f" % CHANGE_AT, "%s=%d" % (ids["type"], b),
                     "--at", "%.3f" % (CHANGE_AT + 0.012), "%s=%d" % (ids["type"], a)]
            name = "%s: %s -> %s -> %s in 12 ms" % (tag, TYPES[a], TYPES[b], TYPES[a])
        else:
            up = rnd.random() < 0.5
            order = list(range(12)) if up else list(range(11, -1, -1))
            before = base + slot_sets(slot, True, order[0], 0)
            after = base + slot_sets(slot, True, order[-1], 0)
            for i, t in enumerate(order[1:]):
                extra += ["--at", "%.4f" % (CHANGE_AT + 0.3 * i / 11.0), "%s=%d" % (ids["type"], t)]
            name = "%s: sweep %s" % (tag, "up" if up else "down")
            # A sweep plays the types it passes through: their held renders count too.
            passing = [base + slot_sets(slot, True, t, 0) for t in order[1:-1]]
            cases.append((group, name, before, after, extra, passing))
            continue
        cases.append((group, name, before, after, extra))
    return cases


def place_knob_cases(count, seed, oversampling):
    """(group, name, sets before, sets after): place moves of every type with random knobs, resonance high or not."""
    import random
    rnd = random.Random(seed)
    style_counts = dict(STYLED)
    cases = []
    for n in range(count):
        fx_type = n % 12
        label, u = rnd.choice(KNOB_ALGOS)
        pos = rnd.randrange(3)
        slot = rnd.randrange(2)
        ids = SLOT_IDS[slot]
        depth = rnd.uniform(50, 100)
        knobs = [rnd.uniform(0, 100) for _ in range(4)]
        high = rnd.random() < 0.5
        if high:
            knobs[0] = rnd.uniform(85, 100)
            knobs[2] = rnd.uniform(60, 100)
        dry = rnd.choice((0, 100))
        a, b = rnd.sample(range(3), 2)
        base = base_sets((label, u, pos), slot, dry)
        base = [x for x in base if not x.startswith(ids["level"] + "=")]
        base += ["%s=%.1f" % (ids["level"], depth), "oversampling=%d" % oversampling]
        base += ["%s=%.1f" % (k, v) for k, v in zip(KNOB_IDS[slot], knobs)]
        style = ""
        if fx_type in style_counts:
            family = [t for t, _ in STYLED].index(fx_type)
            chosen = rnd.randrange(style_counts[fx_type])
            base.append("%s=%d" % (ids["styles"][family], chosen))
            style = " style %d" % chosen
        name = "%s %s FX %d %s%s knobs %s depth %.1f dry %d: %s -> %s" % (
            label, "I" * (pos + 1), slot + 1, TYPES[fx_type], style, "/".join("%.1f" % k for k in knobs), depth, dry,
            PLACES[a], PLACES[b])
        cases.append(("knob-place-moves", name, base + slot_sets(slot, True, fx_type, a),
                      base + slot_sets(slot, True, fx_type, b), []))
    return cases


# The types with their styles: (type, style, style ID index or -1).
def types_and_styles(types=range(12)):
    counts = dict(STYLED)
    out = []
    for t in types:
        if t in counts:
            family = [x for x, _ in STYLED].index(t)
            out += [(t, style, family) for style in range(counts[t])]
        else:
            out.append((t, 0, -1))
    return out


RATE_FOLLOWING = [(8, 1), (8, 3)]  # the chorus styles whose delays follow the LFO rate: Golden Section, Tape
BLOOMING = [4, 5, 7, 8, 9]
TEMPOS = [20, 60, 97, 120, 174, 400]
BLOOM_IDS = ["fxRingBloom", "fx2RingBloom"]
DIV_IDS = ["fxLfoDiv", "fx2LfoDiv"]


def choice_cases(count, seed, oversampling, groups):
    """(group, name, sets before, sets after): Bloom, LFO division, tempo and oversampling changes on both slots at
    every place, half with the knobs at random; and (waves) held settings against the same on the sine wave."""
    import random
    rnd = random.Random(seed)
    cases = []
    n = [0]

    def setting(slot, fx_type, style, family, place, extra=()):
        """The sets of one slot playing fx_type/style at place (dry 0 at Reverb, 100 elsewhere), behind one of the
        algorithms in turn, the knobs at random in every other case; the LFO synced to a random wave."""
        ids = SLOT_IDS[slot]
        label, u, pos = ALGOS[n[0] % len(ALGOS)]
        dry = 0 if place == 0 else 100
        base = base_sets((label, u, pos), slot, dry)
        base = [x for x in base if not x.startswith(ids["level"] + "=")]
        randomised = n[0] % 2 == 1
        n[0] += 1
        depth = rnd.uniform(60, 100) if randomised else FX_LEVEL
        base += ["%s=%.1f" % (ids["level"], depth), "oversampling=%d" % oversampling]
        if place != 0:
            base.append("reverbLevel=0")
        tag = "%s FX %d %s%s at %s" % (label, slot + 1, TYPES[fx_type], " style %d" % style if family >= 0 else "",
                                         PLACES[place])
        if randomised:
            knobs = [rnd.uniform(0, 100) for _ in range(4)]
            base += ["%s=%.1f" % (k, v) for k, v in zip(KNOB_IDS[slot], knobs)]
            tag += " knobs %s depth %.1f" % ("/".join("%.1f" % k for k in knobs), depth)
        if family >= 0:
            base.append("%s=%d" % (ids["styles"][family], style))
        base += slot_sets(slot, True, fx_type, place) + lfo_sets(slot, 1, rnd.randrange(20)) + list(extra)
        return tag, [x for x in base if not x.startswith("reverbLevel=")] + (
            ["reverbLevel=0"] if place != 0 else ["reverbLevel=100"])

    def pairs(values):
        return [(a, b) for a in values for b in values if a != b]

    def slot():
        return len(cases) % 2  # the two slots in turn

    def some(values):
        """`count` of the values drawn at random, or all of them when there are no more."""
        values = list(values)
        return values if count >= len(values) else rnd.sample(values, count)

    if "bloom" in groups:
        for fx_type, style, family in types_and_styles(BLOOMING):
            for a, b in some(pairs(range(5))):
                k = slot()
                tag, base = setting(k, fx_type, style, family, rnd.randrange(3))
                cases.append(("bloom", "%s: Bloom %d%% -> %d%%" % (tag, 25 * a, 25 * b),
                              base + ["%s=%d" % (BLOOM_IDS[k], a)], base + ["%s=%d" % (BLOOM_IDS[k], b)]))
    if "division" in groups:
        for fx_type, style, family in types_and_styles():
            follows = (fx_type, style) in RATE_FOLLOWING
            chosen = pairs(range(17))
            chosen = rnd.sample(chosen, min(len(chosen), 4 * count)) if follows else some(chosen)
            for a, b in chosen:
                k = slot()
                tag, base = setting(k, fx_type, style, family, rnd.randrange(3))
                cases.append(("division", "%s: LFO division %d -> %d" % (tag, a, b),
                              base + ["%s=%d" % (DIV_IDS[k], a)], base + ["%s=%d" % (DIV_IDS[k], b)]))
    if "tempo" in groups:
        for fx_type, style, family in types_and_styles():
            follows = (fx_type, style) in RATE_FOLLOWING
            chosen = pairs(TEMPOS)
            chosen = rnd.sample(chosen, min(len(chosen), 4 * count)) if follows else some(chosen)
            for a, b in chosen:
                k = slot()
                division = rnd.randrange(17)
                tag, base = setting(k, fx_type, style, family, rnd.randrange(3), ["%s=%d" % (DIV_IDS[k], division)])
                cases.append(("tempo", "%s division %d: tempo %d -> %d BPM" % (tag, division, a, b),
                              base + ["tempo=%d" % a], base + ["tempo=%d" % b]))
    if "oversampling" in groups:
        for fx_type, style, family in types_and_styles():
            for place in range(3):
                for a, b in some(pairs(range(3))):
                    tag, base = setting(slot(), fx_type, style, family, place)
                    base = [x for x in base if not x.startswith("oversampling=")]
                    cases.append(("oversampling", "%s: %dx -> %dx" % (tag, 1 << a, 1 << b),
                                  base + ["oversampling=%d" % a], base + ["oversampling=%d" % b]))
    if "waves" in groups:
        for fx_type, style, family in types_and_styles():
            for full_mod in (False, True):
                k = slot()
                tag, base = setting(k, fx_type, style, family, 0)
                base = [x for x in base if not x.split("=")[0] in KNOB_IDS[k] + [SLOT_IDS[k]["wave"]]]
                base += ["%s=%d" % (KNOB_IDS[k][2], 100 if full_mod else 16)]
                base += ["%s=%d" % (DIV_IDS[k], 3 if full_mod else 11)]
                tag += " Mod %d" % (100 if full_mod else 16)
                sine = base + ["%s=0" % SLOT_IDS[k]["wave"]]
                # The Classic chorus on every wave; the other types and styles on a few.
                waves = range(1, 20) if (fx_type, style) == (8, 0) else some(range(1, 20))
                for wave in waves:
                    cases.append(("waves", "%s: wave %d held" % (tag, wave),
                                  base + ["%s=%d" % (SLOT_IDS[k]["wave"], wave)], sine))
    if "starts" in groups:
        # The Classic chorus under Bloom 100 % on each LFO wave that jumps, as the note starts (the bloom has not heard
        # it yet: the effect plays fully, then is held back over about 0.4 s), at each place, against the same start
        # on the sine wave.
        for place in range(3):
            for k in (place % 2, 1 - place % 2):  # both slots: one at the default knobs, one at random ones
                tag, base = setting(k, 8, 0, 2, place, ["%s=%d" % (BLOOM_IDS[k], 4)])
                base = [x for x in base if not x.startswith(SLOT_IDS[k]["wave"] + "=")]
                sine = base + ["%s=0" % SLOT_IDS[k]["wave"]]
                for wave in (2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16):
                    cases.append(("starts", "%s Bloom 100%%: wave %d, the note's start" % (tag, wave),
                                  base + ["%s=%d" % (SLOT_IDS[k]["wave"], wave)], sine))
    for a, b in pairs(range(3)):
        base = [x for x in survey.NEUTRAL if not x.startswith("dryLevel=")] + ["dryLevel=100", "reverbLevel=0"]
        if "oversampling" in groups:
            cases.append(("oversampling", "bare dry path: %dx -> %dx" % (1 << a, 1 << b),
                          base + ["oversampling=%d" % a], base + ["oversampling=%d" % b]))
    return cases


def tempo_arguments(args):
    """The render arguments with the pseudo-parameter tempo=BPM turned into --tempo and --tempo-at."""
    out = []
    i = 0
    while i < len(args):
        if args[i] == "--set" and args[i + 1].startswith("tempo="):
            out += ["--tempo", args[i + 1].split("=", 1)[1]]
            i += 2
        elif args[i] == "--at" and args[i + 2].startswith("tempo="):
            out += ["--tempo-at", args[i + 1], args[i + 2].split("=", 1)[1]]
            i += 3
        else:
            out.append(args[i])
            i += 1
    return out


def program_pair_cases(count, programs, seed):
    """`count` random pairs of different factory programs."""
    import random
    rnd = random.Random(seed)
    return [("program-pairs", "program %d -> %d" % pair, pair[0], pair[1])
            for pair in (tuple(rnd.sample(range(programs), 2)) for _ in range(count))]


def write_bursts(path, rate, seconds, seed=7, lowpass_hz=0.0):
    """80 ms pink bursts every 400 ms at about -12 dBFS peak, as a 32-bit float WAV; with `lowpass_hz` each burst is
    low-passed there (two one-pole stages, drum-like hits: at 400 Hz 35 dB down at 3 kHz) so that a filter ringing
    above 3 kHz stands out of the bursts' own highs."""
    import math
    import random
    import struct
    rnd = random.Random(seed)
    b = [0.0] * 7
    lp = [0.0] * 2
    a = 1.0 - math.exp(-2.0 * math.pi * lowpass_hz / rate) if lowpass_hz > 0 else 1.0
    frames = int(seconds * rate)
    out = bytearray()
    for i in range(frames):
        w = rnd.uniform(-1, 1)
        b[0] = 0.99886 * b[0] + w * 0.0555179
        b[1] = 0.99332 * b[1] + w * 0.0750759
        b[2] = 0.96900 * b[2] + w * 0.1538520
        b[3] = 0.86650 * b[3] + w * 0.3104856
        b[4] = 0.55000 * b[4] + w * 0.5329522
        b[5] = -0.7616 * b[5] - w * 0.0168980
        pink = (sum(b[:6]) + b[6] + w * 0.5362) * 0.05
        b[6] = w * 0.115926
        t = (i / rate) % 0.4
        v = pink if t < 0.08 else 0.0
        if lowpass_hz > 0:
            for k in range(2):
                lp[k] += a * (v - lp[k])
                v = lp[k]
            v *= 2.0  # the thumps at about the level of the plain bursts
        out += struct.pack("<ff", v, v)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(out)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 3, 2, int(rate), int(rate) * 8, 8, 32) + b"data" +
                struct.pack("<I", len(out)) + out)


def moves_between(before, after):
    """The --at arguments that turn the `before` settings into the `after` settings at CHANGE_AT."""
    old = dict(s.split("=", 1) for s in before)
    new = dict(s.split("=", 1) for s in after)
    return [arg for key, value in new.items() if old.get(key) != value
            for arg in ("--at", "%.3f" % CHANGE_AT, "%s=%s" % (key, value))]


def program_cases(count):
    """Program changes from preset 0 to every other factory preset, and back from the two chorus presets."""
    cases = [("programs", "program 0 -> %d" % n, 0, n) for n in range(1, count)]
    cases += [("programs", "program %d -> 0" % n, n, 0) for n in (38, 58)]
    return cases


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(survey.ROOT, "build"))
    ap.add_argument("--groups", default="types,places,onoff,lfo,styles,programs")
    ap.add_argument("--match", default="", help="only the cases whose name contains this text")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--top", type=int, default=8, help="worst cases listed per group")
    ap.add_argument("--all", action="store_true", help="list every case")
    ap.add_argument("--knobs", type=int, default=0, help="this many random-knob changes instead of the groups")
    ap.add_argument("--place-knobs", type=int, default=0, help="this many place moves of every type, random knobs")
    ap.add_argument("--choices", type=int, default=0,
                    help="the Bloom, division, tempo, oversampling and held-wave groups, N random pairs where not all")
    ap.add_argument("--program-pairs", type=int, default=0, help="this many random pairs of factory programs")
    ap.add_argument("--plugin", default="", help="render this VST3 bundle instead of the build's")
    ap.add_argument("--block", type=int, default=512, help="block size of the renders")
    ap.add_argument("--seed", type=int, default=34)
    ap.add_argument("--rate", type=float, default=48000.0)
    ap.add_argument("--oversampling", type=int, default=0, help="the oversampling choice: 0 off, 1 2x, 2 4x")
    ap.add_argument("--bursts", action="store_true", help="80 ms pink bursts every 400 ms instead of the sine")
    ap.add_argument("--burst-lowpass", type=float, default=0.0,
                    help="low-pass the bursts at this frequency (drum-like thumps with nothing above 3 kHz)")
    args = ap.parse_args()
    tools = survey.Tools(os.path.abspath(args.build))
    if args.plugin:
        tools.plugin = os.path.abspath(args.plugin)
    groups = args.groups.split(",")
    common = ["--noise", "sine", "--freq", "220", "--seconds", str(SECONDS), "--rate", "%g" % args.rate,
              "--block", str(args.block)]
    window = ["--at", "%.3f" % (CHANGE_AT - 0.015), "--window", "0.265"]  # velora_measure looks 5 ms before --at
    window_after_sweep = ["--at", "%.3f" % (CHANGE_AT - 0.015), "--window", "0.565"]
    window_held = ["--at", "1.0", "--window", "2.2"]
    window_start = ["--at", "0.005", "--window", "0.5"]
    burst_dir = tempfile.TemporaryDirectory(prefix="velora-bursts-")
    if args.bursts:
        bursts = os.path.join(burst_dir.name, "bursts.wav")
        write_bursts(bursts, args.rate, SECONDS + 0.3, lowpass_hz=args.burst_lowpass)
        common = ["--in", bursts, "--block", str(args.block)]

    cases = [c for c in setting_cases() if c[0] in groups and args.match in c[1]]
    if args.knobs or args.place_knobs:
        cases = [c for c in (knob_cases(args.knobs, args.seed, args.oversampling) if args.knobs else
                             place_knob_cases(args.place_knobs, args.seed, args.oversampling)) if args.match in c[1]]
        groups = sorted({c[0] for c in cases})
        if "--seconds" in common:
            common[common.index("--seconds") + 1] = str(SECONDS + 0.3)  # a sweep ends 0.3 s after the change
    if args.choices:
        chosen = [g for g in groups if g in ("bloom", "division", "tempo", "oversampling", "waves", "starts")] or \
            ["bloom", "division", "tempo", "oversampling", "waves", "starts"]
        cases = [c for c in choice_cases(args.choices, args.seed, args.oversampling, chosen) if args.match in c[1]]
        groups = [g for g in chosen if any(c[0] == g for c in cases)]
    count = 0
    if args.program_pairs:
        groups = ["program-pairs"]
        cases = []
    if "programs" in groups or "program-pairs" in groups:
        env = dict(os.environ, HOME=tools.home, XDG_DOCUMENTS_DIR=os.path.join(tools.home, "Documents"))
        listing = subprocess.run([tools.render, "--plugin", tools.plugin, "--list-programs"], capture_output=True,
                                 text=True, env=env).stdout
        count = len([line for line in listing.splitlines() if line.strip()])
        if "programs" in groups:
            cases += [c for c in program_cases(count) if args.match in c[1]]
        if args.program_pairs:
            cases += [c for c in program_pair_cases(args.program_pairs, count, args.seed) if args.match in c[1]]

    # The held renders of every case: (settings, extra arguments) by key, each shared by many cases.
    def held_of(case):
        if case[0] in ("programs", "program-pairs"):
            return [(("program", n), [], ["--program", str(n)]) for n in case[2:]]
        return [(tuple(s), s, []) for s in list(case[2:4]) + (list(case[5]) if len(case) > 5 else [])]

    held_jobs = {key: (sets, extra) for case in cases if case[0] not in ("waves", "starts")
                 for key, sets, extra in held_of(case)}

    with tempfile.TemporaryDirectory(prefix="velora-fx-changes-") as scratch:
        def render_peak(name, sets, extra, sweep=False, held=False, start=False):
            out = os.path.join(scratch, name + ".wav")
            plain = [x for x in sets if not x.startswith("tempo=")]
            tempo = [arg for x in sets if x.startswith("tempo=") for arg in ("--tempo", x.split("=", 1)[1])]
            tools.run_render(out, plain, tempo_arguments(common + tempo + extra))
            measured = window_start if start else window_held if held else window_after_sweep if sweep else window
            return float(tools.run_measure("click", out, *measured)["peak_above_hz_dbfs"])

        def one(index):
            case = cases[index]
            if case[0] == "waves":
                return case[0], case[1], render_peak("moved-%d" % index, case[2], [], held=True), \
                    held_long[tuple(case[3])]
            if case[0] == "starts":
                return case[0], case[1], render_peak("moved-%d" % index, case[2], [], start=True), \
                    held_start[tuple(case[3])]
            if case[0] in ("programs", "program-pairs"):
                moved = render_peak("moved-%d" % index, [], ["--program", str(case[2]), "--at", "%.3f" % CHANGE_AT,
                                                             "Program=@%.9f" % (case[3] / (count - 1))])
            elif len(case) > 4 and case[4]:
                moved = render_peak("moved-%d" % index, case[2], case[4] + moves_between(case[2], case[3]),
                                    case[0] == "knob-sweeps")
            else:
                moved = render_peak("moved-%d" % index, case[2], moves_between(case[2], case[3]))
            return case[0], case[1], moved, max(held[key] for key, _, _ in held_of(case))

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            # The waves group compares held settings with the same on the sine wave, over the whole held note.
            sines = sorted({tuple(c[3]) for c in cases if c[0] == "waves"})
            held_long = dict(zip(sines, pool.map(lambda i: render_peak("sine-%d" % i, list(sines[i]), [], held=True),
                                                 range(len(sines)))))
            # The starts group compares a note's start with the same start on the sine wave.
            starts = sorted({tuple(c[3]) for c in cases if c[0] == "starts"})
            held_start = dict(zip(starts, pool.map(
                lambda i: render_peak("start-%d" % i, list(starts[i]), [], start=True), range(len(starts)))))
            keys = list(held_jobs)
            held = dict(zip(keys, pool.map(lambda i: render_peak("held-%d" % i, *held_jobs[keys[i]]),
                                           range(len(keys)))))
            rows = list(pool.map(one, range(len(cases))))

    for group in groups:
        mine = sorted([r for r in rows if r[0] == group], key=lambda r: r[2] - r[3], reverse=True)
        if not mine:
            continue
        rises = [moved - still for _, _, moved, still in mine]
        # A click as the engine tests count one: above -70 dBFS and more than 6 dB over both held renders.
        clicks = sum(moved > max(-70.0, still + 6.0) for _, _, moved, still in mine)
        loud = sum(moved > max(-70.0, still + 20.0) for _, _, moved, still in mine)
        print("\n## %s: %d cases, worst rise %+.1f dB, %d above +6 dB, %d above +20 dB, %d above both -70 dBFS and "
              "+6 dB, %d above both -70 dBFS and +20 dB, loudest %.1f dBFS\n"
              % (group, len(mine), rises[0], sum(r > 6.0 for r in rises), sum(r > 20.0 for r in rises), clicks, loud,
                 max(r[2] for r in mine)))
        loudest = sorted(mine, key=lambda r: r[2], reverse=True)
        for title, listed in (("largest rises", mine), ("loudest peaks", loudest)):
            print("| %s | peak > 3 kHz dBFS | held old/new dBFS | rise dB |" % title)
            print("|---|---:|---:|---:|")
            for _, name, moved, still in (listed if args.all else listed[:args.top]):
                print("| %s | %.1f | %.1f | %+.1f |" % (name, moved, still, moved - still))
            print()
            if args.all:
                break

if __name__ == "__main__":
    main()
