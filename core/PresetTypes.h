#pragma once
// Value types of the preset library, FX presets and the thread-safe holders of the processor's preset state.
// The processor re-exports them as nested names (VeloraReverbAudioProcessor::FxSlotValues and so on).
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <limits>
#include <utility>
#include <vector>

// Key names of the 20 values of one FX slot, in key order. The parameter ID of key k is "fx" + key for FX 1 and
// "fx2" + key for FX 2 (for example "fxLfoDiv", "fx2GateStyle").
inline constexpr int kNumFxSlotKeys = 20;
inline constexpr const char* kFxSlotKeyNames[kNumFxSlotKeys] = {
    "Enabled", "Type", "LfoSync", "LfoDiv", "LfoWave",
    "Depth", "Feedback", "Tune", "Mod", "Tone",
    "RingPitch", "RingKey", "RingGlide", "RingBloom",
    "FilterStyle", "FlangerStyle", "ChorusStyle", "PhaserStyle",
    "Target", "GateStyle",
};

// The 20 values of one FX slot; NaN marks a value as unset.
struct FxSlotValues
{
    enum Key
    {
        Enabled = 0, Type, LfoSync, LfoDiv, LfoWave,
        Depth, Feedback, Tune, Mod, Tone,
        RingPitch, RingKey, RingGlide, RingBloom,
        FilterStyle, FlangerStyle, ChorusStyle, PhaserStyle,
        Target, GateStyle,
        NumKeys
    };
    static_assert (NumKeys == kNumFxSlotKeys, "one value per key");

    std::array<float, kNumFxSlotKeys> values;

    FxSlotValues() noexcept { values.fill (std::numeric_limits<float>::quiet_NaN()); }

    float& operator[] (int key) noexcept             { return values[(size_t) key]; }
    float operator[] (int key) const noexcept        { return values[(size_t) key]; }
    bool isSet (int key) const noexcept              { return values[(size_t) key] == values[(size_t) key]; }
};

// A user preset on disk: the file name without extension and the full path. The file is read only when the preset is
// chosen, so a library of thousands costs every instance their names alone.
struct UserPreset
{
    juce::String name;
    juce::String file;
};

// A user FX preset on disk.
struct UserFxPreset
{
    juce::String name;
    FxSlotValues values;
    juce::String file;
};

// A value that the host's program calls, the editor's timer and the preset code read and write from different
// threads. Every access copies under a short lock; the render thread never touches these holders.
template <typename T>
class LockedValue
{
public:
    LockedValue() = default;
    explicit LockedValue (T initial) : value (std::move (initial)) {}
    LockedValue (const LockedValue&) = delete;
    LockedValue& operator= (const LockedValue&) = delete;

    T get() const
    {
        const juce::ScopedLock sl (lock);
        return value;
    }

    void set (T newValue)
    {
        {
            const juce::ScopedLock sl (lock);
            std::swap (value, newValue);
        }
        // the old value dies here, outside the lock
    }

    LockedValue& operator= (T newValue)      { set (std::move (newValue)); return *this; }
    operator T() const                       { return get(); }

    // Runs fn on the held value under the lock (for a size or one element without copying the whole value).
    template <typename Fn>
    auto read (Fn&& fn) const
    {
        const juce::ScopedLock sl (lock);
        return fn (static_cast<const T&> (value));
    }

private:
    mutable juce::CriticalSection lock;
    T value {};
};
