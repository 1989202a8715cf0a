// Algorithm 22, Dickson Fjord Seiche: a hall condensing into two long-lived standing-wave basins that slosh.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kSeicheLengthMs[8] = { 41.9f, 49.3f, 57.7f, 66.1f, 75.7f, 85.9f, 96.7f, 108.1f };
constexpr float kSloshHz[3] = { 0.16f, 0.25f, 0.33f };
constexpr float kSeicheLevel[3] = { 0.9f, 0.9f, 0.6f };

constexpr int kSloshPhase = 0;  // Dickson Fjord Seiche's scratch
} // namespace

void Engine::setupSeiche()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 6800.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    for (int k = 0; k < 8; ++k)
    {
        lengths[k] = kSeicheLengthMs[k] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }

    float LB, ratio, basinHz, f0 = 0.0f;
    if (p == 2)
    {
        // Tuned drone: the basin's fundamental in semitones from A1 to A4.
        const int n = clampv((int) std::lround(setup.macro1 * 36.0f), 0, 36);
        f0 = 55.0f * std::exp2((float) n / 12.0f);
        LB = sr / (2.0f * f0);
        ratio = 1.0f;
        basinHz = 5200.0f;
    }
    else
    {
        LB = (0.45f + 0.55f * setup.scaledMacro1) * (p == 0 ? 230.0f : 170.0f) * sr / 1000.0f;
        ratio = 1.0137f;
        basinHz = 3600.0f;
    }
    lengths[8] = std::max(8.0f, LB);
    lengths[9] = std::max(8.0f, ratio * LB);

    const float Tb = clampv(setup.decaySeconds * (1.0f + 2.0f * setup.macro2), 0.5f, 60.0f);
    gains[8] = decayGain(lengths[8], Tb, sr);
    gains[9] = decayGain(lengths[9], Tb, sr);
    const float basinDamp = onePoleCoef(std::min(0.45f * sr, basinHz), sr);
    const float basinBlock = onePoleCoef(std::min(0.45f * sr, 30.0f), sr);
    onePoles[8].coefficient = basinDamp;
    onePoles[9].coefficient = basinDamp;
    onePoles[32].coefficient = basinBlock;
    onePoles[33].coefficient = basinBlock;

    // Read delays of the basins (params 8, 9). The drone's loop holds only the line and its damping (the diffuser and
    // the blocker sit outside it), so the line gives up the sample of the read-then-write and the damping's phase
    // delay at the drone's pitch: the loop then spans exactly half a period and its partials land on f0 x (1, 3, 5...).
    if (p == 2)
    {
        const float w = kTwoPi * f0 / sr;
        const float b = 1.0f - basinDamp;
        const float dampDelay = std::atan2(b * std::sin(w), 1.0f - b * std::cos(w)) / w;
        params[8] = std::max(1.0f, lengths[8] - 1.0f - dampDelay);
        params[9] = std::max(1.0f, lengths[9] - 1.0f - dampDelay);
    }
    else
    {
        params[8] = lengths[8];
        params[9] = lengths[9];
    }
}

void Engine::procSeiche(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0049f, 0.0063f, 0.0119f, 0.0157f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    float z[8];
    readClampedBank(lines, 0, lengths, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    hallFeedback(lines, z, gains, 1.0f, dL, dR);
    float hallL, hallR;
    hallTaps(z, hallL, hallR);

    const float condense = clampv(0.16f * setup.scaledMacro3, 0.0f, 0.5f);
    const float reflect = pos == 0 ? 1.0f : -1.0f;  // an open mouth keeps only the odd modes

    const float dampA = onePoles[8].process(lines[8].readClamped(params[8]));
    const float dampB = onePoles[9].process(lines[9].readClamped(params[9]));
    const float bA = onePoles[32].block(dampA);
    const float bB = onePoles[33].block(dampB);
    float aA, aB;
    if (pos == 2)
    {
        // The tuned drone keeps its loop free of the diffuser and the blocker, whose delays differ from partial to
        // partial and would pull the drone off its pitch. The open mouth (odd modes only) lets no DC build up.
        aA = dampA;
        aB = dampB;
    }
    else
    {
        aA = lines[20].allpass(bA, 0.0073f * sr, 0.42f);
        aB = lines[21].allpass(bB, 0.0091f * sr, 0.42f);
    }
    lines[8].write(softClip2(reflect * aA * gains[8] + condense * hallL));
    lines[9].write(softClip2(reflect * aB * gains[9] + condense * hallR));

    scratch[kSloshPhase] = advancePhase(scratch[kSloshPhase], kSloshHz[pos] / sr);
    const float phi = 0.785398f + 0.55f * std::sin(kTwoPi * scratch[kSloshPhase]);
    const float pL = 1.4142f * std::cos(phi);
    const float pR = 1.4142f * std::sin(phi);

    lateL = 0.8f * hallL + kSeicheLevel[pos] * pL * bA;
    lateR = 0.8f * hallR + kSeicheLevel[pos] * pR * bB;
}

} // namespace VeloraNova
