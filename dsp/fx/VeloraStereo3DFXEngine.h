#pragma once

// The engine of one FX slot. The reverb engine holds two and calls processSample once per sample at the slot's
// place; each call turns one stereo input sample into one stereo wet sample of the selected FX type. A wet output
// of 0.65 x the input is neutral (the caller's mix then leaves the signal unchanged), and every crossfade moves the
// output towards that neutral value, so type and style changes never click.
//
// The frame (lifecycle, crossfade, bloom, dispatch) lives in VeloraStereo3DFXEngine.cpp; each FX type has its own
// file with its member functions (FxSpatial.cpp, FxFilter.cpp, FxRingMod.cpp, FxChoir.cpp, FxFlanger.cpp,
// FxChorus.cpp, FxPhaser.cpp). All buffers are sized in prepare; the per-sample path never allocates or locks.

#include "dsp/fx/FxLfo.h"
#include "dsp/fx/RingPitchFollower.h"
#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/blocks/VeloraDelayLine.h"
#include "dsp/blocks/Filters.h"
#include "dsp/blocks/Glide.h"

#include <cstdint>

// The fxType / fx2Type choice.
enum FxType : int
{
    VortexPingPong = 0,
    BinauralOrbit = 1,
    ElevationHalo = 2,
    SidechainPump = 3,
    SweepingFilter = 4,
    RingMod = 5,
    InhaleChoir = 6,
    Flanger = 7,
    Chorus = 8,
    Phaser = 9,
    PannerOrbit = 10,
    GateExpander = 11
};

constexpr int kNumFxTypes = 12;

// Type and style crossfade of the engine.
enum FxFadeState : int
{
    FxFadeSteady = 0,
    FxFadeOut = 1,
    FxFadeHold = 2,
    FxFadeIn = 3
};

// Style families held by the engine, the index into requestedStyle / currentStyle.
enum FxStyleFamily : int
{
    FxFamilyFilter = 0,
    FxFamilyFlanger = 1,
    FxFamilyChorus = 2,
    FxFamilyPhaser = 3
};

class VeloraStereo3DFXEngine
{
public:
    static constexpr float kNeutralGain = 0.65f;     // a wet output of 0.65 x input leaves the mix unchanged
    static constexpr float kSilentLevel = 0.0005f;   // depths at or below this pass the input through
    static constexpr int kNumAllpass = 10;
    static constexpr int kNumPanners = 6;
    // Rates are limited to this so that sample counts derived from them always fit in an int.
    static constexpr double kMaxRate = 8.0e6;
    // How far back any type reads the main lines: 1.8 s, 1.013 x that on the right, and the interpolation's samples.
    static constexpr double kLineReachSeconds = 1.85;
    static constexpr float kGlideSec[5] = { 0.005f, 0.03f, 0.08f, 0.2f, 0.5f };
    // Time constant of each stage of the Bloom amount's glide: a new choice is in place within about 80 ms.
    static constexpr float kBloomGlideSeconds = 0.012f;
    // Time constant of each stage of the Golden Section style's LFO rate glide.
    static constexpr float kChorusRateGlideSeconds = 0.15f;
    // Time constant of each stage of the glide that takes the Tape's heads to the wow depth of a new LFO rate.
    static constexpr float kWowCarrySeconds = 0.1f;

    // The style family (requestedStyle index) of an FX type, -1 for the types whose styles the engine does not hold
    // (the gate keeps its own).
    static constexpr int styleFamilyOf(int type)
    {
        switch (type)
        {
            case SweepingFilter: return FxFamilyFilter;
            case Flanger: return FxFamilyFlanger;
            case Chorus: return FxFamilyChorus;
            case Phaser: return FxFamilyPhaser;
            default: return -1;
        }
    }

    VeloraStereo3DFXEngine();
    ~VeloraStereo3DFXEngine();
    // A copy is an engine in the same state with buffers of its own (tests and measuring tools bring a used engine
    // back to a prepared state by copying into it: the buffers keep their memory). Allocates; audio must be stopped.
    VeloraStereo3DFXEngine(const VeloraStereo3DFXEngine&) = default;
    VeloraStereo3DFXEngine& operator=(const VeloraStereo3DFXEngine&) = default;

    // Prepare step (rendering stopped): sizes every buffer for `sampleRate` (the largest rate the engine will run
    // at), zeroes them, then setSampleRate and clear. Buffers only ever grow.
    void prepare(double sampleRate);

    // Sets the running rate (at least 8000) and every coefficient that depends on it. Allocates nothing.
    void setSampleRate(double sampleRate);

