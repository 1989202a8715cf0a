// Spatial types 0..3. Vortex Ping-Pong: a cross-fed stereo delay read by six panned voices circling the listener.
// Binaural Orbit: the whole signal pans around the head. Elevation Halo: it rises and falls. Sidechain Pump: lows
// and highs duck in time with the LFO, the lows deeper.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/fx/FxLfoWaveLanes.h"
#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/fx/FxTapRead.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfPi = 1.57079637f;

// The six Vortex voices, padded to eight lanes (two groups of four); the last two lanes are idle on finite values.
alignas(32) constexpr float kBaseDelayMs[8] = { 2.5f, 12.5f, 42.0f, 88.0f, 155.0f, 260.0f, 2.5f, 2.5f };
alignas(32) constexpr float kCircleDir[8] = { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f };
alignas(32) constexpr float kCircleRadius[8] = { 1.0f, 0.46f, 0.76f, 0.34f, 0.58f, 0.24f, 0.0f, 0.0f };
alignas(32) constexpr float kVoiceGain[8] = { 0.56f, 0.52f, 0.38f, 0.28f, 0.2f, 0.14f, 0.0f, 0.0f };
alignas(32) constexpr float kPhaseLag[8] = { 0.0f, 0.04f, 0.15f, 0.28f, 0.42f, 0.618f, 0.0f, 0.0f };

inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// veloraTanh of two values in one go (two lanes of the four-lane form where there is one; the same bits). The lanes
// are built from the two scalars in registers: two floats stored and read back as one vector would stall the load.
inline void tanhPair(const float* in, float* out)
{
#if VELORA_FX_SIMD
    const __m128 t = FxSimd::tanh4(_mm_setr_ps(in[0], in[1], 0.0f, 0.0f));
    out[0] = _mm_cvtss_f32(t);
    out[1] = _mm_cvtss_f32(_mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1)));
#else
    const float four[4] = { in[0], in[1], 0.0f, 0.0f };
    float t[4];
    veloraTanh4(four, t);
    out[0] = t[0];
    out[1] = t[1];
#endif
}

// Circle placement of the four voices from `first` on: position x, height y, distance and pan angle from the LFO
// values a (position) and b (height). Lanes past the last voice are idle.
void placeFour(int first, float modDrive, const float* a, const float* b, float* x, float* y, float* dist, float* theta)
{
#if VELORA_FX_SIMD
    using namespace FxSimd;
    auto clampv = [](__m128 v, float lo, float hi) { return _mm_min_ps(_mm_max_ps(v, splat(lo)), splat(hi)); };
    const __m128 radius = _mm_load_ps(kCircleRadius + first);
    const __m128 av = _mm_loadu_ps(a);
    const __m128 e = clampv(_mm_add_ps(splat(0.5f), _mm_mul_ps(splat(0.5f * modDrive), _mm_loadu_ps(b))), 0.0f, 1.0f);
    const __m128 m = _mm_sub_ps(_mm_mul_ps(splat(2.0f), e), splat(1.0f));
    __m128 sv = _mm_mul_ps(splat(0.35f), _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(splat(1.0f), _mm_mul_ps(m, m)), _mm_setzero_ps())));
    sv = _mm_xor_ps(sv, _mm_and_ps(_mm_cmplt_ps(av, _mm_setzero_ps()), splat(-0.0f)));
    const __m128 xv = clampv(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(splat(0.65f), av), sv), splat(modDrive)),
                                                   radius),
                                        _mm_load_ps(kCircleDir + first)),
                             -1.0f, 1.0f);
    _mm_storeu_ps(x, xv);
    _mm_storeu_ps(y, clampv(_mm_mul_ps(_mm_add_ps(splat(0.45f), _mm_mul_ps(splat(0.55f), radius)), e), 0.0f, 1.0f));
    _mm_storeu_ps(dist, clampv(_mm_mul_ps(_mm_mul_ps(splat(0.65f), radius), e), 0.0f, 1.0f));
    _mm_storeu_ps(theta, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(splat(0.5f), xv), splat(0.5f)), splat(kHalfPi)));
