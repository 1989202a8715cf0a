// "4. Mobius Cascade": two groups of four lines that feed each other, group B returning to group A through a mirror
// mix that sends each line straight, to its mirror partner or to its partner inverted, steered by a chiral twist
// measured from the stereo imbalance of the input. A kicked-rotor phase pair drives every modulation. In front, six
// golden-ratio tap pairs whose odd taps cross between the channels by the same twist, and one allpass per side.
//
// Lines from the shared pools:
//   resonators[7], [15]         the chirality detectors, on the left and on the right input
//   fdnLastFeed[6], [7]         the kicked rotor's angle and momentum (kept here; the shared network is not run)
//   allpassBankA[0], [1]        the raw input lines, left and right, written as plain delays; the tap pairs read them
//   allpassBankB[0], [1]        the early allpasses, left and right
//   fdnLines[0..3]              group A of the tank
//   fdnLines[4..7]              group B of the tank
//   allpassBankB[4..7]          one allpass after each line of group A
//   allpassBankB[8..11]         one allpass after each line of group B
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
constexpr float kTapBases[6] = { 113, 183, 296, 479, 775, 1254 };                 // samples at 48 kHz
constexpr float kLineBases[8] = { 677, 1095, 1772, 2867, 839, 1357, 2196, 3553 }; // lines 0..3 group A, 4..7 group B
constexpr float kRightTapStretch = 1.09016991f;
constexpr float kResonatorLeftHz = 1450.0f;
constexpr float kResonatorRightHz = 896.149292f;
constexpr float kResonatorQ = 1.4f;
constexpr float kPhiInverse = 0.618033886f;
constexpr float kDcBlockHz = 32.0f;
constexpr float kLineLimit = 2.4f;
constexpr float kSecondGroupGain = 0.618034005f;
constexpr float kMinTapSamples = 8.0f;
constexpr float kMinLineSamples = 16.0f;
constexpr float kOutGain = 0.58f;
constexpr float kOutMirror = 0.617999971f, kOutFar = 0.779999971f;

inline float softLimit(float x) { return std::fabs(x) > kLineLimit ? kLineLimit * std::tanh(x / kLineLimit) : x; }