    // Glide lengths of the note tracker for ringGlideChoice at the running rate.
    void updateRingGlideCoeff();

    // Zeroes both main delay lines and all allpass buffers whole, then clearSmallState.
    void clear();

    // Resets every small state (filters, envelopes, counters, panner voices, pitch follower, bloom, LFO block and
    // the crossfade) without touching the delay and allpass buffers.
    void clearSmallState();

    // Budgeted clearing after a reset: zeroes dirty buffers piecewise, at most `budget` samples in all, lowering
    // `budget` by the work done. Returns true when every buffer is clean.
    bool clearDelayMemory(int& budget);

    // Restarts the given type from silence: every filter and voice state, and the main delay lines as far back as any
    // type reads them. What the type hears then rises from silence over 40 ms, so the lines fill without a step and a
    // delayed copy of the restart never enters hard, however late it comes.
    void freshStart(int type);

    // Plays `type` from a fresh start at once, with the requested styles and without a crossfade of its own: the
    // caller has faded the slot out around the change.
    void restartAs(int type);

    // One sample. `level` is the slot depth 0..1, the four knobs 0..1. Writes the wet sample. The caller writes
    // monoKey first and runs advanceLfoClock earlier in the same sample.
    void processSample(float inL, float inR, int type, bool lfoSync, int lfoWave, float level, float feedback,
                       float tune, float mod, float tone, float& outL, float& outR);

    // The slot LFO clock, one step per sample (the reverb engine calls it from its output chain): writes lfoSync,
    // bpm, lfoRateHz and lfoState. `division` and `wave` are the raw choices; they are ignored when not synced.
    void advanceLfoClock(bool sync, int division, int wave, double tempoBpm);

    bool isPrepared() const noexcept { return prepared; }

    // The Vortex voices run on eight lanes where the CPU has AVX2; false keeps them on the four-lane path (the same
    // bits: the tests compare the two).
    bool eightLaneVoices = true;

    // While the Vortex plays on eight lanes its panner voices' running state is held in lanes (vortexLanes); this
    // writes it back into `panners`. Everything else that uses, clears or inspects the panners calls it first.
    void releaseVortexLanes() noexcept;

    // ---- Fields the reverb engine and the render path write or read -------------------------------------------
    float monoKey = 0.0f;         // 0.5 x (L + R) at the slot's place, written before each call
    bool lfoSync = false;
    double bpm = 120.0;
    int currentStyle[4] = { 0, 0, 0, 0 };
    int requestedStyle[4] = { 0, 0, 0, 0 }; // filter 0..2, flanger 0..2, chorus 0..3, phaser 0..3
    int fadeState = FxFadeSteady;
    int holdCounter = 0;
    int activeType = 0;
    int activeKey = -1;           // -1: nothing has run since construction or clearSmallState
    int holdLength = 3840;        // max(1, int(0.08 x rate))
    int freshLength = 88800;      // int(kLineReachSeconds x rate): what a fresh start empties of the main lines
    float freshRise = 1.0f;       // the input's rise after a fresh start, 0..1 (1: risen)
    float freshRiseStep = 1.0f / 1920.0f; // 40 ms
    float fadeGain = 1.0f;
    float fadeOutStep = 1.0f / 576.0f;  // 12 ms
    float fadeInStep = 1.0f / 1440.0f;  // 30 ms
    float frozenKnobs[4] = { 0.5f, 0.5f, 0.16f, 0.5f };
    bool fresh = false;
    float lfoDepthScale = 1.0f;
    float lfoRateHz = 0.309017f;

    float styleKnobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float styleKnobCoef = 0.0f;   // 30 ms
    float styleSlowCoef = 0.0f;   // 0.3 s, snaps with styleKnobCoef on a fresh start (Golden Section)
    uint32_t randomState = 0x9E3779B9u;

    double sampleRate = 48000.0;

    VeloraDelayLine delayL, delayR;
    VeloraAllpass allpassA[kNumAllpass], allpassB[kNumAllpass];
    VeloraAnalog3DPanner panners[kNumPanners];
    VeloraAnalog3DPanner::Lanes vortexLanes;
    bool vortexLanesHeld = false;         // vortexLanes, not panners, hold the Vortex voices' state

    FxLfoState lfoState;
    RingPitchFollower pitchFollower;