#else
    for (int k = 0; k < 4 && first + k < VeloraStereo3DFXEngine::kNumPanners; ++k)
    {
        const int i = first + k;
        const float e = clampf(0.5f + 0.5f * modDrive * b[k], 0.0f, 1.0f);
        const float m = 2.0f * e - 1.0f;
        float s = 0.35f * std::sqrt(std::max(0.0f, 1.0f - m * m));
        if (a[k] < 0.0f)
            s = -s;
        x[k] = clampf((0.65f * a[k] + s) * modDrive * kCircleRadius[i] * kCircleDir[i], -1.0f, 1.0f);
        y[k] = clampf((0.45f + 0.55f * kCircleRadius[i]) * e, 0.0f, 1.0f);
        dist[k] = clampf(0.65f * kCircleRadius[i] * e, 0.0f, 1.0f);
        theta[k] = (0.5f * x[k] + 0.5f) * kHalfPi;
    }
#endif
}

#if VELORA_FX_EIGHT
// Each voice's share of the swirl, 0.4 + 0.18 x voice, as the four-lane path works it out.
alignas(32) constexpr float kSwirlShare[8] = { 0.4f + 0.18f * 0.0f, 0.4f + 0.18f * 1.0f, 0.4f + 0.18f * 2.0f,
                                               0.4f + 0.18f * 3.0f, 0.4f + 0.18f * 4.0f, 0.4f + 0.18f * 5.0f,
                                               0.4f, 0.4f };

VELORA_FX_INLINE8 __m256 clampv(__m256 v, float lo, float hi) noexcept
{
    return _mm256_min_ps(_mm256_max_ps(v, FxSimd8::splat(lo)), FxSimd8::splat(hi));
}

// The voice sums of one Vortex sample: the wet sums and the two feedback taps before their high-passes.
struct VortexSums
{
    float sumL, sumR, tapL, tapR;
};

