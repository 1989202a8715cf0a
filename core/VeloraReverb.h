#pragma once
// The plug-in processor: parameters, host answers, the render path around the reverb engine, gain match, the
// effects-return set-up, state save/restore, and the preset, dice and FX-preset state the editor works on.
// The preset, FX-preset, dice and DNA member functions are defined with the presets (presets/*.cpp).
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/AlgorithmTables.h"
#include "core/FxTables.h"
#include "core/HalfBandOversampler.h"
#include "core/PresetTypes.h"

#include "dsp/reverb/VeloraReverbDSP.h"

// Defined with the factory preset bank (presets/FactoryPresets.h), at global scope.
struct FactoryPreset;
struct FactoryFxSlot;

// Type of the parameter tree, the root tag of every saved state, preset file and preset DNA.
inline constexpr const char* kVeloraStateType = "VELORA_REVERB_PARAMETERS";

inline constexpr int kNumFactoryPrograms = 122;

// Upgrades a parameter tree written by an older version to the current layout (ring-modulator settings, FX styles,
// FX places and the algorithm bank). Works in place (a ValueTree shares its data with its copies) and returns the
// same tree; an invalid tree is returned unchanged; running it twice changes nothing the second time.
juce::ValueTree withNovaBankDefault (juce::ValueTree tree);

// The ring-modulator step of withNovaBankDefault.
void migrateRingModSettings (juce::ValueTree& tree);

