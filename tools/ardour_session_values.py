#!/usr/bin/env python3
"""Compares what an Ardour session holds of the plug-in before and after a reload.

An Ardour session stores, for a VST3, the value Ardour shows for every parameter (<Port id= value=>) and the plug-in's
own state (<chunk>, base64). The host round trip (tests/hosts/ardour_round_trip.sh) saves the session once after
its edits (vr.ardour) and again after reopening it (reloaded.ardour). Prints every parameter whose value differs
between the two, both as Ardour shows it and as the plug-in's state holds it, and a summary line; exits 1 when any
differs. Ardour keeps the value it sent until the plug-in reports one, so a value the plug-in rounded to its own step
(a decay of 0.8 becomes 15.27 s, 0.80012) counts as the same when within 0.001.

usage: ardour_session_values.py SESSION_DIR [BEFORE.ardour AFTER.ardour]
"""
import base64, pathlib, re, sys, xml.etree.ElementTree as ET


def plugin_values(session_file):
    root = ET.parse(session_file).getroot()
    node = next((n for n in root.iter("vst3") if n.find("chunk") is not None), None)
    if node is None:
        sys.exit(f"{session_file}: no VST3 plug-in state")
    shown = {p.get("id"): float(p.get("value")) for p in node.findall("Port")}
    chunk = base64.b64decode(node.find("chunk").text)
    state = {m.group(1).decode(): float(m.group(2))
             for m in re.finditer(rb'<PARAM id="([^"]+)" value="([^"]+)"/>', chunk)}
    return shown, state


def same(a, b, tolerance):
    return a is not None and b is not None and abs(a - b) <= tolerance


def compare(kind, before, after, tolerance=0.0):
    differ = sorted(k for k in before.keys() | after.keys() if not same(before.get(k), after.get(k), tolerance))
    for k in differ:
        print(f"  {kind} {k}: {before.get(k)} -> {after.get(k)}")
    print(f"{kind}: {len(before) - len([k for k in differ if k in before])} of {len(before)} values come back")
    return not differ


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return
    if len(sys.argv) not in (2, 4) or any(a.startswith("-") for a in sys.argv[1:]):
        sys.exit(__doc__.strip())
    folder = pathlib.Path(sys.argv[1])
    names = sys.argv[2:] or ["vr.ardour", "reloaded.ardour"]
    shown0, state0 = plugin_values(folder / names[0])
    shown1, state1 = plugin_values(folder / names[1])
    ok = compare("shown by Ardour", shown0, shown1, 0.001)
    ok = compare("plug-in state", state0, state1) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