// The six Vortex voices on eight lanes (AVX2): the taps of the ping-pong lines, the LFO values, the circle placement
// and the pan law, the panners, then the voice sums. Each voice gets the operations of the four-lane path in the
// same order, so the sums are the same bits. The caller has checked that both lines are sized.
VELORA_FX_AVX2 VortexSums vortexVoicesEight(VeloraStereo3DFXEngine& e, int wave, float modDrive, float swirlMs)
{
    using namespace FxSimd8;
    const float rate = static_cast<float>(e.sampleRate);
    alignas(32) float readL[8], readR[8], x[8], y[8], dist[8], pL[8], pR[8];

    const __m256 ms = _mm256_min_ps(
        _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(kBaseDelayMs), splat(e.tuneRatio)),
                                    _mm256_mul_ps(_mm256_load_ps(kSwirlShare), splat(swirlMs))),
                      splat(1.0f)),
        splat(1800.0f));
    const __m256 d = _mm256_mul_ps(_mm256_mul_ps(ms, splat(0.001f)), splat(rate));
    _mm256_store_ps(readL, FxTap::readEight(e.delayL, d));
    _mm256_store_ps(readR, FxTap::readEight(e.delayR, _mm256_mul_ps(splat(1.012f), d)));

    __m256 av = _mm256_setzero_ps(), bv = _mm256_setzero_ps();
    if (e.lfoState.active)
    {
        // The twelve values as eight and four lanes: a0..a5 b0 b1, then b2..b5.
        const __m256 pa = _mm256_sub_ps(splat(e.lfoState.phase), _mm256_load_ps(kPhaseLag));
        const __m256 pb = _mm256_sub_ps(pa, splat(0.25f));
        const __m256 phase8 = _mm256_blend_ps(pa, _mm256_permutevar8x32_ps(pb, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1)), 0xC0);
        const __m256 rest = _mm256_permutevar8x32_ps(pb, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 6, 7));
        wave = FxLfoWaveLanes::clampWave(wave);
        if (FxLfoWaveLanes::runsInLanes(wave))
        {
            // The smooth waves straight in registers: b is b0 b1 from the eight lanes, b2..b5 from the four, then
            // the two idle lanes at zero.
            av = FxLfoWaveLanes::eight(wave, phase8);
            const __m256 four = _mm256_insertf128_ps(_mm256_setzero_ps(), FxLfoWaveLanes::four(wave, _mm256_castps256_ps128(rest)), 0);
            bv = _mm256_blend_ps(_mm256_permutevar8x32_ps(av, _mm256_setr_epi32(6, 7, 0, 0, 0, 0, 0, 0)),
                                 _mm256_permutevar8x32_ps(four, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 4)), 0xFC);
        }
        else
        {
            alignas(32) float phase[16], cycle[16], v[16] = {};
            const __m256 ca = splat(e.lfoState.cycle), cb = splat(e.lfoState.cycle + 0.618034f);
            _mm256_store_ps(phase, phase8);
            _mm256_store_ps(phase + 8, rest);
            _mm256_store_ps(cycle, _mm256_blend_ps(ca, cb, 0xC0));
            _mm256_store_ps(cycle + 8, cb);
            VeloraSmoothLFOMath::evaluateEight(wave, phase, cycle, v);
            VeloraSmoothLFOMath::evaluateFour(wave, phase + 8, cycle + 8, v + 8);
            av = _mm256_load_ps(v);
            bv = _mm256_loadu_ps(v + 6); // the two idle lanes read the zeros past b5
        }
    }

    // Circle placement (placeFour on eight lanes) and the pan law.
    const __m256 radius = _mm256_load_ps(kCircleRadius);
    const __m256 ev = clampv(_mm256_add_ps(splat(0.5f), _mm256_mul_ps(splat(0.5f * modDrive), bv)), 0.0f, 1.0f);
    const __m256 m = _mm256_sub_ps(_mm256_mul_ps(splat(2.0f), ev), splat(1.0f));
    __m256 sv = _mm256_mul_ps(
        splat(0.35f), _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(splat(1.0f), _mm256_mul_ps(m, m)), _mm256_setzero_ps())));
    sv = _mm256_xor_ps(sv, _mm256_and_ps(lt(av, _mm256_setzero_ps()), splat(-0.0f)));
    const __m256 xv = clampv(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(splat(0.65f), av), sv), splat(modDrive)), radius),
                      _mm256_load_ps(kCircleDir)),
        -1.0f, 1.0f);
    _mm256_store_ps(x, xv);
    _mm256_store_ps(y, clampv(_mm256_mul_ps(_mm256_add_ps(splat(0.45f), _mm256_mul_ps(splat(0.55f), radius)), ev), 0.0f, 1.0f));
    _mm256_store_ps(dist, clampv(_mm256_mul_ps(_mm256_mul_ps(splat(0.65f), radius), ev), 0.0f, 1.0f));
    __m256 sinT, cosT;
    sinCos8(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(splat(0.5f), xv), splat(0.5f)), splat(kHalfPi)), sinT, cosT);

    // The voices' running state stays in lanes from one sample to the next.
    VeloraAnalog3DPanner* const voices[VeloraStereo3DFXEngine::kNumPanners] = { &e.panners[0], &e.panners[1], &e.panners[2],
                                                                                &e.panners[3], &e.panners[4], &e.panners[5] };
    if (!e.vortexLanesHeld)
        e.vortexLanesHeld = VeloraAnalog3DPanner::holdLanes(voices, VeloraStereo3DFXEngine::kNumPanners, e.vortexLanes);
    VeloraAnalog3DPanner::processHeld(voices, VeloraStereo3DFXEngine::kNumPanners, e.vortexLanes, readL, readR, x, y,
                                      dist, pL, pR);

    alignas(32) float vL[8], vR[8], gL[8], gR[8];
    const __m256 vl = _mm256_mul_ps(_mm256_load_ps(pL), _mm256_add_ps(splat(0.35f), _mm256_mul_ps(splat(0.65f), cosT)));
    const __m256 vr = _mm256_mul_ps(_mm256_load_ps(pR), _mm256_add_ps(splat(0.35f), _mm256_mul_ps(splat(0.65f), sinT)));
    _mm256_store_ps(vL, vl);
    _mm256_store_ps(vR, vr);
    _mm256_store_ps(gL, _mm256_mul_ps(_mm256_load_ps(kVoiceGain), vl));
    _mm256_store_ps(gR, _mm256_mul_ps(_mm256_load_ps(kVoiceGain), vr));
    VortexSums s { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < VeloraStereo3DFXEngine::kNumPanners; ++i)
    {
        s.sumL += gL[i];
        s.sumR += gR[i];
    }
    s.tapL = (s.tapL + 0.5f * vL[2]) + 0.5f * vL[4];
    s.tapR = (s.tapR + 0.5f * vR[2]) + 0.5f * vR[4];
    return s;
}
#endif
} // namespace

