/*
 * Derives one gain per sample from a sidechain pair. setBlock turns the knobs into sample counts,
 * thresholds and filter coefficients; process reads these and advances the running state. There
 * the pair passes the key filter, the louder channel feeds a peak follower, and the style picks
 * the route: a level between a floor and 1 for styles 0 and 1, a turn-down in dB for 2 and 3.
 * resetRunState copies the attack step of the last setBlock and wipes what takeOverWhilePlaying
 * sets, so the takeover has to come after the reset.
 */
#include "dsp/fx/VeloraGateExpander.h"

#include "dsp/fx/FxKnobLaws.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr float kPi = 3.14159274f;
constexpr float kSqrt2 = 1.41421356f;

inline float knob01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; } // NaN reads as 0

// Share of the remaining distance covered per sample: 10 ms at 48 kHz gives about 0.0021. The
// plain exp coefficients in setBlock are the opposite, the share that is kept.
inline float onePoleCoef(double rate, double seconds) { return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate))); }
} // namespace

void VeloraGateExpander::resetRunState()
{
    peak = meanSquare = gateLevel = gainDb = opening = releaseStartLevel = 0.0f;
    std::fill(std::begin(svfState), std::end(svfState), 0.0f);
    holdOffCounter = releaseCounter = 0;
    isOpen = releasing = false;
    sinceOpen = kSinceOpenSaturated;
    amountSmoothed = -1.0f;
    // The smoothed amount in process is never below 0, so -2 makes its next call recompute rangeDb
    // and floorGain.
    amountCached = -2.0f;
    settleLeft = 0;
    knobMovedLeft = 0;
    knobRise = false;
    openingStep = attackStep;
}

void VeloraGateExpander::takeOverWhilePlaying(int styleToRun)
{
    // The count itself is loaded in process, so a setBlock call in between still decides how long
    // the detectors wait.
    settleLeft = -1;
    if (styleToRun != 0)
        return;
    sinceOpen = 0;
    gateLevel = opening = 1.0f;
}

void VeloraGateExpander::setBlock(float sampleRate, int newStyle, float threshold, float hold, float release,
                                  float tone, bool sync, double bpm)
{
    // At least 8 kHz, and small enough that a 2 s hold still counts in an int.
    const double rate = std::isfinite(sampleRate) ? std::min(std::max(static_cast<double>(sampleRate), 8000.0), 8.0e6) : 48000.0;
    style = std::min(3, std::max(0, newStyle));

    thresholdDb = FxKnobLaw::gateThresholdDb(knob01(threshold));
    openThreshold = std::pow(10.0f, thresholdDb / 20.0f);
    // At -30 dB the gate opens at 0.0316 and closes at 0.0199, about 4 dB lower, so a level
    // hovering around the threshold doesn't make it chatter.
    closeThreshold = 0.63f * openThreshold;

    const float h = knob01(hold);
    double holdSeconds;
    if (sync)
    {
        const double tempo = std::isfinite(bpm) ? std::max(bpm, 20.0) : 120.0;
        holdSeconds = FxKnobLaw::gateHoldSyncedSeconds(FxKnobLaw::gateHoldStep(h), tempo);
    }
    else
    {
        holdSeconds = FxKnobLaw::gateHoldSeconds(h); // 0.02 s .. 2 s
    }
    const double releaseSeconds = FxKnobLaw::gateReleaseSeconds(knob01(release)); // 5 ms .. 1.2 s

    // At least 1, since the Reverse swell divides by it.
    holdSamples = static_cast<int>(std::max(rate * holdSeconds, 1.0));
    releaseSamples = static_cast<int>(std::max(rate * releaseSeconds, 8.0));
    releaseCoef = static_cast<float>(std::exp(-1.0 / (rate * releaseSeconds)));
    attackStep = static_cast<float>(1.0 / std::max(0.0004 * rate, 1.0)); // 0.4 ms linear attack
    slowAttackStep = static_cast<float>(1.0 / std::max(kKnobOpeningSeconds * rate, 1.0));
    const float knobs[6] = { knob01(threshold), knob01(hold), knob01(release), knob01(tone), sync ? 1.0f : 0.0f,
                             static_cast<float>(style) };
    // Clamped knobs are never negative, so -1 in lastKnobs marks the first block, which doesn't
    // count as a move. A knob still turning restarts the window with each block.
    if (lastKnobs[0] >= 0.0f && !std::equal(std::begin(knobs), std::end(knobs), std::begin(lastKnobs)))
        knobMovedLeft = static_cast<int>(kKnobMoveSeconds * rate);
    std::copy(std::begin(knobs), std::end(knobs), std::begin(lastKnobs));
    holdOffSamples = static_cast<int>(0.03 * rate);
    fastCoef = static_cast<float>(std::exp(-1.0 / (0.001 * rate)));
    slowCoef = static_cast<float>(std::exp(-1.0 / (kKnobTurnUpSeconds * rate)));
    peakDecay = static_cast<float>(std::exp(-1.0 / (0.01 * rate)));
    msRise = onePoleCoef(rate, 0.001);
    msFall = onePoleCoef(rate, 0.03);
    amountCoef = onePoleCoef(rate, 0.01);
    swellCoef = onePoleCoef(rate, 0.002);

    // Sidechain tone: below 0.45 a low-pass (120 Hz at 0), above 0.55 a high-pass (6 kHz at 1), none between.
    const float t = knob01(tone);
    double cutoff = 0.0;
    if (t < 0.45f)
    {
        filterMode = 1;
        cutoff = FxKnobLaw::keyLowPassHz(t);
    }
    else if (t > 0.55f)
    {
        filterMode = 2;
        cutoff = FxKnobLaw::keyHighPassHz(t);
    }
    else
    {
        filterMode = 0;
    }
    if (filterMode != 0)
    {
        // tan grows without bound towards half the sample rate; at a rate of 8 kHz a 6 kHz
        // high-pass is held at 3.6 kHz.
        cutoff = std::min(cutoff, 0.45 * rate);
        const float g = std::tan(kPi * static_cast<float>(cutoff / rate));
        svfA1 = 1.0f / (1.0f + g * (g + kSqrt2));
        svfA2 = g * svfA1;
        svfA3 = g * svfA2;
    }
    // Five time constants of the key filter: what is left of a start from the wrong state is under 1 %.
    settleSamples = filterMode == 0 ? 0 : static_cast<int>(std::min(5.0 * rate / (2.0 * kPi * cutoff), 0.01 * rate));
}

