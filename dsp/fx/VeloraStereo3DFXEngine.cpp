/*
 * Runs one FX slot sample by sample: it picks the type to play, hands its body the input and
 * knobs, then pulls the result towards a neutral copy of the input for bloom and crossfades.
 * prepare must come first, because until then processSample writes silence. A change of type or
 * style goes through a key comparison, a fade-out, a restart of the signal state and a fade-in.
 * Coefficients depend only on the running rate, so they can be recomputed at any time, and the
 * fresh-start logic relies on that. The Vortex voices' state may live in lanes instead of the
 * panners, so code that touches the panners must release or drop the lanes first.
 */
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include "dsp/fx/FxKnobLaws.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
inline float knob01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; } // NaN reads as 0

// Coefficient of a one-pole smoother that covers about 63% of a step in the given seconds. For
// 0.03 s at 48000 Hz it is 1 - exp(-1/1440), about 0.00069 per sample.
inline float oneMinusExp(double rate, double seconds) { return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate))); }

inline bool hasStyleFamily(int type) { return VeloraStereo3DFXEngine::styleFamilyOf(type) >= 0; }

// Highest style of each family, in FxStyleFamily order. No entry may exceed 3, since styleKey
// leaves room for four styles per type.
constexpr int kStyleMax[4] = { 2, 2, 3, 3 };
} // namespace

// Sets coefficients and state but sizes no buffer, so the engine stays unprepared.
VeloraStereo3DFXEngine::VeloraStereo3DFXEngine()
{
    setSampleRate(48000.0);
    clearSmallState();
}

VeloraStereo3DFXEngine::~VeloraStereo3DFXEngine() = default;

void VeloraStereo3DFXEngine::prepare(double rate)
{
    // Written as a negated comparison so that NaN also falls back to 48000, along with zero and
    // negative rates.
    if (!(rate > 0.0) || !std::isfinite(rate))
        rate = 48000.0;
    rate = std::min(rate, kMaxRate);
    // The lanes are dropped, not released: setSampleRate below would otherwise write old voice
    // state back into panners that have just been prepared.
    vortexLanesHeld = false; // the voices start over below
    // The main lines hold 3.6 s plus a margin, at least 512 samples: at 48000 Hz that is 172800 +
    // 272 = 173072. The thresholds make the two cases meet, as 240 + 272 = 512 here and 432 + 80 =
    // 512 for the allpasses.
    const int lineSamples = static_cast<int>(3.6 * rate);
    const int lineSize = lineSamples <= 240 ? 512 : lineSamples + 272;
    const int apSamples = static_cast<int>(0.025 * rate);
    const int apSize = apSamples <= 432 ? 512 : apSamples + 80;
    delayL.setSize(lineSize);
    delayR.setSize(lineSize);
    for (int i = 0; i < kNumAllpass; ++i)
    {
        allpassA[i].setSize(apSize);
        allpassB[i].setSize(apSize);
    }
    for (auto& p : panners)
        p.prepare(rate);
    prepared = true;
    setSampleRate(rate);
    // Must follow setSampleRate, because the reset derives its starting delays from the stored
    // rate.
    clear();
}

void VeloraStereo3DFXEngine::setSampleRate(double rate)
{
    if (!std::isfinite(rate))
        rate = 48000.0;
    sampleRate = std::min(std::max(rate, 8000.0), kMaxRate);
    const double sr = sampleRate;
    releaseVortexLanes(); // the held lanes carry the voices' rate
    for (auto& p : panners)
        p.setSampleRate(sr);
    constexpr double twoPi = 6.283185307179586;
    // Here the smoother is given as a cutoff frequency: 1 - exp(-2 pi f / rate), about 0.0031 for
    // 24 Hz at 48000 Hz.
    lfoSmoothing = static_cast<float>(1.0 - std::exp(-twoPi * 24.0 / sr));
    lfoSlowCoef = static_cast<float>(1.0 - std::exp(-twoPi * 1.8 / sr));
    pitchFollower.setRate(sr);
    bloomAttack = oneMinusExp(sr, 0.004);
    bloomRelease = oneMinusExp(sr, 0.15);
    // A multiplier per sample, not a smoothing coefficient: the held peak falls to about 37% in 2
    // s.
    bloomPeakDecay = static_cast<float>(std::exp(-1.0 / (2.0 * sr)));
    bloomGainCoef = oneMinusExp(sr, 0.06);
    bloomAmountCoef = TwoPoleGlide::coefficient(kBloomGlideSeconds, static_cast<float>(sr));
    updateRingGlideCoeff();
    computeSharedCoefficients();
}

