// "1. Berry Holonomy": a three-component spin vector follows the input (level, spectral tilt, stereo side); the area
// it sweeps each sample turns three holonomy angles, which form a unit quaternion. The quaternion stretches the early
// taps, modulates the tank lengths and rotates the eight tank outputs (two quaternions) inside the feedback loop.
// Positions II and III add modes near 264 Hz, heard beside the tank, and a soft saturation of tank differences fed
// back into it. (Fed back as well, the modes lifted the tank's gain at their own frequencies above the set decay and
// the tail ended as a few ringing tones.)
//
// Lines from the shared pools:
//   resonators[7], [15]         the spin vector's high band (left input) and low band (right input)
//   fdnLastFeed[5..7]           the smoothed spin vector (kept here; the shared network is not run)
//   fdnLastFeed[4]              the smoothed tank level that opens the bump
//   allpassBankA[0], [1]        the raw input lines, left and right, written as plain delays; the early taps read them
//   allpassBankB[0], [2]        the two early allpasses, left
//   allpassBankB[1], [3]        the two early allpasses, right
//   fdnLines[0..7]              the tank
//   allpassBankB[4..11]         one allpass after each tank line, line m through allpassBankB[4 + m]
//   fdnDamping[0..7], fdnDcBlock[0..7]   each tank line's damping and DC block
//   resonators[6], [5], [14], [13]   the four modes (positions II and III)

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/ResonantBandpassLanes.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kQuatLengths[8] = { 631, 1021, 1652, 2673, 787, 1273, 2060, 3333 }; // samples at 48 kHz
constexpr float kTapBases[6] = { 127, 205, 332, 537, 869, 1406 };                   // samples at 48 kHz
constexpr double kMaxAngle = 8.0;
// Half-angle sine and cosine at the maximum, worked out once when the library loads (never on the render thread).
const float kSinHalfMax = veloraSin(0.5f * static_cast<float>(kMaxAngle));
const float kCosHalfMax = veloraCos(0.5f * static_cast<float>(kMaxAngle));
constexpr float kSpinHighHz = 1650.0f, kSpinLowHz = 340.0f;
constexpr float kModeHz = 264.0f;
constexpr float kPhi = 1.618034f;
constexpr float kDcBlockHz = 30.0f;
constexpr float kLineLimit = 2.4f;
constexpr float kMinLineSamples = 16.0f;
constexpr float kBumpLevel = 0.065f, kBumpWidth = 0.045f;

