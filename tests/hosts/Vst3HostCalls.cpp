// A small VST3 host that loads the BUILT bundle itself (no framework on the host side) and watches what the plug-in
// tells it and from which thread. VST3 asks a plug-in to call its host's component handler from the host's UI thread
// only; a host that defers a request made from another thread can run it after the instance is gone. And a host that
// keeps its own copy of the values must see a program's or a restored state's values before its call returns.
// usage: velora_vst3_host_calls [gtest options] VST3_BUNDLE
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID (IPluginBase)
DEF_CLASS_IID (IPluginFactory)
DEF_CLASS_IID (FUnknown)
DEF_CLASS_IID (IBStream)
namespace Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IComponentHandler)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IParamValueQueue)
} // namespace Vst
} // namespace Steinberg

using namespace Steinberg;

namespace
{
std::string bundlePath;

// Objects that live on the test's stack: reference counting is not needed.
#define VELORA_NO_REFCOUNT                                                                                             \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                  \
    uint32 PLUGIN_API release() override { return 1; }

template <class Interface>
tresult queryOne (Interface* self, const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

struct HostApplication : Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "velora host calls";
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IHostApplication> (this, iid, obj); }
    VELORA_NO_REFCOUNT
};

struct MemoryStream : IBStream
{
    std::vector<char> data;
    int64 pos = 0;

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::max<int64> (0, std::min<int64> (numBytes, (int64) data.size() - pos));
        std::memcpy (buffer, data.data() + pos, (size_t) n);
        pos += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if ((int64) data.size() < pos + numBytes)
            data.resize ((size_t) (pos + numBytes));
        std::memcpy (data.data() + pos, buffer, (size_t) numBytes);
        pos += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 position, int32 mode, int64* result) override
    {
        pos = mode == kIBSeekSet ? position : mode == kIBSeekCur ? pos + position : (int64) data.size() + position;
        pos = std::clamp<int64> (pos, 0, (int64) data.size());
        if (result != nullptr)
            *result = pos;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* position) override
    {
        *position = pos;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<IBStream> (this, iid, obj); }
    VELORA_NO_REFCOUNT
};

// One value per parameter, at sample 0: what a host sends (or receives) with a process call.
struct ValueQueue : Vst::IParamValueQueue
{
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (offset, value);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IParamValueQueue> (this, iid, obj); }
    VELORA_NO_REFCOUNT
};

struct ParameterChanges : Vst::IParameterChanges
{
    std::vector<ValueQueue> queues;

    ParameterChanges() { queues.reserve (1024); }
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        index = (int32) queues.size();
        queues.emplace_back();
        queues.back().id = id;
        return &queues.back();
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IParameterChanges> (this, iid, obj); }
    VELORA_NO_REFCOUNT
};

// The host's side of the controller: it keeps its own copy of every value, as hosts that show or automate them do.
// It takes a value from performEdit (and, as VST3 hosts do, passes it on to the processor with its next process
// call), re-reads every value on "values changed", and records every call with the thread it came from. While the
// host is inside its own program call it holds a lock there that its handling of a restart would wait for (Ardour 7
// does): a restart then would freeze it.
struct Handler : Vst::IComponentHandler
{
    std::thread::id uiThread = std::this_thread::get_id();
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    std::mutex lock;
    std::map<Vst::ParamID, double> shown;
    std::vector<std::pair<Vst::ParamID, double>> editsForProcessor;   // passed on with the next process call
    std::vector<std::string> wrongThreadCalls;
    std::vector<int32> restarts;          // flags of each restart made on the UI thread
    std::vector<uint32> latencyReports;   // the latency read at each latency restart
    bool inProgramCall = false;
    int restartsInProgramCalls = 0;

    void readEveryValue()
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            shown[info.id] = controller->getParamNormalized (info.id);
        }
    }

    bool onUiThread (const char* call)
    {
        if (std::this_thread::get_id() == uiThread)
            return true;
        const std::lock_guard<std::mutex> guard (lock);
        wrongThreadCalls.push_back (call);
        return false;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return onUiThread ("beginEdit") ? kResultOk : kResultFalse; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return onUiThread ("endEdit") ? kResultOk : kResultFalse; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        if (! onUiThread ("performEdit"))
            return kResultFalse;
        shown[id] = value;
        editsForProcessor.emplace_back (id, value);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (! onUiThread ("restartComponent"))
            return kResultFalse;
        restartsInProgramCalls += inProgramCall ? 1 : 0;
        restarts.push_back (flags);
        if ((flags & Vst::kParamValuesChanged) != 0)
            readEveryValue();
        if ((flags & Vst::kLatencyChanged) != 0)
            latencyReports.push_back (processor->getLatencySamples());
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return queryOne<Vst::IComponentHandler> (this, iid, obj); }
    VELORA_NO_REFCOUNT
};