void VeloraStereo3DFXEngine::updateRingGlideCoeff()
{
    const int choice = std::min(4, std::max(0, ringGlideChoice));
    // Rounds instead of truncating because the table holds floats: 0.08f lies just below 0.08, so
    // at 48000 Hz truncation would give 3839 instead of 3840. The lower limit of 1 keeps a glide
    // from having zero length.
    ringGlideSamples = static_cast<int>(std::max(1L, std::lround(static_cast<double>(kGlideSec[choice]) * sampleRate)));
    ringFiveMsSamples = static_cast<int>(std::max(1L, std::lround(0.005 * sampleRate)));
}

// Also undoes the fresh-start snap: processSample sets styleKnobCoef and styleSlowCoef to 1 for
// one sample and then calls this. Nothing but sampleRate is read, so repeating the call changes no
// other value.
void VeloraStereo3DFXEngine::computeSharedCoefficients()
{
    const double sr = sampleRate;
    coefPow300ms = oneMinusExp(sr, 0.3);
    styleSlowCoef = coefPow300ms;
    coefGain200ms = oneMinusExp(sr, 0.2);
    peakDecay3s = static_cast<float>(std::exp(-1.0 / (3.0 * sr)));
    coefFast10ms = oneMinusExp(sr, 0.01);
    coefRise250ms = oneMinusExp(sr, 0.25);
    coefFall600ms = oneMinusExp(sr, 0.6);
    gapShort = static_cast<int>(0.08 * sr);
    gapLong = static_cast<int>(0.25 * sr);
    // The 8 in the exponent is the tick length in samples, so the time constant stays 10 ms
    // although the step is taken once per tick: at 48000 Hz, 1 - exp(-8/480) is about 0.0165.
    vibeLampAttack = static_cast<float>(1.0 - std::exp(-8.0 / (0.01 * sr)));
    vibeCellAttack = static_cast<float>(1.0 - std::exp(-8.0 / (0.006 * sr)));
    dawnCloseStep = static_cast<float>(1.0 / (0.03 * sr));
    styleKnobCoef = oneMinusExp(sr, 0.03);
    fadeOutStep = static_cast<float>(1.0 / (0.012 * sr));
    fadeInStep = static_cast<float>(1.0 / (0.03 * sr));
    holdLength = std::max(1, static_cast<int>(0.08 * sr));
    choirVowelGlide = 1.0f - std::exp(-1.0f / (0.02f * static_cast<float>(sr)));
    ringRoundGlide = oneMinusExp(sr, 0.005);
    // These glides step once per 16-sample control tick, so their coefficients are computed for
    // the tick rate, 3000 Hz when the engine runs at 48000.
    chorusRateGlideCoef = TwoPoleGlide::coefficient(kChorusRateGlideSeconds, static_cast<float>(sr / 16.0));
    wowCarryCoef = TwoPoleGlide::coefficient(kWowCarrySeconds, static_cast<float>(sr / 16.0));
    freshLength = static_cast<int>(kLineReachSeconds * sr);
    freshRiseStep = static_cast<float>(1.0 / (0.04 * sr));
}

void VeloraStereo3DFXEngine::clear()
{
    delayL.clear();
    delayR.clear();
    for (int i = 0; i < kNumAllpass; ++i)
    {
        allpassA[i].clear();
        allpassB[i].clear();
    }
    clearSmallState();
}

