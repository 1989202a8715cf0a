// Type 6, the inhale choir: three voices from the main lines at delays in steps of 1.618034, each placed by a
// panner voice, fed back cross-wise and coloured by three vowel formants per side.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxSimdMath.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// The three formant band-passes of one side on the same input, side by side: out[j] = bands[j].process(in, hz[j],
// q[j], rate), the same bits.
void formantsFour(ResonantBandpass* bands, float in, const float* hz, const float* q, float rate, float* out)
{
#if VELORA_FX_SIMD
    using namespace FxSimd;
    const __m128 qv = _mm_setr_ps(q[0], q[1], q[2], q[2]);
    const __m128 k = _mm_div_ps(splat(1.0f), select(_mm_cmpgt_ps(qv, splat(0.5f)), qv, splat(0.5f)));
    __m128 ic1 = _mm_setr_ps(bands[0].ic1, bands[1].ic1, bands[2].ic1, 0.0f);
    __m128 ic2 = _mm_setr_ps(bands[0].ic2, bands[1].ic2, bands[2].ic2, 0.0f);
    const __m128 b = bandpass4(splat(in), _mm_setr_ps(hz[0], hz[1], hz[2], hz[2]), k, splat(rate), ic1, ic2);
    alignas(16) float lane[3][4];
    _mm_store_ps(lane[0], b);
    _mm_store_ps(lane[1], ic1);
    _mm_store_ps(lane[2], ic2);
    for (int j = 0; j < 3; ++j)
    {
        out[j] = lane[0][j];
        bands[j].ic1 = lane[1][j];
        bands[j].ic2 = lane[2][j];
    }
#else
    for (int j = 0; j < 3; ++j)
        out[j] = bands[j].process(in, hz[j], q[j], rate);
#endif
}

// Vowels U, O, A, E, I: three formant frequencies and gains.
constexpr float kF1[5] = { 320.0f, 500.0f, 730.0f, 530.0f, 300.0f };
constexpr float kF2[5] = { 800.0f, 950.0f, 1150.0f, 1850.0f, 2300.0f };
constexpr float kF3[5] = { 2250.0f, 2500.0f, 2600.0f, 2550.0f, 3000.0f };
constexpr float kG1[5] = { 0.9f, 0.9f, 0.85f, 0.72f, 0.65f };
constexpr float kG2[5] = { 0.35f, 0.45f, 0.55f, 0.52f, 0.48f };
constexpr float kG3[5] = { 0.06f, 0.08f, 0.11f, 0.12f, 0.14f };

// Voice placement: the middle voice on the other side, each voice higher than the one before.
constexpr float kSide[3] = { 1.0f, -1.0f, 1.0f };
constexpr float kHeight[3] = { 0.22f, 0.47f, 0.72f };
constexpr float kVoiceMix[3] = { 0.309f, 0.5f, 0.809f };

inline int vowelFor(float tone)
{
    if (tone < 0.125f)
        return 0;
    if (tone < 0.375f)
        return 1;
    if (tone < 0.625f)
        return 2;
    if (tone < 0.875f)
        return 3;
    return 4;
}
} // namespace

void VeloraStereo3DFXEngine::processInhaleChoir(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float X = lfoState.x;
    const float Y = lfoState.y;

    // 1-2. Cross-wise regeneration, none below 50 % feedback.
    const float g = clampf(1.1f * (f.feedback - 0.5f), 0.0f, 0.78f);
    delayL.write(sanitize(veloraTanh(f.inL + g * fbR)));
    delayR.write(sanitize(veloraTanh(f.inR - g * fbL)));

    // 3-6. Three voices.
    float D = tuneRatio * (26.0f + 16.0f * clampf(0.5f + 0.5f * f.modDrive * lfoState.xSlow, 0.0f, 1.0f)) * 0.001f * rate;
    const float maxDelay = 1.8f * rate;
    // The three panner voices run side by side.
    float readL[4] = {}, readR[4] = {}, x[4] = {}, y[4] = {}, pL[4], pR[4];
    const float dist[4] = {};
    for (int k = 0; k < 3; ++k)
    {
        const float d = std::min(std::max(D, 8.0f), maxDelay);
        readL[k] = delayL.read(d);
        readR[k] = delayR.read(1.013f * d);
        x[k] = clampf(kSide[k] * 0.62f * (0.4f + 0.6f * f.modDrive * Y), -1.0f, 1.0f);
        y[k] = clampf(kHeight[k] + 0.2f * f.modDrive * X, 0.0f, 1.0f);
        D *= 1.618034f;
    }
    VeloraAnalog3DPanner* const voices[3] = { &panners[0], &panners[1], &panners[2] };
    VeloraAnalog3DPanner::processFour(voices, 3, readL, readR, x, y, dist, pL, pR);
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        sumL += kVoiceMix[k] * pL[k];
        sumR += kVoiceMix[k] * pR[k];
    }
    fbL = sumL;
    fbR = sumR;

    // 7-8. Vowel formants, shifted a little by the LFO.
    const int v = vowelFor(f.tone);
    const float sX = std::exp2(0.12f * f.modDrive * X);
    const float sY = std::exp2(0.12f * f.modDrive * Y);
    const float q = 0.85f + 0.3f * f.feedback;
    const float vowel[6] = { kF1[v], kF2[v], kF3[v], kG1[v], kG2[v], kG3[v] };
    if (!choirVowelSet)
    {
        std::copy(vowel, vowel + 6, choirVowel);
        choirVowelSet = true;
    }
    else
        for (int j = 0; j < 6; ++j)
            if (choirVowel[j] != vowel[j])
            {
                const float next = choirVowel[j] + (vowel[j] - choirVowel[j]) * choirVowelGlide;
                choirVowel[j] = std::fabs(vowel[j] - next) <= 1.0e-4f * vowel[j] ? vowel[j] : next;
            }
    const float* const F = choirVowel;
    const float* const G = choirVowel + 3;
    const float Q[3] = { 2.6f * q, 3.4f * q, 3.8f * q };
    const float inL = sanitize(sumL);
    const float inR = sanitize(sumR);
    float hzL[4], hzR[4], bandOutL[4], bandOutR[4];
    for (int j = 0; j < 3; ++j)
    {
        hzL[j] = clampf(F[j] * sX, 150.0f, 6500.0f);
        hzR[j] = clampf(1.02f * F[j] * sY, 150.0f, 6500.0f);
    }
    formantsFour(choirFormL, inL, hzL, Q, rate, bandOutL);
    formantsFour(choirFormR, inR, hzR, Q, rate, bandOutR);
    float formL = 0.0f, formR = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        formL += G[j] * bandOutL[j];
        formR += G[j] * bandOutR[j];
    }

    outL = veloraTanh(0.48f * sumL + 0.78f * formL);
    outR = veloraTanh(0.48f * sumR + 0.78f * formR);
}
