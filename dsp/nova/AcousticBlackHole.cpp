// Algorithm 14, Acoustic Black Hole: six sections of lengthening, darkening allpass pairs (a tapered wedge).

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kBlackHoleRatio[3] = { 1.25f, 1.48f, 1.36f };
constexpr float kBlackHoleFirstMs[3] = { 34.0f, 27.0f, 30.0f };
constexpr float kBlackHoleFirstHz[3] = { 9000.0f, 7000.0f, 8000.0f };
constexpr float kBlackHoleWeight[6] = { 0.55f, 0.6f, 0.62f, 0.6f, 0.55f, 0.5f };
} // namespace

void Engine::setupBlackHole()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float r = 1.0f + setup.scaledMacro1 * (kBlackHoleRatio[p] - 1.0f);
    const float q = 0.62f + 0.18f * (2.0f - setup.scaledMacro2);
    float L = kBlackHoleFirstMs[p] * sr / 1000.0f;
    float f = kBlackHoleFirstHz[p];
    for (int i = 0; i < 6; ++i)
    {
        const float lenA = std::min(1.15f * sr, L);
        const float lenB = std::min(1.15f * sr, 1.043f * L);
        const float T = std::max(setup.decaySeconds * (0.2f + 0.085f * (float) i), 0.12f);
        lengths[i] = lenA;
        lengths[6 + i] = lenB;
        gains[i] = std::min(decayGain(lenA, T, sr), 0.9f);
        gains[6 + i] = std::min(decayGain(lenB, T, sr), 0.9f);
        onePoles[(size_t) i].coefficient = onePoleCoef(clampv(f, 5.0f, 0.45f * sr), sr);
        onePoles[(size_t) (6 + i)].coefficient = onePoleCoef(clampv(0.96f * f, 5.0f, 0.45f * sr), sr);
        params[i] = (6.0f + 2.7f * (float) i) * sr / 1000.0f;
        L *= r;
        f *= q;
    }
}

void Engine::procBlackHole(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    float c = std::min(0.55f, 0.22f * setup.scaledMacro3);
    if (c < 0.0f)
        c = 0.0f;
    float xL = 0.6f * inL + c * scratch[1];
    float xR = 0.6f * inR + c * scratch[2];

    scratch[0] = advancePhase(scratch[0], 0.13f / setup.sampleRate);
    // Only the spiral descent moves its delays with the slow sine.
    const float s = pos == 2 ? std::sin(kTwoPi * scratch[0]) : 0.0f;

    // No section reads what another section writes in this sample, and every read is at least one sample behind the
    // write, so the 24 reads come first, twelve lines at a time; the chain then only does each allpass's arithmetic.
    float d[12], v[12];
    for (int i = 0; i < 6; ++i)
    {
        const float mod = pos == 2 ? (0.6f + 0.9f * (float) i) * s * setup.rateRatio : 0.0f;
        d[i] = lengths[i] + mod;
        d[6 + i] = lengths[6 + i] - mod;
    }
    readClampedBank(lines, 0, d, v, 12);
    float d2[12], v2[12];
    for (int i = 0; i < 6; ++i)
    {
        d2[i] = params[i];
        d2[6 + i] = 1.07f * params[i];
    }
    readClampedBank(lines, 16, d2, v2, 12);

    // Line::allpass with the read done: w = x + g v is kept for the line, v - g w goes on. The writes follow the
    // chain, twelve lines at a time.
    float w[12], w2[12];
    auto allpassWith = [](float x, float read, float g, float& written) {
        written = x + g * read;
        return read - g * written;
    };

    earlyL = earlyR = lateL = lateR = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        float a = allpassWith(xL, v[i], gains[i], w[i]);
        float b = allpassWith(xR, v[6 + i], gains[6 + i], w[6 + i]);
        a = onePoles[(size_t) i].process(a);
        b = onePoles[(size_t) (6 + i)].process(b);
        const float oL = allpassWith(a, v2[i], 0.5f, w2[i]);
        const float oR = allpassWith(b, v2[6 + i], 0.5f, w2[6 + i]);
        if (i < 2)
        {
            earlyL += kBlackHoleWeight[i] * oL;
            earlyR += kBlackHoleWeight[i] * oR;
        }
        else
        {
            lateL += kBlackHoleWeight[i] * oL;
            lateR += kBlackHoleWeight[i] * oR;
        }
        // In the spiral descent the echoes change sides after every odd section.
        if (pos == 2 && (i & 1))
        {
            xL = oR;
            xR = oL;
        }
        else
        {
            xL = oL;
            xR = oR;
        }
    }
    writeBank(lines, 0, w, 12);
    writeBank(lines, 16, w2, 12);
    // The tip's reflection: the input a seventh section would get, sign inverted. In the dark event horizon it returns on
    // the other side (as the spiral descent's does), so it cannot lock onto one chain's own modes and ring them out.
    if (pos == 1)
    {
        scratch[1] = -xR;
        scratch[2] = -xL;
    }
    else
    {
        scratch[1] = -xL;
        scratch[2] = -xR;
    }

    earlyL *= 0.664f;
    earlyR *= 0.664f;
    lateL *= 0.6225f;
    lateR *= 0.6225f;
}

} // namespace VeloraNova
