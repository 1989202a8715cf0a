#!/usr/bin/env python3
"""Mends the LV2 description that JUCE 7.0.5 writes for discrete parameters.

The wrapper declares a choice parameter's range as its plain range (0..N-1) but writes each option's rdf:value on the
normalised 0..1 scale, and prints those with six digits (2/7 as 0.285714), so a host that selects an option by its
label sends the wrong value. Every option of a discrete parameter is a whole number, so each scale point becomes the
whole number nearest to min + value x (max - min) (or nearest to its value, when the points are already on the plain
scale), and the default is written the same way. Idempotent.

usage: fix_lv2_scalepoints.py BUNDLE_DIR
"""
import pathlib, re, sys

NUM = r"(-?[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)"


def whole(v):
    return str(int(round(v)))


def fix_block(block):
    lo = re.search(r"lv2:minimum " + NUM, block)
    hi = re.search(r"lv2:maximum " + NUM, block)
    if not lo or not hi or "lv2:scalePoint" not in block or "lv2:enumeration" not in block:
        return block
    lo, hi = float(lo.group(1)), float(hi.group(1))
    values = [float(v) for v in re.findall(r"rdf:value " + NUM, block)]
    if not values:
        return block
    normalised = hi - lo > 1.0 and 0.0 <= min(values) and max(values) <= 1.0

    def plain(m):
        v = float(m.group(1))
        return "rdf:value " + whole(lo + v * (hi - lo) if normalised else v)

    block = re.sub(r"rdf:value " + NUM, plain, block)
    return re.sub(r"lv2:default " + NUM, lambda m: "lv2:default " + whole(float(m.group(1))), block, count=1)


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    bundle = pathlib.Path(sys.argv[1])
    changed = 0
    for ttl in bundle.glob("*.ttl"):
        text = ttl.read_text()
        blocks = re.split(r"(?<=\.\n)\n", text)
        fixed = [fix_block(b) for b in blocks]
        changed += sum(1 for a, b in zip(blocks, fixed) if a != b)
        new = "\n".join(fixed)
        if new != text:
            ttl.write_text(new)
    print(f"fix_lv2_scalepoints: {changed} parameter blocks mended in {bundle}")


if __name__ == "__main__":
    main()
