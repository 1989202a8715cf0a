// Algorithm 20, Treg Tolerance Hall: a hall with 16 band regulators that tame whatever rings louder than the music.
// Algorithm 21, Josephson Quantum Wells: two four-line wells coupled by a rotation (steps, Rabi exchange, bursts).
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
constexpr float kTregSize[3] = { 1.0f, 1.2f, 1.1f };
constexpr float kTregLengthMs[8] = { 37.1f, 43.9f, 51.7f, 60.1f, 69.7f, 79.3f, 89.9f, 101.3f };

constexpr float kWellLengthMs[4] = { 47.9f, 58.3f, 71.9f, 86.3f };
constexpr float kBars[7] = { 0.5f, 1.0f, 1.0f, 2.0f, 2.0f, 4.0f, 4.0f };
constexpr float kStepBeats[7] = { 0.25f, 0.333333f, 0.5f, 0.666667f, 1.0f, 1.5f, 2.0f };

constexpr float kSeicheLengthMs[8] = { 41.9f, 49.3f, 57.7f, 66.1f, 75.7f, 85.9f, 96.7f, 108.1f };
constexpr float kSloshHz[3] = { 0.16f, 0.25f, 0.33f };
constexpr float kSeicheLevel[3] = { 0.9f, 0.9f, 0.6f };

constexpr int kSloshPhase = 0;  // Dickson Fjord Seiche's scratch

// The regulator and detector band-passes, one state-variable filter per band with one array per term.
struct BandPassBank
{
    // The pointers are borrowed from arrays that must outlive the bank. process and process4 are
    // const but still advance s1 and s2 through them, so call one of them once per band and
    // sample.
    float* s1;
    float* s2;
    const float* a1;
    const float* a2;
    const float* a3;
    const float* gain;

    // SvfSlot::process of band b.
    float process(int b, float x) const
    {
        // A temporary slot carries the state in and the lines below copy it back. The initialiser
        // is positional, so its order has to match the members of SvfSlot.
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
        // t1 is the band-pass term and t2 the low-pass term. Each state becomes twice its term
        // minus its old value, the trapezoidal integrator update. Both states are loaded before
        // either is stored, and the loads and stores are unaligned, so the arrays need no special
        // alignment.
        const __m128 t3 = _mm_sub_ps(x, z2);
        const __m128 t1 = _mm_add_ps(_mm_mul_ps(c1, z1), _mm_mul_ps(c2, t3));
        const __m128 t2 = _mm_add_ps(_mm_add_ps(z2, _mm_mul_ps(c2, z1)), _mm_mul_ps(c3, t3));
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
        lengths[k] = kTregLengthMs[k] * kTregSize[p] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        largest = std::max(largest, gains[k]);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }
    // Limit for the boost in position 2: 85 % of the gap between the largest line gain and 1,
    // before procTreg scales it by S. A largest gain of 0.9 gives 0.85 * 0.111 = 0.094. The floor
    // of 0.5 caps the result at 0.85 when the decay is short.
    params[0] = 0.85f * (1.0f / std::max(0.5f, largest) - 1.0f);

    const float Q = std::max(0.3f, 1.5f + 3.0f * setup.macro1);
    const float k = 1.0f / Q;
    for (int b = 0; b < 16; ++b)
    {
        // Sixteen centres at equal ratios from 100 Hz to 8 kHz, each about 1.34 times the one
        // before.
        float f = 100.0f * std::pow(80.0f, (float) b / 15.0f);
        if (f < 10.0f)
            f = 10.0f;
        const float g = std::tan(kPi * std::min(0.42f * sr, f) / sr);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        treg.a1[b] = a1;
        treg.a2[b] = a2;
        treg.a3[b] = a3;
        // Scaling the band-pass by 1 / Q makes its gain 1 at the centre whatever Q is. procTreg
        // relies on this: subtracting R times the band then leaves exactly 1 - R at the centre.
        treg.gain[b] = k;
        for (int bank = 0; bank < 3; ++bank)
        {
            SvfSlot& slot = svfSlots[(size_t) (16 * bank + b)];
            slot.a1 = a1;
            slot.a2 = a2;
            slot.a3 = a3;
            slot.gain = k;
        }
    }
}

