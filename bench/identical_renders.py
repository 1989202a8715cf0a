#!/usr/bin/env python3
"""Speed work must not change a bit: renders the same cases through two built VST3 bundles (before and after a change)
in one render tool, as 32-bit floats, and compares each pair sample by sample.

Cases: factory preset 0 at 1x, 2x and 4x (pink noise and the demo phrase with its tail), every algorithm at its three
character positions at 1x and at 4x, both FX slots on with every effect type at 1x and 4x, oversampling switched
during a render, and random block sizes at 4x.

usage: bench/identical_renders.py BEFORE.vst3 AFTER.vst3 [--render PATH] [--quick]
Exit status 0 when every pair is bit-identical.
"""
import argparse, os, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "measure"))
from compare_renders import read_wav  # noqa: E402


def cases(quick):
    out = []
    for factor in (0, 1, 2):
        out.append((f"preset 0 at {1 << factor}x, pink", ["--program", "0", "--set", f"oversampling={factor}",
                                                          "--noise", "pink", "--seconds", "3"]))
        out.append((f"preset 0 at {1 << factor}x, demo and tail", ["--program", "0", "--set", f"oversampling={factor}",
                                                                  "--noise", "demo", "--seconds", "3", "--tail", "2"]))
    algos = range(1, 23) if not quick else (1, 10, 12, 19)
    for n in algos:
        bank, algo = (0, n - 1) if n <= 11 else (1, n - 12)
        for position in ((0, 1, 2) if not quick else (1,)):
            for factor in (0, 2):
                out.append((f"algorithm {n}, position {position + 1}, {1 << factor}x",
                            ["--program", "0", "--set", f"algoBank={bank}", "--set", f"algo={algo}",
                             "--set", f"charMode={position + 1}", "--set", f"oversampling={factor}",
                             "--noise", "demo", "--seconds", "2", "--tail", "1"]))
    for fx in (range(12) if not quick else (0, 5, 11)):
        for factor in (0, 2):
            out.append((f"both FX slots on, type {fx + 1}, {1 << factor}x",
                        ["--program", "0", "--set", "fxEnabled=1", "--set", "fx2Enabled=1",
                         "--set", f"fxType={fx}", "--set", f"fx2Type={(fx + 5) % 12}", "--set", "fxDepth=80",
                         "--set", "fx2Depth=60", "--set", f"oversampling={factor}",
                         "--noise", "demo", "--seconds", "2", "--tail", "1"]))
    out.append(("oversampling switched 1x > 4x > 2x > 1x while playing",
                ["--program", "0", "--noise", "pink", "--seconds", "4", "--at", "1", "oversampling=2",
                 "--at", "2", "oversampling=1", "--at", "3", "oversampling=0"]))
    out.append(("random blocks at 4x, FX on", ["--program", "0", "--set", "oversampling=2", "--set", "fxEnabled=1",
                                               "--random-blocks", "--block", "700", "--noise", "pink",
                                               "--seconds", "3"]))
    return out


def render(render_tool, bundle, args, path):
    cmd = [render_tool, "--plugin", bundle, "--bits", "32", "--out", path, "--quiet"] + args
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed: {p.stdout}{p.stderr}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--render", default=os.path.join(here, "..", "build", "tools", "velora_render_artefacts",
                                                     "Release", "velora_render"))
    ap.add_argument("--quick", action="store_true", help="a few algorithms, positions and FX types")
    a = ap.parse_args()
    differing = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in cases(a.quick):
            before, after = os.path.join(tmp, "before.wav"), os.path.join(tmp, "after.wav")
            render(a.render, os.path.abspath(a.before), args, before)
            render(a.render, os.path.abspath(a.after), args, after)
            same = read_wav(before)[1] == read_wav(after)[1]
            differing += 0 if same else 1
            print(f"{'identical' if same else 'DIFFERENT'}  {name}", flush=True)
    print(f"{differing} of {len(cases(a.quick))} cases differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
