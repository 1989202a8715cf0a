// "10. Velora Studio Classics": the position selects one of three separate topologies.
//   I   non-linear gate: sixteen taps growing louder with their delay, two allpasses per side, a held envelope with
//       a sigmoid cut, and the shared eight-line network behind it;
//   II  plate: tube input stage with iron resonances, a six-stage dispersion ladder per side, an eight-line tank
//       with modulated lengths and four inner allpasses;
//   III random hall: a four-phase wander oscillator, modulated input allpasses, twelve stereo taps and an eight-line
//       tank with an allpass inside every line, mixed by an orthogonal (Hadamard) matrix.
//
// Lines from the shared pools, by position:
//   I    allpassBankA[0], [1]     the raw input lines, left and right, written as plain delays; the sixteen taps
//        allpassBankB[0], [2]     the two allpasses, left
//        allpassBankB[1], [3]     the two allpasses, right
//        fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN)
//   II   resonators[0], [1]       the iron resonances, left (185 and 420 Hz)
//        resonators[8], [9]       the iron resonances, right (191 and 432 Hz)
//        allpassBankB[0..5]       the dispersion ladder, left
//        allpassBankB[6..11]      the dispersion ladder, right
//        fdnLines[0..7]           the tank
//        allpassBankB[12..15]     the four inner allpasses, after tank lines 0 to 3
//        fdnDamping[0..7], fdnDcBlock[0..7]   each tank line's damping and DC block
//   III  allpassBankB[0], [2]     the modulated input allpasses, left
//        allpassBankB[1], [3]     the modulated input allpasses, right
//        allpassBankA[0], [1]     the diffused input, left and right, written as plain delays; the twelve taps
//        fdnLines[0..7]           the tank
//        allpassBankB[4..11]      the allpass inside each tank line, line i through allpassBankB[4 + i]
//        fdnDamping[0..7], fdnDcBlock[0..7]   each tank line's damping and DC block

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNonLinTapsMsL[16] = { 4.2f,  6.8f,  11.0f, 17.8f,  23.5f,  28.8f,  38.0f,  46.6f,
                                       58.5f, 75.4f, 92.0f, 114.5f, 138.0f, 165.0f, 198.0f, 236.0f };
constexpr float kNonLinTapsMsR[16] = { 4.7f,  7.4f,  11.9f, 18.9f,  25.1f,  30.6f,  40.2f,  49.3f,
                                       61.8f, 79.2f, 96.8f, 120.2f, 145.0f, 173.5f, 208.0f, 248.0f };
constexpr float kPlateDispSampsL[6] = { 29, 47, 76, 123, 199, 322 };
constexpr float kPlateDispSampsR[6] = { 31, 53, 83, 131, 211, 337 };
constexpr float kPlateTankLengths[8] = { 433, 701, 1134, 1835, 521, 843, 1364, 2207 };
constexpr float kHallTankSamps[8] = { 787, 1273, 2060, 3333, 953, 1542, 2495, 4037 };
constexpr float kHallTapsA[6] = { 211.0f, 342.0f, 553.0f, 895.0f, 1448.0f, 2343.0f };
constexpr float kHallTapsB[6] = { 219.862f, 356.364f, 576.226f, 932.59f, 1508.816f, 2441.40625f };

// The hall's tank mix is lossless, so every direction through the tank decays at the same rate and the tail stays a
// dense, single-slope wash; the loop gain carries the loss per pass that the hall's earlier lossy mix had on
// average, so the hall keeps its decay time at every knob setting.
constexpr float kHallLossPerPass = 0.905f;
constexpr float kInvSqrt8 = 0.353553385f;

constexpr float kGateThreshold = 0.018f;
constexpr float kInjectionPhi = 0.618034f;
constexpr double kHallWanderWrap = 618.0;

