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
  - after a state the host restored, the controller takes the processor's values at once and asks the host to read
    every value again before the host's call returns; a value the host heard of as an edit since its last process
    call is told again with its restored value (the host would pass the older one to the processor after the
    restore: Ardour reopening a session selects the last program first, then restores the saved state);
  - a program the host selects on its UI thread reaches the host as edits (performEdit) of every value it changes,
    before the host's call returns, and nothing of it is queued for the next process call (a host edit made through
    a process call in between would otherwise be overwritten by the program's queued values). No restart is asked
    for inside a host call that selects a program: a host may hold a lock there that its handling of a restart waits
    for (Ardour 7 does, and froze on the second program change when a request left by the first reached it inside
    the second);
  - the host is asked to restart (read the values again, take a new latency) only on its UI thread, the thread that
    gave the controller its component handler: at once when the request arises there, at the end of the host's call
    when it arises inside one, and at the host's next call otherwise (a latency change from the render thread or from
    the plug-in's own timer thread); a call that selects a program passes its requests on to the next call that does
    not. Nothing waits in a message queue, so nothing reaches a host that has closed the instance, and a latency is
    reported only when it differs from the one the host was last told;
  - the plug-in tells the host of its own parameter changes with performEdit only on the host's UI thread; elsewhere
    they go out with the next process call.
Values that arrive in a process call leave the queue as it is (it holds the plug-in's own changes, which the host
has not heard of yet).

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

    // Process calls so far: a value the host heard of as an edit reaches the processor with the host's next one.
    std::atomic<Steinberg::uint32> processCalls { 0 };
""",
    ),
    (
        # the component's process: counts the host's process calls
        "        if ((processSetup.symbolicSampleSize == Vst::kSample64) != pluginInstance->isUsingDoublePrecision())\n            return kResultFalse;\n",
        """
        comPluginInstance->processCalls.fetch_add (1, std::memory_order_relaxed);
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
            juceVST3EditController->takeRestoredValuesFromProcessor();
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
        # paramChanged: performEdit only on the host's UI thread, where the plug-in's own changes come from its message
        # thread and a program the host selects from the host's call; elsewhere the change goes out with the next
        # process call
        "        if (MessageManager::getInstance()->isThisTheMessageThread())\n        {\n            // NB: Cubase",
        "REPLACE",
        "        if (isHostUIThread() && (programCallOpen || MessageManager::getInstance()->isThisTheMessageThread()))\n        {\n            // NB: Cubase",
    ),
    (
        "            EditController::setParamNormalized (vstParamId, newValue);\n            performEdit (vstParamId, newValue);\n",
        "REPLACE",
        "            EditController::setParamNormalized (vstParamId, newValue);\n            performEdit (vstParamId, newValue);\n            noteToldAsEdit (parameterIndex);\n",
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
    // After a state the host restored, the controller takes the processor's values at once and asks the host to read
    // every value again (a host that keeps its own copy of the values, JUCE's hosting among them, would otherwise go
    // on showing the old ones until the next process call).
    //
    // A value the host heard of as an edit (a program it selected) reaches the processor only with its next process
    // call, after a state restored in between, and would undo it there: Ardour reopening a session selects the last
    // program first and restores the saved state after it. Each such value is told again with its restored value, so
    // the host passes the restored one on last.
    void takeRestoredValuesFromProcessor()
    {
        const auto pendingMark = audioProcessor != nullptr ? audioProcessor->processCalls.load() + 1 : 0;

        for (int32 i = 0; i < parameters.getParameterCount(); ++i)
        {
            if (auto* param = dynamic_cast<Param*> (parameters.getParameterByIndex (i)))
            {
                const auto value = (Vst::ParamValue) param->getProcessorValue();
                param->setNormalized (value);

                const auto id = param->getInfo().id;
                const auto index = audioProcessor != nullptr ? (size_t) audioProcessor->findCacheIndexForParamID (id) : 0;

                if (isHostUIThread() && componentHandler != nullptr && index < toldAsEdit.size() && toldAsEdit[index] == pendingMark)
                    componentHandler->performEdit (id, value);
            }
        }

        requestRestart (Vst::kParamValuesChanged);
    }

    // Notes that the host has just been told of a value as an edit (paramChanged).
    void noteToldAsEdit (Steinberg::int32 parameterIndex)
    {
        if (audioProcessor == nullptr || parameterIndex < 0)
            return;

        if ((size_t) parameterIndex >= toldAsEdit.size())
            toldAsEdit.resize ((size_t) parameterIndex + 1, 0);

        toldAsEdit[(size_t) parameterIndex] = audioProcessor->processCalls.load() + 1;
    }

    // The host's UI thread: the one that gave the component handler (VST3 hosts make their controller calls there).
    bool isHostUIThread() const noexcept
    {
        const auto thread = hostUIThread.load();
        return thread != nullptr && thread == Thread::getCurrentThreadId();
    }

    // A restart request reaches the host only on its UI thread: at once when it arises there outside a host call, at
    // the end of the host's call when it arises inside one, and otherwise at the host's next call on that thread (see
    // HostCall); a call that selects a program passes it on to the next call that does not. A deferred request never
    // waits in a message queue that could outlive the instance.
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

    // Marks a call from the host on its UI thread. A restart request left for the host (one that arose on another
    // thread, or inside an earlier program call) goes out as the call starts, and the requests that arose inside it
    // as it ends. A call that selects a program delivers none of them, before or after: a host may hold a lock there
    // that its handling of a restart waits for (Ardour 7 does). The program's values reach the host inside that call
    // as edits instead (paramChanged), so they are neither queued for a later process call nor asked to be re-read.
    struct HostCall
    {
        HostCall (JuceVST3EditController& c, bool selectsProgram)
            : controller (c), counted (c.isHostUIThread())
        {
            if (! counted)
                return;

            if (controller.hostCallDepth++ == 0)
            {
                controller.programCallOpen = selectsProgram;

                if (! selectsProgram)
                    controller.deliverPendingRestart();
            }
        }

        explicit HostCall (JuceVST3EditController& c) : HostCall (c, false) {}

        ~HostCall()
        {
            if (! counted || --controller.hostCallDepth > 0)
                return;

            if (controller.programCallOpen)
                controller.programCallOpen = false;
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
        const HostCall hostCall { *this, audioProcessor != nullptr && tag == audioProcessor->getProgramParamID() };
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
    bool programCallOpen = false;     // likewise: the outermost host call selects a program
    std::vector<Steinberg::uint32> toldAsEdit;   // likewise: per parameter, 1 + the process calls before its last edit

public:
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