// Does nothing unless the lanes are held, which lets processSample call it on each sample of
// another type. Clearing the flag afterwards matters: a second call would overwrite newer panner
// state with stale lanes.
void VeloraStereo3DFXEngine::releaseVortexLanes() noexcept
{
    if (!vortexLanesHeld)
        return;
    VeloraAnalog3DPanner* const voices[kNumPanners] = { &panners[0], &panners[1], &panners[2],
                                                        &panners[3], &panners[4], &panners[5] };
    VeloraAnalog3DPanner::releaseLanes(voices, kNumPanners, vortexLanes);
    vortexLanesHeld = false;
}

void VeloraStereo3DFXEngine::clearSmallState()
{
    resetSignalState();

    // Note tracking starts on A2 (110 Hz).
    hasNote = false;
    detectedNote = pendingNote = snappedNote = targetNote = lastTarget = glidedNote = 45.0f;
    pendingCount = 0;
    tuningOffset = 0.0f;
    glideStep = 0.0f;
    glideCountdown = 0;
    carrierHz = 110.0f;
    pitchFollower.reset();

    bloomEnv = bloomPeak = bloomGain = 0.0f;
    // Makes the next stepBloomAmount jump to the chosen amount instead of gliding from an old one.
    bloomAmountSet = false;

    fresh = false;
    // Already risen: after a clear the input enters at full level, and only freshStart makes it
    // rise from silence.
    freshRise = 1.0f;

    lfoState = FxLfoState{};

    fadeState = FxFadeSteady;
    holdCounter = 0;
    // No valid key is negative, so the next processSample adopts its type and styles at once,
    // without a fade.
    activeKey = -1;
    fadeGain = 1.0f;
}

void VeloraStereo3DFXEngine::resetSignalState()
{
    vortexLanesHeld = false; // the voices are cleared below
    for (auto& p : panners)
        p.clear();

    // Shared Classic states.
    fbL = fbR = 0.0f;
    envLevel = 0.0f;
    svfL.reset();
    svfR.reset();
    bandL.reset();
    bandR.reset();
    loL.reset();
    loR.reset();
    hiL.reset();
    hiR.reset();
    wobblePhase = 0.0;

    // Spatial types.
    toneLpL.reset();
    toneLpR.reset();
    pingTapHpL.reset();
    pingTapHpR.reset();
    pumpLpL.reset();
    pumpLpR.reset();
    pingTapL = pingTapR = 0.0f;

    // Ring modulator and choir filters.
    ringPhaseB = 0.0;
    // Zero and the -1 below mark both values as unset, so the carrier does not glide in from a
    // previous sound.
    ringRatio = 0.0f;
    ringRound = -1.0f;
    ringWarmL.reset();
    ringWarmR.reset();
    ringDcL.reset();
    ringDcR.reset();
    ringFormL.reset();
    ringFormR.reset();
    for (int i = 0; i < 3; ++i)
    {
        choirFormL[i].reset();
        choirFormR[i].reset();
    }
    choirVowelSet = false;
    chOutHpL.reset();
    chOutHpR.reset();
    chorusWaveSet = false;

    resetTypeState();
}

void VeloraStereo3DFXEngine::resetTypeState()
{
    const float sr = static_cast<float>(sampleRate);
    controlCountdown = 0;

    overtone = Overtone{};
    dawn = Dawn{};

    flEndless = FlangerEndless{};
    // The struct defaults are sample counts for 48000 Hz, so delays are set again from the running
    // rate: 3 ms is 144 samples at 48000 but 288 at 96000. The same holds for the Dimension delay
    // below.
    flEndless.centre = 0.003f * sr;
    for (int k = 0; k < 6; ++k)
        flEndless.delayL[k] = flEndless.delayR[k] = 0.003f * sr;

    golden = Golden{};
    dimension = Dimension{};
    dimension.delay = 0.0046f * sr;
    tape = Tape{};

    phEndless = PhaserEndless{};
    vibe = Vibe{};
}

