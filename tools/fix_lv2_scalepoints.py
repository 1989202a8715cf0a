#!/usr/bin/env python3
"""Mends the LV2 description that JUCE 7.0.5 writes for discrete parameters.

The wrapper declares a choice parameter's range as 0..N-1 (its plain range) but writes each option's rdf:value on the
normalised 0..1 scale, so a host that selects an option by its label sends the wrong value. This rewrites every
scale point of a parameter block to min + value x (max - min), the plain value the range promises. Idempotent: a
block whose scale points already span its range is left alone.

usage: fix_lv2_scalepoints.py BUNDLE_DIR
"""
import pathlib, re, sys

NUM = r"(-?[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)"

def fix_block(block):
    lo = re.search(r"lv2:minimum " + NUM, block)
    hi = re.search(r"lv2:maximum " + NUM, block)
    if not lo or not hi or "lv2:scalePoint" not in block:
        return block
    lo, hi = float(lo.group(1)), float(hi.group(1))
    values = [float(v) for v in re.findall(r"rdf:value " + NUM, block)]
    if not values or (min(values) == lo and max(values) == hi) or not (0.0 <= min(values) and max(values) <= 1.0):
        return block
    def plain(m):
        v = lo + float(m.group(1)) * (hi - lo)
        return "rdf:value " + (str(int(round(v))) if abs(v - round(v)) < 1e-6 else repr(v))
    return re.sub(r"rdf:value " + NUM, plain, block)

def main():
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
