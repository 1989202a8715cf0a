// "5. Penrose Hyperbolic": six stereo tap pairs on golden-angle points of the unit disk, each stretched by the local
// scale of the disk automorphism that carries a moving "horizon" point (pushed out by the input envelope, circling
// with the first modulation oscillator) to the centre; then an eight-line tank in two halves whose pairs are rotated
// against each other by a phason angle that runs faster on transients. Position III adds a swirl stage.
//
// Lines from the shared pools:
//   allpassBankA[0], [1]        the raw input lines, left and right, written as plain delays; the tap pairs read them
//   allpassBankB[0], [1]        the early allpasses, left and right
//   fdnLines[0..3]              the tank's first half (P)
//   fdnLines[4..7]              the tank's second half (Q)
//   allpassBankB[4..7]          one allpass after each line of the first half
//   allpassBankB[8..11]         one allpass after each line of the second half
//   allpassBankB[12], [13]      the swirl stage (position III)
//   fdnDamping[0..7], fdnDcBlock[0..7]   each tank line's damping and DC block

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Near the Fibonacci numbers 610..2584 (lines 0..3) and 764..3236 (lines 4..7), primes chosen so that no sum of two
// lines and no double of a line comes within 1.5 % of another line: with the exact Fibonacci lengths many paths
// through the tank were equally long and their modes piled up into a few ringing tones (samples at 48 kHz).
constexpr float kPenroseParallelSamps[4] = { 593, 1019, 1543, 2671 }; // lines 0..3
constexpr float kPenrosePhasonSamps[4] = { 757, 1277, 2003, 3181 };   // lines 4..7

constexpr float kTankSamps[8] = { kPenroseParallelSamps[0], kPenroseParallelSamps[1], kPenroseParallelSamps[2],
                                  kPenroseParallelSamps[3], kPenrosePhasonSamps[0],   kPenrosePhasonSamps[1],
                                  kPenrosePhasonSamps[2],   kPenrosePhasonSamps[3] };

// Each line's length in eighths of the mean length, lines 0..3 then 4..7 (3, 5, 8, 13, 4, 6, 10, 16): the power, in
// eighths, of its half's gain that makes up each line's gain per pass, so every line loses the same level per second
// and the longest lines no longer outlast the rest.
constexpr VeloraLineBank::LengthEighths kLengthInEighths = VeloraLineBank::lengthsInEighths(kTankSamps);
static_assert(kLengthInEighths.longest() <= VeloraLineBank::kMaxEighths, "no line is longer than twice the mean");

// By voicing (sounding at v = 0, 2, 4): the length, over the mean length, of the line that keeps its half's gain per
// pass, and a lift of the tank damping; they keep each voicing's decay time and brightness as they were before the
// lines were evened out (at v = 0 the cutoff is at the filters' top already).
constexpr float kReferenceOverMean[5] = { 1.0f, 1.0f, 1.0f, 1.04f, 1.08f };
constexpr float kDampingLift[5] = { 1.0f, 1.05f, 1.1f, 1.05f, 1.0f };
constexpr float kTapBases[6] = { 131, 212, 343, 555, 898, 1453 }; // samples at 48 kHz
constexpr float kDiskRadii[8] = { 0.382f, 0.5f, 0.618f, 0.682f, 0.724f, 0.764f, 0.809f, 0.854f };
constexpr float kGoldenAngleRad = 2.39996314f;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kPhiInverse = 0.618034f;
constexpr float kInvSqrt2 = 0.70710677f;
constexpr float kDcBlockHz = 30.0f;
constexpr float kLineLimit = 2.4f;
constexpr float kMaxHorizon = 0.76f;
constexpr float kMinTapSamples = 8.0f;
constexpr float kMinLineSamples = 16.0f;

inline float softLimit(float x) { return std::fabs(x) > kLineLimit ? kLineLimit * std::tanh(x / kLineLimit) : x; }