struct Library
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    TUID componentId {};

    Library()
    {
        const auto path = bundlePath + "/Contents/x86_64-linux/Velora Reverb.so";
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        if (auto entry = (bool (*) (void*)) dlsym (handle, "ModuleEntry"))
            entry (handle);
        if (auto get = (IPluginFactory * (*) ()) dlsym (handle, "GetPluginFactory"))
            factory = get();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentId, info.cid, sizeof (TUID));
        }
    }
};

Library& library()
{
    static Library lib;   // loaded once and kept: a module is not unloaded while the test runs
    return lib;
}

struct Instance
{
    HostApplication hostApp;
    Handler handler;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::vector<Vst::ParameterInfo> params;

    Instance()
    {
        auto& lib = library();
        if (lib.factory == nullptr)
            return;
        lib.factory->createInstance (lib.componentId, Vst::IComponent::iid, (void**) &component);
        if (component == nullptr)
            return;
        component->initialize (&hostApp);
        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
        TUID controllerId {};
        component->getControllerClassId (controllerId);
        lib.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller);
        controller->initialize (&hostApp);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        handler.controller = controller;
        handler.processor = processor;
        controller->setComponentHandler (&handler);

        MemoryStream state;
        component->getState (&state);
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&state);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            params.push_back (info);
        }
        handler.readEveryValue();

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
    }

    ~Instance()
    {
        if (component == nullptr)
            return;
        processor->setProcessing (false);
        component->setActive (false);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        controller->setComponentHandler (nullptr);
        controller->terminate();
        component->terminate();
        componentPoint->release();
        controllerPoint->release();
        processor->release();
        controller->release();
        component->release();
    }

    const Vst::ParameterInfo* find (const std::string& title, int32 flag = 0) const
    {
        for (auto& p : params)
        {
            std::string t;
            for (int i = 0; p.title[i] != 0; ++i)
                t += (char) p.title[i];
            if ((flag != 0 && (p.flags & flag) != 0) || (flag == 0 && t == title))
                return &p;
        }
        return nullptr;
    }

    const Vst::ParameterInfo& program() const { return *find ({}, Vst::ParameterInfo::kIsProgramChange); }

    // The host selects a program, as its preset menu does: the program parameter on the controller, inside the host's
    // own program call, and with the next process call on the processor.
    void selectProgram (int index)
    {
        const auto value = (double) index / program().stepCount;
        handler.inProgramCall = true;
        controller->setParamNormalized (program().id, value);
        handler.inProgramCall = false;
        handler.editsForProcessor.emplace_back (program().id, value);
    }

    MemoryStream state()
    {
        MemoryStream s;
        component->getState (&s);
        s.seek (0, IBStream::kIBSeekSet, nullptr);
        return s;
    }

    // One process call from another thread (the host's render thread) that carries parameter values and no audio;
    // returns the values the plug-in sent back.
    std::map<Vst::ParamID, double> processOnRenderThread (const std::vector<std::pair<Vst::ParamID, double>>& values)
    {
        std::map<Vst::ParamID, double> sent;
        std::thread render ([&] {
            ParameterChanges in, out;
            for (auto& [id, value] : values)
            {
                int32 index = 0, point = 0;
                in.addParameterData (id, index)->addPoint (0, value, point);
            }
            Vst::ProcessData data {};
            data.inputParameterChanges = &in;
            data.outputParameterChanges = &out;
            processor->process (data);
            for (auto& queue : out.queues)
                if (! queue.points.empty())
                    sent[queue.id] = queue.points.back().second;
        });
        render.join();
        return sent;
    }

    // The host's next process call: the edits it heard of since the last one, then `values`.
    std::map<Vst::ParamID, double> processWithHostEdits (std::vector<std::pair<Vst::ParamID, double>> values = {})
    {
        auto all = std::move (handler.editsForProcessor);
        handler.editsForProcessor.clear();
        all.insert (all.end(), values.begin(), values.end());
        auto sent = processOnRenderThread (all);
        for (auto& [id, value] : sent)   // the plug-in's own changes: the host shows them, and passes them on
        {
            handler.shown[id] = value;
            handler.editsForProcessor.emplace_back (id, value);
        }
        return sent;
    }
};

// What a fresh instance shows after the host hands it `state` the usual way (component, then controller).
std::map<Vst::ParamID, double> valuesOfState (MemoryStream state)
{
    Instance fresh;
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    fresh.component->setState (&state);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    fresh.controller->setComponentState (&state);
    std::map<Vst::ParamID, double> values;
    for (auto& p : fresh.params)
        values[p.id] = fresh.controller->getParamNormalized (p.id);
    return values;
}

