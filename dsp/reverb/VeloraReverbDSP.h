#pragma once

// The reverb engine: one plain object holding every buffer and state of the audio path below the processor (input
// chain and preamp, the eleven classic algorithms and their shared storage, the Nova engine, the two FX slots with
// their gates, the two 3D spatialisers and the output chain). The processor sizes it in its prepare step and calls
// processBlock once per slice with 52 plain values.
//
// The classic algorithms own no buffers: the two allpass banks, the eight network lines, their filters, the 16
// resonators, `fdnLastFeed` and the state floats below serve several algorithms in different roles. Only one runs at
// a time and a switch clears every line it dirtied (budgeted, a slice per block) and resets every filter and state.

#include <cstdint>

#include "dsp/fx/VeloraGateExpander.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/nova/VeloraNova.h"
#include "dsp/reverb/AlgorithmCatalogue.h"
#include "dsp/reverb/Ducker.h"
#include "dsp/blocks/Filters.h"
#include "dsp/reverb/FxPlacement.h"
#include "dsp/blocks/Glide.h"
#include "dsp/reverb/OutputFilters.h"
#include "dsp/reverb/Spatialiser3D.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraDelayLine.h"
#include "dsp/reverb/VeloraStereoPreampChannel.h"
#include "dsp/classic/VeloraWander.h"
#include "dsp/fx/FxLfoClockAhead.h"

// `numSteps` calls of engine.advanceLfoClock with the same settings, in one go (dsp/fx/FxLfoClock.cpp).
void advanceFxLfoClockSteps(VeloraStereo3DFXEngine& engine, bool sync, int division, int wave, double tempoBpm,
                            int numSteps);

class VeloraReverbDSP
{
public:
    // The settings of one FX slot (FX 1 or FX 2) for a slice.
    struct FxSlotParams
    {
        bool enabled = false;
        int type = 0; // FxType
        bool lfoSync = true;
        int lfoDiv = 11;
        int lfoWave = 0;
        float depth = 0.0f; // level 0..1
        float feedback = 0.5f, tune = 0.5f, mod = 0.16f, tone = 0.5f;
    };

    // The per-slice settings, filled once from processBlock's 52 arguments (the processor's conversions: percentages
    // divided by 100, booleans on above 0.5, choices truncated); each FX slot's settings in one record. Tests fill
    // this and call render().
    struct BlockParams
    {
        int uiAlgo = 6;       // user-facing algorithm 0..21 (algo + 11 x bank)
        int position = 1;     // character position 0..2
        float dry = 1.0f;     // 0..1.5 where used
        float reverb = 0.3f;  // 0..1.5 where used
        float decay = 9.86f;  // decay knob 0.1..25
        float preDelayMs = 0.0f;
        float early = 1.0f;
        float late = 1.0f;
        float lowPassHz = 20000.0f;
        float highPassHz = 20.0f;
        int preampModel = 0;
        float preampDrive = 0.0f;
        bool dualMono = false;
        float width = 1.0f; // 0..2
        float gain = 1.0f;  // linear output gain
        double bpm = 120.0;
        float ducking = 0.0f;
        float panX = 0.0f, panY = 0.0f, panZ = 0.0f;
        float duckThreshDb = -18.0f, duckRangeDb = 12.0f, duckReleaseMs = 250.0f;
        float algoMod1 = 0.5f, algoMod2 = 0.5f, algoMod3 = 0.5f;
        bool panReverbOnly = false, panDryOnly = false;
        FxSlotParams fx[2];   // FX 1, FX 2
        bool fxParallel = false;
    };

    // Where the algorithm switch stands: the block control moves it from block to block, the per-sample loop finishes
    // a fade within a block, and each block's plan tells the loop which of these it plays.
    enum class SwitchState : int32_t
    {
        Running,   // the selected algorithm plays
        FadingOut, // the old algorithm fades out
        Switching, // silence while the old algorithm's lines are cleared, a slice per block
        FadingIn,  // the new algorithm fades in
        Resetting  // a reset clears everything; only the dry signal passes until it is clean
    };

    // Outcome of the block control for one block.
    struct BlockPlan
    {
        bool dryOnly = false; // resetting and not yet clean: only the dry signal passes
        SwitchState mode = SwitchState::Running;
        int ui = 0;       // user-facing algorithm of this block's constants
        int position = 0; // its position
    };