template <bool kWide>
VELORA_TANK_BODY void penroseHyperbolicBody(VeloraReverbDSP& engine, float inL, float inR, float& earlyL, float& earlyR,
                                            float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = engine.blk;
    const float* const smoothingCoefs = engine.smoothingCoefs;
    const float modPhaseA = engine.modPhaseA;
    const bool classicLinesReady = engine.classicLinesReady;
    VeloraAllpass* const allpassBankA = engine.allpassBankA;
    VeloraAllpass* const allpassBankB = engine.allpassBankB;
    VeloraDelayLine* const fdnLines = engine.fdnLines;
    OnePole6dB* const fdnDamping = engine.fdnDamping;
    OnePole6dB* const fdnDcBlock = engine.fdnDcBlock;
    VeloraReverbDSP::PenroseHyperbolicState& penroseHyperbolic = engine.penroseHyperbolic;

    const int v = blk.voicing;
    const float fv = static_cast<float>(v);
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float L = blk.decayScale;
    const float G = blk.feedbackGain;
    const float F1 = blk.scaledMacro1, F2 = blk.scaledMacro2;

    const float tapSpacing = (0.65f + 0.35f * L) * r;
    const float horizonScale = 1.25f + 0.35f * fv;
    const float phasonBase = 0.35f + 0.25f * fv;
    const float tankScale = (0.82f + 0.12f * fv) * L * r;
    const float c = std::clamp(0.52f * blk.scaledMacro3, 0.25f, 0.72f);
    const float maxRotation = F2 * (0.32f + 0.14f * fv);
    const float dampA = (8400.0f - 750.0f * fv) * kDampingLift[v], dampB = 1.05f * dampA;
    const float gainA = std::min(G, 0.988f), gainB = std::min(0.992f * G, 0.986f);
    const float swirl = std::clamp(0.22f * F1, 0.05f, 0.3f);

    // Envelopes: the fast one pushes the horizon point out, their difference marks transients.
    const float e = 0.5f * (std::fabs(inL) + std::fabs(inR));
    const float fastCoef = e > penroseHyperbolic.fastEnvelope ? smoothingCoefs[0] : smoothingCoefs[9];
    penroseHyperbolic.fastEnvelope += (e - penroseHyperbolic.fastEnvelope) * fastCoef;
    penroseHyperbolic.slowEnvelope += (e - penroseHyperbolic.slowEnvelope) * smoothingCoefs[7];
    const float transient = std::clamp((e - penroseHyperbolic.slowEnvelope) / (penroseHyperbolic.slowEnvelope + 0.005f),
                                       0.0f, 4.0f);

    // Phason phase in double: at high rates its per-sample step is below a float's resolution near 2 pi.
    penroseHyperbolic.phasonPhase += static_cast<double>((3.2f * transient + phasonBase) * F2 / sr);
    if (penroseHyperbolic.phasonPhase >= kTwoPi)
        penroseHyperbolic.phasonPhase -= kTwoPi;
    const float phason = static_cast<float>(penroseHyperbolic.phasonPhase);
    // The four rotation-angle oscillators of the tank, golden angles apart; lane 0 is the phason itself.
    float phasonSin[4];
    {
        static constexpr bool kSines[4] = { false, false, false, false };
        const float args[4] = { phason, kGoldenAngleRad + phason, 2.0f * kGoldenAngleRad + phason,
                                3.0f * kGoldenAngleRad + phason };
        veloraSinCos4(args, kSines, phasonSin);
    }

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    // Horizon point p and the local stretch of the automorphism taking p to the centre, at each disk point.
    const float rho = std::clamp(penroseHyperbolic.fastEnvelope * horizonScale * F1, 0.0f, kMaxHorizon);
    const float px = rho * std::cos(kTwoPiF * modPhaseA), py = rho * std::sin(kTwoPiF * modPhaseA);
    float doppler[8];
    for (int k = 0; k < 8; ++k)
    {
        const float zx = kDiskRadii[k] * VeloraTables::goldenAngle[k];
        const float zy = kDiskRadii[k] * VeloraTables::goldenAngle[8 + k];
        const float re = 1.0f - (px * zx + py * zy);
        const float im = px * zy - py * zx;
        doppler[k] = std::clamp((1.0f - rho * rho) / std::max(re * re + im * im, 0.12f), 0.35f, 2.25f);
    }

    float tapDelay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        tapDelay[k] = std::max(kTapBases[k] * tapSpacing * doppler[k], kMinTapSamples);
        tapDelay[6 + k] = tapDelay[k] * doppler[(k + 3) & 7] * kPhiInverse;
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], tapDelay, taps);

    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float A = taps[k];
        const float B = taps[6 + k];
        const float w = 0.28f * VeloraTables::pow081[k];
        const float cs = VeloraTables::goldenAngle[k], sn = VeloraTables::goldenAngle[8 + k];
        sumL += w * (A * cs - B * sn);
        sumR += w * (A * sn + B * cs);
    }
    earlyL = allpassBankB[0].process(sanitize(sumL), 144.0f * doppler[0] * r, kPhiInverse);
    earlyR = allpassBankB[1].process(sanitize(sumR), 233.0f * doppler[1] * r, -kPhiInverse);

    // The block has checked every classic line already; only an engine driven without it tests its own.
    bool tankReady = true;
    for (int k = 0; k < 8 && !classicLinesReady; ++k)
        tankReady = tankReady && fdnLines[k].isReady() && allpassBankB[4 + k].isReady();
    float P[4], Q[4];
    if (tankReady)
    {
        // The eight lines side by side: the same values as the loop below.
        float delay[8], apDelay[8], apGain[8], y[8];
        for (int k = 0; k < 4; ++k)
        {
            float dP = kPenroseParallelSamps[k] * tankScale * (0.75f + 0.25f * doppler[k]);
            delay[k] = dP > kMinLineSamples ? dP : kMinLineSamples; // also when not a number
            float dQ = kPenrosePhasonSamps[k] * tankScale * (0.75f + 0.25f * doppler[4 + k]);
            delay[4 + k] = dQ > kMinLineSamples ? dQ : kMinLineSamples;
            const float phi = VeloraTables::powPhi035[k];
            apDelay[k] = 67.0f * phi * r;
            apDelay[4 + k] = 83.0f * phi * r;
            apGain[k] = c;
            apGain[4 + k] = -c;
        }
        VeloraLineBank::read8<kWide>(fdnLines, delay, y);
        VeloraLineBank::sanitize8(y);
        VeloraLineBank::allpass8<kWide>(allpassBankB + 4, y, apDelay, apGain);
        for (int k = 0; k < 4; ++k)
        {
            P[k] = y[k];
            Q[k] = y[4 + k];
        }
    }
    else
    {
        for (int k = 0; k < 4; ++k)
        {
            float dP = kPenroseParallelSamps[k] * tankScale * (0.75f + 0.25f * doppler[k]);
            dP = dP > kMinLineSamples ? dP : kMinLineSamples; // also when not a number
            float dQ = kPenrosePhasonSamps[k] * tankScale * (0.75f + 0.25f * doppler[4 + k]);
            dQ = dQ > kMinLineSamples ? dQ : kMinLineSamples;
            const float phi = VeloraTables::powPhi035[k];
            P[k] = allpassBankB[4 + k].process(sanitize(fdnLines[k].read(dP)), 67.0f * phi * r, c);
            Q[k] = allpassBankB[8 + k].process(sanitize(fdnLines[4 + k].read(dQ)), 83.0f * phi * r, -c);
        }
    }

    float fbP[4] = { P[0], P[1], P[2], P[3] };
    if (v == 4)
    {
        const float d1 = (97.0f + 18.0f * phasonSin[0]) * r;
        const float d2 = (131.0f + 18.0f * veloraCos(phason)) * r;
        const float y1 = allpassBankB[12].process(sanitize((P[0] - P[2]) * kInvSqrt2), d1, 0.58f);
        const float y2 = allpassBankB[13].process(sanitize((P[1] - P[3]) * kInvSqrt2), d2, -0.58f);
        const float keep = std::sqrt(1.0f - swirl * swirl);
        const float q0 = Q[0], q1 = Q[1];
        Q[0] = q0 * keep + swirl * y1;
        Q[1] = q1 * keep + swirl * y2;
        // Adding the allpassed differences to Q0, Q1 while the first half still feeds them back copied energy into
        // the loop (a gain of up to about 1.1) and stretched the tail at the top of the decay knob to four times its
        // readout. The swirl is a rotation instead: in the first half's feedback each pair difference it reads is
        // replaced by the rotation's other output (keep y - swirl q), so what the second half gains the first gives
        // up (the allpasses in between are lossless).
        const float c02 = ((y1 * keep - swirl * q0) - (P[0] - P[2]) * kInvSqrt2) * kInvSqrt2;
        const float c13 = ((y2 * keep - swirl * q1) - (P[1] - P[3]) * kInvSqrt2) * kInvSqrt2;
        fbP[0] = P[0] + c02;
        fbP[2] = P[2] - c02;
        fbP[1] = P[1] + c13;
        fbP[3] = P[3] - c13;
    }

    const float halfP = 0.5f * (fbP[0] + fbP[1] + fbP[2] + fbP[3]);
    const float halfQ = 0.5f * (Q[0] + Q[1] + Q[2] + Q[3]);
    float hP[4], hQ[4], power = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        hP[k] = halfP - fbP[k];
        hQ[k] = halfQ - Q[k];
        power += P[k] * P[k] + Q[k] * Q[k];
    }
    const float n = 1.0f / std::sqrt(1.0f + 0.18f * power);
    const float injL = 0.5f * earlyL + inL;
    const float injR = 0.5f * earlyR + inR;

    float x[8], rotSin[4], rotCos[4];
    {
        const float alpha[4] = { maxRotation * phasonSin[0], maxRotation * phasonSin[1], maxRotation * phasonSin[2],
                                 maxRotation * phasonSin[3] };
        veloraSinAndCos4(alpha, rotSin, rotCos);
    }
    for (int j = 0; j < 4; ++j)
    {
        const float ca = rotCos[j], sa = rotSin[j];
        const float hq = hQ[(j + 1) & 3];
        x[j] = sanitize(hP[j] * ca + hq * sa);
        x[4 + j] = sanitize(hq * ca - hP[j] * sa);
    }
    const float dampHz[8] = { dampA, dampA, dampA, dampA, dampB, dampB, dampB, dampB };
    VeloraLineBank::onePole8<false>(fdnDamping, x, dampHz, sr);
    VeloraLineBank::onePole8<true>(fdnDcBlock, x, kDcBlockHz, sr);
    // Each line's gain per pass: its half's gain raised to the line's length over the reference length, normalised.
    const float reference = kReferenceOverMean[v];
    const float baseA = reference == 1.0f ? gainA : veloraExp(std::log(gainA) / reference);
    const float baseB = reference == 1.0f ? gainB : veloraExp(std::log(gainB) / reference);
    float gainsA[8], gainsB[8];
    VeloraLineBank::eighthPowers8(baseA, kLengthInEighths, gainsA);
    VeloraLineBank::eighthPowers8(baseB, kLengthInEighths, gainsB);
    for (int j = 0; j < 4; ++j)
    {
        const float fbA = n * gainsA[j];
        const float fbB = n * gainsB[4 + j];
        const float a = softLimit(0.36f * ((j & 1) ? injR : injL) + fbA * x[j]);
        const float b = softLimit(fbB * x[4 + j]);
        VeloraLineBank::write(fdnLines[j], a, tankReady);
        VeloraLineBank::write(fdnLines[4 + j], b, tankReady);
    }

    lateL = 0.62f * (P[0] - 0.78f * P[2] + 0.618f * P[1] - 0.382f * P[3]);
    lateR = 0.62f * (P[1] - 0.78f * P[3] - 0.618f * P[0] + 0.382f * P[2]);
}

} // namespace

void VeloraReverbDSP::processPenroseHyperbolic(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                               float& lateR)
{
    VeloraTankCopies::run<penroseHyperbolicBody<true>, penroseHyperbolicBody<false>>(wideTanks, *this, inL, inR, earlyL,
                                                                                     earlyR, lateL, lateR);
}