void VeloraStereo3DFXEngine::processVortex(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);

    // 1-2. Tone, then the ping-pong feed: the right tap feeds the left line, the left tap the right line inverted.
    const float toneHz = clampf(2150.0f * toneRatio, 400.0f, 16000.0f);
    const float l = toneLpL.processLP(f.inL, toneHz, rate);
    const float r = toneLpR.processLP(f.inR, toneHz, rate);
    const float fb = clampf(0.7f * f.fbDrive, 0.0f, 0.93f);
    const float feed[2] = { 0.88f * (l + fb * pingTapR), 0.88f * (r - fb * pingTapL) };
    float fed[2];
    tanhPair(feed, fed);
    delayL.write(sanitize(fed[0]));
    delayR.write(sanitize(fed[1]));

    // 3-4. Six voices, each on its own circle. They run in lanes: the LFO values and the panners eight at a time
    // where the CPU has AVX2 (four otherwise), the pan law four voices at a time (voices 4 and 5 fill half of the
    // second group).
    const float swirlMs = 3.5f * f.modDrive * lfoState.xSlow;
#if VELORA_FX_EIGHT
    if (eightLaneVoices && FxSimd8::available() && delayL.isReady() && delayR.isReady())
    {
        const VortexSums s = vortexVoicesEight(*this, f.wave, f.modDrive, swirlMs);
        pingTapL = pingTapHpL.processHP(s.tapL, 110.0f, rate);
        pingTapR = pingTapHpR.processHP(s.tapR, 110.0f, rate);
        const float sums[2] = { 1.18f * s.sumL, 1.18f * s.sumR };
        float out[2];
        tanhPair(sums, out);
        outL = out[0];
        outR = out[1];
        return;
    }
#endif
    releaseVortexLanes();
    alignas(16) float readL[8] = {}, readR[8] = {}, lfo[16] = {}, x[8] = {}, y[8] = {}, dist[8] = {}, theta[8] = {};
    // The taps are at least 1 ms behind: once the lines are known to be sized, the unguarded taps give the same
    // values as read(), four at a time (left 0..3, right 0..3, then left 4, 5 and right 4, 5).
    if (delayL.isReady() && delayR.isReady())
    {
        alignas(16) float at[12];
        for (int i = 0; i < kNumPanners; ++i)
        {
            const float ms = clampf(kBaseDelayMs[i] * tuneRatio + (0.4f + 0.18f * static_cast<float>(i)) * swirlMs, 1.0f, 1800.0f);
            const float d = ms * 0.001f * rate;
            const int slot = i < 4 ? i : 4 + i; // left 4, 5 go to slots 8, 9
            at[slot] = d;
            at[slot + (i < 4 ? 4 : 2)] = 1.012f * d;
        }
        const VeloraDelayLine* const lines[12] = { &delayL, &delayL, &delayL, &delayL, &delayR, &delayR,
                                                   &delayR, &delayR, &delayL, &delayL, &delayR, &delayR };
        alignas(16) float got[12];
        for (int g = 0; g < 12; g += 4)
            FxTap::readFour(lines + g, at + g, got + g);
        for (int i = 0; i < 4; ++i)
        {
            readL[i] = got[i];
            readR[i] = got[4 + i];
        }
        readL[4] = got[8];
        readL[5] = got[9];
        readR[4] = got[10];
        readR[5] = got[11];
    }

    // The a values (lfo[0..5]) on each voice's lagged phase, the b values (lfo[6..11]) a quarter cycle behind.
    if (lfoState.active)
    {
        alignas(16) float phase[12], cycle[12];
        for (int i = 0; i < kNumPanners; ++i)
        {
            phase[i] = lfoState.phase - kPhaseLag[i];
            phase[kNumPanners + i] = phase[i] - 0.25f;
            cycle[i] = lfoState.cycle;
            cycle[kNumPanners + i] = lfoState.cycle + 0.618034f;
        }
        VeloraSmoothLFOMath::evaluateEight(f.wave, phase, cycle, lfo);
        VeloraSmoothLFOMath::evaluateFour(f.wave, phase + 8, cycle + 8, lfo + 8);
    }

    alignas(16) float pL[8], pR[8], sinT[8], cosT[8];
    VeloraAnalog3DPanner* const voices[kNumPanners] = { &panners[0], &panners[1], &panners[2],
                                                        &panners[3], &panners[4], &panners[5] };
    for (int g = 0; g < kNumPanners; g += 4)
    {
        placeFour(g, f.modDrive, lfo + g, lfo + kNumPanners + g, x + g, y + g, dist + g, theta + g);
        FxSimd::sinCosFour(theta + g, sinT + g, cosT + g);
    }
    VeloraAnalog3DPanner::processEight(voices, kNumPanners, readL, readR, x, y, dist, pL, pR);

    float sumL = 0.0f, sumR = 0.0f, tapL = 0.0f, tapR = 0.0f;
    for (int i = 0; i < kNumPanners; ++i)
    {
        const float vL = pL[i] * (0.35f + 0.65f * cosT[i]);
        const float vR = pR[i] * (0.35f + 0.65f * sinT[i]);
        sumL += kVoiceGain[i] * vL;
        sumR += kVoiceGain[i] * vR;
        if (i == 2 || i == 4)
        {
            tapL += 0.5f * vL;
            tapR += 0.5f * vR;
        }
    }

    // 5. Feedback taps for the next sample, high-passed at 110 Hz so the loop never builds up lows.
    pingTapL = pingTapHpL.processHP(tapL, 110.0f, rate);
    pingTapR = pingTapHpR.processHP(tapR, 110.0f, rate);

    outL = veloraTanh(1.18f * sumL);
    outR = veloraTanh(1.18f * sumR);
}