template <bool kWide>
VELORA_TANK_BODY void mobiusCascadeBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                        float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const float* const smoothingCoefs = e.smoothingCoefs;
    const float modSinA = e.modSinA;
    const bool classicLinesReady = e.classicLinesReady;
    VeloraAllpass* const allpassBankA = e.allpassBankA;
    VeloraAllpass* const allpassBankB = e.allpassBankB;
    VeloraDelayLine* const fdnLines = e.fdnLines;
    float* const fdnLastFeed = e.fdnLastFeed;
    OnePole6dB* const fdnDamping = e.fdnDamping;
    OnePole6dB* const fdnDcBlock = e.fdnDcBlock;
    ResonantBandpass* const resonators = e.resonators;
    VeloraReverbDSP::MobiusCascadeState& mobiusCascade = e.mobiusCascade;

    const float fv = static_cast<float>(blk.voicing);
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float L = blk.decayScale;
    const float s1 = blk.scaledMacro1, s2 = blk.scaledMacro2;

    const float tapScale = (0.65f + 0.35f * L) * r;
    const float lineScale = (0.78f + 0.14f * fv) * L * r;
    const float lineDepth = (3.5f + 1.8f * fv) * r;
    const float chiralGain = (18.0f + 12.0f * fv) * s1;
    const float beta = (0.8f + 0.6f * fv) * s1 / sr;
    const float step = (2.2f + 0.8f * fv) * s2 / sr;
    const float dampBaseHz = 7800.0f - 850.0f * fv;
    const float kappa = (0.14f + 0.08f * fv) * blk.scaledMacro3;
    const float lambda = blk.mobiusLogFeedback;

    // Chirality detectors: two fixed resonances whose stereo imbalance twists the loop.
    const float dm = resonators[7].process(inL, kResonatorLeftHz, kResonatorQ, sr);
    const float mu = resonators[15].process(inR, kResonatorRightHz, kResonatorQ, sr);
    const float level = std::fabs(mu) + std::fabs(dm);
    mobiusCascade.envelope += (level - mobiusCascade.envelope)
                              * (level > mobiusCascade.envelope ? smoothingCoefs[1] : smoothingCoefs[8]);
    const float env = mobiusCascade.envelope;

    const float imbalance = (dm * dm - mu * mu) * 0.617999971f + (inL * inL - inR * inR);
    const float q = veloraTanh(0.35f * modSinA + chiralGain * imbalance);
    const float tau = mobiusCascade.twist * (1.0f - beta) + q * beta;
    const float t = std::clamp(tau, -1.0f, 1.0f);
    mobiusCascade.twist = t;
    const float straight = std::fabs(tau) <= 1.0f ? 1.0f - std::fabs(tau) : 0.0f;

    // Kicked rotor: the momentum takes a kick from the sine of the angle, the angle advances by the momentum.
    float theta1 = fdnLastFeed[6], theta2 = fdnLastFeed[7];
    const float kick = (kPhiInverse + 2.5f * env + 0.25f * fv) * s2;
    theta2 += std::sin(theta1) * kick * step;
    if (theta2 > kTwoPiF)
        theta2 -= kTwoPiF;
    if (theta2 < -kTwoPiF)
        theta2 += kTwoPiF;
    theta1 += (theta2 + kPhiInverse) * step;
    if (theta1 >= kTwoPiF)
        theta1 -= kTwoPiF;
    if (theta1 < 0.0f)
        theta1 += kTwoPiF;
    theta1 = sanitize(theta1);
    theta2 = sanitize(theta2);
    fdnLastFeed[6] = theta1;
    fdnLastFeed[7] = theta2;
    // The sines and cosines of both phases and of the mirror angle (used further down) in one go.
    const float mirror = (0.5f * t + 0.5f) * kPiF;
    float sines[4], cosines[4];
    {
        const float angles[4] = { theta1, theta2, mirror, 0.0f };
        veloraSinAndCos4(angles, sines, cosines);
    }
    const float sin1 = sines[0], cos1 = cosines[0];
    const float sin2 = sines[1], cos2 = cosines[1];

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    float tapDelay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        tapDelay[k] = std::max(tapScale * kTapBases[k] + 14.0f * r * ((k & 1) ? sin1 : sin2), kMinTapSamples);
        tapDelay[6 + k] = tapDelay[k] * kRightTapStretch;
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], tapDelay, taps);

    // Early tap pairs: even taps keep their side, odd taps cross by the twist.
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float xL = taps[k];
        const float xR = taps[6 + k];
        const float g = VeloraTables::pow079[k];
        if (k & 1)
        {
            sumL += g * (t * xR - straight * xL);
            sumR += g * (t * xL + straight * xR);
        }
        else
        {
            sumL += g * xL;
            sumR += g * xR;
        }
    }
    earlyL = VeloraLineBank::allpass(allpassBankB[0], sanitize(0.28f * sumL), (137.0f + 6.0f * sin1) * r, 0.5f * t,
                                     classicLinesReady);
    earlyR = VeloraLineBank::allpass(allpassBankB[1], sanitize(0.28f * sumR), (223.0f + 6.0f * sin2) * r, -0.5f * t,
                                     classicLinesReady);

    const float jL = 0.34f * (0.45f * earlyL + inL);
    const float jR = 0.34f * (0.45f * earlyR + inR);

    const float lineMod[8] = { cos1, sin1, cos1, sin1, cos2, sin2, cos2, sin2 };
    // The block has checked every classic line already; only an engine driven without it tests its own.
    bool tankReady = true;
    for (int k = 0; k < 8 && !classicLinesReady; ++k)
        tankReady = tankReady && fdnLines[k].isReady() && allpassBankB[4 + k].isReady();
    float y[8];
    float u[4], w[4];
    float energy = 0.0f;
    if (tankReady)
    {
        // The eight lines side by side: the same values as the loops below.
        float delay[8], apDelay[8], apGain[8];
        for (int k = 0; k < 8; ++k)
            delay[k] = std::max(lineScale * kLineBases[k] + lineDepth * lineMod[k], kMinLineSamples);
        for (int k = 0; k < 4; ++k)
        {
            const float sigma = (k & 1) ? -1.0f : 1.0f;
            const float fk = static_cast<float>(k);
            apGain[k] = std::clamp(0.48f * cos1 - sigma * 0.22f * sin2, -0.72f, 0.72f);
            apGain[4 + k] = std::clamp(0.48f * cos2 + sigma * 0.22f * sin1, -0.72f, 0.72f);
            apDelay[k] = (43.0f + 29.0f * fk + 5.0f * sin1) * r;
            apDelay[4 + k] = (53.0f + 31.0f * fk + 5.0f * sin2) * r;
        }
        VeloraLineBank::read8<kWide>(fdnLines, delay, y);
        VeloraLineBank::sanitize8(y);
        for (int k = 0; k < 8; ++k)
            energy += y[k] * y[k];
        VeloraLineBank::allpass8<kWide>(allpassBankB + 4, y, apDelay, apGain);
        for (int k = 0; k < 4; ++k)
        {
            u[k] = y[k];
            w[k] = y[4 + k];
        }
    }
    else
    {
        for (int k = 0; k < 8; ++k)
        {
            const float delay = std::max(lineScale * kLineBases[k] + lineDepth * lineMod[k], kMinLineSamples);
            y[k] = sanitize(fdnLines[k].read(delay));
            energy += y[k] * y[k];
        }
        for (int k = 0; k < 4; ++k)
        {
            const float sigma = (k & 1) ? -1.0f : 1.0f;
            const float fk = static_cast<float>(k);
            const float hu = std::clamp(0.48f * cos1 - sigma * 0.22f * sin2, -0.72f, 0.72f);
            const float hw = std::clamp(0.48f * cos2 + sigma * 0.22f * sin1, -0.72f, 0.72f);
            u[k] = allpassBankB[4 + k].process(sanitize(y[k]), (43.0f + 29.0f * fk + 5.0f * sin1) * r, hu);
            w[k] = allpassBankB[8 + k].process(sanitize(y[4 + k]), (53.0f + 31.0f * fk + 5.0f * sin2) * r, hw);
        }
    }

    // Householder reflection within each group, then a rotation of one pair per group by the phase.
    const float halfU = 0.5f * (u[0] + u[1] + u[2] + u[3]);
    const float halfW = 0.5f * (w[0] + w[1] + w[2] + w[3]);
    for (int k = 0; k < 4; ++k)
    {
        u[k] = halfU - u[k];
        w[k] = halfW - w[k];
    }
    const float u0 = u[0] * cos1 - u[1] * sin1, u1 = u[0] * sin1 + u[1] * cos1;
    u[0] = u0;
    u[1] = u1;
    const float w2 = w[2] * cos1 - w[3] * sin1, w3 = w[2] * sin1 + w[3] * cos1;
    w[2] = w2;
    w[3] = w3;

    // Damping darkens as the tank fills.
    const float cutoff = std::clamp(dampBaseHz / (1.0f + kappa * std::min(energy, 8.0f)), 900.0f, 14000.0f);
    {
        float x[8], cutoffs[8];
        for (int k = 0; k < 4; ++k)
        {
            x[k] = u[k];
            x[4 + k] = w[k];
            cutoffs[k] = cutoff;
            cutoffs[4 + k] = 0.92f * cutoff;
        }
        VeloraLineBank::onePole8<false>(fdnDamping, x, cutoffs, sr);
        VeloraLineBank::onePole8<true>(fdnDcBlock, x, kDcBlockHz, sr);
        for (int k = 0; k < 4; ++k)
        {
            u[k] = x[k];
            w[k] = x[4 + k];
        }
    }

    const float g = std::clamp(veloraExp((1.0f + 0.18f * kappa * energy) * lambda), 0.12f, 0.9935f);
    const float sinM = sines[2], cosM = cosines[2];
    // Mirror mix of group B on its way back to group A: straight at t = 0, mirrored (line k takes line 3 - k) at
    // t = -1, mirrored and inverted at t = +1. The plain blend sin(phi) I + cos(phi) J has gains up to sqrt 2 between
    // those settings and made the tank ring on at the limiter after a loud one-sided input, so the blend is a
    // rotation instead: for t < 0 the mirror-odd part (w_k - w_3-k) turns by |t| pi, for t > 0 the mirror-even part
    // (w_k + w_3-k) does. Energy is kept at every twist and the three pure settings are exactly as before.
    const float turnCos = sinM * sinM - cosM * cosM;     // cos(|t| pi)
    const float turnSin = 2.0f * sinM * std::fabs(cosM); // sin(|t| pi)
    float even0 = w[0] + w[3], even1 = w[1] + w[2];
    float odd0 = w[0] - w[3], odd1 = w[1] - w[2];
    float& turn0 = t < 0.0f ? odd0 : even0;
    float& turn1 = t < 0.0f ? odd1 : even1;
    const float r0 = turn0 * turnCos - turn1 * turnSin;
    const float r1 = turn0 * turnSin + turn1 * turnCos;
    turn0 = r0;
    turn1 = r1;
    const float mirrored[4] = { 0.5f * (even0 + odd0), 0.5f * (even1 + odd1), 0.5f * (even1 - odd1),
                                0.5f * (even0 - odd0) };

    for (int k = 0; k < 4; ++k)
    {
        const bool even = (k & 1) == 0;
        const float injA = even ? jL * (1.0f + 0.25f * cos1) : jR * (1.0f + 0.25f * sin1);
        const float injB = kSecondGroupGain * (even ? jR * (1.0f + 0.25f * cos2) : jL * (1.0f + 0.25f * sin2));
        const float a = softLimit(g * mirrored[k] + injA);
        const float b = softLimit(g * u[k] + injB);
        VeloraLineBank::write(fdnLines[k], a, tankReady);
        VeloraLineBank::write(fdnLines[4 + k], b, tankReady);
    }

    const float P = kOutGain * (w[0] - kOutFar * w[2] + kOutMirror * u[1] - 0.5f * u[3]);
    const float Q = kOutGain * (u[0] - kOutFar * u[2] + kOutMirror * w[1] - 0.5f * w[3]);
    const float sinRho = 0.22f * sinM;
    const float cosRho = std::sqrt(1.0f - sinRho * sinRho);
    const float P2 = P * cosRho - Q * sinRho;
    const float Q2 = Q * cosRho + P * sinRho;
    const float mid = 0.5f * (P2 + Q2);
    const float side = 0.5f * (Q2 - P2) * (0.8f + 0.2f * std::fabs(cosM));
    lateL = 0.84f * (mid + side);
    lateR = 0.84f * (mid - side);
}

} // namespace

void VeloraReverbDSP::processMobiusCascade(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                           float& lateR)
{
    VeloraTankCopies::run<mobiusCascadeBody<true>, mobiusCascadeBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR,
                                                                             lateL, lateR);
}