// Call repeatedly until it returns true. The buffers share one budget in a fixed order, main lines
// first, so later ones may have to wait for a later call.
bool VeloraStereo3DFXEngine::clearDelayMemory(int& budget)
{
    bool clean = delayL.clearPiecewise(budget);
    // The call stands left of && so that short-circuiting cannot skip it once an earlier buffer
    // has reported dirty.
    clean = delayR.clearPiecewise(budget) && clean;
    for (int i = 0; i < kNumAllpass; ++i)
    {
        clean = allpassA[i].clearPiecewise(budget) && clean;
        clean = allpassB[i].clearPiecewise(budget) && clean;
    }
    return clean;
}

void VeloraStereo3DFXEngine::zeroRecentDelay(VeloraDelayLine& line, int count) noexcept
{
    if (!line.isReady() || count <= 0)
        return;
    count = std::min(count, line.size);
    // Walks backwards from the slot before the write position and wraps at the start: with size
    // 512, writeIndex 2 and count 4 it zeroes 1, 0, 511 and 510.
    int idx = line.writeIndex;
    for (int i = 0; i < count; ++i)
    {
        idx = idx == 0 ? line.size - 1 : idx - 1;
        line.buffer[static_cast<std::size_t>(idx)] = 0.0f;
    }
}

// Callers must copy the requested styles into currentStyle first, because the Phaser test at the
// end reads it. The crossfade state and key are left to the caller.
void VeloraStereo3DFXEngine::freshStart(int type)
{
    type = std::min(kNumFxTypes - 1, std::max(0, type));
    // The new type starts from silence: every filter and voice it runs its signal through starts at rest, so the
    // rising input never meets the old type's state (a step that its delay lines would repeat).
    resetSignalState();
    fresh = true;
    freshRise = 0.0f;
    // The Dawn filter starts closed and opens over its Dawn Time, as after an onset: started wide open, its first
    // onset would close it from the top of its range, a resonant sweep through the highs that no held Dawn makes.
    dawn.ramp = 0.0f;

    // The main lines are emptied as far back as any type reads them: echoes of what played before would otherwise
    // reach the new type's taps and its feedback at full level the moment it starts.
    zeroRecentDelay(delayL, freshLength);
    zeroRecentDelay(delayR, freshLength);

    if (type == Phaser && currentStyle[FxFamilyPhaser] == 0)
    {
        for (int i = 0; i < kNumAllpass; ++i)
        {
            allpassA[i].clear();
            allpassB[i].clear();
        }
    }
}

// Clamps in place, before the values are copied to currentStyle or enter a key, since
// requestedStyle is a public field written from outside.
void VeloraStereo3DFXEngine::clampRequestedStyles() noexcept
{
    for (int f = 0; f < 4; ++f)
        requestedStyle[f] = std::min(kStyleMax[f], std::max(0, requestedStyle[f]));
}

int VeloraStereo3DFXEngine::styleKey(int type) const
{
    // Four keys per type keep each type and style pair distinct: Chorus style 3 gives 35 and
    // Phaser style 0 gives 36. Types without a family add 0, so style requests never trigger a
    // fade for them.
    return type * 4 + (hasStyleFamily(type) ? requestedStyle[styleFamilyOf(type)] : 0);
}

void VeloraStereo3DFXEngine::restartAs(int type)
{
    type = std::min(kNumFxTypes - 1, std::max(0, type));
    clampRequestedStyles();
    std::copy(std::begin(requestedStyle), std::end(requestedStyle), std::begin(currentStyle));
    freshStart(type);
    // Storing the key here is what stops the next processSample from seeing a change and starting
    // a crossfade. Any fade in progress is abandoned.
    activeKey = styleKey(type);
    activeType = type;
    fadeState = FxFadeSteady;
    fadeGain = 1.0f;
    holdCounter = 0;
}