void VeloraStereo3DFXEngine::processBinauralOrbit(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float X = lfoState.x;
    const float Y = lfoState.y;
    const float x = clampf(f.modDrive * X, -1.0f, 1.0f);
    const float y = clampf(tuneRatio * (0.5f + 0.5f * f.modDrive * Y), 0.0f, 1.0f);
    const float dist = clampf(0.25f * f.fbDrive * (1.0f - Y), 0.0f, 1.0f);
    float pL, pR;
    panners[0].processSample(f.inL, f.inR, x, y, dist, pL, pR);
    const float toneHz = clampf(14000.0f * toneRatio, 1200.0f, 20000.0f);
    outL = toneLpL.processLP(sanitize(1.22f * pL), toneHz, rate);
    outR = toneLpR.processLP(sanitize(1.22f * pR), toneHz, rate);
}

void VeloraStereo3DFXEngine::processElevationHalo(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float x = clampf(0.9f * f.modDrive * lfoState.y, -1.0f, 1.0f);
    const float y = clampf(tuneRatio * (0.5f + 0.5f * f.modDrive * lfoState.x), 0.0f, 1.0f);
    const float dist = 0.2f * f.fbDrive * y;
    float pL, pR;
    panners[0].processSample(f.inL, f.inR, x, y, dist, pL, pR);
    const float toneHz = clampf(14000.0f * toneRatio, 1200.0f, 20000.0f);
    outL = toneLpL.processLP(sanitize(1.22f * pL), toneHz, rate);
    outR = toneLpR.processLP(sanitize(1.22f * pR), toneHz, rate);
}

void VeloraStereo3DFXEngine::processSidechainPump(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float u = clampf(0.5f + 0.5f * lfoState.x, 0.0f, 1.0f);
    const float exponent = clampf(1.618034f * f.fbDrive, 0.4f, 4.0f);
    const float env = std::pow(u, exponent);

    const float crossHz = clampf(pumpCrossHz, 80.0f, 900.0f);
    const float lowL = pumpLpL.processLP(f.inL, crossHz, rate);
    const float lowR = pumpLpR.processLP(f.inR, crossHz, rate);
    const float highL = f.inL - lowL;
    const float highR = f.inR - lowR;

    // The lows duck deeper than the highs, and neither ever fully.
    const float gHigh = 0.015f + 0.985f * env;
    const float gLow = 0.005f + 0.995f * env * env;
    const float s = 0.08f * f.modDrive * lfoState.y * env;
    constexpr float kDrive = 1.05f * 1.28f;
    outL = veloraTanh(kDrive * (gLow * lowL + (1.0f + s) * gHigh * toneRatio * highL));
    outR = veloraTanh(kDrive * (gLow * lowR + (1.0f - s) * gHigh * toneRatio * highR));
}