// x = H x / sqrt(8), H the 8 x 8 Hadamard matrix (three butterfly stages): each output hears every line equally.
inline void hadamard8(float (&x)[8]) noexcept
{
    const float a0 = x[0] + x[1], a1 = x[0] - x[1], a2 = x[2] + x[3], a3 = x[2] - x[3];
    const float a4 = x[4] + x[5], a5 = x[4] - x[5], a6 = x[6] + x[7], a7 = x[6] - x[7];
    const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
    x[0] = (b0 + b4) * kInvSqrt8;
    x[1] = (b1 + b5) * kInvSqrt8;
    x[2] = (b2 + b6) * kInvSqrt8;
    x[3] = (b3 + b7) * kInvSqrt8;
    x[4] = (b0 - b4) * kInvSqrt8;
    x[5] = (b1 - b5) * kInvSqrt8;
    x[6] = (b2 - b6) * kInvSqrt8;
    x[7] = (b3 - b7) * kInvSqrt8;
}

// What the hall's tank line i is fed: the injection and the mixed tank, sanitised and soft-clipped above 2.4.
VELORA_ALWAYS_INLINE float hallTankClip(float v) noexcept
{
    if (std::fabs(v) > 2.4f)
        v = 2.4f * veloraTanh(v / 2.4f);
    return v;
}

VELORA_ALWAYS_INLINE float hallTankFeed(int i, float mixed, float injL, float injR, float loopGain) noexcept
{
    float inj = (i & 1) ? injR : injL;
    if (i >= 4)
        inj *= kInjectionPhi;
    return hallTankClip(sanitize(0.35f * inj + loopGain * mixed));
}

// hallTankFeed() of all eight ready lines, written. The feeds are worked out four lanes at a time (the same operations
// per lane, so the same bits); only a lane above the clip level takes the scalar soft clip, which a loud input reaches
// now and then. The clipped value is within the sanitise limit, so it is stored as it is.
VELORA_ALWAYS_INLINE void writeHallTank(VeloraDelayLine* lines, const float (&mixed)[8], float injL, float injR,
                                        float loopGain) noexcept
{
#if VELORA_HAS_SSE2
    static_assert(kSanitizeLimit >= 2.4f, "a soft-clipped feed needs no second sanitise");
    const __m128 inj = _mm_setr_ps(injL, injR, injL, injR);
    const __m128 gain = _mm_set1_ps(loopGain);
    const __m128 share = _mm_set1_ps(0.35f);
    const __m128 front = sanitizeLanes(_mm_add_ps(_mm_mul_ps(share, inj), _mm_mul_ps(gain, _mm_loadu_ps(mixed))));
    const __m128 back = sanitizeLanes(_mm_add_ps(_mm_mul_ps(share, _mm_mul_ps(inj, _mm_set1_ps(kInjectionPhi))),
                                                 _mm_mul_ps(gain, _mm_loadu_ps(mixed + 4))));
    alignas(16) float v[8];
    _mm_store_ps(v, front);
    _mm_store_ps(v + 4, back);
    const __m128 clip = _mm_set1_ps(2.4f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const int loud = _mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(front, magnitude), clip))
                     | (_mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(back, magnitude), clip)) << 4);
    if (loud != 0)
        for (int i = 0; i < 8; ++i)
            v[i] = hallTankClip(v[i]);
    for (int i = 0; i < 8; ++i)
        lines[i].writeSanitised(v[i]);
#else
    for (int i = 0; i < 8; ++i)
        lines[i].writeReady(hallTankFeed(i, mixed[i], injL, injR, loopGain));
#endif
}

bool hallLinesReady(const VeloraReverbDSP& e) noexcept
{
    bool ready = e.allpassBankA[0].isReady() && e.allpassBankA[1].isReady();
    for (int k = 0; k < 12; ++k)
        ready &= e.allpassBankB[k].isReady();
    for (int k = 0; k < 8; ++k)
        ready &= e.fdnLines[k].isReady();
    return ready;
}

