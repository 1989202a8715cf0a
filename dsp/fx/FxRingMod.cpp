// Type 5, the sub-octave ring modulator, and the note tracking it shares with the Overtone and Dawn filters.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318548f;

// Carrier ratio by Tune step: -2 octaves, x1/3, -1 octave, unison, fifth, +1 octave, x3, +2 octaves, bell.
constexpr float kRatio[9] = { 0.25f, 1.0f / 3.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 1.618034f };

constexpr int kMajorMask = 2741; // scale degrees 0, 2, 4, 5, 7, 9, 11
constexpr int kMinorMask = 1453; // 0, 2, 3, 5, 7, 8, 10

enum PitchMode
{
    FollowNotes = 0,
    MajorKey = 1,
    MinorKey = 2,
    FollowExact = 3,
    FixedNote = 4
};

// Pitch class of a note relative to the key, always 0..11 (positive modulo, also below MIDI 0).
inline int pitchClass(long note, int key)
{
    const long m = (note - key) % 12;
    return static_cast<int>(m < 0 ? m + 12 : m);
}

inline double wrapPhase(double p) { return p >= 1.0 ? p - std::floor(p) : p; }
} // namespace

void VeloraStereo3DFXEngine::ringOnPitch(float frequency, float confidence)
{
    if (!(frequency > 0.0f) || !(confidence >= 0.8f) || !std::isfinite(frequency))
        return;
    const float m = 69.0f + 12.0f * std::log2(frequency / 440.0f);

    // A jump of 1.5 semitones or more must be seen twice in a row (within 0.6 semitone) before it counts.
    if (!hasNote || std::fabs(m - detectedNote) < 1.5f)
    {
        detectedNote = m;
        hasNote = true;
    }
    else if (pendingCount > 0 && std::fabs(m - pendingNote) < 0.6f)
    {
        detectedNote = m;
    }
    else
    {
        pendingNote = m;
        pendingCount = 1;
        return;
    }
    pendingCount = 0;

    const int mode = std::min(4, std::max(0, ringPitchMode));
    if (mode == FollowExact)
    {
        targetNote = m;
        return;
    }

    const int key = std::min(11, std::max(0, ringKey));
    const float diff = m - tuningOffset;
    const long g = std::lround(diff);
    const int mask = mode == MajorKey ? kMajorMask : (mode == MinorKey ? kMinorMask : 0xFFF);
    long best = g;
    float bestDist = 1e9f;
    for (long cand = g - 6; cand <= g + 6; ++cand)
    {
        if (((mask >> pitchClass(cand, key)) & 1) == 0)
            continue;
        const float dist = std::fabs(static_cast<float>(cand) - diff);
        if (dist < bestDist) // ascending order: on equal distance the lower note wins
        {
            bestDist = dist;
            best = cand;
        }
    }
    // Hysteresis: the snapped note holds while it is still (nearly) as good as the best candidate.
    const long snappedInt = std::lround(snappedNote);
    const bool snappedInScale = ((mask >> pitchClass(snappedInt, key)) & 1) != 0;
    if (!(snappedInScale && std::fabs(snappedNote - diff) < bestDist + 0.2f))
        snappedNote = static_cast<float>(best);

    // Learn how the player is tuned against equal temperament.
    if (std::fabs(m - snappedNote) < 0.5f)
        tuningOffset = std::min(0.5f, std::max(-0.5f, tuningOffset + 0.02f * (m - snappedNote - tuningOffset)));

    targetNote = snappedNote + tuningOffset;
}

void VeloraStereo3DFXEngine::runGlide()
{
    if (targetNote != lastTarget)
    {
        const float change = std::fabs(targetNote - lastTarget);
        lastTarget = targetNote;
        if (change > 0.3f)
            glideCountdown = std::max(1, ringGlideSamples);
        else if (glideCountdown <= 0)
            glideCountdown = std::max(1, ringFiveMsSamples);
        glideStep = (targetNote - glidedNote) / static_cast<float>(glideCountdown);
    }
    if (glideCountdown >= 1)
    {
        glidedNote += glideStep;
        if (--glideCountdown == 0)
            glidedNote = targetNote;
    }
}

