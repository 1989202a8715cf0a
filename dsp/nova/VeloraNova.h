#pragma once

// The Nova bank (algorithms 12 to 22): one engine that runs one stereo sample at a time inside the reverb engine, with
// its own delay lines, filter slots, fade/switch state machine and three spectral cloud bands.

#include "dsp/nova/VeloraNovaCloudBand.h"
#include "dsp/reverb/AlgorithmCatalogue.h"
#include "dsp/blocks/Sanitize.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VeloraNova
{

// Nova index = algorithm number - 12.
enum NovaAlgo : int32_t
{
    HatMonotileRoom = 0,
    RainbowMetamaterial = 1,
    AcousticBlackHole = 2,
    GlymphaticTide = 3,
    TimeReflectionHall = 4,
    MofCrystalSponge = 5,
    PulsarTimingArray = 6,
    KilonovaAfterglow = 7,
    TregToleranceHall = 8,
    JosephsonQuantumWells = 9,
    DicksonFjordSeiche = 10
};
constexpr int kNovaAlgoCount = kNumNovaAlgorithms;

// Switch state of the engine (same numbering as the reverb engine's, without its reset state).
enum NovaSwitchState : int32_t
{
    NovaRunning = 0,
    NovaFadingOut = 1,
    NovaSilent = 2,
    NovaFadingIn = 3
};

// A delay line whose length is a power of two, so every index is a mask.
struct Line
{
    std::vector<float> buffer = std::vector<float>(16, 0.0f);
    int32_t mask = 15;
    int32_t writeIndex = 0;
    float guard = 10.0f;  // largest allowed read delay: length - 6

    // Prepare step only: the smallest power of two (from 16) holding at least minSamples. New storage comes zeroed;
    // a line that has this length already keeps its storage as it is (Engine::clearAll zeroes what was written).
    void setSize(int minSamples);
    void clear();
    int size() const { return mask + 1; }

    // Every write is sanitised, so a runaway or non-finite value can never settle in a line.
    void write(float x)
    {
        buffer[(size_t) writeIndex] = sanitize(x);
        writeIndex = (writeIndex + 1) & mask;
    }

    // Four-point Catmull-Rom read d samples behind the newest sample (caller bounds d).
    float read(float d) const
    {
        const float* b = buffer.data();
        const int32_t i = (int32_t) d;
        const float f = d - (float) i;
        const float p0 = b[(writeIndex - i) & mask];
        const float p1 = b[(writeIndex - i - 1) & mask];
        const float p2 = b[(writeIndex - i - 2) & mask];
        const float p3 = b[(writeIndex - i - 3) & mask];
        const float c1 = 0.5f * (p2 - p0);
        const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
        return p1 + f * (c1 + f * (c2 + f * c3));
    }

    // Read with the delay clamped to [1, guard]; a non-finite delay reads at 1.
    float readClamped(float d) const
    {
        d = d >= 1.0f ? d : 1.0f;
        d = d <= guard ? d : guard;
        return read(d);
    }

    // Sample `delay` whole samples before the newest one.
    float tap(int32_t delay) const { return buffer[(size_t) ((writeIndex - 1 - delay) & mask)]; }

    float allpass(float x, float d, float g)
    {
        const float v = readClamped(d);
        const float w = x + g * v;
        write(w);
        return v - g * w;
    }
};

struct OnePoleSlot
{
    float state = 0.0f;
    float coefficient = 0.5f;
    float process(float x) { state += coefficient * (x - state); return state; }
    // 24/30/60 Hz blockers: the input minus the slot's low-pass.
    float block(float x) { state += coefficient * (x - state); return x - state; }
};

// Trapezoidal state-variable band-pass; output t1 * gain (unit peak gain with gain = 1/Q).
struct SvfSlot
{
    float s1 = 0.0f, s2 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, gain = 1.0f;
    float process(float x)
    {
        const float t3 = x - s2;
        const float t1 = a1 * s1 + a2 * t3;
        const float t2 = s2 + a2 * s1 + a3 * t3;
        s1 = 2.0f * t1 - s1;
        s2 = 2.0f * t2 - s2;
        return t1 * gain;
    }
};

// The settings a block hands to the running algorithm (copied by the control plane before every setupAlgo).
struct SetupBlock
{
    int32_t algoIndex = 0;
    int32_t position = 0;
    float decaySeconds = 4.0f;
    float decayNorm = 0.5f;
    float scaledMacro1 = 1.0f, scaledMacro2 = 1.0f, scaledMacro3 = 1.0f;  // 0.25 + 1.5 * macro
    float macro1 = 0.5f, macro2 = 0.5f, macro3 = 0.5f;                    // 0..1
    double bpm = 120.0;
    float sampleRate = 48000.0f;
    float rateRatio = 1.0f;
};

// What the reverb engine asks of the Nova engine in one block (its control plane input).
struct BlockRequest
{
    int novaIndex = -1;            // Nova index (0..10) of the reverb engine's active algorithm; -1 when it is classic
    int position = 0;              // the reverb engine's active character position 0..2
    float decayKnob = 4.0f;        // decay knob value 0.1..25
    float macro1 = 0.5f;           // the three algorithm macros as 0..1 (the reverb engine's algoMod values)
    float macro2 = 0.5f;
    float macro3 = 0.5f;
    double bpm = 120.0;            // host tempo
    double sampleRate = 48000.0;   // the running rate (base rate x oversampling)
    int numSamples = 0;            // block length
    bool resetRequested = false;   // the reverb engine takes a reset request in this block
    bool hostFadeOutEnded = false; // the reverb engine's own fade-out from a Nova algorithm reached 0
    bool firstBlock = false;       // the reverb engine had no algorithm and was running when the block began
};

// Image-source tap settings of algorithm 12; the taps are recomputed when any term differs.
struct MonotileTapKey
{
    int32_t position = -1;  // -1: invalid, forces a computation
    int32_t scale = 0;      // int(1000 * scaledMacro1)
    int32_t density = 0;    // int(9 * scaledMacro3)
    int32_t reflect = 0;    // int(100 * scaledMacro2)
    int32_t rateKHz = 0;    // int(sampleRate / 1000)
    bool operator==(const MonotileTapKey& o) const
    {
        return position == o.position && scale == o.scale && density == o.density && reflect == o.reflect
               && rateKHz == o.rateKHz;
    }
    bool operator!=(const MonotileTapKey& o) const { return ! (*this == o); }
};

struct PulsarRecord
{
    float longitudeDeg;
    float latitudeDeg;
    float periodMs;
};
extern const PulsarRecord kPulsars[12];

class Engine
{
public:
    static constexpr int kLineCount = 34;
    static constexpr int kLongLines = 16;   // lines 0..15: 1.25 s at the largest rate
    static constexpr int kShortLines = 16;  // lines 16..31: 0.12 s
    static constexpr int kTapLineL = 32;    // lines 32, 33: 2.5 s
    static constexpr int kTapLineR = 33;
    static constexpr int kMaxTaps = 40;

    // Lines 0..15 long, 16..31 short, 32..33 stereo tap lines.
    std::array<Line, kLineCount> lines;
    std::array<OnePoleSlot, 48> onePoles;
    std::array<SvfSlot, 48> svfSlots;

    SetupBlock setup;

    // Switch state.
    int32_t requestedIndex = -1;
    int32_t requestedPosition = 0;
    int32_t switchState = NovaRunning;
    float fadeOutGain = 1.0f;
    float fadeInGain = 1.0f;
    float fadeStep = 0.001f;
    int32_t clearLine = -1;  // Line being cleared; 34 = Lines done; -1 = no clearing under way
    // An algorithm that writes lines has run since clearAll: the next clearAll zeroes them (it leaves clean lines
    // untouched, so a repeated prepare of an engine that only ran the spectral cloud or a classic algorithm costs
    // nothing here).
    bool linesWritten = false;

    float lengths[16] {};
    float gains[16] {};
    float params[16] {};
    float scratch[71] {};

    uint32_t rngState = 0x9e3779b9u;  // algorithm 21's burst generator, kept for the engine's life

    // Algorithm 12's tap table.
    int32_t tapCountL = 0, tapCountR = 0;
    int32_t tapDelayL[kMaxTaps] {}, tapDelayR[kMaxTaps] {};
    float tapGainL[kMaxTaps] {}, tapGainR[kMaxTaps] {};
    MonotileTapKey tapKey;
    int32_t tapSecondOrderL = 0, tapSecondOrderR = 0;  // second-order candidates accepted per ear

    // Algorithm 18's block.
    struct PulsarBlock
    {
        float weights[144] {};  // lower-triangular Cholesky factor of the Hellings-Downs correlation, row-major
        float panP[12] {};
        float panQ[12] {};
        float normL = 1.0f, normR = 1.0f;
        float current[12] {};
        float target[12] {};
        float increment[12] {};
        int32_t countdown = 0;
        double clock = 0.0;  // seconds the modulators have run
        double phase = 0.0;  // accumulated modulator phase, so a drift-rate move never jumps
    } pulsar;

    // Algorithm 20's block.
    struct TregBlock
    {
        float regulation[16] {};
        float tailLevel[16] {};
        float musicLevel[16] {};
        // The band-passes of the regulators (hall) and the two detector banks (tail, music): one coefficient set per
        // band for all three (the values of slots b, 16 + b and 32 + b) and their states, one array per term so the
        // bands run side by side.
        float a1[16] {}, a2[16] {}, a3[16] {}, gain[16] {};
        float hallS1[16] {}, hallS2[16] {}, tailS1[16] {}, tailS2[16] {}, musicS1[16] {}, musicS2[16] {};
    } treg;

    // Algorithm 16's block.
    struct MirrorBlock
    {
        float age[2] {};
        float length = 24000.0f;
        float counter = 0.0f;
        int32_t active = 0;
        int32_t tick = 0;
    } mirror;

    // Algorithm 21's block.
    struct QuantumBlock
    {
        float wellLevel = 0.0f;
        float burst = 0.0f;
        float envelope = 0.0f;
        float stepDb = 0.0f;
        float stepCounter = 0.0f;
        float smoothedDb = 0.0f;
    } quantum;

    int32_t clearOffset = 0;

    std::array<CloudBand, 3> clouds;

    int32_t rateClass = 0;
    int32_t kilonovaShift = -1;
    float kilonovaRate = 0.0f;
    float kilonovaMix = 1.0f;
    float kilonovaKey[5] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    // Knob glides. Every set-up value a per-sample procedure reads (lengths, gains, params, filter coefficients, the
    // setup block's decay and macros, the mirror length, the afterglow mix) moves from where it stands to this block's
    // set-up over the glide span instead of stepping at the block boundary, so a knob turned by hand or by automation
    // never clicks. Each value follows a cubic that starts with the slope it already has and ends with the speed the
    // knob moved at in this block: a steady sweep is a straight line, and neither a start, a stop nor a block boundary
    // bends a delay line's read sharply (a sudden change of slope is a sudden change of pitch). When the knob rests,
    // the last cubic ends at rest, exactly on the set-up's values; a still knob leaves every value as its set-up
    // computed it. The glide values, at most: lengths, gains and params, the one-pole coefficients, the setup block's
    // eight knob values, and the largest set of one algorithm's own (algorithm 20's 16 band-passes).
    static constexpr int kGlideValues = 3 * 16 + 48 + 8 + 4 * 16;
    static constexpr float kMinGlideSeconds = 0.02f;  // a table step (beat ratio, semitone, tap set) takes this at least
    static constexpr float kMaxDelaySlope = 0.5f;     // samples of delay per sample, at most, on average over a glide
    struct GlideState
    {
        // Per moving value (side by side, so the cubics run four at a time): where it sits inside the engine (bytes)
        // and in the list of glide values, value = start + x (c1 + x (c2 + x c3)) with x running from 0 to 1 over the
        // span, its target, and the speed (per sample) the knob moved the target at.
        int32_t offset[kGlideValues] {};
        int32_t value[kGlideValues] {};
        float start[kGlideValues] {}, c1[kGlideValues] {}, c2[kGlideValues] {}, c3[kGlideValues] {};
        float target[kGlideValues] {}, speed[kGlideValues] {};
        int32_t count = 0;      // values of the last glide (kept after it ends: a new glide starts with their slope)
        int32_t span = 0;       // samples of the last glide
        int32_t remaining = 0;  // samples until every value stands at its target
        bool atOnce = true;     // the next set-up takes its values at once (after a switch, a reset or a clear)
    } glide;

    // Algorithm 12's previous tap table: while a new table fades in, the one it replaces fades out.
    int32_t fadeTapCountL = 0, fadeTapCountR = 0;
    int32_t fadeTapDelayL[kMaxTaps] {}, fadeTapDelayR[kMaxTaps] {};
    float fadeTapGainL[kMaxTaps] {}, fadeTapGainR[kMaxTaps] {};
    float tapFadeStep = 0.0f;
    int32_t tapFadeRemaining = 0;  // samples until the new table plays alone

    Engine();

    // Prepare step (rendering stopped): sizes every buffer for max(4 x baseRate, 48000), computes the pulsar weights,
    // prepares the bands and clears everything.
    void prepare(double baseRate);
    void clearAll();
    void resetFilterState();

    // One stereo sample through the selected algorithm.
    void processSample(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);

    // The control plane, once per block before the sample loop.
    void runControlPlane(const BlockRequest& request);
    // Its switch handling: silences, fades, clears and sets up as the request asks.
    void steerSwitch(const BlockRequest& request);
    // Silences the engine at once and restarts its clearing (reset, end of the host's fade-out, classic block).
    void forceSilent();
    // The switch handler: clears within the block's budget, adopts the new selection when everything is clean.
    void clearForSwitch(int newIndex, int newPosition, const BlockRequest& request);
    // Copies the block's settings into the setup block and runs setupAlgo.
    void runSetup(int index, const BlockRequest& request);
    void setupAlgo();
    void computeMonotileTaps();
    void setupKilonova();

    // Rate class of a base rate: the nearest integer to log2(max(4 x baseRate, 48000) / 48000), clamped to 0..3.
    static int rateClassFor(double baseRate);
    // Nova decay in seconds for a Nova index, position and decay knob.
    static float novaDecaySeconds(int novaIndex, int position, float decayKnob);
    // Samples the engine may zero per block.
    static int clearBudget(int numSamples, double rate);

    void procMonotile(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procRainbow(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procBlackHole(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procGlymphatic(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procTimeMirror(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procCrystalSponge(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procPulsar(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procKilonova(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procTreg(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procQuantum(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);
    void procSeiche(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR);

private:
    template <typename F>
    void forEachGlideValue(F&& f);
    // Glides from `from` (the `values` glide values before this block's set-up) to the values the set-up wrote, over
    // `span` samples for a block of `block` samples.
    void startGlides(const float* from, int values, int span, int block);
    void advanceGlides();

    void preparePulsars();
    void setupMonotile();
    void setupRainbow();
    void setupBlackHole();
    void setupGlymphatic();
    void setupTimeMirror();
    void setupCrystalSponge();
    void setupPulsar();
    void setupKilonovaBands();
    void setupTreg();
    void setupQuantum();
    void setupSeiche();
};

} // namespace VeloraNova