bool plateLinesReady(const VeloraReverbDSP& e) noexcept
{
    bool ready = true;
    for (int k = 0; k < 16; ++k)
        ready &= e.allpassBankB[k].isReady();
    for (int k = 0; k < 8; ++k)
        ready &= e.fdnLines[k].isReady();
    return ready;
}

// The random hall (position III). When all its lines are ready (always, once the engine is prepared) they are tested
// once per sample by the caller instead of in every read and write; a separate copy runs for each case.
template <bool kReady, bool kWide>
VELORA_TANK_BODY void processHall(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                  float& lateR)
{
    constexpr bool ready = kReady;
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const float sr = blk.sr;
    const float r = blk.rateRatio;
    const float L = blk.decayScale;
    const float G = blk.feedbackGain;
    const float F1 = blk.scaledMacro1, F2 = blk.scaledMacro2, F3 = blk.scaledMacro3;
    VeloraAllpass& lineA = e.allpassBankA[0];
    VeloraAllpass& lineB = e.allpassBankA[1];
    VeloraAllpass* const bankB = e.allpassBankB;

    const float D = 6.5f * F3 * r;
    const float g1 = std::min(0.618f * F1, 0.95f);
    const float g2 = std::min(0.55f * F1, 0.95f);
    const float gi = 0.56f * F1;
    const float W = (0.72f + 0.38f * L) * F2 * r;
    const float tankScale = (0.95f + 0.35f * F2) * L * r;
    const float tankMod = 9.5f * F3 * r;
    const float dampHz = std::clamp(5800.0f / (0.35f * F2 + 0.65f), 1800.0f, 14000.0f);

    const double previousPhase = e.studioClassics.wanderPhase;
    const double step = 0.42 * static_cast<double>(F3) / static_cast<double>(sr);
    double phase = previousPhase + step;
    if (phase >= kHallWanderWrap)
        phase -= kHallWanderWrap;
    e.studioClassics.wanderPhase = phase;
    float w[4];
    e.studioClassics.wander.advance(previousPhase, phase, step, w);

    float yC, yD;
    if (ready)
    {
        // Left and right side by side through each stage: the same values as the calls below.
        yC = inL;
        yD = inR;
        VeloraLineBank::allpass2(bankB[0], bankB[1], yC, yD, (149.0f + D * w[0]) * r, (197.0f + D * w[1]) * r, g1, -g1);
        VeloraLineBank::allpass2(bankB[2], bankB[3], yC, yD, (313.0f + D * w[2]) * r, (439.0f + D * w[3]) * r, g2, -g2);
    }
    else
    {
        const float yA = bankB[0].process(sanitize(inL), (149.0f + D * w[0]) * r, g1);
        const float yB = bankB[1].process(sanitize(inR), (197.0f + D * w[1]) * r, -g1);
        yC = bankB[2].process(sanitize(yA), (313.0f + D * w[2]) * r, g2);
        yD = bankB[3].process(sanitize(yB), (439.0f + D * w[3]) * r, -g2);
    }

    VeloraLineBank::write(lineA, yC, ready);
    VeloraLineBank::write(lineB, yD, ready);

    float delay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        const float m = 1.4f * D * ((k & 1) ? w[0] : w[1]);
        delay[k] = kHallTapsA[k] * W + m;
        delay[6 + k] = kHallTapsB[k] * W - m;
    }
    VeloraLineBank::readPairChecked<kWide>(lineA, lineB, delay, taps);
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float a = taps[k];
        const float b = taps[6 + k];
        const float gk = 0.26f * VeloraTables::pow083[k];
        sumL += gk * (a + 0.22f * b);
        sumR += gk * (b - 0.22f * a);
    }
    earlyL = sumL;
    earlyR = sumR;

    float out[8];
    if (ready)
    {
        // The eight tank lines side by side: the same values as the loop below.
        float delay[8], apDelay[8];
        for (int i = 0; i < 8; ++i)
        {
            const float m = i < 4 ? w[i & 3] : -w[i & 3];
            delay[i] = kHallTankSamps[i] * tankScale + (1.0f + 0.15f * static_cast<float>(i)) * tankMod * m;
            apDelay[i] = (89.0f + 23.0f * static_cast<float>(i) + 4.5f * m) * r;
        }
        VeloraLineBank::read8<kWide>(e.fdnLines, delay, out);
        VeloraLineBank::sanitize8(out);
        VeloraLineBank::allpass8<kWide>(bankB + 4, out, apDelay, gi);
        VeloraLineBank::sanitize8(out);
        VeloraLineBank::onePole8<false>(e.fdnDamping, out, dampHz, sr);
        VeloraLineBank::onePole8<true>(e.fdnDcBlock, out, 26.0f, sr);
        VeloraLineBank::sanitize8(out);
    }
    else
    {
        for (int i = 0; i < 8; ++i)
        {
            const float m = i < 4 ? w[i & 3] : -w[i & 3];
            const float delay = kHallTankSamps[i] * tankScale + (1.0f + 0.15f * static_cast<float>(i)) * tankMod * m;
            float o = sanitize(e.fdnLines[i].read(delay));
            o = bankB[4 + i].process(o, (89.0f + 23.0f * static_cast<float>(i) + 4.5f * m) * r, gi);
            out[i] = sanitize(e.fdnDcBlock[i].processHP(e.fdnDamping[i].processLP(sanitize(o), dampHz, sr), 26.0f, sr));
        }
    }
    const float injL = 0.45f * earlyL + yC;
    const float injR = 0.45f * earlyR + yD;
    float mixed[8] = { out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7] };
    hadamard8(mixed);
    const float loopGain = kHallLossPerPass * G;
    if (ready)
        writeHallTank(e.fdnLines, mixed, injL, injR, loopGain);
    else
        for (int i = 0; i < 8; ++i)
            e.fdnLines[i].write(hallTankFeed(i, mixed[i], injL, injR, loopGain));

    lateL = 0.58f * (0.9f * out[0] - 0.76f * out[2] + 0.68f * out[4] - 0.54f * out[6] + 0.32f * out[3]);
    lateR = 0.58f * (0.9f * out[1] - 0.76f * out[3] + 0.68f * out[5] - 0.54f * out[7] + 0.32f * out[2]);
}