    // Note tracking settings, written by the render path once per slice.
    int ringPitchMode = 0;        // 0 Follow Notes, 1 Major Key, 2 Minor Key, 3 Follow Exact, 4 Fixed Note
    int ringKey = 9;              // 0 = C .. 11 = B
    int ringGlideChoice = 0;      // 0..4
    int ringGlideSamples = 240;
    int ringFiveMsSamples = 240;
    float ringBloom = 0.0f;       // Bloom choice x 0.25

    // The Bloom amount as it plays: it glides to a new choice, so a change moves the effect towards or away from
    // the neutral output without a step. Takes the choice at once on its first use after a clear.
    TwoPoleGlide bloomAmount;
    bool bloomAmountSet = false;
    float bloomAmountCoef = 0.0f;
    float bloomNow = 0.0f;        // this sample's amount

    float bloomEnv = 0.0f, bloomPeak = 0.0f, bloomGain = 0.0f;
    float bloomAttack = 0.0f, bloomRelease = 0.0f, bloomPeakDecay = 0.0f, bloomGainCoef = 0.0f;

    float lfoSmoothing = 0.0f;    // 24 Hz tap smoothing
    float lfoSlowCoef = 0.0f;     // 1.8 Hz

    float tuneCache = -1000.0f, tuneRatio = 1.0f, pumpCrossHz = 260.0f;
    float toneCache = -1000.0f, toneRatio = 1.0f;

    // ---- Shared coefficients (setSampleRate) ---------------------------------------------------------------------
    float coefPow300ms = 0.0f;    // Overtone power smoothing
    float coefGain200ms = 0.0f;   // Overtone gain smoothing
    float peakDecay3s = 0.0f;     // Overtone input peak decay
    float coefFast10ms = 0.0f;    // Dawn fast envelope
    float coefRise250ms = 0.0f;   // Dawn slow envelope rise
    float coefFall600ms = 0.0f;   // Dawn slow envelope fall
    int gapShort = 3840;          // int(0.08 x rate)
    int gapLong = 12000;          // int(0.25 x rate)
    float vibeLampAttack = 0.0f;  // per 8-sample tick, 10 ms
    float vibeCellAttack = 0.0f;  // per 8-sample tick, 6 ms
    float dawnCloseStep = 0.0f;   // 1 / (0.03 x rate)

    int controlCountdown = 0;     // control tick countdown shared by the types (16 or 8 samples)

    // ---- State shared between types ------------------------------------------------------------------------------
    float fbL = 0.0f, fbR = 0.0f;       // cross-feedback states: flanger, chorus, phaser Classic and choir
    float envLevel = 0.0f;              // envelope follower: chorus and phaser Classic
    StateVariableMorphFilter svfL, svfR;      // filter Classic and chorus Classic
    ResonantBandpass bandL, bandR;            // filter Classic and phaser Classic formant
    OnePole6dB loL, loR, hiL, hiR;            // flanger / phaser feedback low- and high-passes (chorus 75 Hz hi)
    double wobblePhase = 0.0;                 // chorus fast wobble and ring carrier A

    // ---- Spatial types 0..3 --------------------------------------------------------------------------------------
    OnePole6dB toneLpL, toneLpR, pingTapHpL, pingTapHpR, pumpLpL, pumpLpR;
    float pingTapL = 0.0f, pingTapR = 0.0f;

    // ---- Sweeping filter: Overtone ---------------------------------------------------------------------------------
    struct Overtone
    {
        float s[2][12][2] = {};      // side, harmonic, integrator
        float a1[12] = {}, a2[12] = {}, a3[12] = {}, k[12] = {};
        bool active[12] = {};
        float gain[2][12] = {}, gainStep[2][12] = {};
        float cachedF0 = -1.0f, cachedQ = -1.0f;
        int jumpCount = 0, stableCount = 0;
        float jumpNote = 0.0f;
        bool octaveFlag = false;
        float pin = 0.0f, pout = 0.0f, peak = 0.0f, targetGain = 1.0f, gainSmooth = 1.0f;
    } overtone;

    // ---- Sweeping filter: Dawn -----------------------------------------------------------------------------------
    struct Dawn
    {
        float fast = 0.0f, slow = 0.0f, ramp = 1.0f;
        int sinceTrigger = 1073741824;
        bool closing = false, armed = true, notePending = false, quiet = false;
        int confirmCount = 0, lastUpdate = 0;
        float lastTarget = 45.0f, timeSec = 0.55f;
        float coef[4][4] = {};       // main L, main R, second L, second R: a1, a2, a3, k
        float s[4][2] = {};
    } dawn;