    // Constants of one block, read by the algorithms under these names.
    struct BlockConstants
    {
        int ui = 0, position = 0, internal = 0;
        int voicing = 0;
        float sr = 48000.0f;
        float rateRatio = 1.0f;
        float decay = 9.86f;
        float decayNorm = 0.0f;
        float decayScale = 1.0f;
        float feedbackGain = 0.5f;
        float macro1 = 0.5f, macro2 = 0.5f, macro3 = 0.5f;
        float scaledMacro1 = 1.0f, scaledMacro2 = 1.0f, scaledMacro3 = 1.0f;
        float outputTrim = 1.0f;
        float fadeStep = 0.0f;
        double bpm = 120.0;
        double hurricaneRate = 0.0;
        float mobiusLogFeedback = 0.0f;  // ln(feedbackGain), Mobius Cascade
        float classicsGateRelease = 0.0f; // per-sample release factor of the Studio Classics gate
    };

    // The knob values the engine plays. Each glides toward the host's value (exponentially, stepped once per block),
    // so a knob turned by hand or by automation never makes a delay length or a tap position jump.
    struct KnobGlide
    {
        float decay = 0.0f, macro1 = 0.0f, macro2 = 0.0f, macro3 = 0.0f;
        bool initialised = false;
    };

    // Time constants of the glides: slow enough that a jump bends the pitch of the tail instead of clicking, quick
    // enough that the knob still feels direct. The knob values glide once per block (the Nova engine takes them so);
    // the classic block constants follow them per sample through two one-poles in a row, so the lengths they set start
    // and end their moves gently; the pre-delay glides per sample the same way, a little slower for its long jumps.
    static constexpr float kKnobGlideSeconds = 0.02f;
    static constexpr float kConstantGlideSeconds = 0.02f;
    static constexpr float kPreDelayGlideSeconds = 0.03f;
    // A pre-delay change longer than this cross-fades from the old taps to the new ones over kPreDelayFadeSeconds
    // instead of gliding (a glide of 10 ms bends the feed's pitch by about 12 % at its fastest; one of 250 ms would bend
    // it by three octaves).
    static constexpr float kPreDelayJumpSeconds = 0.01f;
    static constexpr float kPreDelayFadeSeconds = 0.02f;

    // A jump of the decay knob or a macro that moves the scale it sets (`decayScale`, `scaledMacro1..3`: the lengths,
    // spreads and sizes of the tanks) by more than this natural log of a ratio (35 %) in one go restarts the algorithm
    // through the switch fades, and the knobs take their new values in the silence between: a tank that rings cannot
    // change its size that far without its tail changing pitch with it (halved, a 220 Hz tail sings an octave up and
    // whistles above 3 kHz), and a longer glide only spreads that out. Smaller steps, a knob turned by hand or
    // automation moving it, glide as before.
    static constexpr float kKnobRestartLogRatio = 0.3f;

    struct LevelSmoother
    {
        float value = 0.0f;
        bool initialised = false;
    };

    struct BerryAngle
    {
        double angle = 0.0; // double: the drift per sample is below a float's resolution near 8 at high rates
        bool recharging = false;
    };

    static constexpr int kNumAlgorithms = ::kNumAlgorithms; // the catalogue's count, for callers that name the engine
    static constexpr int kMinClearBudget = kClearBudgetMin;
    static constexpr int kMaxClearBudget = kClearBudgetMax;

    VeloraReverbDSP();

    // Sizes every buffer for the largest rate max(4 x baseRate, 48000) and brings every state (buffers, filters,
    // glides, fades, oscillators) to that of a new engine: whatever played before, the engine then renders the bits a
    // new one renders. Allocates; audio must be stopped. The caller then sets the running rate.
    void prepare(double baseRate);

    // prepare() again at the rate of the last prepare, in the memory the engine holds: allocates nothing. A host's
    // reset between renders (a batch job between files) leaves nothing to glide from, so nothing of what played
    // before may reach the next render. Audio must be stopped. Does nothing before a first prepare (or after one that
    // could not get its memory). The caller then sets the running rate.
    void reset();

    // The rate the engine runs at (base rate x oversampling factor): the engine, both spatialisers, both FX slots and
    // both preamp channels. Allocates nothing. A change while rendering must also raise `resetRequested`.
    void setRunningRate(double rate);