// Works as a control loop with one sample of lag. The regulation left by the previous sample
// filters the line outputs, the tail is tapped from the result, and the detectors compare tail and
// music to move the regulation for the next sample. The regulators sit inside the hall's feedback
// path, so even a small cut adds up with each pass.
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
        // Line k passes through regulators k and k + 8 in turn, so each band acts on a single line
        // and the hall's mixing spreads its effect. The second filter must see the output of the
        // first, as in the scalar loop. R = 0.9 leaves a tenth at the band's centre; a negative R
        // boosts it.
        v = _mm_sub_ps(v, _mm_mul_ps(_mm_loadu_ps(R + k), regulators.process4(k, v)));
        v = _mm_sub_ps(v, _mm_mul_ps(_mm_loadu_ps(R + k + 8), regulators.process4(k + 8, v)));
        _mm_storeu_ps(z + k, v);
    }
#endif
    // After the SSE loop k is already 8 and this does nothing; without SSE it handles all the
    // lines. The scalar and SSE versions have to change together, here and in the two loops over
    // the bands below.
    for (; k < 8; ++k)
    {
        z[k] -= R[k] * regulators.process(k, z[k]);
        z[k] -= R[k + 8] * regulators.process(k + 8, z[k]);
    }
    hallTaps(z, lateL, lateR);

    // Detectors: each band's share of the tail against its share of the music.
    const float tail = 0.5f * (lateL + lateR);
    const float music = 0.5f * (inL + inR);
    const float tailRate = 1.0f / (0.06f * sr);
    const float attackRate = 1.0f / (0.005f * sr);
    // The music level rises within 5 ms but takes 0.7 s to fall, so a band that was just played
    // keeps its allowance while its tail rings on.
    const float releaseRate = 1.0f / (0.7f * sr);
    int b = 0;
#if VELORA_NOVA_SSE
    {
        const __m128 tailV = _mm_set1_ps(tail), musicV = _mm_set1_ps(music);
        // Clearing the sign bit gives the absolute value, like std::fabs in the scalar loop.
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
            // Picks a rate per lane: attack where the music is above its level, release elsewhere.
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
    // Dividing by the sum turns levels into shares, so the comparison ignores how loud the tail
    // and the music are. The small constant prevents a division by zero; in full silence the
    // shares are 0 and so is the target.
    const float invTail = 1.0f / (tailSum + 1e-7f);
    const float invMusic = 1.0f / (musicSum + 1e-7f);

    const float S = clampv(setup.scaledMacro3, 0.0f, 1.75f);
    const float H = params[0];
    const float tolerance = 1.0f + 1.5f * setup.macro2;
    // Regulation builds up in 40 ms, or in 0.7 s in position 1, and lets go over 1.5 s, which
    // keeps the cuts from fluttering with the signal.
    const float riseRate = 1.0f / ((pos == 1 ? 0.7f : 0.04f) * sr);
    const float fallRate = 1.0f / (1.5f * sr);
    // The detector loops and the sum both leave b at 16, so it must start again from 0.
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
                // The floor of 0.0625 is an even share of 16 bands, so a band without music may
                // still hold that much of the tail. With a tail share of 0.2, a music share of
                // 0.05, tolerance 1 and S = 0.5, the excess is 0.1375 and the target is 4.5 *
                // 0.1375 = 0.62.
                const __m128 excess = _mm_sub_ps(
                    tShare, _mm_mul_ps(_mm_set1_ps(tolerance), _mm_max_ps(uShare, _mm_set1_ps(0.0625f))));
                target = clamp4(_mm_mul_ps(_mm_set1_ps(9.0f * S), excess), zero, _mm_set1_ps(0.9f));
            }
            else
            {
                // Sixteen times a share counts in even shares. Cutting starts at 3.5 of them in
                // the tail and is full at 6; boosting starts at 1.2 of them in the music and is
                // full at 3.2.
                const __m128 sixteen = _mm_set1_ps(16.0f);
                const __m128 ringing = clamp4(
                    _mm_mul_ps(_mm_set1_ps(0.4f), _mm_sub_ps(_mm_mul_ps(sixteen, tShare), _mm_set1_ps(3.5f))), zero,
                    one);
                const __m128 playing = clamp4(
                    _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(_mm_mul_ps(sixteen, uShare), _mm_set1_ps(1.2f))), zero,
                    one);
                // The target runs from -H * S to 0.6, so a band that is played but not ringing
                // gets a boost. A tail share of 0.3 without music in the band gives 0.6 * 0.4 *
                // (4.8 - 3.5) = 0.31.
                target = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.6f), ringing), _mm_mul_ps(_mm_set1_ps(H * S), playing));
            }
            const __m128 r = _mm_loadu_ps(R + b);
            // Rising means towards a larger R, so a boost is released at the rise rate and
            // deepened at the slower fall rate.
            const __m128 rising = _mm_cmplt_ps(r, target);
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
        R[b] += (target - R[b]) * (R[b] < target ? riseRate : fallRate);
    }

    hallFeedback(lines, z, gains, 1.0f, dL, dR);
}

