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
  - after a program the host selected, or a state the host restored, the controller takes the processor's values at
    once and asks the host to read every value again before the host's call returns (after a program Ardour selected:
    at Ardour's next call, as Ardour cannot take that request inside its program call);
  - the host is asked to restart (read the values again, take a new latency) only on its UI thread, the thread that
    gave the controller its component handler: at once when the request arises there, at the end of the host's call
    when it arises inside one, and at the host's next call otherwise (a latency change from the render thread or from
    the plug-in's own timer thread). Nothing waits in a message queue, so nothing reaches a host that has closed the
    instance, and a latency is reported only when it differs from the one the host was last told;
  - the plug-in tells the host of its own parameter changes with performEdit only on the host's UI thread; elsewhere
    they go out with the next process call.
Nothing is sent that would not have been sent before; only what is sent is the newer value. Values that arrive in a
process call are left as they were: a host that adds the plug-in with a program can send its own earlier values there
before it has heard of the program's (Ardour does), and the program must stand over those.

usage: fix_vst3_wrapper.py JUCE_MODULES_DIR OUTPUT_CPP
"""
import pathlib, sys

# Each insertion follows (or, marked BEFORE, precedes; marked REPLACE, replaces) lines that occur once in the wrapper.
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

        // The host's view follows the restored state before this call returns, also for a host that does not go on to
        // give the controller the same state.
        if (juceVST3EditController != nullptr)
            juceVST3EditController->takeValuesFromProcessor (JuceVST3EditController::Tell::now);
""",
    ),
    (
        # the controller's setComponentState: a host call; its restart request goes through the host-thread rule
        "    tresult PLUGIN_API setComponentState (IBStream* stream) override\n    {\n",
        """        const HostCall hostCall { *this };

""",
    ),
    (
        "        if (auto* handler = getComponentHandler())\n            handler->restartComponent (Vst::kParamValuesChanged);\n",
        "REPLACE",
        """        requestRestart (Vst::kParamValuesChanged);
""",
    ),
    (
        # audioProcessorChanged: whether the latency differs from the host's figure is decided when the request is
        # delivered, on the host's UI thread
        """            if (details.latencyChanged && latencySamples != lastLatencySamples)
            {
                flags |= Vst::kLatencyChanged;
                lastLatencySamples = latencySamples;
            }
""",
        "REPLACE",
        """            ignoreUnused (latencySamples);

            if (details.latencyChanged)
                flags |= Vst::kLatencyChanged;
""",
    ),
    (
        "        componentRestarter.restart (flags);\n",
        "REPLACE",
        "        requestRestart (flags);\n",
    ),
    (
        # beginGesture and endGesture: the plug-in calls the host only on the host's UI thread
        "        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())\n",
        "REPLACE 2",
        "        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread() && isHostUIThread())\n",
    ),
    (
        # paramChanged: performEdit only on the host's UI thread; elsewhere the change goes out with the next process call
        "        if (MessageManager::getInstance()->isThisTheMessageThread())\n        {\n            // NB: Cubase",
        "REPLACE",
        "        if (MessageManager::getInstance()->isThisTheMessageThread() && isHostUIThread())\n        {\n            // NB: Cubase",
    ),
    (
        # the component's getState, a host call on its UI thread: a restart request that arose elsewhere goes out here
        "        MemoryBlock mem;\n        getStateInformation (mem);\n",
        "BEFORE",
        """        if (juceVST3EditController != nullptr)
            juceVST3EditController->deliverPendingRestart();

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
    // After a program the host selected or a state it restored, the controller takes the processor's values at once
    // and asks the host to read every value again. Changes the processor makes away from its message thread reach the
    // controller only with the next process call, and a host that keeps its own copy of the values (JUCE's hosting)
    // would go on showing the old ones until then. The request goes out as the host's call ends, except for Ardour's
    // program call: Ardour holds a lock there that its handling of the request waits for, so after a program Ardour
    // selected it goes out at Ardour's next call on its UI thread.
    enum class Tell { atNextHostCall, now };

    void takeValuesFromProcessor (Tell tell)
    {
        for (int32 i = 0; i < parameters.getParameterCount(); ++i)
            if (auto* param = dynamic_cast<Param*> (parameters.getParameterByIndex (i)))
                param->setNormalized (param->getProcessorValue());

        const auto hostTakesNoRestartInItsProgramCall = isArdour();

        if (tell == Tell::atNextHostCall && hostTakesNoRestartInItsProgramCall && isHostUIThread() && hostCallDepth > 0)
            restartAfterThisHostCall = true;

        requestRestart (Vst::kParamValuesChanged);
    }

    // Ardour by the name it gives as VST3 host (its Lua session tool runs under another file name than the editor).
    bool isArdour() const
    {
        VSTComSmartPtr<Vst::IHostApplication> host;
        host.loadFrom (hostContext.get());
        Vst::String128 name;

        if (host != nullptr && host->getName (name) == kResultOk && toString (name).containsIgnoreCase ("Ardour"))
            return true;

        return getHostType().isArdour();
    }

    // The host's UI thread: the one that gave the component handler (VST3 hosts make their controller calls there).
    bool isHostUIThread() const noexcept
    {
        const auto thread = hostUIThread.load();
        return thread != nullptr && thread == Thread::getCurrentThreadId();
    }

    // A restart request reaches the host only on its UI thread: at once when it arises there outside a host call, at
    // the end of the host's call when it arises inside one, and otherwise at the host's next call on that thread (see
    // HostCall). A deferred request never waits in a message queue that could outlive the instance.
    void requestRestart (int32 flags)
    {
        if (flags == 0)
            return;

        pendingRestartFlags.fetch_or (flags);

        if (isHostUIThread() && hostCallDepth == 0)
            deliverPendingRestart();
    }

    void deliverPendingRestart()
    {
        if (deliveringRestart || ! isHostUIThread() || componentHandler == nullptr)
            return;

        auto flags = pendingRestartFlags.exchange (0);

        // A latency is reported only when it differs from the one the host was last told.
        if ((flags & Vst::kLatencyChanged) != 0)
        {
            const auto* pluginInstance = getPluginInstance();
            const auto latency = pluginInstance != nullptr ? pluginInstance->getLatencySamples() : lastLatencySamples;

            if (latency == lastLatencySamples)
                flags &= ~Vst::kLatencyChanged;

            lastLatencySamples = latency;
        }

        if (flags == 0)
            return;

        const ScopedValueSetter<bool> delivering (deliveringRestart, true);

        // The host reads what the processor holds now, also what process calls set since the request.
        if ((flags & Vst::kParamValuesChanged) != 0)
            for (int32 i = 0; i < parameters.getParameterCount(); ++i)
                if (auto* param = dynamic_cast<Param*> (parameters.getParameterByIndex (i)))
                    param->setNormalized (param->getProcessorValue());

        restartComponentOnMessageThread (flags);
    }

    // Marks a call from the host on its UI thread; the restart requests that arose inside it are delivered as it ends.
    struct HostCall
    {
        explicit HostCall (JuceVST3EditController& c) : controller (c), counted (c.isHostUIThread())
        {
            if (counted && controller.hostCallDepth++ == 0)
                controller.deliverPendingRestart();   // a request left for this call (after a program)
        }

        ~HostCall()
        {
            if (! counted || --controller.hostCallDepth > 0)
                return;

            if (controller.restartAfterThisHostCall)
                controller.restartAfterThisHostCall = false;
            else
                controller.deliverPendingRestart();
        }

        JuceVST3EditController& controller;
        const bool counted;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        hostUIThread = Thread::getCurrentThreadId();
        return EditController::setComponentHandler (handler);
    }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        const HostCall hostCall { *this };
        return EditController::setParamNormalized (tag, value);
    }

    tresult PLUGIN_API getState (IBStream* state) override
    {
        const HostCall hostCall { *this };
        return EditController::getState (state);
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        const HostCall hostCall { *this };
        return EditController::setState (state);
    }

private:
    std::atomic<Thread::ThreadID> hostUIThread { nullptr };
    std::atomic<int32> pendingRestartFlags { 0 };
    int hostCallDepth = 0;            // touched on the host's UI thread only
    bool deliveringRestart = false;   // likewise
    bool restartAfterThisHostCall = false;   // likewise

public:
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
                controller->takeValuesFromProcessor (JuceVST3EditController::Tell::atNextHostCall);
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
        mode = insertion[0].split() if len(insertion) == 2 else ["AFTER"]
        count = int(mode[1]) if len(mode) > 1 else 1
        if text.count(anchor) != count:
            sys.exit(f"{source}: the wrapper differs from JUCE 7.0.5's; cannot find {count} time(s):\n{anchor}")
        new = {"AFTER": anchor + insertion[-1], "BEFORE": insertion[-1] + anchor, "REPLACE": insertion[-1]}[mode[0]]
        text = text.replace(anchor, new)
    # The copy lives outside the module: its relative includes point back into the module.
    text = text.replace('#include "../utility/', f'#include "{client}/utility/')
    out = pathlib.Path(sys.argv[2])
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)


if __name__ == "__main__":
    main()
