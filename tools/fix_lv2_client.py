#!/usr/bin/env python3
"""Writes JUCE 7.0.5's LV2 client with an activation that resets the plug-in.

An LV2 host activates an instance before it runs it, and activates it again after a deactivation: Ardour does so when
a plug-in is switched back on, and when it flushes its plug-ins (a transport stop, before an export). Whatever plays
after an activation must depend on nothing the instance played before it, but the framework's client leaves its
activation empty, so the tails, glides and oscillators of the earlier sound played on. In the copy written here an
activation resets the processor (the framework's AudioProcessor::reset), which brings it back to where its prepare
left it, allocating nothing. LV2 never runs an activation and a block at once.

usage: fix_lv2_client.py JUCE_MODULES_DIR OUTPUT_CPP
"""
import pathlib, sys

ANCHOR = "    void activate() {}\n"
MENDED = """    // Nothing of what played before an activation may reach what plays after it.
    void activate() { processor->reset(); }
"""


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 3 or any(a.startswith("-") for a in sys.argv[1:]):
        sys.exit(__doc__.strip())
    client = pathlib.Path(sys.argv[1]) / "juce_audio_plugin_client"
    source = client / "LV2" / "juce_LV2_Client.cpp"
    text = source.read_text().replace("\r\n", "\n")
    if text.count(ANCHOR) != 1:
        sys.exit(f"{source}: the client differs from JUCE 7.0.5's; cannot find once:\n{ANCHOR}")
    text = text.replace(ANCHOR, MENDED)
    # The copy lives outside the module: its relative includes point back into the module.
    if '#include "../' in text:
        sys.exit(f"{source}: the client includes files relative to the module, which the copy cannot follow")
    out = pathlib.Path(sys.argv[2])
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)


if __name__ == "__main__":
    main()