void Engine::setupQuantum()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float ws = 0.7f + 0.6f * setup.macro3;
    // Stretches the right well against the left so that paired lines do not share the same
    // resonances. Position 1 sets the mismatch with scaledMacro2, 1.2 % per unit; the other
    // positions use 3.1 %.
    const float q = p == 1 ? 1.0f + 0.012f * setup.scaledMacro2 : 1.031f;
    // The tripled time in position 0 leaves room for the output steps: the wells lose 20 dB per
    // decaySeconds, and with scaledMacro2 at 1 the steps lose 40 dB.
    const float T = std::max(p == 0 ? 3.0f * setup.decaySeconds : setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 7400.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    for (int k = 0; k < 4; ++k)
    {
        // The right well and the gains are derived from these lengths, so they have to be set
        // first.
        lengths[k] = kWellLengthMs[k] * ws * sr / 1000.0f;
        lengths[4 + k] = lengths[k] * q;
    }
    for (int k = 0; k < 8; ++k)
    {
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }

    // Rabi exchange (position II): the energy swings between the wells once per period. The coupling angle is a
    // set-up value, so a move of the period (a step of its bar table) glides instead of turning the wells at once.
    const double beat = 60.0 / std::max(setup.bpm, 20.0);
    const double period = (double) kBars[macroStep7(setup.macro1)] * 4.0 * beat;
    params[0] = clampv((float) ((double) kTwoPi * ((double) lengths[1] / (double) sr) / std::max(period, 0.2)), 0.0f,
                       0.6f);
}