    // ---- Note tracking and ring modulator -----------------------------------------------------------------------
    bool hasNote = false;
    float detectedNote = 45.0f, pendingNote = 45.0f;
    int pendingCount = 0;
    float snappedNote = 45.0f, tuningOffset = 0.0f, targetNote = 45.0f, lastTarget = 45.0f, glidedNote = 45.0f;
    float glideStep = 0.0f;
    int glideCountdown = 0;
    float carrierHz = 110.0f;
    double ringPhaseB = 0.0;
    float ringRatio = 0.0f;      // the carrier's ratio to the note as it glides to a new Tune step; 0: unset
    float ringRound = -1.0f;     // share of the rounded carrier (the sub-octave ratios); -1: takes its target at once
    float ringRoundGlide = 0.0f; // per-sample glide factor of both, 5 ms
    OnePole6dB ringWarmL, ringWarmR, ringDcL, ringDcR;
    ResonantBandpass ringFormL, ringFormR;

    // ---- Choir ---------------------------------------------------------------------------------------------------
    ResonantBandpass choirFormL[3], choirFormR[3];
    // The vowel's three formant frequencies and gains as they move to a newly snapped vowel (a quick morph, so turning
    // the vowel knob never steps the formants); unset after a clear.
    float choirVowel[6] = {};
    bool choirVowelSet = false;
    float choirVowelGlide = 0.0f; // per-sample glide factor, from the rate

    // ---- Flanger Endless -----------------------------------------------------------------------------------------
    struct FlangerEndless
    {
        double position = 0.0;        // octaves in [0, 6)
        float centre = 144.0f;        // smoothed centre delay in samples
        float toneL = 0.0f, toneR = 0.0f;
        float delayL[6] = {}, delayR[6] = {}, gainL[6] = {}, gainR[6] = {};
        float delayStepL[6] = {}, delayStepR[6] = {}, gainStepL[6] = {}, gainStepR[6] = {};
    } flEndless;

    // ---- Chorus --------------------------------------------------------------------------------------------------
    OnePole6dB chOutHpL, chOutHpR;   // 5 Hz output high-passes of Classic
    // Classic's three wave readings through two stages of the 24 Hz smoothing the clock gives its taps (first
    // stages, then second stages): a wave that jumps is read through them, so its steps glide the taps' delays
    // instead of jumping them, even at full Mod. Unset: the first reading is taken as it is.
    float chorusWave[6] = {};
    bool chorusWaveSet = false;

    // An LFO rate as the Golden Section style plays it: it glides in octaves once per control tick, so a new division or
    // host tempo moves the players' drift, its speed and its depth together, over a few hundred ms instead of stepping
    // their delays. Takes its first rate at once.
    struct RateGlide
    {
        TwoPoleGlide octaves;
        float target = 0.0f; // the rate last asked for; 0: none yet
        bool moving = false;
        // The rate to play this tick on the way to `rate` (`coef` per tick, each stage).
        float play(float rate, float coef);
    };
    float chorusRateGlideCoef = 0.0f; // per 16-sample control tick
    float wowCarryCoef = 0.0f;        // per tick, each stage of the Tape's carried wow depth
    struct GoldenPlayer
    {
        float vibPhase = 0.0f, shimPhase = 0.0f;
        float fastHeld = 0.0f, fast1 = 0.0f, fast2 = 0.0f;
        float slowTarget = 0.0f, slow1 = 0.0f, slow2 = 0.0f;
        int fastHold = 0, slowHold = 0;
        float delay = 0.0f, delayStep = 0.0f, gain = 0.0f, gainStep = 0.0f;
    };
    struct Golden
    {
        GoldenPlayer players[8];
        float size = 0.5f, detune = 9.5f;
        bool initialised = false;
        bool firstTick = false;
        float toneL = 0.0f, toneR = 0.0f;
        RateGlide lfoFactor;          // the LFO factor l, 0.25..4
    } golden;
    struct Dimension
    {
        double phase = 0.0;
        float delay = 220.8f, depth = 0.0f, width = 0.5f;
        float toneL = 0.0f, toneR = 0.0f;
    } dimension;
    struct Tape
    {
        float wanderTarget = 0.0f, wander1 = 0.0f, wander2 = 0.0f;
        float flutter1 = 0.0f, flutter2 = 0.0f, wow = 0.0f;
        int wanderHold = 0;
        float delayL = 0.0f, delayR = 0.0f, stepL = 0.0f, stepR = 0.0f;
        float wear[4] = {};           // left 1, left 2, right 1, right 2
        float bumpL = 0.0f, bumpR = 0.0f;
        OnePole6dB hpL, hpR;
        // The LFO rate (0.1..8 Hz) the wow's depth follows: a faster rate at once, a slower one through a glide in
        // octaves. 0: none yet.
        float wowPlayed = 0.0f;
        TwoPoleGlide wowOctaves;
        bool wowFalling = false;
        float wowJumpedFrom = 0.0f;   // the rate played before this tick's jump to a faster one; 0: no jump
        TwoPoleGlide wowCarry;        // seconds of delay such a jump moved the heads by, gliding out
        bool carrying = false;
        // This tick's rate on the way to `hz` (`fallCoef` per tick, each stage of a fall).
        float playWowRate(float hz, float fallCoef);
    } tape;