    // One block in place, with the 52 values of the render path.
    void processBlock(float* left, float* right, int numSamples, int uiAlgo, int position, float dry, float reverb,
                      float fxDepth, float decay, float preDelayMs, float early, float late, float lowPassHz,
                      float highPassHz, int preampModel, float preampDrive, bool dualMono, float width, float gain,
                      bool fxEnabled, int fxType, bool fxLfoSync, int fxLfoDiv, int fxLfoWave, double bpm,
                      float ducking, float panX, float panY, float panZ, float fxFeedback, float fxTune, float fxMod,
                      float fxTone, float duckThreshDb, float duckRangeDb, float duckReleaseMs, float algoMod1,
                      float algoMod2, float algoMod3, bool panReverbOnly, bool panDryOnly, bool fx2Enabled,
                      int fx2Type, bool fx2LfoSync, int fx2LfoDiv, int fx2LfoWave, float fx2Depth, float fx2Feedback,
                      float fx2Tune, float fx2Mod, float fx2Tone, bool fxParallel);

    // The same block with the settings in one record.
    void render(float* left, float* right, int numSamples, const BlockParams& params);

    // The block control alone: reset request, budgeted clearing, the switch state machine and the Nova control
    // plane, for a block of numSamples with the given request. render() runs it first; tests drive it directly.
    BlockPlan runBlockControl(int uiAlgo, int position, int numSamples, const BlockParams& params);

    // Samples the engine may zero in one block while switching or resetting: about 2e8 per second of audio, within
    // [16384, 4194304]. Clamped in floating point, so no block length or rate can overflow the conversion.
    static int clearBudget(int numSamples, double rate);

    // Two selections with equal keys are exchanged without a fade. Out-of-range inputs are clamped first.
    static int changeKey(int uiAlgo, int position);

    // Internal algorithm index (0..10 classic, 11..21 Nova) of a user-facing index, clamped to 0..21 first.
    static int internalIndexOf(int uiAlgo);

    void clearSmallState();
    bool clearClassicTank(int& budget);
    void resetClassicState();
    // After a switch: the level followers of the classic algorithm that comes in start at the feed's level heard during
    // the fade-out, where a held note keeps them, so its first milliseconds move nothing an onset would.
    void startClassicFollowersAtFeedLevel();