float VeloraStereo3DFXEngine::nextRandom() noexcept
{
    // Linear congruential step; the unsigned product wraps modulo 2^32 by design. The top 24 bits
    // are used because they fit a float exactly, which keeps the largest result at
    // 16777215/16777216, below 1.
    randomState = 1664525u * randomState + 1013904223u;
    return static_cast<float>(randomState >> 8) * (1.0f / 16777216.0f);
}

float VeloraStereo3DFXEngine::updateBloomGain()
{
    const float a = std::fabs(sanitize(monoKey));
    bloomEnv += (a - bloomEnv) * (a > bloomEnv ? bloomAttack : bloomRelease);
    bloomPeak = std::max(bloomPeak * bloomPeakDecay, bloomEnv);
    // Compares the envelope with its own recent peak, so the result does not depend on playing
    // level. A ratio of 0.12 or less gives 0, 0.32 gives 0.5, and 0.52 or more gives 1. The floor
    // on the peak avoids dividing by zero and keeps near-silence from opening the bloom.
    const float target = bloomPeak <= 0.0003f ? 0.0f : std::min(1.0f, std::max(0.0f, (bloomEnv / bloomPeak - 0.12f) * 2.5f));
    bloomGain += (target - bloomGain) * bloomGainCoef;
    return bloomGain;
}

float VeloraStereo3DFXEngine::stepBloomAmount()
{
    if (!bloomAmountSet)
    {
        bloomAmount.jumpTo(ringBloom);
        bloomAmountSet = true;
        return ringBloom;
    }
    return bloomAmount.step(ringBloom, bloomAmountCoef, 1.0e-5f);
}

void VeloraStereo3DFXEngine::applyBloom(float inL, float inR, float& outL, float& outR)
{
    // The detector advances only when this runs, so its envelope and peak stand still while the
    // Bloom amount is zero.
    const float b = bloomNow * updateBloomGain();
    outL = outL * (1.0f - b) + kNeutralGain * inL * b;
    outR = outR * (1.0f - b) + kNeutralGain * inR * b;
}