    // ---- Phaser Endless and Vibe ---------------------------------------------------------------------------------
    struct PhaserEndless
    {
        double position = 0.0;        // octaves in [0, 8)
        float centre = 0.5f;
        float s[2][8][2] = {};
        float coef[2][8][4] = {};     // a1, a2, a3, k
        float depth[2][8] = {};
        float fbL = 0.0f, fbR = 0.0f;
    } phEndless;
    struct Vibe
    {
        double phase = 0.0;
        float lamp[2] = {}, cell[2] = {};
        float s[2][4] = {}, g[2][4] = {};
        float fb[2] = {};
        float mix = 0.5f;
    } vibe;

private:
    // Per-sample values the frame hands to a type body. The knobs are the live (or frozen) knobs for the Classic
    // designs and the smoothed styleKnobs for the other styles.
    struct FxFrame
    {
        float inL, inR;
        float feedback, tune, mod, tone;
        float fbDrive, modDrive;
        int wave;
    };

    void computeSharedCoefficients();
    float nextRandom() noexcept;        // uniform draw in [0, 1) from randomState
    void applyBloom(float inL, float inR, float& outL, float& outR);
    float updateBloomGain();            // the bloom detector on monoKey; returns bloomGain
    float stepBloomAmount();            // one sample of the Bloom amount's glide towards ringBloom
    void resetTypeState();              // the running state of the styles and the endless designs
    // Every filter, envelope, panner voice and type state a signal runs through: a fresh start and a clear. Not the
    // delay memory, the LFO, the note followed, the bloom or the crossfade.
    void resetSignalState();
    void zeroRecentDelay(VeloraDelayLine& line, int count) noexcept;
    void clampRequestedStyles() noexcept;
    int styleKey(int type) const; // the fade key of a type with its requested style

    // Type bodies, one file each.
    void processVortex(const FxFrame& f, float& outL, float& outR);          // FxSpatial.cpp
    void processBinauralOrbit(const FxFrame& f, float& outL, float& outR);
    void processElevationHalo(const FxFrame& f, float& outL, float& outR);
    void processSidechainPump(const FxFrame& f, float& outL, float& outR);
    void processSweepingFilter(const FxFrame& f, float& outL, float& outR);  // FxFilter.cpp
    void processOvertone(const FxFrame& f, float& outL, float& outR);
    void processDawn(const FxFrame& f, float& outL, float& outR);
    void processRingMod(const FxFrame& f, float& outL, float& outR);        // FxRingMod.cpp
    void processInhaleChoir(const FxFrame& f, float& outL, float& outR);    // FxChoir.cpp
    void processFlanger(const FxFrame& f, float& outL, float& outR);        // FxFlanger.cpp
    void processFlangerEndless(const FxFrame& f, bool fall, float& outL, float& outR);
    void processChorus(const FxFrame& f, float& outL, float& outR);         // FxChorus.cpp
    void processGoldenSection(const FxFrame& f, float& outL, float& outR);
    void processDimension(const FxFrame& f, float& outL, float& outR);
    void processTape(const FxFrame& f, float& outL, float& outR);
    void processPhaser(const FxFrame& f, float& outL, float& outR);         // FxPhaser.cpp
    void processPhaserEndless(const FxFrame& f, bool fall, float& outL, float& outR);
    void processVibe(const FxFrame& f, float& outL, float& outR);

public:
    // Note tracking shared by the ring modulator and the Overtone and Dawn filter styles.
    void ringOnPitch(float frequency, float confidence);
    // The Overtone filter's use of one estimate: like ringOnPitch, but an octave-like jump after a stable note
    // must persist for 38 detections before it is believed.
    void overtoneOnEstimate(float frequency, float confidence);
    void trackNote();                   // follower (or fixed note), then the glide; sets carrierHz
    void runGlide();

private:
    bool prepared = false;
};