template <bool kWide>
VELORA_TANK_BODY void berryHolonomyBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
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
    VeloraReverbDSP::BerryHolonomyState& berryHolonomy = e.berryHolonomy;

    const int v = blk.voicing;
    const float fv = static_cast<float>(v);
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float L = blk.decayScale;
    const float F1 = blk.scaledMacro1, F3 = blk.scaledMacro3;

    const float tapUnit = (0.68f + 0.32f * L) * r;
    const float holonomyGain = (14.0f + 8.0f * fv) * F1;
    const float maxSweep = 2.5f / sr;
    const float drift[3] = { 0.21f * F1 / sr, 0.34f * F1 / sr, 0.13f * F1 / sr };
    const float recharge = 8.0f / (0.06f * sr);
    const float tankScale = (0.85f + 0.12f * fv) * L * r;
    const float tankMod = (2.8f + 1.4f * fv) * blk.scaledMacro2 * r;
    const float drive = (v == 4 ? 1.55f : 1.15f) * F3;

    // Spin vector: level, spectral tilt and stereo side of the input.
    // The two spin bands side by side: the same samples as each resonator's own process().
    ResonantBandpass* const spinBands[4] = { &resonators[7], &resonators[15], nullptr, nullptr };
    const float spinHz[4] = { kSpinHighHz, kSpinLowHz, kSpinHighHz, kSpinLowHz };
    const float spinQ[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    const float spinIn[4] = { inL, inR, 0.0f, 0.0f };
    float spinOut[4];
    VeloraResonatorLanes::updateResonantBandpass4(spinBands, spinHz, spinQ, sr);
    VeloraResonatorLanes::stepResonantBandpass4(spinBands, spinIn, spinOut);
    const float hi = spinOut[0];
    const float lo = spinOut[1];
    const float side = 0.5f * (inL - inR);
    const float targetIn[4] = { 2.0f * (std::fabs(inL) + std::fabs(inR)), 4.0f * (std::fabs(hi) - std::fabs(lo)),
                                4.0f * side + 0.35f * modSinA, 0.0f };
    float target[4];
    veloraTanh4(targetIn, target);
    float s[3], d[3];
    for (int i = 0; i < 3; ++i)
    {
        const float prev = sanitize(fdnLastFeed[5 + i]);
        s[i] = prev + (target[i] - prev) * smoothingCoefs[3];
        fdnLastFeed[5 + i] = s[i];
        d[i] = s[i] - prev;
    }

    // The area swept by the spin turns the holonomy angles. Angles are doubles: the drift per sample is below a
    // float's resolution near 8 at high rates and would stall.
    const float sweep[3] = { std::clamp((s[1] * d[2] - s[2] * d[1]) * holonomyGain, -maxSweep, maxSweep),
                             std::clamp((s[2] * d[0] - s[0] * d[2]) * holonomyGain, -maxSweep, maxSweep),
                             std::clamp((s[0] * d[1] - s[1] * d[0]) * holonomyGain, -maxSweep, maxSweep) };
    for (int i = 0; i < 3; ++i)
    {
        VeloraReverbDSP::BerryAngle& b = berryHolonomy.angles[i];
        if (b.recharging)
        {
            b.angle += static_cast<double>(recharge);
            if (b.angle >= kMaxAngle)
            {
                b.angle = kMaxAngle;
                b.recharging = false;
            }
        }
        else
        {
            double next = b.angle + static_cast<double>(sweep[i]) + static_cast<double>(drift[i]);
            if (!std::isfinite(next))
                next = 0.0;
            if (next < 0.0)
            {
                b.angle = 0.0;
                b.recharging = true;
            }
            else
                b.angle = std::min(next, kMaxAngle);
        }
    }

    // Rotation theta0 about x, then theta1 about y, then theta2 about z, as a unit quaternion.
    // The drift holds the angles at their maximum most of the time; there the half-angle sine and cosine are the
    // same values every sample, worked out once.
    float S[4] = { kSinHalfMax, kSinHalfMax, kSinHalfMax, kSinHalfMax };
    float C[4] = { kCosHalfMax, kCosHalfMax, kCosHalfMax, kCosHalfMax };
    if (berryHolonomy.angles[0].angle != kMaxAngle || berryHolonomy.angles[1].angle != kMaxAngle
        || berryHolonomy.angles[2].angle != kMaxAngle)
    {
        const float half[4] = { 0.5f * static_cast<float>(berryHolonomy.angles[0].angle),
                                0.5f * static_cast<float>(berryHolonomy.angles[1].angle),
                                0.5f * static_cast<float>(berryHolonomy.angles[2].angle), 0.0f };
        veloraSinAndCos4(half, S, C);
    }
    float qw = C[0] * C[1] * C[2] + S[0] * S[1] * S[2];
    float qx = S[0] * C[1] * C[2] - C[0] * S[1] * S[2];
    float qy = C[0] * S[1] * C[2] + S[0] * C[1] * S[2];
    float qz = C[0] * C[1] * S[2] - S[0] * S[1] * C[2];
    const float norm = 1.0f / std::sqrt(std::max(qw * qw + qx * qx + qy * qy + qz * qz, 0.000001f));
    qw *= norm;
    qx *= norm;
    qy *= norm;
    qz *= norm;

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    float tapDelay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        const float tap = kTapBases[k] * tapUnit;
        tapDelay[k] = (1.0f + 0.015f * qx) * tap;
        tapDelay[6 + k] = (1.0f - 0.015f * qy) * 1.038f * tap;
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], tapDelay, taps);

    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float A = taps[k];
        const float B = taps[6 + k];
        const float w = 0.25f * VeloraTables::pow081[k];
        sumL += w * (A + 0.35f * qz * B);
        sumR += w * (B - 0.35f * qz * A);
    }
    const float eL = VeloraLineBank::allpass(allpassBankB[0], sanitize(sumL), (144.0f + 4.0f * qx) * r, 0.618034f,
                                             classicLinesReady);
    earlyL = VeloraLineBank::allpass(allpassBankB[2], sanitize(eL), 377.0f * r, 0.5f, classicLinesReady);
    const float eR = VeloraLineBank::allpass(allpassBankB[1], sanitize(sumR), (233.0f - 4.0f * qy) * r, -0.618034f,
                                             classicLinesReady);
    earlyR = VeloraLineBank::allpass(allpassBankB[3], sanitize(eR), 463.0f * r, -0.5f, classicLinesReady);

    float o[8];
    // The block has checked every classic line already; only an engine driven without it tests its own.
    bool tankReady = true;
    for (int m = 0; m < 8 && !classicLinesReady; ++m)
        tankReady = tankReady && fdnLines[m].isReady() && allpassBankB[4 + m].isReady();
    if (tankReady)
    {
        // The eight lines side by side: the same values as the loop below.
        float delay[8], apDelay[8], apGain[8];
        for (int m = 0; m < 8; ++m)
        {
            const float sigma = m < 4 ? 1.0f : -1.0f;
            const float mod = (m & 1) ? qx : qy;
            delay[m] = std::max(kQuatLengths[m] * tankScale + sigma * mod * tankMod, kMinLineSamples);
            apDelay[m] = (53.0f + 17.0f * static_cast<float>(m) + 2.5f * qw * sigma) * r;
            apGain[m] = 0.52f * sigma;
        }
        VeloraLineBank::read8<kWide>(fdnLines, delay, o);
        VeloraLineBank::sanitize8(o);
        VeloraLineBank::allpass8<kWide>(allpassBankB + 4, o, apDelay, apGain);
        VeloraLineBank::sanitize8(o);
    }
    else
    {
        for (int m = 0; m < 8; ++m)
        {
            const float sigma = m < 4 ? 1.0f : -1.0f;
            const float mod = (m & 1) ? qx : qy;
            const float delay = std::max(kQuatLengths[m] * tankScale + sigma * mod * tankMod, kMinLineSamples);
            const float x = sanitize(fdnLines[m].read(delay));
            o[m] = sanitize(allpassBankB[4 + m].process(
                x, (53.0f + 17.0f * static_cast<float>(m) + 2.5f * qw * sigma) * r, 0.52f * sigma));
        }
    }
    float power = 0.0f;
    for (int m = 0; m < 8; ++m)
        power += o[m] * o[m];

    // The tank level opens a "bump" that brightens the damping and strengthens the modes around one loudness.
    const float prevLevel = sanitize(fdnLastFeed[4]);
    const float level = prevLevel + (std::sqrt(power / 8.0f) - prevLevel) * smoothingCoefs[6];
    fdnLastFeed[4] = level;
    const float dev = (level - kBumpLevel) / kBumpWidth;
    const float bump = veloraExp(-std::min(dev * dev, 20.0f));

    float modalL = 0.0f, modalR = 0.0f;         // modes and saturation: the output's share
    float saturatedL = 0.0f, saturatedR = 0.0f; // saturation alone: the tank's share
    if (v >= 2)
    {
        const float f = kModeHz * (1.0f + 0.14f * qz);
        const float q = 1.9f + 1.4f * bump;
        // The four modes side by side: the same coefficients and samples as each resonator's own process().
        ResonantBandpass* const modes[4] = { &resonators[6], &resonators[5], &resonators[14], &resonators[13] };
        const float modeHz[4] = { f, 2.0f * f, kPhi * f, 2.0f * f };
        const float modeQ[4] = { q, 2.1f, q, 2.1f };
        VeloraResonatorLanes::updateResonantBandpass4(modes, modeHz, modeQ, sr);
        const float modeIn[4] = { sanitize(o[0] + o[2]), sanitize(o[1] + o[3]), sanitize(o[4] + o[6]),
                                  sanitize(o[5] + o[7]) };
        float modeOut[4];
        VeloraResonatorLanes::stepResonantBandpass4(modes, modeIn, modeOut);
        const float m1 = modeOut[0], m2 = modeOut[1], m3 = modeOut[2], m4 = modeOut[3];
        const float sat = 0.2f + 0.18f * bump;
        const float softL = sat * veloraTanh(drive * (o[0] - o[5]));
        const float softR = sat * veloraTanh(drive * (o[4] - o[1]));
        saturatedL = F3 * softL;
        saturatedR = F3 * softR;
        modalL = F3 * (0.28f * (m1 + 0.65f * m2) + softL);
        modalR = F3 * (0.28f * (m3 + 0.65f * m4) + softR);
    }

    // Householder reflection of the eight outputs, then both halves rotated by the quaternion (left product).
    float mean = 0.0f;
    for (const float om : o)
        mean += om;
    mean *= 0.25f;
    float h[8];
    for (int m = 0; m < 8; ++m)
        h[m] = mean - o[m];
    float fb[8];
    for (int half = 0; half < 2; ++half)
    {
        const float* g = h + 4 * half;
        float* out = fb + 4 * half;
        out[0] = qw * g[0] - qx * g[1] - qy * g[2] - qz * g[3];
        out[1] = qw * g[1] + qx * g[0] + qy * g[3] - qz * g[2];
        out[2] = qw * g[2] - qx * g[3] + qy * g[0] + qz * g[1];
        out[3] = qw * g[3] + qx * g[2] - qy * g[1] + qz * g[0];
    }

    const float beta = v >= 2 ? 1.0f - (0.045f + 0.04f * bump) : 1.0f;
    const float dampHz = 6800.0f + 2800.0f * bump - 450.0f * fv;
    const float injL = 0.5f * earlyL + inL;
    const float injR = 0.5f * earlyR + inR;
    const float G = blk.feedbackGain;
    float y[8];
    for (int l = 0; l < 8; ++l)
    {
        const bool odd = (l & 1) != 0;
        const float sgn = (l & 2) ? -1.0f : 1.0f; // lines 2, 3, 6, 7
        const float half = l >= 4 ? 0.618034f : 1.0f;
        y[l] = sanitize(fb[l] * beta + sgn * (odd ? saturatedR : saturatedL) * 0.075f * half);
    }
    VeloraLineBank::onePole8<false>(fdnDamping, y, dampHz, sr);
    VeloraLineBank::onePole8<true>(fdnDcBlock, y, kDcBlockHz, sr);
    for (int l = 0; l < 8; ++l)
    {
        const bool odd = (l & 1) != 0;
        const float half = l >= 4 ? 0.618034f : 1.0f;
        float z = sanitize(G * y[l] + 0.35f * (odd ? injR : injL) * half);
        if (std::fabs(z) > kLineLimit)
            z = kLineLimit * std::tanh(z / kLineLimit);
        VeloraLineBank::write(fdnLines[l], z, tankReady);
    }

    const float QL = 0.58f * (o[0] - 0.78f * o[2] + 0.382f * o[4]);
    const float QR = 0.58f * (o[4] - 0.78f * o[6] - 0.382f * o[0]);
    const float PL = 0.58f * (o[1] - 0.78f * o[3] + 0.382f * o[5]);
    const float PR = 0.58f * (o[5] - 0.78f * o[7] - 0.382f * o[1]);
    const float ML = QL + 0.5f * PR;
    const float MR = QR - 0.5f * PL;
    const float corr = 2.0f * (PL * PR + QL * QR) / std::sqrt(PL * PL + PR * PR + QL * QL + QR * QR + 0.02f);
    const float delta = 0.28f * (ML - MR) * corr;
    lateL = 0.45f * modalL + ML + delta;
    lateR = 0.45f * modalR + MR - delta;
}

} // namespace

void VeloraReverbDSP::processBerryHolonomy(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                           float& lateR)
{
    VeloraTankCopies::run<berryHolonomyBody<true>, berryHolonomyBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR,
                                                                             lateL, lateR);
}
