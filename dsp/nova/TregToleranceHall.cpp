// Algorithm 20, Treg Tolerance Hall: a hall with 16 band regulators that tame whatever rings louder than the music.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
// Runs an eight-line feedback delay hall whose line outputs each pass through two of 16 band-pass
// regulators before they are tapped and fed back. The set-up step derives delay lengths, feedback
// gains and filter coefficients from the knob settings, and must have run before the per-sample
// step. Each sample then reads the lines, regulates them and compares, band by band, the late
// output with the dry input. That comparison moves the regulation depths, which act from the next
// sample on.
constexpr float kTregSize[3] = { 1.0f, 1.2f, 1.1f };
constexpr float kTregLengthMs[8] = { 37.1f, 43.9f, 51.7f, 60.1f, 69.7f, 79.3f, 89.9f, 101.3f };

// The regulator and detector band-passes, one state-variable filter per band with one array per term.
struct BandPassBank
{
    // The bank owns nothing: it points at the caller's arrays. A const bank can still advance its
    // filters, because const covers the pointers and not the states behind them.
    float* s1;
    float* s2;
    const float* a1;
    const float* a2;
    const float* a3;
    const float* gain;

    // SvfSlot::process of band b.
    float process(int b, float x) const
    {
        // The slot is a temporary copy, so both states must be written back or the filter would
        // forget its past.
        SvfSlot slot { s1[b], s2[b], a1[b], a2[b], a3[b], gain[b] };
        const float y = slot.process(x);
        s1[b] = slot.s1;
        s2[b] = slot.s2;
        return y;
    }

#if VELORA_NOVA_SSE
    // SvfSlot::process of bands b .. b + 3, the same arithmetic in each lane.
    __m128 process4(int b, __m128 x) const
    {
        const __m128 two = _mm_set1_ps(2.0f);
        const __m128 c1 = _mm_loadu_ps(a1 + b), c2 = _mm_loadu_ps(a2 + b), c3 = _mm_loadu_ps(a3 + b);
        const __m128 z1 = _mm_loadu_ps(s1 + b), z2 = _mm_loadu_ps(s2 + b);
        const __m128 t3 = _mm_sub_ps(x, z2);
        const __m128 t1 = _mm_add_ps(_mm_mul_ps(c1, z1), _mm_mul_ps(c2, t3));
        const __m128 t2 = _mm_add_ps(_mm_add_ps(z2, _mm_mul_ps(c2, z1)), _mm_mul_ps(c3, t3));
        // Both state updates use z1 and z2 as loaded before the first store, as the scalar filter
        // does.
        _mm_storeu_ps(s1 + b, _mm_sub_ps(_mm_mul_ps(two, t1), z1));
        _mm_storeu_ps(s2 + b, _mm_sub_ps(_mm_mul_ps(two, t2), z2));
        return _mm_mul_ps(t1, _mm_loadu_ps(gain + b));
    }
#endif
};
} // namespace

void Engine::setupTreg()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 8200.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    float largest = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        // Lengths stay fractional: 37.1 ms at size 1.0 and 48000 Hz gives 1780.8 samples.
        lengths[k] = kTregLengthMs[k] * kTregSize[p] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        largest = std::max(largest, gains[k]);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }
    // Boost depth for position 2: 85% of the relative rise that would bring the largest line gain
    // to one. A largest gain of 0.9 gives 0.85 * (1 / 0.9 - 1), about 0.094; the floor of 0.5 caps
    // the result at 0.85.
    params[0] = 0.85f * (1.0f / std::max(0.5f, largest) - 1.0f);

    // Macro 1 from 0 to 1 narrows the bands from Q 1.5 to Q 4.5.
    const float Q = std::max(0.3f, 1.5f + 3.0f * setup.macro1);
    const float k = 1.0f / Q;
    for (int b = 0; b < 16; ++b)
    {
        // Band centres are spaced by equal ratios, about 1.34 per band, from 100 Hz at band 0 to
        // 8000 Hz at band 15.
        float f = 100.0f * std::pow(80.0f, (float) b / 15.0f);
        if (f < 10.0f)
            f = 10.0f;
        // The cap at 0.42 of the sample rate keeps the tangent's argument below a quarter turn,
        // where it would blow up.
        const float g = std::tan(kPi * std::min(0.42f * sr, f) / sr);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        treg.a1[b] = a1;
        treg.a2[b] = a2;
        treg.a3[b] = a3;
        // A gain of 1/Q gives unit peak, so a regulation depth reads directly as the fraction
        // removed at the band's centre.
        treg.gain[b] = k;
        for (int bank = 0; bank < 3; ++bank)
        {
            // Slots b, 16 + b and 32 + b hold the same coefficients as the arrays, so a change to
            // one copy must be made in both.
            SvfSlot& slot = svfSlots[(size_t) (16 * bank + b)];
            slot.a1 = a1;
            slot.a2 = a2;
            slot.a3 = a3;
            slot.gain = k;
        }
    }
}

