#pragma once
// The factory bank: 122 constant presets in 11 categories (host programs 0..121), and the conversion from decay
// seconds to the decay knob that the bank and the dice share. Applying a row is
// VeloraReverbAudioProcessor::applyFactoryPreset (presets/FactoryPresets.cpp).
#include <cstdint>

#include "core/VeloraReverb.h"

// One FX slot inside a factory preset or a factory FX preset.
struct FactoryFxSlot
{
    bool enabled;
    int32_t type;                 // FxType
    bool lfoSync;
    int32_t lfoDiv;               // LFO division choice 0..16
    int32_t lfoWave;              // LFO wave choice 0..19
    float depth, feedback, tune, mod, tone;   // percent, the slot's five knobs
    int32_t ringPitch, ringKey, ringGlide, ringBloom;   // choice indices
    int32_t style;                // style within the family of `type` (fxStyleFamilyOf)
    int32_t target;               // FxPlace: 0 reverb, 1 dry, 2 both
};

// One constant row of the factory bank (no constructor: the bank is aggregate data).
struct FactoryPreset
{
    const char* name;             // UTF-8, unique in the bank
    int32_t category;             // index into kPresetCategoryNames
    int32_t algo;                 // algorithm number - 1: 0..10 the first bank, 11..21 the Nova bank
    int32_t charMode;             // character position 1..3
    float dryLevel, reverbLevel;  // percent
    float decay;                  // seconds, not the knob value
    float preDelay;               // ms
    float early, late;            // percent
    float lpHz, hpHz;
    float algoMod1, algoMod2, algoMod3;   // percent
    int32_t preampModel;          // 0..5
    float preampDrive;            // percent
    float width;                  // percent 0..200
    float gain;                   // dB
    int32_t dualMono;             // non-zero = on
    float ducking;                // percent
    float duckThresh, duckRange;  // dB
    float duckRelease;            // ms
    float panX, panY, panZ;       // -100..100
    int32_t panTarget;            // 1 = pan the reverb only, 2 = the dry signal only, other = neither
    int32_t preDelayDiv;          // negative = pre-delay sync off, 0..7 = sync on with this division
    int32_t decayDiv;             // negative = decay sync off, 0..7 = sync on with this division
    FactoryFxSlot fx1, fx2;
    bool fxParallel;
};

#if INTPTR_MAX == INT64_MAX
static_assert (sizeof (FactoryFxSlot) == 64, "a factory FX slot is a 64-byte record");
static_assert (sizeof (FactoryPreset) == 256, "a factory preset is a 256-byte record");
#endif

inline constexpr int kNumPresetCategories = 11;

// Category names in index order; the factory folders on disk are numbered after them.
extern const char* const kPresetCategoryNames[kNumPresetCategories];

// The bank. Row 0 ("Velora Hall", category 7) is the default sound; the other rows follow grouped by category,
// 11 rows each. The row index is the host program number.
extern const FactoryPreset kFactoryPresets[kNumFactoryPrograms];

// Writes a row into a set of parameters, as VeloraReverbAudioProcessor::applyFactoryPreset does for the live ones
// (which also counts the new sound in presetGeneration). padlocks is indexed by LockableParam; null opens every group.
void writeFactoryRow (juce::AudioProcessorValueTreeState& parameters, const std::atomic<bool>* padlocks,
                      const FactoryPreset& row);

// Decay seconds -> decay knob (0.1..25) on the curve of global algorithm uiAlgo (0..21) at position (0..2) with the
// macros (0..100) in force, so the stored seconds sound whatever the macros. Seconds beyond the curve give the knob of
// its longest or its shortest decay.
float decaySecondsToKnob (float seconds, int uiAlgo, int position, float macro1, float macro2, float macro3) noexcept;