    // ---- classic algorithms: one per sample each; inputs are the faded, pre-delayed feed ----
    void processVeloraFDN(float inL, float inR, float& outL, float& outR, float sizeScale, float feedback,
                          float dampingHz, float modDepth, float modOdd, float modEven);
    void processConchShell(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processPineCone(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processSpiralSpring(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processBrutalistModulor(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processStudioClassics(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processMobiusCascade(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processSunflowerGalaxy(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processEdfuSanctum(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processPenroseHyperbolic(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processBerryHolonomy(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void processChartres(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);

    // Runs the classic algorithm of internal index 0..10.
    void processClassic(int internal, float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);

    // ---- members (declaration order follows the signal path's ownership; all start values as constructed) ----
    // Each FX slot's place, type, LFO wave and gate style as requested and as played (FxPlacement::SlotSetting): a
    // change fades the slot out, is adopted in silence and fades it back in (the place fade below). The requested
    // type and wave come with each block, the requested gate style is `gateStyle`; a type of -1 takes the first
    // block's request at once.
    int32_t requestedFxPlace[2] = { FxPlace::Reverb, FxPlace::Reverb };
    int32_t activeFxPlace[2] = { FxPlace::Reverb, FxPlace::Reverb };
    int32_t activeFxType[2] = { -1, -1 };
    int32_t activeFxLfoWave[2] = { -1, -1 }; // the synced wave, -1 free-running
    int32_t activeGateStyle[2] = { 0, 0 };
    int32_t placeFadeState[2] = { FxPlacement::Steady, FxPlacement::Steady };
    int32_t placeHoldSamples[2] = { 0, 0 };
    float placeGain[2] = { 1.0f, 1.0f };
    float wetSpatialRamp = -1.0f;
    float drySpatialRamp = -1.0f;
    SwitchState algoSwitchState = SwitchState::Running;
    float fadeInGain = 1.0f;
    float fadeOutGain = 1.0f;
    // The feed's level while the old algorithm fades out (the peak and the sum of the mean of both sides' magnitudes, over
    // fadeOutFeedSamples): a classic algorithm that comes in starts its level followers there, not at silence.
    float fadeOutFeedPeak = 0.0f;
    float fadeOutFeedSum = 0.0f;
    int32_t fadeOutFeedSamples = 0;
    // After a reset the cleared pre-delay line must not start with a jump: what is written into it fades in too.
    float inputFadeGain = 1.0f;
    int32_t activeUiAlgo = -1;
    int32_t activePosition = 0;
    bool resetRequested = false;
    float smoothingRate = 0.0f;
    // 1 - exp(-1 / (T rate)) for T = 5, 6, 12, 18, 22, 35, 45, 120, 180, 220 ms.
    float smoothingCoefs[10] = {};
    double sampleRate = 48000.0;
    LevelSmoother dryLevelSmoother, reverbLevelSmoother, gainSmoother, widthSmoother, earlyLevelSmoother,
        lateLevelSmoother;
    VeloraDelayLine preDelayLeft, preDelayRight;
    VeloraAllpass allpassBankA[16];
    VeloraAllpass allpassBankB[16];
    VeloraDelayLine fdnLines[8];
    float fdnLastFeed[8] = {};
    OnePole6dB fdnDamping[8];
    OnePole6dB fdnDcBlock[8];
    ResonantBandpass resonators[16];
    VeloraReverb3DSpatializer wetSpatializer, drySpatializer;
    VeloraStereo3DFXEngine fxEngine[2];
    // The LFO clock of a switched-off slot rests: its phases run on, its taps are caught up when the slot plays again
    // or the editor shows them.
    FxLfoRest lfoRest[2];
    VeloraGateExpander gateExpander[2];
    int32_t gateStyle[2] = { 0, 0 };
    float gateAmountRamp[2] = { 0.0f, 0.0f };
    // The share of its gain a gate imposes, 0..1: it falls to 0 before a gate stops acting (switched off, or left for
    // another type) and rises again when one that was letting go is switched back on.
    float gateShare[2] = { 0.0f, 0.0f };
    // The gain each gate last imposed at its place. While a reset clears the lines the dry signal passes alone, still
    // at the gain of a gate on the dry path, and that gate comes back at its level: a gate holding a note down would
    // otherwise let it through for the clearing time and then shut it again.
    float gateGain[2] = { 1.0f, 1.0f };
    // Slot k's gate acts (on, or still letting go) at place Dry or Both.
    bool gateActsOnDryPath(int k) const;
    float gateMeterPeak[2] = { 0.0f, 0.0f };
    VeloraStereoPreampChannel preampLeft, preampRight;
    VeloraNova::Engine nova;
    OutputFilters outputFilters;

    // Each classic algorithm's own running state (the lines and filters it borrows from the shared pools are named at
    // the top of its file). Every switch to a classic algorithm resets them all.
    struct PineConeState
    {
        float curvature[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
        float curvatureTarget[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
        int32_t flowCounter = 0;
        float surgeryEnvelope = 0.0f;
        float surgeryBlend = 0.0f;
        // Each line's gain per pass, worked out again only when the feedback or the voicing moves.
        float lineGain[8] = {};
        float lineGainFeedback = -1.0f;
        int32_t lineGainVoicing = -1;
    };
    struct MobiusCascadeState
    {
        float envelope = 0.0f;
        float twist = 0.0f;
    };
    struct ConchShellState
    {
        float earlyLowPass[2] = { 0.0f, 0.0f }; // left, right
    };
    struct StudioClassicsState
    {
        float gateEnvelope = 0.0f;
        float gateHoldSeconds = 0.0f;
        // Double: the per-sample step (about 2e-6 at 4x oversampling) would vanish against a float phase near 618.
        double wanderPhase = 0.0;
        // Rotors of the hall's wander oscillator; they follow wanderPhase and restart from it on their own, so a
        // reset leaves them alone.
        VeloraHallWander wander;
    };
    struct PenroseHyperbolicState
    {
        float fastEnvelope = 0.0f;
        float slowEnvelope = 0.0f;
        double phasonPhase = 0.0; // double: its step at high rates is below a float's resolution near 2 pi
    };
    struct BerryHolonomyState
    {
        BerryAngle angles[3];
    };
    struct SunflowerGalaxyState
    {
        float seedLevel = 0.0f; // seeds of the spiral as they fade in and out; 0: take the macro's count at once
    };
    PineConeState pineCone;
    MobiusCascadeState mobiusCascade;
    ConchShellState conchShell;
    StudioClassicsState studioClassics;
    PenroseHyperbolicState penroseHyperbolic;
    BerryHolonomyState berryHolonomy;
    SunflowerGalaxyState sunflowerGalaxy;

    // Modulation oscillators of the input chain; they run on across blocks and across the engine's own resets while
    // playing (`resetRequested`); a prepare or a host's reset starts them again.
    float modPhaseA = 0.0f;
    float modPhaseB = 0.381966f;
    float tempoPhase = 0.0f;

    Ducker ducker;
    // Preamp level match.
    float preampLevelMatch[2] = { 0.0f, 0.0f };

    // Per-block and per-sample values the algorithms read. While the knobs glide, the constants that follow them
    // (decay, scales, macros, feedback) glide per sample toward this block's values (`constantTargets`, through
    // `constantGlides`); at rest they are exactly the block's values.
    BlockConstants blk;
    KnobGlide knobGlide;
    // The switch under way restarts for a knob jump: the knobs hold until the switch adopts, then take their targets.
    bool knobRestart = false;
    static constexpr int kGlidedConstants = 12;
    TwoPoleGlide constantGlides[kGlidedConstants];
    float constantTargets[kGlidedConstants] = {};
    float constantGlideCoef = 1.0f;
    bool constantsGliding = false;
    bool constantsValid = false; // blk holds the values of a block the engine played

    // The frame's own glides, per sample with the knobs' time constants: the pre-delay of each side (in samples), the
    // knobs of each FX slot (level, feedback, time, mod, tone; a slot that is off glides its level to 0), the output
    // filters' coefficients (low-pass, high-pass), the ducker (amount, threshold, floor), the preamp drive and the
    // serial/parallel routing of the slots. Until the first block after a prepare or a reset they take their targets
    // at once.
    static constexpr int kFxKnobs = 5;
    TwoPoleGlide preDelayGlide[2];
    // A pre-delay jump's cross-fade: the old lengths of both sides (samples) and how far it has gone (1: none runs).
    float preDelayFadeFrom[2] = { 0.0f, 0.0f };
    float preDelayFade = 1.0f;
    TwoPoleGlide fxKnobGlide[2][kFxKnobs];
    TwoPoleGlide preampDriveGlide;
    TwoPoleGlide parallelGlide;
    bool frameGlidesStarted = false;
    bool fxSlotWasOn[2] = { false, false };
    bool fxSlotStarting[2] = { false, false }; // switched on and its level still rising from 0
    // A reset (a new running rate, a non-finite output) passes the dry signal alone while it clears; the slots then
    // come back as if switched on from silence, their level rising from 0 over empty lines, so a slot on the dry
    // path never enters at full level. A gate on the dry path, whose gain the dry signal kept meanwhile, comes back
    // at its level instead.
    bool fxSlotsRiseAfterReset = false;
    // The preamp model that plays, and the gain of the reverb's feed while a model change fades out and in.
    int32_t activePreampModel = 0;
    bool activePreampDualMono = false; // the channels' voicing that plays
    float preampModelFade = 1.0f;
    float modSinA = 0.0f, modCosA = 0.0f, modSinB = 0.0f;
    // Every line of allpassBankA, allpassBankB and fdnLines is ready. Brought up to date at the start of every block
    // (line sizes change only in prepare); the classic algorithms trust it and test their own lines each sample only
    // while it is false.
    bool classicLinesReady = false;
    // The classic tanks run their AVX2 copies (the same bits as the baseline ones); on where the CPU has AVX2.
    bool wideTanks = VeloraTankCopies::wideAvailable();

    // One step of the block constants' glide, at the start of a sample.
    void stepConstantGlide();

private:
    // The targets of the decay knob and the three macros, as the knob glide reads them.
    static void knobTargets(const BlockParams& params, float (&targets)[4]);
    // Whether this block's knob targets lie too far from the values playing to glide to (kKnobRestartLogRatio).
    bool knobJumpNeedsRestart(const BlockParams& params) const;
    void glideKnobs(const BlockParams& params, int numSamples);
    void computeBlockConstants(int ui, int position, const BlockParams& params);
    void startConstantGlide(const BlockConstants& previous);
    void finishConstantGlide();
    void updateSmoothingSet();
    void renderDryOnly(float* left, float* right, int numSamples, const BlockParams& params);
    void runLoop(float* left, float* right, int numSamples, const BlockParams& params, SwitchState mode);
    void forceNovaSilent();
    void runNovaControlPlane(bool firstSelection, int numSamples, const BlockParams& params);

    bool novaActive = false; // the block's algorithm is a Nova algorithm and its engine runs
    bool prepared = false;         // a prepare got its memory (one that could not stays unprepared)
    double preparedBaseRate = 0.0; // its base rate
};