void VeloraStereo3DFXEngine::trackNote()
{
    if (ringPitchMode == FixedNote)
        targetNote = static_cast<float>(std::min(11, std::max(0, ringKey)) + 48);
    else if (pitchFollower.push(monoKey))
        ringOnPitch(pitchFollower.frequency, pitchFollower.confidence);
    runGlide();
    carrierHz = 440.0f * std::exp2((glidedNote - 69.0f) / 12.0f);
}

void VeloraStereo3DFXEngine::processRingMod(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    trackNote();
    const float f0 = carrierHz;

    // Bloom: the effect is held back while the key plays near its recent peak and blooms in as it decays.
    const float b = updateBloomGain() * bloomNow;

    const float l = 0.35f * f.modDrive * lfoState.x;
    const float h = std::min(1.0f, std::max(0.0f, 0.5f + 0.35f * l));

    // The Tune step picks the carrier's ratio to the note; a new ratio glides in, so a step never jumps the carrier.
    const int n = std::min(8, std::max(0, static_cast<int>(std::lround(8.0f * f.tune))));
    if (ringRatio <= 0.0f || std::fabs(kRatio[n] - ringRatio) < 1.0e-5f * kRatio[n])
        ringRatio = kRatio[n];
    else
        ringRatio += (kRatio[n] - ringRatio) * ringRoundGlide;
    const float fc = std::max(12.0f, std::min({ f0 * ringRatio, 0.25f * rate, 7000.0f }));

    const float fA = (1.0f + 0.018f * l) * fc;
    const float fB = std::min(1.618034f * fc * std::pow(1.5f, 0.65f * (h - 0.5f)), 0.35f * rate);
    wobblePhase = wrapPhase(wobblePhase + static_cast<double>(fA) / sampleRate);
    ringPhaseB = wrapPhase(ringPhaseB + static_cast<double>(fB) / sampleRate);

    // A rounder carrier for the sub-octave ratios. Its share glides too, so a Tune step into or out of them never
    // switches the carrier's shape in the middle of a cycle.
    const float roundTarget = n <= 2 ? 1.0f : 0.0f;
    if (ringRound < 0.0f || std::fabs(roundTarget - ringRound) < 1.0e-4f)
        ringRound = roundTarget;
    else
        ringRound += (roundTarget - ringRound) * ringRoundGlide;
    float cA = std::sin(kTwoPi * static_cast<float>(wobblePhase));
    if (ringRound > 0.0f)
    {
        const float rounded = 0.72f * cA + 0.283808f * veloraTanh(2.5f * cA);
        cA = ringRound >= 1.0f ? rounded : cA + ringRound * (rounded - cA);
    }

    const float spread = 0.2f * std::min(1.5f, std::max(0.0f, 1.5f * f.mod));
    const float k = std::min(0.85f, std::max(0.0f, 0.42f * f.modDrive));
    const float pB = kTwoPi * static_cast<float>(ringPhaseB);
    const float cL = (1.0f - 0.45f * k) * cA + 0.68f * k * std::sin(pB - spread);
    const float cR = (1.0f - 0.45f * k) * cA + 0.68f * k * std::sin(pB + spread);

    const float warmHz = std::min(14000.0f, std::max(300.0f, toneRatio * (1150.0f + 2800.0f * h)));
    const float pL = ringWarmL.processLP(f.inL, warmHz, rate);
    const float pR = ringWarmR.processLP(f.inR, warmHz, rate);

    const float drive = std::min(4.5f, std::max(0.5f, 2.15f * f.fbDrive));
    const float rL = veloraTanh(drive * cL * pL);
    const float rR = veloraTanh(drive * cR * pR);

    const float formHz = 180.0f * std::exp2(3.2f * h);
    const float fL = 0.8f * ringFormL.process(sanitize(0.25f * pL + rL), formHz, 2.8f, rate);
    const float fR = 0.8f * ringFormR.process(sanitize(0.25f * pR + rR), formHz, 2.8f, rate);

    const float yL = veloraTanh(1.25f * (0.72f * rL + fL + 0.45f * pL * cA));
    const float yR = veloraTanh(1.25f * (0.72f * rR + fR + 0.45f * pR * cA));
    const float dL = ringDcL.processHP(yL, 8.0f, rate);
    const float dR = ringDcR.processHP(yR, 8.0f, rate);

    outL = (1.0f - b) * dL + b * kNeutralGain * f.inL;
    outR = (1.0f - b) * dR + b * kNeutralGain * f.inR;
}
