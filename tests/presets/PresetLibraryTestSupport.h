#pragma once
// Helpers of the factory preset and preset library tests: a scratch HOME for every test (the processor writes its
// preset library into the Documents folder on construction) and parameter snapshots.
#include <cstdlib>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "core/VeloraReverb.h"
#include "tests/support/ScratchFolder.h"

// Points HOME at a fresh empty folder for the lifetime of the object, so File::userDocumentsDirectory resolves to
// <scratch>/Documents (no user-dirs.dirs there) and nothing is ever written into the real home folder.
class ScratchHome
{
public:
    ScratchHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }
        folder = velora::test::uniqueScratchFolder ("velora-presets-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (hadHome)
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    juce::File documents() const { return folder.getChildFile ("Documents"); }
    juce::File presetsRoot() const { return documents().getChildFile ("Quarn Audio/Velora Reverb/Presets"); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    juce::File folder;
    juce::String oldHome;
    bool hadHome = false;
};

using ParameterSnapshot = std::map<juce::String, float>;

// Every parameter's plain value, read from the parameter objects.
inline ParameterSnapshot snapshotParameters (VeloraReverbAudioProcessor& p)
{
    ParameterSnapshot s;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            s[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    return s;
}

inline float plainValue (VeloraReverbAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameterTree.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return param == nullptr ? 0.0f : param->convertFrom0to1 (param->getValue());
}

inline void setPlainValue (VeloraReverbAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameterTree.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setAllPadlocks (VeloraReverbAudioProcessor& p, bool locked)
{
    for (auto& flag : p.padlockFlags)
        flag.store (locked);
}