class VeloraReverbAudioProcessor : public juce::AudioProcessor,
                                   public juce::Timer
{
public:
    // Index of the 19 padlocks; each keeps one parameter group out of factory presets and dice rolls.
    enum LockableParam
    {
        LockAlgo = 0,
        LockCharMode,
        LockMix,
        LockDecay,
        LockPreDelay,
        LockEarly,
        LockLate,
        LockLowPass,
        LockHighPass,
        LockPreampModel,
        LockPreampDrive,
        LockDualMono,
        LockSyncPreDelay,
        LockSyncDecay,
        LockWidth,
        LockGain,
        LockFx1,
        LockPan,
        LockFx2,
        NumLockableParams
    };

    using UserPreset = ::UserPreset;
    using UserFxPreset = ::UserFxPreset;
    using FxSlotValues = ::FxSlotValues;

    // Order of the six LFO values of one FX slot inside fxLfoSnapshot.
    enum FxLfoSnapshotField
    {
        LfoPhase = 0,
        LfoBeatPhase,
        LfoX,
        LfoY,
        LfoZ,
        LfoCycle,
        NumLfoSnapshotFields
    };

    VeloraReverbAudioProcessor();
    ~VeloraReverbAudioProcessor() override;

    //==================================================================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // Brings the render path back to where a prepare leaves it (tails, glides, fades, oscillators, the limiter and
    // the gain-match levels), in the memory it holds: nothing of what played before reaches the next block. Hosts call
    // it between renders with rendering stopped; it allocates nothing.
    void reset() override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const juce::AudioProcessor::TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Every 100 ms on the message thread: keeps the reported latency in step with the `oversampling` parameter.
    void timerCallback() override;

    //==================================================================================================================
    // The 77 parameters in host order.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Applies a whole parameter tree (host state, user programs, preset files, preset DNA, memory slots, undo). Use
    // this instead of parameterTree.replaceState: it sets every parameter that has a PARAM in the tree exactly to
    // that value (also a switch the host had left between its steps) and leaves every other parameter at its
    // current value; a value that is missing, not a plain decimal number or not finite gives the parameter's
    // default. Only one PARAM per known ID is taken over (the last), with nothing else of the tree, so the live
    // state never carries foreign data. The caller's tree never becomes the live state. Does not touch
    // presetGeneration. An invalid tree changes nothing (returns false).
    bool applyStateTree (const juce::ValueTree& tree);

    // Writes one parameter by ID through its parameter object (plain value converted to 0..1, listeners and host
    // notified), optionally inside a change gesture. A missing ID or a non-finite value is skipped (returns false).
    bool setParameterValue (const juce::String& parameterID, float plainValue, bool withGesture);

    // The current plain value of a parameter, or fallback when the ID does not exist.
    float getParameterValue (const juce::String& parameterID, float fallback = 0.0f) const;

    // Sets `gain` so that the output is as loud as the input (measured levels, or an estimate without signal).
    // Message thread; does nothing while the gain padlock is set.
    void applyGainMatchNow (bool withGesture);

    // Splits a track name into words and tests them against the effects-return keywords ("fx", "aux", "bus", ...).
    static bool trackNameLooksLikeFxReturn (const juce::String& trackName);

    // Row name of a factory program 0..121 (empty text outside).
    static juce::String getFactoryPresetName (int row);

    //==================================================================================================================
    // Presets, dice and sharing (defined in presets/).
    void applyFactoryPreset (const FactoryPreset& row);
    void ensureFactoryPresetsOnDisk();
    void refreshUserPresetsFromDisk();
    void refreshUserFxPresetsFromDisk();

    // FX presets; slot 0 is FX 1, slot 1 is FX 2.
    // Parameter ID of key keyIndex (0..19, FxSlotValues::Key) of a slot: "fx" + key for slot 0, "fx2" + key for
    // slot 1 (for example fxSlotKey (1, FxSlotValues::LfoDiv) == "fx2LfoDiv").
    static juce::String fxSlotKey (int slot, int keyIndex);
    FxSlotValues fxSlotValuesNow (int slot) const;
    static FxSlotValues fxSlotValuesFromFactory (const FactoryFxSlot& slot);
    static bool fxSlotValuesMatch (const FxSlotValues& reference, const FxSlotValues& current);
    int findFxPresetMatch (int slot) const;
    juce::String getFxPresetDisplayName (int slot, int* index = nullptr) const;
    void applyFxSlotValues (int slot, const FxSlotValues& values);
    static juce::File getFxPresetsFolder();

    // Dice and memory slots.
    void rollDice (int sides);
    void storeDiceMemorySlot (int slot);
    bool recallDiceMemorySlot (int slot);

    //==================================================================================================================
    // Members, in the order the processor's data model lists them.

    // Padlocks, indexed by LockableParam; not saved. Readers load, writers store/exchange.
    std::atomic<bool> padlockFlags[NumLockableParams];
    bool diceFxTipShown = false;

    // The user presets on disk (host programs 122 and up). Shared between the host's program calls and the
    // message thread: rebuild a list locally and hand it over with userPresets.set (std::move (list)); read with
    // userPresets.get() or userPresets.read ([] (const auto& v) { ... }).
    LockedValue<std::vector<UserPreset>> userPresets;

    // Name of the current sound ("Velora Hall" after construction). Read with currentPresetName.get(), write with
    // currentPresetName = text (or .set); safe from any thread but the render thread, which never uses it.
    LockedValue<juce::String> currentPresetName { juce::String ("Velora Hall") };

    std::vector<UserFxPreset> userFxPresets;   // message thread only
    int lastFxPresetIndex[2] = { -1, -1 };
    int fxPresetStamp[2] = { -1, -1 };
    std::atomic<int> presetGeneration { 0 };

    juce::ValueTree memorySlotState[3];
    bool memorySlotUsed[3] = { false, false, false };
    juce::String memorySlotLabel[3];
    int activeMemorySlot = -1;
    juce::ValueTree undoState;
    juce::String undoPresetName;
    bool undoAvailable = false;

    juce::AudioProcessorValueTreeState parameterTree;

    // Published by the render thread once per slice, read by the editor's timer.
    std::atomic<float> hostBpm { 120.0f };
    std::atomic<float> fxLfoSnapshot[2][NumLfoSnapshotFields];   // [slot][FxLfoSnapshotField]
    std::atomic<float> fxGateOpening[2];
    std::atomic<uint32_t> lastProcessMs { 0 };
    // An editor is open, whose LFO display reads the published taps of both slots, a switched-off one's too (set when
    // the editor is made, followed by the latency timer).
    std::atomic<bool> lfoTapsShown { false };
    std::atomic<float> gainMatchInputLevel { 0.0f };
    std::atomic<float> gainMatchOutputLevel { 0.0f };
    std::atomic<bool> autoGainMatch { false };

    // The reverb engine with its two FX slot engines and the Nova engine; the render thread is its only writer.
    VeloraReverbDSP reverbEngine;

    HalfBandOversampler oversamplers[2] { HalfBandOversampler (1), HalfBandOversampler (2) };   // 2x, 4x
    juce::AudioBuffer<float> scratchBuffer;
    double baseRate = 48000.0;
    int maxSliceSamples = 4096;
    int oversamplingPower = 0;
    bool oversamplersReady = false;   // prepareToPlay has sized them
    // An oversampling change fades the output out at the old factor, switches, and fades the input back in (15 ms each
    // way), so neither the dry signal (whose latency changes) nor the tail clicks. `outputFade` is the gain reached;
    // `oversamplingFadeTo` the factor being faded to, or -1.
    float outputFade = 1.0f;
    int oversamplingFadeTo = -1;

    // Host program: 0..121 factory, 122 + k user preset k, -1 after a dice roll (reported as 0).
    std::atomic<int> currentProgram { 0 };

    float limiterGain = 1.0f;
    std::atomic<bool> stateWasRestored { false };   // set by the first accepted restore, never cleared
    std::atomic<bool> isFxReturnTrack { false };    // the track name marked an effects return

    // Set when the last prepare could not get its memory (an absurd rate, a memory limit): the render path then
    // passes the dry signal, and reports no latency, until a later prepare succeeds.
    std::atomic<bool> passingDry { false };

private:
    friend struct VeloraProcessorTestAccess;

    void processSlice (juce::AudioBuffer<float>& slice);
    void restoreNameAndProgram (const juce::ValueTree& restoredTree);
    void fixUpChannels (juce::AudioBuffer<float>& buffer);
    void passDrySignal (juce::AudioBuffer<float>& buffer);
    void prepareBuffers();
    // The part of prepare and reset that sizes nothing: every state of the render path as a prepare leaves it.
    void resetRenderState();
    void applyEngineRate (double rate);
    int latencyForOversamplingParameter() const;
    void publishEngineValues();
    // Moves `outputFade` one step per sample in `direction` (-1 out, +1 in) and applies it to the pair.
    void applySwitchFade (float* left, float* right, int n, float direction) noexcept;

    // Reports the latency of the oversampling now selected when it differs from the one reported. Called from the
    // timer, at the end of prepare, and whenever `oversampling` changes off the render thread (a state restore, a
    // program, a host's parameter change), so a host that asks right away gets the right figure.
    void reportLatency();
    juce::CriticalSection latencyLock;   // the threads above may report at the same time; never the render thread

    struct OversamplingListener final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit OversamplingListener (VeloraReverbAudioProcessor& p) : owner (p) {}
        void parameterChanged (const juce::String&, float) override;
        VeloraReverbAudioProcessor& owner;
    };
    OversamplingListener oversamplingListener { *this };

    // The thread inside processBlock right now (none outside it): a parameter change it makes is left to the timer.
    std::atomic<std::thread::id> renderingThread {};

    // Raw value pointers of every parameter the render path reads, looked up once in the constructor.
    struct RenderParams
    {
        std::atomic<float>* algo = nullptr;
        std::atomic<float>* algoBank = nullptr;
        std::atomic<float>* charMode = nullptr;
        std::atomic<float>* dryLevel = nullptr;
        std::atomic<float>* reverbLevel = nullptr;
        std::atomic<float>* algoMod1 = nullptr;
        std::atomic<float>* algoMod2 = nullptr;
        std::atomic<float>* algoMod3 = nullptr;
        std::atomic<float>* ducking = nullptr;
        std::atomic<float>* duckThresh = nullptr;
        std::atomic<float>* duckRange = nullptr;
        std::atomic<float>* duckRelease = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* preDelay = nullptr;
        std::atomic<float>* early = nullptr;
        std::atomic<float>* late = nullptr;
        std::atomic<float>* lpHz = nullptr;
        std::atomic<float>* hpHz = nullptr;
        std::atomic<float>* panX = nullptr;
        std::atomic<float>* panY = nullptr;
        std::atomic<float>* panZ = nullptr;
        std::atomic<float>* panReverbOnly = nullptr;
        std::atomic<float>* panDryOnly = nullptr;
        std::atomic<float>* preampModel = nullptr;
        std::atomic<float>* preampDrive = nullptr;
        std::atomic<float>* dualMono = nullptr;
        std::atomic<float>* syncPreDelay = nullptr;
        std::atomic<float>* preDelayDiv = nullptr;
        std::atomic<float>* syncDecay = nullptr;
        std::atomic<float>* decayDiv = nullptr;
        std::atomic<float>* width = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* fxParallel = nullptr;
        std::atomic<float>* oversampling = nullptr;

        // Per FX slot.
        std::atomic<float>* fxEnabled[2] = {};
        std::atomic<float>* fxType[2] = {};
        std::atomic<float>* fxLfoSync[2] = {};
        std::atomic<float>* fxLfoDiv[2] = {};
        std::atomic<float>* fxLfoWave[2] = {};
        std::atomic<float>* fxDepth[2] = {};
        std::atomic<float>* fxFeedback[2] = {};
        std::atomic<float>* fxTune[2] = {};
        std::atomic<float>* fxMod[2] = {};
        std::atomic<float>* fxTone[2] = {};
        std::atomic<float>* ringPitch[2] = {};
        std::atomic<float>* ringKey[2] = {};
        std::atomic<float>* ringGlide[2] = {};
        std::atomic<float>* ringBloom[2] = {};
        std::atomic<float>* style[2][kNumFxStyleFamilies] = {};
        std::atomic<float>* target[2] = {};
    };
    RenderParams rp;

    // What the render path did with the last host block, for checking the slicing and the conversions: the lengths
    // of its slices and what the last slice handed to the engine after tempo sync. Only a test attaches one (through
    // VeloraProcessorTestAccess); in the plug-in the pointer stays null and the render thread writes nothing for it.
    struct SliceSettings
    {
        int uiAlgo = 0;
        int position = 0;
        float decayKnob = 0.0f;
        float preDelayMs = 0.0f;
        double bpm = 120.0;
        float gainLinear = 1.0f;
    };
    struct RenderRecord
    {
        static constexpr int kMaxSlices = 16;
        int sliceCount = 0;
        int sliceLengths[kMaxSlices] = {};
        SliceSettings lastSlice;
    };
    RenderRecord* renderRecord = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeloraReverbAudioProcessor)
};