template <bool kWide>
VELORA_TANK_BODY void gateAndPlateBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                       float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    VeloraReverbDSP::StudioClassicsState& studioClassics = e.studioClassics;
    const float modSinA = e.modSinA, modCosA = e.modCosA;
    const bool classicLinesReady = e.classicLinesReady;
    VeloraAllpass* const allpassBankA = e.allpassBankA;
    VeloraAllpass* const allpassBankB = e.allpassBankB;
    VeloraDelayLine* const fdnLines = e.fdnLines;
    OnePole6dB* const fdnDamping = e.fdnDamping;
    OnePole6dB* const fdnDcBlock = e.fdnDcBlock;
    ResonantBandpass* const resonators = e.resonators;

    const float sr = blk.sr;
    const float r = blk.rateRatio;
    const float t = blk.decayNorm;
    const float L = blk.decayScale;
    const float G = blk.feedbackGain;
    const float F1 = blk.scaledMacro1, F2 = blk.scaledMacro2, F3 = blk.scaledMacro3;
    VeloraAllpass& lineA = allpassBankA[0];
    VeloraAllpass& lineB = allpassBankA[1];

    if (blk.position == 0)
    {
        // ---- non-linear gate ----
        const float S = (0.85f * t + 0.45f) * F2;
        const float holdTime = std::clamp((0.28f * t + 0.08f) * F2, 0.04f, 0.95f);
        const float drive = 1.8f + 1.4f * F1;
        const float g = std::clamp(0.58f * F3, 0.35f, 0.72f);

        lineA.write(inL);
        lineB.write(inR);

        const float peak = std::max(std::fabs(inL), std::fabs(inR));
        if (peak > kGateThreshold)
        {
            studioClassics.gateHoldSeconds = holdTime;
            studioClassics.gateEnvelope += (1.0f - studioClassics.gateEnvelope) * 0.08f;
        }
        else if (studioClassics.gateHoldSeconds > 0.0f)
        {
            studioClassics.gateHoldSeconds -= 1.0f / sr;
            studioClassics.gateEnvelope += (1.0f - studioClassics.gateEnvelope) * 0.02f;
        }
        else
            studioClassics.gateEnvelope *= blk.classicsGateRelease;

        const float msToSamples = S * 0.001f * sr;
        float delay[32], taps[32];
        for (int k = 0; k < 16; ++k)
        {
            delay[k] = kNonLinTapsMsL[k] * msToSamples;
            delay[16 + k] = kNonLinTapsMsR[k] * msToSamples;
        }
        VeloraLineBank::readPairChecked<kWide>(lineA, lineB, delay, taps);
        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < 16; ++k)
        {
            const float a = taps[k];
            const float b = taps[16 + k];
            const float gk = 0.038f * VeloraTables::pow1118[k];
            const float sk = (k & 1) ? -1.0f : 1.0f;
            sumL += gk * (a + 0.28f * sk * b);
            sumR += gk * (b - 0.28f * sk * a);
        }

        const float gateGain = veloraTanh(studioClassics.gateEnvelope * drive);
        float yL = allpassBankB[0].process(sanitize(sumL), 113.0f * r, g);
        yL = allpassBankB[2].process(sanitize(yL), 296.0f * r, -g);
        float yR = allpassBankB[1].process(sanitize(sumR), 183.0f * r, -g);
        yR = allpassBankB[3].process(sanitize(yR), 479.0f * r, g);
        earlyL = yL * gateGain * 1.15f;
        earlyR = yR * gateGain * 1.15f;

        float netL = 0.0f, netR = 0.0f;
        e.processVeloraFDN(earlyL, earlyR, netL, netR, 0.52f * S, std::min(gateGain * 0.65f * G, 0.86f), 6400.0f * F3,
                           0.8f * r, modSinA, modCosA);
        lateL = netL * gateGain * 1.25f;
        lateR = netR * gateGain * 1.25f;
        return;
    }

    if (blk.position == 1)
    {
        // ---- plate ----
        const float drive = 1.15f + 0.65f * F2;
        const float c = std::clamp(0.64f * F1, 0.42f, 0.74f);
        const float tankScale = (0.68f + 0.42f * L) * r;
        const float modDepth = 1.65f * F3 * r;
        const float dampHz = std::clamp(7200.0f * F3, 2200.0f, 15000.0f);

        // Opposite even-order bias on the two channels.
        const float tL = veloraTanh(drive * inL) + 0.06f * inL * inL;
        const float tR = veloraTanh(drive * inR) - 0.06f * inR * inR;
        const float r1 = resonators[0].process(sanitize(tL), 185.0f, 1.35f, sr);
        const float r2 = resonators[1].process(sanitize(tL), 420.0f, 1.65f, sr);
        const float r3 = resonators[8].process(sanitize(tR), 191.0f, 1.35f, sr);
        const float r4 = resonators[9].process(sanitize(tR), 432.0f, 1.65f, sr);
        float dL = tL + 0.24f * F2 * r1 + 0.18f * r2;
        float dR = tR + 0.24f * F2 * r3 + 0.18f * r4;

        const bool ready = classicLinesReady || plateLinesReady(e);
        for (int k = 0; k < 6; ++k)
        {
            const float h = (k & 1) ? -c : c;
            dL = VeloraLineBank::allpass(allpassBankB[k], sanitize(dL), kPlateDispSampsL[k] * r, h, ready);
            dR = VeloraLineBank::allpass(allpassBankB[6 + k], sanitize(dR), kPlateDispSampsR[k] * r, h, ready);
        }
        earlyL = 0.78f * dL;
        earlyR = 0.78f * dR;

        float out[8];
        if (ready)
        {
            // The eight tank lines side by side: the same values as the loop below.
            float delay[8];
            for (int i = 0; i < 8; ++i)
            {
                const float m = (i & 1) ? modSinA : modCosA;
                delay[i] = kPlateTankLengths[i] * tankScale + (1.0f + 0.12f * static_cast<float>(i)) * modDepth * m;
            }
            VeloraLineBank::read8<kWide>(fdnLines, delay, out);
            VeloraLineBank::sanitize8(out);
            VeloraAllpass* const inner[4] = { &allpassBankB[12], &allpassBankB[13], &allpassBankB[14],
                                              &allpassBankB[15] };
            const float innerDelay[4] = { 37.0f * r, 51.0f * r, 65.0f * r, 79.0f * r };
            const float innerGain[4] = { 0.52f, 0.52f, 0.52f, 0.52f };
            VeloraLineBank::allpass4(inner, out, innerDelay, innerGain);
            VeloraLineBank::onePole8<false>(fdnDamping, out, dampHz, sr);
            VeloraLineBank::onePole8<true>(fdnDcBlock, out, 55.0f, sr);
            VeloraLineBank::sanitize8(out);
        }
        else
        {
            for (int i = 0; i < 8; ++i)
            {
                const float m = (i & 1) ? modSinA : modCosA;
                const float delay = kPlateTankLengths[i] * tankScale
                                    + (1.0f + 0.12f * static_cast<float>(i)) * modDepth * m;
                float o = fdnLines[i].read(delay);
                if (i < 4)
                    o = allpassBankB[12 + i].process(sanitize(o), (37.0f + 14.0f * static_cast<float>(i)) * r, 0.52f);
                out[i] = sanitize(fdnDcBlock[i].processHP(fdnDamping[i].processLP(sanitize(o), dampHz, sr), 55.0f, sr));
            }
        }
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
            sum += out[i];
        const float avg = 0.25f * sum;
        const float inject[8] = {
            dL, dR, dL, dR, kInjectionPhi * dL, kInjectionPhi * dR, kInjectionPhi * dL, kInjectionPhi * dR
        };
        for (int i = 0; i < 8; ++i)
        {
            const float v = 1.06f * veloraTanh(0.94f * (0.36f * inject[i] + G * (avg - out[i])));
            VeloraLineBank::write(fdnLines[i], v, ready);
        }

        lateL = 0.62f * (out[0] - 0.82f * out[2] + 0.618f * out[4] - 0.52f * out[6]);
        lateR = 0.62f * (out[1] - 0.82f * out[3] + 0.618f * out[5] - 0.52f * out[7]);
        return;
    }
}

} // namespace

void VeloraReverbDSP::processStudioClassics(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                            float& lateR)
{
    // Each topology has copies of its own, so the compiler weighs the inlining inside each on its own. The gate and
    // the plate run their baseline copy everywhere: their AVX2 copy measured slower (about 1.2 x the time on the plate).
    if (blk.position == 0 || blk.position == 1)
        gateAndPlateBody<false>(*this, inL, inR, earlyL, earlyR, lateL, lateR);
    else if (classicLinesReady || hallLinesReady(*this))
        VeloraTankCopies::run<processHall<true, true>, processHall<true, false>>(wideTanks, *this, inL, inR, earlyL,
                                                                                 earlyR, lateL, lateR);
    else
        VeloraTankCopies::run<processHall<false, true>, processHall<false, false>>(wideTanks, *this, inL, inR, earlyL,
                                                                                   earlyR, lateL, lateR);
}