// Each sample reads and filters all eight lines, picks the coupling angle for the position, taps
// the output, then mixes and writes back. The stepped gain touches only the output, so the wells
// keep their own decay and return at full level when the input plays again.
void Engine::procQuantum(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;
    const int j = macroStep7(setup.macro1);
    const double beat = 60.0 / std::max(setup.bpm, 20.0);

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0041f, 0.0067f, 0.0097f, 0.0143f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    // Lines 0..3 are the left well, 4..7 the right one.
    float wells[8];
    readClampedBank(lines, 0, lengths, wells, 8);
    dampAndBlock(onePoles, 0, 24, wells, 8);
    const float* zL = wells;
    const float* zR = wells + 4;
    float EL = 0.0f, ER = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        EL += zL[k] * zL[k];
        ER += zR[k] * zR[k];
    }

    float theta = 0.0f;
    if (pos == 0)
        theta = 0.22f;
    else if (pos == 1)
        theta = params[0];  // Rabi exchange, from the set-up
    else
    {
        // Smoothed RMS of the eight lines. It sets how likely a burst is, so the slow rate keeps
        // single peaks from starting one.
        quantum.wellLevel += (std::sqrt((EL + ER) / 8.0f) - quantum.wellLevel) * 0.001f;
        bool running = quantum.burst > 0.0f;
        if (! running)
        {
            const float probability = 3.0f * setup.scaledMacro1
                                      * std::exp(-(0.02f + 0.08f * setup.scaledMacro2) / (quantum.wellLevel + 0.0001f))
                                      / sr;
            // The generator advances only while no burst is running. Dropping the low 8 bits of a
            // 32-bit state leaves 24, which a float holds exactly, so u stays below 1.
            rngState = rngState * 1664525u + 1013904223u;
            const float u = (float) (rngState >> 8) * (1.0f / 16777216.0f);
            if (probability > u)
            {
                quantum.burst = 1.0f;
                running = true;
            }
        }
        if (running)
        {
            // A burst lasts 0.09 * sr samples, 4320 at 48 kHz, and no new one can start before it
            // ends.
            quantum.burst -= 1.0f / (0.09f * sr);
            theta = 0.35f * std::sin(kPi * std::max(quantum.burst, 0.0f));
        }
    }

    lateL = 0.55f * (zL[0] - zL[2] + 0.7f * zL[1] - 0.6f * zL[3]);
    lateR = 0.55f * (zR[0] - zR[2] + 0.7f * zR[1] - 0.6f * zR[3]);

    if (pos == 0)
    {
        // Stepped energy levels: while the input is quiet the output falls in steps, on the beat.
        const float lvl = std::fabs(inL) + std::fabs(inR);
        quantum.envelope += (lvl - quantum.envelope) * (lvl > quantum.envelope ? 0.02f : 0.0005f);
        float target = 0.0f;
        if (quantum.envelope > 0.003f)
        {
            quantum.stepDb = 0.0f;
            quantum.stepCounter = 0.0f;
        }
        else
        {
            const double stepSeconds = beat * (double) kStepBeats[j];
            quantum.stepCounter += 1.0f;
            if ((double) quantum.stepCounter >= stepSeconds * (double) sr)
            {
                quantum.stepCounter = 0.0f;
                const float drop = (float) (60.0 * stepSeconds / std::max((double) setup.decaySeconds, 0.1))
                                   * (2.0f / 3.0f) * (0.6f + 0.4f * setup.scaledMacro2);
                // The steps stop at -90 dB. The level returns to 0 dB only when the envelope rises
                // above the threshold again.
                quantum.stepDb = std::max(quantum.stepDb - drop, -90.0f);
            }
            target = quantum.stepDb;
        }
        // Smoothing the level in decibels over about 6 ms turns each step into a short ramp
        // instead of a click.
        quantum.smoothedDb += (target - quantum.smoothedDb) / (0.006f * sr);
        const float g = std::pow(10.0f, quantum.smoothedDb / 20.0f);
        lateL *= g;
        lateR *= g;
    }

    const float sL = 0.5f * (zL[0] + zL[1] + zL[2] + zL[3]);
    const float sR = 0.5f * (zR[0] + zR[1] + zR[2] + zR[3]);
    const float c = std::cos(theta), s = std::sin(theta);
    float w[8];
    for (int k = 0; k < 4; ++k)
    {
        // Reflection within each well first, then rotation between the wells. Both steps keep the
        // energy, so apart from the clipping the decay rests on the gains and the loop filters.
        const float l = zL[k] - sL;
        const float r = zR[k] - sR;
        w[k] = softClip24((c * l + s * r) * gains[k] + 0.42f * dL);
        w[4 + k] = softClip24((c * r - s * l) * gains[4 + k] + 0.42f * dR);
    }
    writeBank(lines, 0, w, 8);
}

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
        // Half a period, because the loop in procSeiche inverts the signal on each pass and needs
        // two passes to repeat. At 110 Hz and 48 kHz that is 218.2 samples.
        LB = sr / (2.0f * f0);
        ratio = 1.0f;
        basinHz = 5200.0f;
    }
    else
    {
        LB = (0.45f + 0.55f * setup.scaledMacro1) * (p == 0 ? 230.0f : 170.0f) * sr / 1000.0f;
        // The second basin is 1.37 % longer, so the two drift against each other. The drone uses 1
        // to hold both at the same pitch.
        ratio = 1.0137f;
        basinHz = 3600.0f;
    }
    lengths[8] = std::max(8.0f, LB);
    lengths[9] = std::max(8.0f, ratio * LB);

    // The basins outlast the hall by a factor of 1 + 2 * macro2, so a 2 s decay with macro2 at 0.5
    // gives 4 s.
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
        // Phase delay in samples of a one-pole low-pass with feedback b at the drone's pitch. With
        // b = 0.5 and a low pitch it comes to about 1 sample. w cannot be 0 here because f0 is at
        // least 55 Hz.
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
    // Only the diffused input joins the hall's feedback. The basins take from the hall and never
    // feed it, so their long ring cannot lengthen the hall's decay.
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
        // These allpasses lie inside the loop, so each pass smears the echo further. Their
        // different delays keep the two basins from building up the same pattern.
        aA = lines[20].allpass(bA, 0.0073f * sr, 0.42f);
        aB = lines[21].allpass(bB, 0.0091f * sr, 0.42f);
    }
    lines[8].write(softClip2(reflect * aA * gains[8] + condense * hallL));
    lines[9].write(softClip2(reflect * aB * gains[9] + condense * hallR));

    scratch[kSloshPhase] = advancePhase(scratch[kSloshPhase], kSloshHz[pos] / sr);
    // Swings around pi / 4 by 0.55, from about 0.24 to 1.34, so both pans stay positive. Their
    // squares add up to 2, which keeps the power constant: one side peaks near 1.37 while the
    // other falls to 0.33.
    const float phi = 0.785398f + 0.55f * std::sin(kTwoPi * scratch[kSloshPhase]);
    const float pL = 1.4142f * std::cos(phi);
    const float pR = 1.4142f * std::sin(phi);

    // The output takes the blocked signals in each position, so the drone is heard without DC even
    // though its loop bypasses the blocker.
    lateL = 0.8f * hallL + kSeicheLevel[pos] * pL * bA;
    lateR = 0.8f * hallR + kSeicheLevel[pos] * pR * bB;
}

} // namespace VeloraNova
