#pragma once
// Test-only window into the processor's render bookkeeping, and small helpers shared by the core tests.
#include <gtest/gtest.h>
#include "core/VeloraReverb.h"

struct VeloraProcessorTestAccess
{
    using RenderRecord = VeloraReverbAudioProcessor::RenderRecord;

    // From the next block on, the render path writes what it did into `record` (nullptr: into nothing again).
    static void recordRenders (VeloraReverbAudioProcessor& p, RenderRecord* record) { p.renderRecord = record; }

    static std::vector<int> lastSliceLengths (const VeloraReverbAudioProcessor& p)
    {
        std::vector<int> v;
        const RenderRecord& r = record (p);
        for (int i = 0; i < juce::jmin (r.sliceCount, RenderRecord::kMaxSlices); ++i)
            v.push_back (r.sliceLengths[i]);
        return v;
    }
    static const VeloraReverbAudioProcessor::SliceSettings& lastSlice (const VeloraReverbAudioProcessor& p)
    {
        return record (p).lastSlice;
    }
    static const RenderRecord& record (const VeloraReverbAudioProcessor& p)
    {
        static const RenderRecord none;
        if (p.renderRecord == nullptr)
        {
            ADD_FAILURE() << "no render record attached (recordRenders)";
            return none;
        }
        return *p.renderRecord;
    }

    // Runs fn as if this thread were inside processBlock.
    template <typename Fn>
    static void whileRendering (VeloraReverbAudioProcessor& p, Fn&& fn)
    {
        p.renderingThread.store (std::this_thread::get_id());
        fn();
        p.renderingThread.store (std::thread::id());
    }
};

namespace coretest
{
// Sets a parameter by plain value through its parameter object (as the program's own writes do).
inline void set (VeloraReverbAudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameterTree.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline float get (const VeloraReverbAudioProcessor& p, const char* id)
{
    auto* v = p.parameterTree.getRawParameterValue (id);
    EXPECT_NE (v, nullptr) << id;
    return v != nullptr ? v->load() : std::numeric_limits<float>::quiet_NaN();
}

// A host state block around the given XML text, in the product's frame ("VC2!", length, text, zero byte).
inline juce::MemoryBlock stateBlock (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toStdString();
    out.writeInt ((int) utf8.size());
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// XML of a parameter tree holding just the given PARAMs (id, value text).
inline juce::String stateXml (std::initializer_list<std::pair<const char*, const char*>> params,
                              const char* root = "VELORA_REVERB_PARAMETERS")
{
    juce::String xml = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <") + root + ">";
    for (auto& kv : params)
        xml << "<PARAM id=\"" << kv.first << "\" value=\"" << kv.second << "\"/>";
    xml << "</" << root << ">";
    return xml;
}

inline void restore (VeloraReverbAudioProcessor& p, const juce::String& xmlText)
{
    const auto block = stateBlock (xmlText);
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace coretest
