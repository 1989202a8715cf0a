#!/usr/bin/env python3
"""Prints the properties the measuring tests record (RecordProperty), one test a line, from a --gtest_output=xml file.

usage: gtest_properties.py RESULTS.xml

  build/test_dsp_reverb --gtest_filter='*KnobMove*' --gtest_output=xml:/tmp/moves.xml
  python3 tools/measure/gtest_properties.py /tmp/moves.xml
"""
import sys
import xml.etree.ElementTree as ET

if sys.argv[1:] in (["-h"], ["--help"]):
    print(__doc__.strip())
    sys.exit(0)
if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
    sys.exit(__doc__.strip())

skip = {"name", "status", "result", "time", "timestamp", "classname", "file", "line", "value_param", "type_param"}
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    props = {k: v for k, v in case.attrib.items() if k not in skip}
    for p in case.iter("property"):
        props[p.get("name")] = p.get("value")
    if props:
        failed = case.find("failure") is not None
        print("%-50s %s%s" % (case.get("name").split("/")[-1], " ".join("%s=%s" % kv for kv in sorted(props.items())),
                              "  FAILED" if failed else ""))