void Engine::procTreg(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0043f, 0.0059f, 0.0101f, 0.0137f, 0.62f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    TregBlock& T = treg;
    float* R = T.regulation;
    // The three banks share one coefficient set but keep separate states, since each filters a
    // different signal.
    const BandPassBank regulators { T.hallS1, T.hallS2, T.a1, T.a2, T.a3, T.gain };
    const BandPassBank tailBands { T.tailS1, T.tailS2, T.a1, T.a2, T.a3, T.gain };
    const BandPassBank musicBands { T.musicS1, T.musicS2, T.a1, T.a2, T.a3, T.gain };

    float z[8];
    readClampedBank(lines, 0, lengths, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    int k = 0;
#if VELORA_NOVA_SSE
    for (; k < 8; k += 4)
    {
        __m128 v = _mm_loadu_ps(z + k);
        v = _mm_sub_ps(v, _mm_mul_ps(_mm_loadu_ps(R + k), regulators.process4(k, v)));
        v = _mm_sub_ps(v, _mm_mul_ps(_mm_loadu_ps(R + k + 8), regulators.process4(k + 8, v)));
        _mm_storeu_ps(z + k, v);
    }
#endif
    // With SSE, k is already 8 here and the loop does nothing; without it, this loop does all the
    // work in the same order.
    for (; k < 8; ++k)
    {
        z[k] -= R[k] * regulators.process(k, z[k]);
        z[k] -= R[k + 8] * regulators.process(k + 8, z[k]);
    }
    // The taps come after the regulators, so the detectors below hear the tail as already
    // regulated.
    hallTaps(z, lateL, lateR);

    // Detectors: each band's share of the tail against its share of the music.
    const float tail = 0.5f * (lateL + lateR);
    const float music = 0.5f * (inL + inR);
    // These are one-pole steps per sample: at 48000 Hz the tail level moves 1/2880 of the
    // remaining distance. The music level rises fast and falls slowly, so a band still counts as
    // played for a while after its note stops.
    const float tailRate = 1.0f / (0.06f * sr);
    const float attackRate = 1.0f / (0.005f * sr);
    const float releaseRate = 1.0f / (0.7f * sr);
    int b = 0;
#if VELORA_NOVA_SSE
    {
        const __m128 tailV = _mm_set1_ps(tail), musicV = _mm_set1_ps(music);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 tailRateV = _mm_set1_ps(tailRate);
        const __m128 attackV = _mm_set1_ps(attackRate), releaseV = _mm_set1_ps(releaseRate);
        for (; b + 4 <= 16; b += 4)
        {
            const __m128 t = _mm_and_ps(magnitude, tailBands.process4(b, tailV));
            const __m128 m = _mm_and_ps(magnitude, musicBands.process4(b, musicV));
            const __m128 tl = _mm_loadu_ps(T.tailLevel + b), ml = _mm_loadu_ps(T.musicLevel + b);
            _mm_storeu_ps(T.tailLevel + b, _mm_add_ps(tl, _mm_mul_ps(_mm_sub_ps(t, tl), tailRateV)));
            const __m128 up = _mm_cmpgt_ps(m, ml);
            // The comparison mask picks attack or release separately in each lane.
            const __m128 rate = _mm_or_ps(_mm_and_ps(up, attackV), _mm_andnot_ps(up, releaseV));
            _mm_storeu_ps(T.musicLevel + b, _mm_add_ps(ml, _mm_mul_ps(_mm_sub_ps(m, ml), rate)));
        }
    }
#endif
    for (; b < 16; ++b)
    {
        const float t = std::fabs(tailBands.process(b, tail));
        const float m = std::fabs(musicBands.process(b, music));
        T.tailLevel[b] += (t - T.tailLevel[b]) * tailRate;
        T.musicLevel[b] += (m - T.musicLevel[b]) * (m > T.musicLevel[b] ? attackRate : releaseRate);
    }
    float tailSum = 0.0f, musicSum = 0.0f;
    for (b = 0; b < 16; ++b)
    {
        tailSum += T.tailLevel[b];
        musicSum += T.musicLevel[b];
    }
    // The small term avoids a division by zero in silence, when all shares become 0.
    const float invTail = 1.0f / (tailSum + 1e-7f);
    const float invMusic = 1.0f / (musicSum + 1e-7f);

    const float S = clampv(setup.scaledMacro3, 0.0f, 1.75f);
    const float H = params[0];
    const float tolerance = 1.0f + 1.5f * setup.macro2;
    const float riseRate = 1.0f / ((pos == 1 ? 0.7f : 0.04f) * sr);
    const float fallRate = 1.0f / (1.5f * sr);
    b = 0;
#if VELORA_NOVA_SSE
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 invTailV = _mm_set1_ps(invTail), invMusicV = _mm_set1_ps(invMusic);
        const __m128 riseV = _mm_set1_ps(riseRate), fallV = _mm_set1_ps(fallRate);
        // clampv(x, lo, hi) with its NaN behaviour (NaN passes through).
        auto clamp4 = [](__m128 x, __m128 lo, __m128 hi) { return _mm_max_ps(lo, _mm_min_ps(hi, x)); };
        for (; b + 4 <= 16; b += 4)
        {
            const __m128 tShare = _mm_mul_ps(_mm_loadu_ps(T.tailLevel + b), invTailV);
            const __m128 uShare = _mm_mul_ps(_mm_loadu_ps(T.musicLevel + b), invMusicV);
            __m128 target;
            if (pos != 2)
            {
                // A band is tolerated up to a multiple of its music share, floored at 1/16, the
                // even share of 16 bands. With macro 2 at 0.5 and S at 1, a tail share of 0.2
                // against a music share of 0.05 exceeds 1.75 * 0.0625 by about 0.091, giving a
                // target of about 0.82.
                const __m128 excess = _mm_sub_ps(
                    tShare, _mm_mul_ps(_mm_set1_ps(tolerance), _mm_max_ps(uShare, _mm_set1_ps(0.0625f))));
                target = clamp4(_mm_mul_ps(_mm_set1_ps(9.0f * S), excess), zero, _mm_set1_ps(0.9f));
            }
            else
            {
                const __m128 sixteen = _mm_set1_ps(16.0f);
                // Ringing starts at 3.5 times the even share and is full at 6 times, a tail share
                // of 0.375.
                const __m128 ringing = clamp4(
                    _mm_mul_ps(_mm_set1_ps(0.4f), _mm_sub_ps(_mm_mul_ps(sixteen, tShare), _mm_set1_ps(3.5f))), zero,
                    one);
                // Playing starts at 1.2 times the even share and is full at 3.2 times, a music
                // share of 0.2.
                const __m128 playing = clamp4(
                    _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(_mm_mul_ps(sixteen, uShare), _mm_set1_ps(1.2f))), zero,
                    one);
                // The target runs from -H * S, a boost of bands the music plays, up to a cut of
                // 0.6.
                target = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.6f), ringing), _mm_mul_ps(_mm_set1_ps(H * S), playing));
            }
            const __m128 r = _mm_loadu_ps(R + b);
            const __m128 rising = _mm_cmplt_ps(r, target);
            // Any move downwards uses the slow fall rate, so in position 2 a boost builds up
            // slowly and is withdrawn at the faster rise rate.
            const __m128 rate = _mm_or_ps(_mm_and_ps(rising, riseV), _mm_andnot_ps(rising, fallV));
            _mm_storeu_ps(R + b, _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(target, r), rate)));
        }
    }
#endif
    for (; b < 16; ++b)
    {
        const float tShare = treg.tailLevel[b] * invTail;
        const float uShare = treg.musicLevel[b] * invMusic;
        float target;
        if (pos != 2)
            target = clampv(9.0f * S * (tShare - tolerance * std::max(0.0625f, uShare)), 0.0f, 0.9f);
        else
            target = 0.6f * clampv(0.4f * (16.0f * tShare - 3.5f), 0.0f, 1.0f)
                     - H * S * clampv(0.5f * (16.0f * uShare - 1.2f), 0.0f, 1.0f);
        // Each step covers only a fraction of the distance, so the depth approaches its target
        // without overshoot.
        R[b] += (target - R[b]) * (R[b] < target ? riseRate : fallRate);
    }

    // The feedback takes the regulated z, so a band's cut or boost carries into the following
    // passes through the hall.
    hallFeedback(lines, z, gains, 1.0f, dL, dR);
}

} // namespace VeloraNova
