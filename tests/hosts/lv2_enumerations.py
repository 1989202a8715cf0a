#!/usr/bin/env python3
"""The built LV2 description as a host reads it: every enumeration's scale points are whole numbers within the
parameter's range, one per option, and its default is one of them.

usage: lv2_enumerations.py LV2_BUNDLE_DIR
"""
import pathlib, re, sys

NUM = r"(-?[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)"
WHOLE = re.compile(r"-?[0-9]+")

def main():
    bundle = pathlib.Path(sys.argv[1])
    text = (bundle / "dsp.ttl").read_text()
    enumerations = points = 0
    faults = []
    for block in re.split(r"(?<=\.\n)\n", text):
        if "lv2:enumeration" not in block:
            continue
        name = block.split("\n", 1)[0].strip()
        enumerations += 1
        lo = float(re.search(r"lv2:minimum " + NUM, block).group(1))
        hi = float(re.search(r"lv2:maximum " + NUM, block).group(1))
        values = re.findall(r"rdf:value " + NUM, block)
        labels = re.findall(r'rdfs:label "', block)[1:]   # the first label names the parameter
        default = re.search(r"lv2:default " + NUM, block).group(1)
        points += len(values)
        if len(values) != len(labels) or len(values) < 2:
            faults.append(f"{name}: {len(values)} values for {len(labels)} labels")
        for v in values:
            if not WHOLE.fullmatch(v) or not lo <= float(v) <= hi:
                faults.append(f"{name}: scale point {v} is not a whole number in {lo:g}..{hi:g}")
        if len(set(values)) != len(values):
            faults.append(f"{name}: scale points repeat")
        if not any(WHOLE.fullmatch(v) and float(v) == float(default) for v in values):
            faults.append(f"{name}: default {default} is none of its scale points")
    print(f"{enumerations} enumerations, {points} scale points, {len(faults)} faults")
    for f in faults:
        print("FAIL:", f)
    return 1 if faults or enumerations == 0 else 0

if __name__ == "__main__":
    sys.exit(main())
