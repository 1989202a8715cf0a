/*
 * Gives each parameter ID one named compile-time constant, then gathers the IDs of the two effect
 * slots into a table that can be indexed by slot. The constants come first because the table's
 * rows are built from them, so a row holds the same pointers and spells no text a second time.
 * Nothing here changes at run time, and no set-up call is needed before use. A mistyped constant
 * name fails to compile, whereas a mistyped string literal would only fail to match at run time.
 */
#pragma once
// The IDs of the 77 host parameters, in host order. Host automation, saved projects, preset files, FX preset files
// and preset DNA address parameters by these texts, so every reader and writer uses these names and none of them is
// ever spelt again or changed.
// Plain C++ (no JUCE): a juce::String is built from any of them where one is needed.

namespace ParamId
{
// These are plain character pointers, so == between two of them compares addresses; compare the
// texts, or build a juce::String first.
inline constexpr const char* algo = "algo";
// Gain match reads this together with algo to find the algorithm's index, so algo alone does not
// identify the algorithm there.
inline constexpr const char* algoBank = "algoBank";
inline constexpr const char* charMode = "charMode";
inline constexpr const char* mix = "mix";
// Gain match multiplies this and reverbLevel by 0.01, so 100 means a factor of 1. The
// effects-return set-up writes 0 here and 100 to reverbLevel.
inline constexpr const char* dryLevel = "dryLevel";
inline constexpr const char* reverbLevel = "reverbLevel";
inline constexpr const char* algoMod1 = "algoMod1";
inline constexpr const char* algoMod2 = "algoMod2";
inline constexpr const char* algoMod3 = "algoMod3";
inline constexpr const char* ducking = "ducking";
inline constexpr const char* duckThresh = "duckThresh";
inline constexpr const char* duckRange = "duckRange";
inline constexpr const char* duckRelease = "duckRelease";
inline constexpr const char* decay = "decay";
inline constexpr const char* preDelay = "preDelay";
inline constexpr const char* early = "early";
inline constexpr const char* late = "late";
inline constexpr const char* lpHz = "lpHz";
inline constexpr const char* hpHz = "hpHz";
inline constexpr const char* panX = "panX";
inline constexpr const char* panY = "panY";
inline constexpr const char* panZ = "panZ";
inline constexpr const char* panReverbOnly = "panReverbOnly";
inline constexpr const char* panDryOnly = "panDryOnly";
inline constexpr const char* preampModel = "preampModel";
inline constexpr const char* preampDrive = "preampDrive";
inline constexpr const char* dualMono = "dualMono";
inline constexpr const char* syncPreDelay = "syncPreDelay";
inline constexpr const char* preDelayDiv = "preDelayDiv";
inline constexpr const char* syncDecay = "syncDecay";
inline constexpr const char* decayDiv = "decayDiv";
inline constexpr const char* width = "width";
// Gain match writes this in decibels, between -24 and 12.
inline constexpr const char* gain = "gain";

// Gain match treats the slot as on when the value is above 0.5.
inline constexpr const char* fxEnabled = "fxEnabled";
inline constexpr const char* fxType = "fxType";
inline constexpr const char* fxLfoSync = "fxLfoSync";
inline constexpr const char* fxLfoDiv = "fxLfoDiv";
inline constexpr const char* fxLfoWave = "fxLfoWave";
inline constexpr const char* fxDepth = "fxDepth";
// It has no fx2 counterpart and no member in FxSlotIds, so code that walks the slot table does not
// reach it.
inline constexpr const char* fxOnly = "fxOnly";   // retired: kept so that older states still load
inline constexpr const char* fxFeedback = "fxFeedback";
inline constexpr const char* fxTune = "fxTune";
inline constexpr const char* fxMod = "fxMod";
inline constexpr const char* fxTone = "fxTone";

inline constexpr const char* fx2Enabled = "fx2Enabled";
inline constexpr const char* fx2Type = "fx2Type";
inline constexpr const char* fx2LfoSync = "fx2LfoSync";
inline constexpr const char* fx2LfoDiv = "fx2LfoDiv";
inline constexpr const char* fx2LfoWave = "fx2LfoWave";
inline constexpr const char* fx2Depth = "fx2Depth";
inline constexpr const char* fx2Feedback = "fx2Feedback";
inline constexpr const char* fx2Tune = "fx2Tune";
inline constexpr const char* fx2Mod = "fx2Mod";
inline constexpr const char* fx2Tone = "fx2Tone";

// Despite its prefix this is not part of the first slot's row: there is a single ID for it, and
// the table leaves it out.
inline constexpr const char* fxParallel = "fxParallel";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* guiScale = "guiScale";

// The ring, style and target IDs stand apart from their slots' first groups because declarations
// follow host order; the slot table brings them back together.
inline constexpr const char* fxRingPitch = "fxRingPitch";
inline constexpr const char* fxRingKey = "fxRingKey";
inline constexpr const char* fxRingGlide = "fxRingGlide";
inline constexpr const char* fxRingBloom = "fxRingBloom";
inline constexpr const char* fx2RingPitch = "fx2RingPitch";
inline constexpr const char* fx2RingKey = "fx2RingKey";
inline constexpr const char* fx2RingGlide = "fx2RingGlide";
inline constexpr const char* fx2RingBloom = "fx2RingBloom";

inline constexpr const char* fxFilterStyle = "fxFilterStyle";
inline constexpr const char* fxFlangerStyle = "fxFlangerStyle";
inline constexpr const char* fxChorusStyle = "fxChorusStyle";
inline constexpr const char* fxPhaserStyle = "fxPhaserStyle";
inline constexpr const char* fxGateStyle = "fxGateStyle";
inline constexpr const char* fx2FilterStyle = "fx2FilterStyle";
inline constexpr const char* fx2FlangerStyle = "fx2FlangerStyle";
inline constexpr const char* fx2ChorusStyle = "fx2ChorusStyle";
inline constexpr const char* fx2PhaserStyle = "fx2PhaserStyle";
inline constexpr const char* fx2GateStyle = "fx2GateStyle";

inline constexpr const char* fxTarget = "fxTarget";
inline constexpr const char* fx2Target = "fx2Target";

// The parameters of one FX slot, so that code written for either slot names them once: fx[0] is FX 1, fx[1] FX 2.
struct FxSlotIds
{
    // The rows below fill these members by position, and every member is text, so two swapped
    // entries would still compile and address the wrong parameter. Keep the member order and both
    // rows in step.
    const char* enabled;
    const char* type;
    const char* lfoSync;
    const char* lfoDiv;
    const char* lfoWave;
    const char* depth;
    const char* feedback;
    const char* tune;
    const char* mod;
    const char* tone;
    const char* ringPitch;
    const char* ringKey;
    const char* ringGlide;
    const char* ringBloom;
    // The index picks the family, so fx[1].style[2] is "fx2ChorusStyle". Reordering the entries
    // would redirect code that uses these indices.
    const char* style[5];   // by style family: Filter, Flanger, Chorus, Phaser, Gate
    // As the last member, this would silently become a null pointer if a row were one entry short.
    const char* target;
};

// The index is one less than the slot's number: fx[0].depth is "fxDepth" and fx[1].depth is
// "fx2Depth". A new per-slot parameter needs its own constants, a member, and an entry at the same
// place in both rows.
inline constexpr FxSlotIds fx[2] = {
    { fxEnabled, fxType, fxLfoSync, fxLfoDiv, fxLfoWave, fxDepth, fxFeedback, fxTune, fxMod, fxTone,
      fxRingPitch, fxRingKey, fxRingGlide, fxRingBloom,
      { fxFilterStyle, fxFlangerStyle, fxChorusStyle, fxPhaserStyle, fxGateStyle },
      fxTarget },
    { fx2Enabled, fx2Type, fx2LfoSync, fx2LfoDiv, fx2LfoWave, fx2Depth, fx2Feedback, fx2Tune, fx2Mod, fx2Tone,
      fx2RingPitch, fx2RingKey, fx2RingGlide, fx2RingBloom,
      { fx2FilterStyle, fx2FlangerStyle, fx2ChorusStyle, fx2PhaserStyle, fx2GateStyle },
      fx2Target },
};
} // namespace ParamId
