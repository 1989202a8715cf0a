#!/usr/bin/env python3
"""FX changes during a held note, through the built plug-in: every FX type pair, place pair and on/off switch on both
slots over a few classic and Nova algorithms, LFO wave and sync changes, every style pair of the styled types, and
program changes that move FX settings.

  fx_changes.py [--build DIR] [--groups types,places,onoff,lfo,styles,programs] [--match TEXT] [--jobs N] [--top N]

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
    args = ap.parse_args()
    tools = survey.Tools(os.path.abspath(args.build))
    groups = args.groups.split(",")
    common = ["--noise", "sine", "--freq", "220", "--seconds", str(SECONDS)]
    window = ["--at", "%.3f" % (CHANGE_AT - 0.015), "--window", "0.265"]  # velora_measure looks 5 ms before --at

    cases = [c for c in setting_cases() if c[0] in groups and args.match in c[1]]
    count = 0
    if "programs" in groups:
        env = dict(os.environ, HOME=tools.home, XDG_DOCUMENTS_DIR=os.path.join(tools.home, "Documents"))
        listing = subprocess.run([tools.render, "--plugin", tools.plugin, "--list-programs"], capture_output=True,
                                 text=True, env=env).stdout
        count = len([line for line in listing.splitlines() if line.strip()])
        cases += [c for c in program_cases(count) if args.match in c[1]]

    # The held renders of every case: (settings, extra arguments) by key, each shared by many cases.
    def held_of(case):
        if case[0] == "programs":
            return [(("program", n), [], ["--program", str(n)]) for n in case[2:]]
        return [(tuple(s), s, []) for s in case[2:]]

    held_jobs = {key: (sets, extra) for case in cases for key, sets, extra in held_of(case)}

    with tempfile.TemporaryDirectory(prefix="velora-fx-changes-") as scratch:
        def render_peak(name, sets, extra):
            out = os.path.join(scratch, name + ".wav")
            tools.run_render(out, sets, common + extra)
            return float(tools.run_measure("click", out, *window)["peak_above_hz_dbfs"])

        def one(index):
            case = cases[index]
            if case[0] == "programs":
                moved = render_peak("moved-%d" % index, [], ["--program", str(case[2]), "--at", "%.3f" % CHANGE_AT,
                                                             "Program=@%.9f" % (case[3] / (count - 1))])
            else:
                moved = render_peak("moved-%d" % index, case[2], moves_between(case[2], case[3]))
            return case[0], case[1], moved, max(held[key] for key, _, _ in held_of(case))

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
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
        print("\n## %s: %d cases, worst rise %+.1f dB, %d above +6 dB, %d above +20 dB, %d above both -70 dBFS and "
              "+6 dB, loudest %.1f dBFS\n" % (group, len(mine), rises[0], sum(r > 6.0 for r in rises),
                                              sum(r > 20.0 for r in rises), clicks, max(r[2] for r in mine)))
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