float VeloraGateExpander::process(float sidechainL, float sidechainR, float amount)
{
    float in[2] = { sanitize(sidechainL), sanitize(sidechainR) };
    if (settleLeft < 0)
    {
        // Taking over while the music plays: a low-pass starts where a steady signal would have left it, a high-pass
        // from rest (what it passes starts whole).
        settleLeft = settleSamples;
        if (filterMode == 1)
        {
            // With s1 at 0 and s2 at the input, band comes out 0 and low equals the input, so a
            // constant signal causes no ringing.
            svfState[0] = svfState[2] = 0.0f;
            svfState[1] = in[0];
            svfState[3] = in[1];
        }
    }
    if (filterMode != 0)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float& s1 = svfState[2 * ch];
            float& s2 = svfState[2 * ch + 1];
            const float x = in[ch];
            const float t = x - s2;
            const float band = svfA1 * s1 + svfA2 * t;
            const float low = s2 + svfA2 * s1 + svfA3 * t;
            s1 = sanitize(2.0f * band - s1);
            s2 = sanitize(2.0f * low - s2);
            in[ch] = filterMode == 1 ? low : x - kSqrt2 * band - low;
        }
    }
    float d = std::max(std::fabs(in[0]), std::fabs(in[1]));
    if (settleLeft > 0)
    {
        // The filter above keeps running on the real input; only the detectors hear silence.
        --settleLeft;
        d = 0.0f;
    }
    peak = std::max(peak * peakDecay, d);
    const bool knobsMoved = knobMovedLeft > 0;
    if (knobsMoved)
        --knobMovedLeft;

    amount = knob01(amount);
    if (amountSmoothed < 0.0f)
        amountSmoothed = amount;
    else
        amountSmoothed += amountCoef * (amount - amountSmoothed);
    const float a = amountSmoothed;
    if (std::fabs(a - amountCached) > 0.00001f)
    {
        amountCached = a;
        rangeDb = FxKnobLaw::gateFloorDb(a); // -54 dB at 0.9, -120 dB at 1
        floorGain = rangeDb <= -119.0f ? 0.0f : std::pow(10.0f, rangeDb / 20.0f);
    }

    if (style <= 1)
    {
        if (peak > openThreshold && !isOpen)
        {
            isOpen = true;
            sinceOpen = 0;
            // Chosen once per opening, so a slow opening keeps its pace even if the knob window
            // runs out on the way.
            openingStep = knobsMoved ? slowAttackStep : attackStep;
        }
        // The hold-off only re-arms while the gate is open: a level between the closing and the opening threshold
        // keeps an open gate open but never opens a closed one.
        if (peak > closeThreshold && isOpen)
        {
            holdOffCounter = holdOffSamples;
        }
        else
        {
            if (peak <= closeThreshold)
                isOpen = false;
            holdOffCounter = std::max(holdOffCounter, 1) - 1;
        }
        if (sinceOpen < kSinceOpenSaturated)
            ++sinceOpen;

        // Release needs both: the hold counted from the opening has passed, and the level has
        // stayed low long enough for the hold-off to run out.
        if (sinceOpen >= holdSamples && holdOffCounter <= 0)
        {
            if (!releasing)
            {
                releasing = true;
                releaseCounter = 0;
                // A gate that lets go while partly open fades from where it stands, without a jump
                // to 1.
                releaseStartLevel = gateLevel;
            }
            if (releaseCounter < releaseSamples)
            {
                ++releaseCounter;
                // Half a cosine, flat at both ends: from a start of 0.8 it passes 0.4 halfway and
                // lands on 0.
                gateLevel = releaseStartLevel * 0.5f
                            * (1.0f + std::cos(kPi * static_cast<float>(releaseCounter) / static_cast<float>(releaseSamples)));
            }
            else
            {
                gateLevel = 0.0f;
            }
        }
        else
        {
            releasing = false;
            if (style == 0)
            {
                gateLevel = std::min(gateLevel + openingStep, 1.0f);
            }
            else
            {
                // Reverse: the opening swells over the hold and is full at its end.
                const float x = std::min(static_cast<float>(sinceOpen) / static_cast<float>(holdSamples), 1.0f);
                // The target is x to the power 1.5, about 0.35 at half the hold. The 2 ms
                // smoothing lets a gate reopened during its release glide down to the new swell.
                gateLevel += swellCoef * (x * std::sqrt(x) - gateLevel);
            }
        }
        opening = gateLevel;
        return floorGain + (1.0f - floorGain) * gateLevel;
    }

    const float d2 = d * d;
    meanSquare += (d2 - meanSquare) * (d2 > meanSquare ? msRise : msFall);
    // Unlike the gates, which count from the opening, the expanders restart the hold on every
    // sample above the threshold.
    if (peak > openThreshold)
        sinceOpen = 0;
    else if (sinceOpen < kSinceOpenSaturated)
        ++sinceOpen;

    float reduction = 0.0f;
    if (sinceOpen >= holdSamples)
    {
        const float slope = style == 2 ? FxKnobLaw::kExpanderSlope : FxKnobLaw::kTightenerSlope;
        // Ten times the log of a mean square is the RMS level in dB; the tiny offset keeps silence
        // at -200 dB instead of minus infinity.
        const float level = 10.0f * std::log10(meanSquare + 1e-20f) - thresholdDb;
        reduction = FxKnobLaw::expanderTurnDownDb(level, slope);
    }
    // The larger value is the smaller cut, so rangeDb is the limit: a reduction of -70 with a
    // range of -54 gives -54.
    const float target = std::max(rangeDb, reduction);
    // A rise the knobs started keeps its slow pace until it arrives.
    if (knobsMoved && target > gainDb)
        knobRise = true;
    if (! (target > gainDb + 0.01f))
        knobRise = false;
    const float c = target > gainDb ? (knobRise ? slowCoef : fastCoef) : releaseCoef;
    gainDb = target + (gainDb - target) * c;
    // A gain of -27 dB in a range of -54 shows as 0.5. With almost no range the division is
    // skipped and the display reads fully open.
    opening = rangeDb < -0.01f ? std::min(1.0f, std::max(0.0f, 1.0f - gainDb / rangeDb)) : 1.0f;
    return gainDb <= -119.0f ? 0.0f : std::pow(10.0f, gainDb / 20.0f);
}