// Lists every parameter the host shows differently from `expected` (the program number is not part of a state).
std::string differences (Instance& instance, const std::map<Vst::ParamID, double>& expected)
{
    std::string out;
    const std::lock_guard<std::mutex> guard (instance.handler.lock);
    for (auto& p : instance.params)
    {
        if ((p.flags & Vst::ParameterInfo::kIsProgramChange) != 0 || expected.count (p.id) == 0)
            continue;
        const double shown = instance.handler.shown[p.id];
        if (std::abs (shown - expected.at (p.id)) > 1.0e-6)
        {
            std::string t;
            for (int i = 0; p.title[i] != 0; ++i)
                t += (char) p.title[i];
            out += "  " + t + ": host shows " + std::to_string (shown) + ", plug-in has " + std::to_string (expected.at (p.id)) + "\n";
        }
    }
    return out;
}

void letPlugInThreadsRun() { std::this_thread::sleep_for (std::chrono::milliseconds (350)); }

std::string wrongThreadCalls (Instance& instance)
{
    const std::lock_guard<std::mutex> guard (instance.handler.lock);
    std::string out;
    for (auto& c : instance.handler.wrongThreadCalls)
        out += c + " ";
    return out;
}

class Vst3HostCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (library().factory == nullptr)
            GTEST_SKIP() << "cannot load " << bundlePath;
    }
};

// A program the host selects on its UI thread: before the call returns, the host shows every value of the program,
// and the plug-in calls the host from no other thread, then or later (its timer threads run meanwhile).
TEST_F (Vst3HostCalls, ProgramSelectedByTheHostIsShownBeforeItsCallReturnsAndNothingArrivesFromAnotherThread)
{
    Instance instance;
    ASSERT_NE (instance.component, nullptr);
    const auto& program = instance.program();
    std::mt19937 random (32);
    std::uniform_int_distribution<int> pick (1, (int) program.stepCount);
    for (int round = 0; round < 6; ++round)
    {
        const int p = pick (random);
        instance.controller->setParamNormalized (program.id, (double) p / program.stepCount);
        const auto shownRightAfter = instance.handler.shown;   // before the host makes any other call
        const auto expected = valuesOfState (instance.state());
        instance.handler.shown = shownRightAfter;
        EXPECT_EQ (differences (instance, expected), "") << "after program " << p;
    }
    letPlugInThreadsRun();
    instance.controller->setParamNormalized (program.id, 0.0);   // a further host call
    EXPECT_EQ (wrongThreadCalls (instance), "");
}

// Program after program, with and without process calls between: the host is never asked to restart inside its
// program call (where it may hold a lock its restart handling waits for), also not with a request left from before
// (a latency change that came with a process call), which reaches it at its next call that selects no program.
TEST_F (Vst3HostCalls, ProgramsNeverAskTheHostToRestartInsideItsProgramCall)
{
    Instance instance;
    ASSERT_NE (instance.component, nullptr);
    const auto* oversampling = instance.find ("Oversampling");
    ASSERT_NE (oversampling, nullptr);
    std::mt19937 random (34);
    std::uniform_int_distribution<int> pick (0, (int) instance.program().stepCount);
    for (int round = 0; round < 6; ++round)
    {
        const bool fourTimes = round % 2 == 0;
        instance.processOnRenderThread ({ { oversampling->id, fourTimes ? 1.0 : 0.0 } });
        letPlugInThreadsRun();   // the new latency waits for the host's next call
        instance.selectProgram (pick (random));
        if (round % 3 == 0)
            instance.processWithHostEdits();
        instance.selectProgram (pick (random));
        EXPECT_EQ (instance.handler.restartsInProgramCalls, 0) << "round " << round;
        instance.state();   // the host's next call that selects no program
        ASSERT_FALSE (instance.handler.latencyReports.empty());
        EXPECT_EQ (instance.handler.latencyReports.back(), fourTimes ? 60u : 0u) << "round " << round;
    }
    EXPECT_EQ (wrongThreadCalls (instance), "");
}

