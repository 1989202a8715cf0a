#!/usr/bin/env python3
"""Reads what an Ardour session holds of the plug-in and compares it with a reload of the session or with what the
user asked for.

An Ardour session stores, for a VST3, the value Ardour shows for every parameter (<Port id= value=>) and the plug-in's
own state (<chunk>, base64); for an LV2, the plug-in's own state in a state file beside the session (the framework's
base64 text under "StateString"). Ardour keeps the value it sent until the plug-in reports one, so a value the plug-in
rounded to its own step (a decay of 0.8 becomes 15.27 s, 0.80012) counts as the same when within 0.001.

usage: ardour_session_values.py SESSION_DIR [BEFORE.ardour AFTER.ardour]
       ardour_session_values.py --expect STATE [--shown LIST] SESSION_FILE...

  ardour_session_values.py SESSION_DIR [BEFORE.ardour AFTER.ardour]
      every parameter whose value differs between two saves of the session (by default vr.ardour, saved after the
      edits, and reloaded.ardour, saved after reopening it), both as Ardour shows it and as the plug-in's state holds
      it; exits 1 when any differs.
  ardour_session_values.py --expect STATE [--shown LIST] SESSION_FILE...
      every parameter whose value in each session file differs from the state file STATE (a state the render tool's
      --state-out wrote, through either format) and, for a VST3, every value Ardour shows that differs from the normalised
      values in LIST (the render tool's --list-params); exits 1 when any differs.
"""
import base64, pathlib, re, sys, xml.etree.ElementTree as ET

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    """The framework's MemoryBlock::toBase64Encoding: "<size>." then six bits per character, lowest bits first."""
    size, _, digits = text.strip().partition(".")
    bits = 0
    for i, c in enumerate(digits):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def state_params(block):
    return {m.group(1).decode(): float(m.group(2))
            for m in re.finditer(rb'<PARAM id="([^"]+)" value="([^"]+)"/>', block)}


def state_file_params(path):
    """The parameters of a plug-in state saved by the render tool's --state-out, whichever format hosted it: the
    plug-in's own block, a VST3 host's XML around it (the component's state in the framework's base64) or an LV2
    preset (its "StateString")."""
    data = pathlib.Path(path).read_bytes()
    component = re.search(rb"<IComponent>([^<]+)</IComponent>", data)
    if component is not None:
        return state_params(juce_base64_decode(component.group(1).decode()))
    text = re.search(rb'StateString>\s*"([^"]+)"', data)
    if text is not None:
        return state_params(juce_base64_decode(text.group(1).decode()))
    return state_params(data)


def plugin_values(session_file):
    """(shown, state): what Ardour shows (VST3 only, else empty) and the plug-in's own state, by parameter ID."""
    session_file = pathlib.Path(session_file)
    root = ET.parse(session_file).getroot()
    node = next((n for n in root.iter("vst3") if n.find("chunk") is not None), None)
    if node is not None:
        shown = {p.get("id"): float(p.get("value")) for p in node.findall("Port")}
        return shown, state_params(base64.b64decode(node.find("chunk").text))
    for proc in root.iter("Processor"):
        lv2 = proc.find("lv2")
        if proc.get("type") == "lv2" and lv2 is not None and lv2.get("state-dir"):
            ttl = session_file.parent / "plugins" / proc.get("id") / lv2.get("state-dir") / "state.ttl"
            text = re.search(r'StateString>\s*"([^"]+)"', ttl.read_text())
            if text is None:
                sys.exit(f"{ttl}: no plug-in state")
            return {}, state_params(juce_base64_decode(text.group(1)))
    sys.exit(f"{session_file}: no plug-in state")


def same(a, b, tolerance):
    return a is not None and b is not None and abs(a - b) <= tolerance


def compare(kind, expected, got, tolerance=0.0, keys=None):
    keys = sorted(keys if keys is not None else expected.keys() | got.keys())
    differ = [k for k in keys if not same(expected.get(k), got.get(k), tolerance)]
    for k in differ:
        print(f"  {kind} {k}: {expected.get(k)} -> {got.get(k)}")
    print(f"{kind}: {len(keys) - len(differ)} of {len(keys)} values as expected")
    return not differ


def listed_values(list_file):
    """Normalised values by parameter ID from the render tool's --list-params (the host's Program entry left out)."""
    values = {}
    for line in pathlib.Path(list_file).read_text().splitlines():
        fields = line.split("\t")
        if len(fields) >= 5 and fields[2] != "Program":
            values[fields[1]] = float(fields[4])
    return values


def main():
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        print(__doc__.strip())
        return
    if args[:1] == ["--expect"] and len(args) >= 3:
        expected_state = state_file_params(args[1])
        rest = args[2:]
        shown_expected = None
        if rest[:1] == ["--shown"] and len(rest) >= 3:
            shown_expected, rest = listed_values(rest[1]), rest[2:]
        if not rest or any(a.startswith("-") for a in rest):
            sys.exit(__doc__.strip())
        ok = True
        for session_file in rest:
            print(f"{session_file}:")
            shown, state = plugin_values(session_file)
            ok = compare("plug-in state", expected_state, state) and ok
            if shown and shown_expected is not None:
                # Ardour lists the controls it shows; the plug-in's Program entry is not one of them.
                ok = compare("shown by Ardour", shown_expected, shown, 0.001, shown.keys()) and ok
        sys.exit(0 if ok else 1)
    if len(args) not in (1, 3) or any(a.startswith("-") for a in args):
        sys.exit(__doc__.strip())
    folder = pathlib.Path(args[0])
    names = args[1:] or ["vr.ardour", "reloaded.ardour"]
    shown0, state0 = plugin_values(folder / names[0])
    shown1, state1 = plugin_values(folder / names[1])
    ok = compare("shown by Ardour", shown0, shown1, 0.001)
    ok = compare("plug-in state", state0, state1) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