void VeloraStereo3DFXEngine::processSample(float inL, float inR, int type, bool sync, int lfoWave, float level,
                                           float feedback, float tune, float mod, float tone, float& outL,
                                           float& outR)
{
    if (!prepared)
    {
        // Nothing is sized yet: stay silent rather than touch storage that does not exist.
        outL = outR = 0.0f;
        return;
    }

    // 1. Wave and type.
    const int wave = sync ? std::min(VeloraSmoothLFOMath::kNumWaves - 1, std::max(0, lfoWave)) : VeloraSmoothLFOMath::kPhiWave;
    type = std::min(kNumFxTypes - 1, std::max(0, type));
    // The negated test turns NaN into 0 as well, which then counts as inaudible.
    if (!(level >= 0.0f))
        level = 0.0f;
    const bool audible = level > kSilentLevel;

    // 2. Style key of the request.
    clampRequestedStyles();
    const int key = styleKey(type);

    auto adoptStyles = [this] { std::copy(std::begin(requestedStyle), std::end(requestedStyle), std::begin(currentStyle)); };
    // The order matters: freshStart reads currentStyle, so the styles are adopted before it runs.
    auto switchTo = [&] {
        adoptStyles();
        freshStart(type);
        activeKey = key;
        activeType = type;
    };

    // 3. Fade machine: 12 ms out to the neutral output, 80 ms hold while the new type settles, 30 ms in.
    int processType = type;
    // First sample after a clear. The state is already at rest, so no freshStart is needed;
    // setting fresh only makes the style knobs snap to their positions.
    if (activeKey < 0)
    {
        adoptStyles();
        activeKey = key;
        activeType = type;
        fresh = true;
    }
    else
    {
        if (fadeState == FxFadeSteady)
        {
            // An equal key can still hide a new style in a family that is not playing, so the
            // styles are copied here without a fade. With the slot inaudible a real change is made
            // at once, since the input is passed through anyway.
            if (key == activeKey)
                adoptStyles();
            else if (!audible)
                switchTo();
            else
                fadeState = FxFadeOut;
        }
        else if (fadeState == FxFadeIn && key != activeKey)
        {
            fadeState = FxFadeOut; // fade out again from where the fade-in stands
        }
        else if (fadeState == FxFadeIn)
        {
            adoptStyles();
            fadeGain += fadeInStep;
            if (fadeGain >= 1.0f)
            {
                fadeGain = 1.0f;
                fadeState = FxFadeSteady;
            }
        }
        else if (fadeState == FxFadeHold)
        {
            if (key != activeKey)
            {
                switchTo();
                // The switching sample counts as the first of the hold, hence the minus one. A
                // further change during the hold restarts both the type and the full wait.
                holdCounter = holdLength - 1;
            }
            else
            {
                // The test uses the value before the decrement: starting from 3839, the hold
                // covers 3840 samples including the switching one, and the fade-in takes its first
                // step on the next.
                const int before = holdCounter--;
                if (before <= 1)
                    fadeState = FxFadeIn;
            }
        }

        // A separate test, not part of the chain above, so a fade-out begun in this sample also
        // takes its first step in it.
        if (fadeState == FxFadeOut)
        {
            fadeGain -= fadeOutStep;
            if (fadeGain > 0.0f)
            {
                processType = activeType;
            }
            else
            {
                fadeGain = 0.0f;
                fadeState = FxFadeHold;
                // If the request returned to the playing type during the fade-out, the key matches
                // again and nothing restarts. The hold counter has already run down, so the next
                // sample moves on to the fade-in.
                if (key != activeKey)
                {
                    switchTo();
                    holdCounter = holdLength - 1;
                    if (holdLength <= 1)
                        fadeState = FxFadeIn;
                }
            }
        }
    }

    // 4. Knobs: frozen while the old type fades out, so a knob jump that comes with the change is not heard.
    float knobs[4];
    if (fadeState == FxFadeOut)
    {
        std::copy(std::begin(frozenKnobs), std::end(frozenKnobs), knobs);
    }
    else
    {
        knobs[0] = knob01(feedback);
        knobs[1] = knob01(tune);
        knobs[2] = knob01(mod);
        knobs[3] = knob01(tone);
        std::copy(knobs, knobs + 4, std::begin(frozenKnobs));
    }

    // 5. Depth scale of the wave.
    lfoDepthScale = kFxLfoWaveDepthScale[wave];

    // 6. Style-knob smoother of the non-Classic styles.
    const bool styled = hasStyleFamily(processType) && currentStyle[styleFamilyOf(processType)] != 0;
    bool consumedFresh = false;
    if (styled)
    {
        if (fresh)
        {
            // With both coefficients at 1 the style knobs land on their targets in one step
            // instead of gliding from the last type's values. The type body also sees them at 1
            // for this sample, so they are restored only after it has run.
            styleKnobCoef = 1.0f;
            styleSlowCoef = 1.0f;
            consumedFresh = true;
        }
        for (int i = 0; i < 4; ++i)
            styleKnobs[i] += styleKnobCoef * (knobs[i] - styleKnobs[i]);
    }

    // Only the Vortex runs on the held panner lanes.
    if (processType != VortexPingPong)
        releaseVortexLanes();

    // 7. Pass-through.
    if (!audible || processType == PannerOrbit || processType == GateExpander)
    {
        outL = std::isfinite(inL) ? inL : 0.0f;
        outR = std::isfinite(inR) ? inR : 0.0f;
        if (audible && fadeState != FxFadeSteady)
        {
            // Neutral for the fade is 0.65 of the input while pass-through plays at unity, so the
            // gain moves between 0.65 and 1 as the fade proceeds.
            const float s = fadeCurve(fadeGain);
            outL *= kNeutralGain + (1.0f - kNeutralGain) * s;
            outR *= kNeutralGain + (1.0f - kNeutralGain) * s;
        }
        // This early return needs its own restore; without it the coefficients would stay at 1 and
        // the style knobs would no longer be smoothed.
        if (consumedFresh)
        {
            fresh = false;
            computeSharedCoefficients();
        }
        return;
    }

    inL = sanitize(inL);
    inR = sanitize(inR);

    // 8. Values derived for the types.
    if (knobs[1] != tuneCache)
    {
        tuneCache = knobs[1];
        tuneRatio = FxKnobLaw::tuneRatio(knobs[1]);
        pumpCrossHz = FxKnobLaw::pumpCrossoverHz(knobs[1]);
    }
    if (knobs[3] != toneCache)
    {
        toneCache = knobs[3];
        // One octave either way around the centre: tone 0 gives 0.5, 0.5 gives 1 and 1 gives 2.
        toneRatio = std::exp2(2.0f * (knobs[3] - 0.5f));
    }
    FxFrame frame;
    frame.inL = inL;
    frame.inR = inR;
    if (freshRise < 1.0f)
    {
        // Only the frame's copy rises; the neutral, bloom and crossfade paths keep the full input.
        // The 40 ms rise fits inside the 80 ms hold, so after a crossfaded change it is over
        // before the fade-in begins.
        freshRise = std::min(freshRise + freshRiseStep, 1.0f);
        const float rise = fadeCurve(freshRise);
        frame.inL *= rise;
        frame.inR *= rise;
    }
    // The drives are 1 with the knob at its centre and level off near the top: feedback from 0.675
    // (1.35), mod from 0.925 (1.85).
    frame.fbDrive = std::min(1.35f, std::max(0.0f, 2.0f * knobs[0]));
    frame.modDrive = std::min(1.85f, std::max(0.0f, 2.0f * knobs[2]));
    frame.wave = wave;
    const float* bodyKnobs = styled ? styleKnobs : knobs;
    frame.feedback = bodyKnobs[0];
    frame.tune = bodyKnobs[1];
    frame.mod = bodyKnobs[2];
    frame.tone = bodyKnobs[3];
    lfoState.xSlow += lfoSlowCoef * (lfoState.x - lfoState.xSlow);

    bloomNow = stepBloomAmount();

    // 9. Dispatch.
    outL = kNeutralGain * inL;
    outR = kNeutralGain * inR;
    switch (processType)
    {
        case VortexPingPong: processVortex(frame, outL, outR); break;
        case BinauralOrbit: processBinauralOrbit(frame, outL, outR); break;
        case ElevationHalo: processElevationHalo(frame, outL, outR); break;
        case SidechainPump: processSidechainPump(frame, outL, outR); break;
        case SweepingFilter: processSweepingFilter(frame, outL, outR); break;
        case RingMod: processRingMod(frame, outL, outR); break;
        case InhaleChoir: processInhaleChoir(frame, outL, outR); break;
        case Flanger: processFlanger(frame, outL, outR); break;
        case Chorus: processChorus(frame, outL, outR); break;
        case Phaser: processPhaser(frame, outL, outR); break;
        default: break;
    }

    // 10. Bloom: held back towards the neutral output while the key plays near its recent peak.
    if (bloomNow > 0.0f && hasStyleFamily(processType))
        applyBloom(inL, inR, outL, outR);

    // 11. A consumed fresh start restores the smoothing coefficients.
    if (consumedFresh)
    {
        fresh = false;
        computeSharedCoefficients();
    }

    // 12. Final crossfade towards the neutral output.
    if (fadeState != FxFadeSteady)
    {
        const float s = fadeCurve(fadeGain);
        outL = outL * s + kNeutralGain * inL * (1.0f - s);
        outR = outR * s + kNeutralGain * inR * (1.0f - s);
    }
}
