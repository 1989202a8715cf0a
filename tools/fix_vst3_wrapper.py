#!/usr/bin/env python3
"""Writes JUCE 7.0.5's VST3 wrapper with host values that stand over older changes of the plug-in.

The wrapper queues every parameter change the plug-in makes away from its message thread (a host selecting a program
from its own thread) and sends the queue to the host at the next process call, as "the plug-in changed these". A host
value set in between (an edit, a restored state) does not replace the queued value, so the host receives the older
value afterwards and writes it back: after "program, then edits" or "program, then restored session" the program's
values return. A host that keeps its own copy of the values and learns of changes only from the controller (JUCE's
hosting, and so the plug-in validators built on it) goes on showing the values from before the program. In the copy
written here
  - a value the host sets on the controller replaces the queued value of that parameter;
  - a restored state replaces every queued value with the restored one;
  - after a program the host selected, the controller takes the program's values at once and asks the host, from the
    message thread, to read every value again.
Nothing is sent that would not have been sent before; only what is sent is the newer value. Values that arrive in a
process call are left as they were: a host that adds the plug-in with a program can send its own earlier values there
before it has heard of the program's (Ardour does), and the program must stand over those.

usage: fix_vst3_wrapper.py JUCE_MODULES_DIR OUTPUT_CPP
"""
import pathlib, sys

# Each insertion follows (or, marked BEFORE, precedes) lines that occur once in the wrapper.
INSERTIONS = [
    (
        "        cachedParamValues.set (paramIndex, value);\n    }\n",
        """
    // A value from the host (or a restored state) replaces a change of the same parameter that the plug-in made
    // away from the message thread and that has not been sent to the host yet.
    void setParameterValueFromHost (Steinberg::int32 paramIndex, float value)
    {
        if (isPositiveAndBelow (paramIndex, (Steinberg::int32) cachedParamValues.size()))
            cachedParamValues.setWithoutNotifying (paramIndex, value);
    }
""",
    ),
    (
        # Param::setNormalized, where the host's controller value has changed
        "                    setValueAndNotifyIfChanged (param, (float) v);\n",
        """
                if (owner.audioProcessor != nullptr)
                    owner.audioProcessor->setParameterValueFromHost (owner.audioProcessor->findCacheIndexForParamID (info.id),
                                                                     (float) v);
""",
    ),
    (
        # the component's setStateInformation, after the processor restored the state
        "            pluginInstance->setStateInformation (data, static_cast<int> (size));\n",
        """
        const auto& paramIDs = comPluginInstance->getParamIDs();

        for (int i = 0; i < paramIDs.size(); ++i)
            if (auto* param = comPluginInstance->getParamForVSTParamID (paramIDs[i]))
                comPluginInstance->setParameterValueFromHost (i, param->getValue());
""",
    ),
    (
        # Param: what the processor holds
        "        bool updateParameterInfo()\n",
        "BEFORE",
        """        float getProcessorValue() const { return param.getValue(); }

""",
    ),
    (
        "    static constexpr auto pluginShouldBeMarkedDirtyFlag = 1 << 16;\n",
        """
    // After a program the host selected, the controller takes the program's values at once and asks the host to read
    // them again, from the message thread (a host may not take that request inside its own program call). A program
    // applied away from the message thread would reach the controller only with the next process call, and a host
    // that keeps its own copy of the values (JUCE's hosting) would go on showing the old ones.
    void takeProgramValuesFromProcessor()
    {
        for (int32 i = 0; i < parameters.getParameterCount(); ++i)
            if (auto* param = dynamic_cast<Param*> (parameters.getParameterByIndex (i)))
                param->setNormalized (param->getProcessorValue());

        componentRestarter.restart (Vst::kParamValuesChanged);
    }
""",
    ),
    (
        # ProgramChangeParameter
        "        Vst::ParamValue toNormalized (Vst::ParamValue v) const override  { return v / info.stepCount; }\n",
        """
        JuceVST3EditController* controller = nullptr;   // the controller that owns this parameter
""",
    ),
    (
        "            if (programValue != owner.getCurrentProgram())\n                owner.setCurrentProgram (programValue);\n",
        "BEFORE",
        """            const auto programBefore = owner.getCurrentProgram();

""",
    ),
    (
        "            if (programValue != owner.getCurrentProgram())\n                owner.setCurrentProgram (programValue);\n",
        """
            if (controller != nullptr && owner.getCurrentProgram() != programBefore)
                controller->takeProgramValuesFromProcessor();
""",
    ),
    (
        "                    parameters.addParameter (new ProgramChangeParameter (*pluginInstance, audioProcessor->getProgramParamID()));\n",
        """
                    if (auto* programChange = dynamic_cast<ProgramChangeParameter*> (parameters.getParameter (audioProcessor->getProgramParamID())))
                        programChange->controller = this;
""",
    ),
]


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 3 or any(a.startswith("-") for a in sys.argv[1:]):
        sys.exit(__doc__.strip())
    client = pathlib.Path(sys.argv[1]) / "juce_audio_plugin_client"
    source = client / "VST3" / "juce_VST3_Wrapper.cpp"
    text = source.read_text().replace("\r\n", "\n")
    for anchor, *insertion in INSERTIONS:
        if text.count(anchor) != 1:
            sys.exit(f"{source}: the wrapper differs from JUCE 7.0.5's; cannot find:\n{anchor}")
        before = insertion[0] == "BEFORE"
        text = text.replace(anchor, insertion[-1] + anchor if before else anchor + insertion[-1])
    # The copy lives outside the module: its relative includes point back into the module.
    text = text.replace('#include "../utility/', f'#include "{client}/utility/')
    out = pathlib.Path(sys.argv[2])
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)


if __name__ == "__main__":
    main()