// A host that hears of a program's values as edits passes them on to the processor with its next process call; an
// edit the host makes in that call, and a state it restores before it (Ardour reopening a session selects the last
// program first, then restores the saved state), stand over them.
TEST_F (Vst3HostCalls, EditsAndAStateAfterAProgramStandOverItsValues)
{
    Instance source;
    ASSERT_NE (source.component, nullptr);
    const auto* decay = source.find ("Decay");
    ASSERT_NE (decay, nullptr);
    source.selectProgram (40);
    source.controller->setParamNormalized (decay->id, 0.123);   // the host's own edit, on both sides
    source.processWithHostEdits ({ { decay->id, 0.123 } });
    auto saved = source.state();
    const auto expected = valuesOfState (saved);

    Instance reopened;
    reopened.selectProgram (85);
    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    reopened.component->setState (&saved);
    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    reopened.controller->setComponentState (&saved);
    reopened.processWithHostEdits();
    reopened.processWithHostEdits();
    EXPECT_EQ (differences (reopened, expected), "") << "what the host shows";
    EXPECT_EQ (differences (reopened, valuesOfState (reopened.state())), "") << "what the plug-in holds";
    EXPECT_NEAR (valuesOfState (reopened.state()).at (decay->id), 0.123, 1.0e-3);

    // An edit that reaches the plug-in only through a process call (automation, or a host that passes its own edits
    // on that way) right after a program. The plug-in rounds the decay to its own step.
    Instance edited;
    edited.selectProgram (85);
    edited.handler.shown[decay->id] = 0.8;
    const auto sent = edited.processWithHostEdits ({ { decay->id, 0.8 } });
    EXPECT_TRUE (sent.count (decay->id) == 0 || std::abs (sent.at (decay->id) - 0.8) < 1.0e-3)
        << "the plug-in sent the program's decay back over the host's edit";
    edited.processWithHostEdits();
    EXPECT_NEAR (valuesOfState (edited.state()).at (decay->id), 0.8, 1.0e-3);
    EXPECT_NEAR (edited.handler.shown[decay->id], 0.8, 1.0e-3);
}

// A state the host restores after editing values at random (as a session reload or an undo does): before the
// component's setState returns the host shows the state's values, and again after the controller is given the state.
TEST_F (Vst3HostCalls, RestoredStateIsShownBeforeTheRestoreReturns)
{
    Instance source;
    ASSERT_NE (source.component, nullptr);
    std::mt19937 random (33);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int round = 0; round < 3; ++round)
    {
        const auto& program = source.program();
        source.controller->setParamNormalized (program.id, (double) (7 + 29 * round) / program.stepCount);
        auto saved = source.state();
        const auto expected = valuesOfState (saved);

        Instance host;
        for (auto& p : host.params)
            if ((p.flags & (Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsReadOnly)) == 0)
            {
                const double v = unit (random);
                host.controller->setParamNormalized (p.id, v);
                host.handler.shown[p.id] = v;   // the host's own edit
            }
        saved.seek (0, IBStream::kIBSeekSet, nullptr);
        host.component->setState (&saved);
        EXPECT_EQ (differences (host, expected), "") << "after the component's setState, round " << round;
        saved.seek (0, IBStream::kIBSeekSet, nullptr);
        host.controller->setComponentState (&saved);
        EXPECT_EQ (differences (host, expected), "") << "after the controller's setComponentState, round " << round;
        letPlugInThreadsRun();
        EXPECT_EQ (wrongThreadCalls (host), "");
    }
}

// Latency: a change the host makes on its UI thread is reported before its call returns; a change that arrives with a
// process call (automation on the render thread) reaches the host at its next call on its UI thread, never from the
// render thread or the plug-in's own threads; an unchanged latency is never reported.
TEST_F (Vst3HostCalls, LatencyIsReportedOnlyOnTheHostsThreadAndOnlyWhenItChanged)
{
    Instance instance;
    ASSERT_NE (instance.component, nullptr);
    const auto* oversampling = instance.find ("Oversampling");
    ASSERT_NE (oversampling, nullptr);

    auto& reports = instance.handler.latencyReports;
    instance.controller->setParamNormalized (oversampling->id, 0.0);   // 1x
    const auto before = reports.size();
    instance.controller->setParamNormalized (oversampling->id, 0.5);   // 2x
    ASSERT_EQ (reports.size(), before + 1) << "a change on the host's thread is reported before its call returns";
    EXPECT_EQ (reports.back(), 49u);

    instance.processOnRenderThread ({ { oversampling->id, 1.0 } });   // 4x
    letPlugInThreadsRun();
    instance.state();   // the host's next call on its UI thread
    ASSERT_EQ (reports.size(), before + 2) << "a change from a process call is reported at the host's next call";
    EXPECT_EQ (reports.back(), 60u);

    // There and back before the host hears of it: nothing to report.
    instance.processOnRenderThread ({ { oversampling->id, 0.0 } });
    instance.processOnRenderThread ({ { oversampling->id, 1.0 } });
    letPlugInThreadsRun();
    instance.state();
    instance.controller->setParamNormalized (oversampling->id, 1.0);
    EXPECT_EQ (reports.size(), before + 2) << "an unchanged latency was reported";

    EXPECT_EQ (wrongThreadCalls (instance), "");
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velora_vst3_host_calls [gtest options] VST3_BUNDLE\n");
        return 2;
    }
    bundlePath = argv[1];
    return RUN_ALL_TESTS();
}
