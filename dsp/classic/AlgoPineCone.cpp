// "3. Indigo Pine Cone": an eight-node ring of delay lines whose lengths follow a discrete curvature flow driven by
// the ring's own energy, with occasional "surgery" that resets a pinched node; golden-angle early reflections in
// front, caustic and torus resonances heard beside the ring.
//
// The resonances listen to the ring but are no longer fed back into it: in the loop they lifted the ring's gain at
// their own frequencies above the set decay, and the tail ended as one or two ringing tones. Each line's gain per
// pass is the feedback raised to its length over a reference length, so every line loses the same level per second
// and the longest lines no longer outlast the rest; the reference length of each voicing keeps the decay time it had.
//
// Lines from the shared pools:
//   allpassBankA[0], [1]        the raw input lines, left and right, written as plain delays; the early taps read them
//   allpassBankB[0], [1]        the early allpasses, left and right
//   fdnLines[0..7]              the ring's eight nodes (edges), each read at two taps
//   allpassBankB[4..11]         one allpass after each node, node k through allpassBankB[4 + k]
//   fdnDamping[0..7], fdnDcBlock[0..7]   each node's damping and DC block on its way back into the ring
//   resonators[3], [11]         the caustic pair, left and right
//   resonators[4], [12]         the torus pair, left and right (positions II and III)

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/ResonantBandpassLanes.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBaseTaps[6] = { 109, 177, 286, 463, 749, 1212 };                // samples at 48 kHz
constexpr float kBaseEdges[8] = { 587, 950, 1537, 2487, 733, 1186, 1919, 3105 }; // samples at 48 kHz
constexpr float kGoldenAngleRad = 2.39996314f;
constexpr float kPhi = 1.61803401f;
constexpr float kQuarterPi = 0.785398f;
constexpr float kMinTapSamples = 9.0f;
constexpr float kMinEdgeSamples = 18.0f;
constexpr float kEarlyAllpassGain = 0.58f;
constexpr float kDcBlockHz = 28.0f;
constexpr float kRingLimit = 2.3f;
constexpr float kSecondHalfGain = 0.618034005f;
constexpr int kFlowEverySamples = 8;
constexpr float kMinCurvature = 0.4f, kMaxCurvature = 1.9f;
constexpr float kSurgeryThreshold = 0.47f;
constexpr float kSurgeryLockout = 0.08f;
constexpr float kSurgeryBlendOn = 0.45f;

// Each edge in eighths of the mean edge (3, 5, 8, 13, 4, 6, 10, 16).
constexpr VeloraLineBank::LengthEighths kEdgeInEighths = VeloraLineBank::lengthsInEighths(kBaseEdges);
static_assert(kEdgeInEighths.longest() <= VeloraLineBank::kMaxEighths, "no edge is longer than twice the mean");

// By voicing (sounding at v = 0, 2, 4): the edge, over the mean edge, whose line keeps the feedback as its gain per
// pass, and a lift of the ring damping. The first keeps each voicing's decay time; the second gives back the highs
// the tail kept while its longest lines, damped least often, outlasted the rest.
constexpr float kReferenceOverMeanEdge[5] = { 1.24f, 1.38f, 1.52f, 1.56f, 1.6f };
constexpr float kDampingLift[5] = { 1.06f, 1.13f, 1.2f, 1.15f, 1.1f };

template <bool kWide>
VELORA_TANK_BODY void pineConeBody(VeloraReverbDSP& engine, float inL, float inR, float& earlyL, float& earlyR,
                                   float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = engine.blk;
    VeloraReverbDSP::PineConeState& pineCone = engine.pineCone;
    const float* const smoothingCoefs = engine.smoothingCoefs;
    const float modSinA = engine.modSinA, modCosA = engine.modCosA;
    const bool classicLinesReady = engine.classicLinesReady;
    VeloraAllpass* const allpassBankA = engine.allpassBankA;
    VeloraAllpass* const allpassBankB = engine.allpassBankB;
    VeloraDelayLine* const fdnLines = engine.fdnLines;
    OnePole6dB* const fdnDamping = engine.fdnDamping;
    OnePole6dB* const fdnDcBlock = engine.fdnDcBlock;
    ResonantBandpass* const resonators = engine.resonators;

    const int v = blk.voicing;
    const float fv = static_cast<float>(v);
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float s1 = blk.scaledMacro1;
    const float a = modSinA, a2 = modCosA;
    const float k35 = smoothingCoefs[5];
    const float k22 = smoothingCoefs[4];

    const float tapScale = (0.62f + 0.38f * blk.decayScale) * r;
    const float edgeScale = (0.78f + 0.14f * fv) * blk.decayScale * r;
    const float flowRate = (0.95f * fv + 1.35f) * s1 * 8.0f / sr;
    const float energyGain = (3.8f * fv + 4.8f) * s1;
    const float dampBaseHz = (6800.0f - 480.0f * fv) * kDampingLift[v];
    const float torusGain = 0.4f * blk.scaledMacro3;

    float* c = pineCone.curvature;
    float* target = pineCone.curvatureTarget;
    for (int i = 0; i < 8; ++i)
        c[i] += (target[i] - c[i]) * k35;

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    float tapDelay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        tapDelay[k] = std::max(c[k] * kBaseTaps[k] * tapScale, kMinTapSamples);
        tapDelay[6 + k] = std::max(kBaseTaps[k] * c[(k + 3) & 7] * tapScale, kMinTapSamples);
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], tapDelay, taps);

    // Golden-angle cluster: each tap pair is rotated by a curvature-bent multiple of the golden angle.
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float xL = taps[k];
        const float xR = taps[6 + k];
        const float g = std::clamp(1.3f - 0.4f * c[k], 0.55f, 1.55f) * VeloraTables::pow080[k] * 0.23f;
        const float theta = (0.3f * c[k] + 0.7f) * static_cast<float>(k) * kGoldenAngleRad;
        // The first pair's angle is a zero (of either sign), whose cosine is 1 and sine the zero itself.
        float cs = 1.0f, sn = theta;
        if (k != 0 || theta != 0.0f)
        {
            cs = std::cos(theta);
            sn = std::sin(theta);
        }
        sumL += g * (xL * cs - xR * sn);
        sumR += g * (xR * cs + xL * sn);
    }
    // Lines the block found ready run inline without their own test (the same values as process()).
    earlyL = VeloraLineBank::allpass(allpassBankB[0], sanitize(sumL), c[0] * 139.0f * r, kEarlyAllpassGain,
                                     classicLinesReady);
    earlyR = VeloraLineBank::allpass(allpassBankB[1], sanitize(sumR), c[1] * 227.0f * r, -kEarlyAllpassGain,
                                     classicLinesReady);

    // Ring read: two taps per line, blended toward the opposite node's length while a surgery heals.
    const float p = pineCone.surgeryBlend;
    float y[8], e[8];
    // The block has checked every classic line already; only an engine driven without it tests its own.
    bool ringReady = true;
    for (int k = 0; k < 8 && !classicLinesReady; ++k)
        ringReady = ringReady && fdnLines[k].isReady() && allpassBankB[4 + k].isReady();
    if (ringReady)
    {
        // The eight lines side by side: the same values as the loop below.
        float near[8], far[8], apDelay[8], apGain[8];
        for (int k = 0; k < 8; ++k)
        {
            const float m = ((k & 1) ? a : a2) * 1.6f * r * s1;
            near[k] = std::max(kBaseEdges[k] * c[k] * edgeScale + m, kMinEdgeSamples);
            far[k] = std::max(kBaseEdges[k] * c[(k + 4) & 7] * edgeScale - m, kMinEdgeSamples);
            apDelay[k] = (17.0f * static_cast<float>(k) + 51.0f) * c[k] * r;
            apGain[k] = std::clamp(0.7f - 0.48f * c[k], -0.72f, 0.72f);
        }
        float x1[8], x2[8];
        VeloraLineBank::read8<kWide>(fdnLines, near, x1);
        VeloraLineBank::read8<kWide>(fdnLines, far, x2);
        for (int k = 0; k < 8; ++k)
            y[k] = p * 0.55f * x2[k] + x1[k] * (1.0f - 0.55f * p);
        VeloraLineBank::sanitize8(y);
        VeloraLineBank::allpass8<kWide>(allpassBankB + 4, y, apDelay, apGain);
        for (int k = 0; k < 8; ++k)
            e[k] = y[k] * y[k];
    }
    else
    {
        for (int k = 0; k < 8; ++k)
        {
            const float m = ((k & 1) ? a : a2) * 1.6f * r * s1;
            const float x1 = fdnLines[k].read(std::max(kBaseEdges[k] * c[k] * edgeScale + m, kMinEdgeSamples));
            const float x2 = fdnLines[k].read(
                std::max(kBaseEdges[k] * c[(k + 4) & 7] * edgeScale - m, kMinEdgeSamples));
            const float u = sanitize(p * 0.55f * x2 + x1 * (1.0f - 0.55f * p));
            const float h = std::clamp(0.7f - 0.48f * c[k], -0.72f, 0.72f);
            y[k] = allpassBankB[4 + k].process(u, (17.0f * static_cast<float>(k) + 51.0f) * c[k] * r, h);
            e[k] = y[k] * y[k];
        }
    }

    // Curvature flow, one sample in eight.
    const int32_t count = pineCone.flowCounter++;
    if (count >= kFlowEverySamples - 1)
    {
        pineCone.flowCounter = 0;
        float proposal[8];
        int candidate = -1;
        float total = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            const float l = c[(i + 7) & 7], q = c[i], n = c[(i + 1) & 7];
            const float curvature = ((l + n) * -0.5f + q) + (q * q + (l * l + n * n) * -0.5f) * 0.15f;
            const float drive = std::tanh((e[i] + e[(i + 1) & 7]) * energyGain);
            proposal[i] = std::clamp((curvature * -0.55f + drive * -0.9f) * flowRate + target[i], kMinCurvature,
                                     kMaxCurvature);
            if (proposal[i] <= kSurgeryThreshold && pineCone.surgeryEnvelope < kSurgeryLockout)
                candidate = i;
            total += proposal[i];
        }
        const float norm = 8.0f / std::max(total, 1.0f);
        for (float& P : proposal)
            P = std::clamp(P * norm, kMinCurvature, kMaxCurvature);
        if (candidate >= 0)
        {
            const int m = candidate;
            proposal[m] = 1.15f;
            proposal[(m + 7) & 7] = (proposal[(m + 7) & 7] + 1.0f) * 0.5f;
            proposal[(m + 1) & 7] = (proposal[(m + 1) & 7] + 1.0f) * 0.5f;
            proposal[m ^ 4] = std::clamp(proposal[m ^ 4] * 0.78f, 0.55f, 1.8f);
            pineCone.surgeryEnvelope = 1.0f;
        }
        for (int i = 0; i < 8; ++i)
            target[i] = proposal[i];
    }

    pineCone.surgeryEnvelope = std::max(pineCone.surgeryEnvelope - 2.8f / sr, 0.0f);
    pineCone.surgeryBlend += ((pineCone.surgeryEnvelope > kSurgeryBlendOn ? 1.0f : 0.0f) - pineCone.surgeryBlend) * k22;

    // Caustic focus: the more pinched the ring, the stronger and higher a golden-ratio resonance pair.
    float smallest = kMaxCurvature;
    for (int i = 0; i < 8; ++i)
        smallest = std::min(smallest, c[i]);
    const float focus = std::clamp((1.08f - smallest) * 1.65f * blk.scaledMacro2, 0.0f, 1.0f);
    const bool caustic = focus > 0.02f;
    const bool torus = v >= 2;
    // The caustic pair and the torus pair move every sample: their four resonators side by side (the same
    // coefficients and samples as each resonator's own process()), the unused lanes left alone.
    float modeHz[4] = { 360.0f, 360.0f, 220.0f, 220.0f };
    const float modeQ[4] = { 3.2f * focus + 2.0f, 3.2f * focus + 2.0f, 1.85f, 1.85f };
    if (caustic)
    {
        modeHz[0] = 360.0f * std::pow(kPhi, 1.35f * focus);
        modeHz[1] = modeHz[0] * 1.618034f;
    }
    if (torus)
    {
        modeHz[2] = 220.0f * std::pow(kPhi, 0.5f * a + 0.5f);
        modeHz[3] = 220.0f * std::pow(kPhi, 0.5f * a2 + 0.5f);
    }
    float modeOut[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    if (caustic || torus)
    {
        ResonantBandpass* const modes[4] = { caustic ? &resonators[3] : nullptr, caustic ? &resonators[11] : nullptr,
                                             torus ? &resonators[4] : nullptr, torus ? &resonators[12] : nullptr };
        VeloraResonatorLanes::updateResonantBandpass4(modes, modeHz, modeQ, sr);
        const float modeIn[4] = { sanitize(y[0] + y[2]), sanitize(y[1] + y[3]), sanitize(y[0] - y[4]),
                                  sanitize(y[1] - y[5]) };
        VeloraResonatorLanes::stepResonantBandpass4(modes, modeIn, modeOut);
    }
    const float causticL = modeOut[0], causticR = modeOut[1];
    float torusL = 0.0f, torusR = 0.0f;
    if (torus)
    {
        const float gain = (0.45f + 0.55f * p) * torusGain;
        torusL = gain * modeOut[2];
        torusR = gain * modeOut[3];
    }

    const float jL = earlyL * 0.42f + inL;
    const float jR = earlyR * 0.42f + inR;

    // Ring feedback: each node's Householder reflection blended with its opposite node's by the angle phi.
    float sum = 0.0f;
    for (const float yk : y)
        sum += yk;
    const float mean = 0.25f * sum;
    const float angle = (v >= 2 ? 0.45f + 0.55f * p : p) * kQuarterPi * blk.scaledMacro3;
    // Rotating each pair of opposite nodes by phi keeps the ring's energy; the plain blend cos(phi) I + sin(phi) P
    // (P swapping opposite nodes) has gains up to cos(phi) + sin(phi), about 1.28 at positions II and III, and made
    // the tail grow back from silence to the limiter. At phi = 0 both are the plain reflection.
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    // feedback^(edge / reference edge) for each line: the gain per pass of a mean edge, raised to each edge's eighths.
    float* const lineGain = pineCone.lineGain;
    if (blk.feedbackGain != pineCone.lineGainFeedback || v != pineCone.lineGainVoicing)
    {
        VeloraLineBank::eighthPowers8(veloraExp(std::log(blk.feedbackGain) / kReferenceOverMeanEdge[v]), kEdgeInEighths,
                                      pineCone.lineGain);
        pineCone.lineGainFeedback = blk.feedbackGain;
        pineCone.lineGainVoicing = v;
    }
    float z[8], dampHz[8];
    for (int k = 0; k < 8; ++k)
    {
        const float opposite = k < 4 ? sinA : -sinA;
        z[k] = sanitize((mean - y[k]) * cosA + (mean - y[k ^ 4]) * opposite);
        dampHz[k] = std::clamp(dampBaseHz / c[k], 1500.0f, 14000.0f);
    }
    VeloraLineBank::onePole8<false>(fdnDamping, z, dampHz, sr);
    VeloraLineBank::onePole8<true>(fdnDcBlock, z, kDcBlockHz, sr);
    for (int k = 0; k < 8; ++k)
    {
        const float j = ((k & 1) ? jR : jL) * 0.34f * (k >= 4 ? kSecondHalfGain : 1.0f);
        float u = sanitize(z[k] * lineGain[k] + j);
        if (std::fabs(u) > kRingLimit)
            u = kRingLimit * std::tanh(u / kRingLimit);
        VeloraLineBank::write(fdnLines[k], u, ringReady);
    }

    lateL = 0.54f
                * (y[0] / std::sqrt(c[0]) - 0.78f * y[2] / std::sqrt(c[2]) + 0.618f * y[4] / std::sqrt(c[4])
                   - 0.5f * y[6] / std::sqrt(c[6]))
            + 0.16f * focus * causticL + 0.42f * torusL;
    lateR = 0.54f
                * (y[1] / std::sqrt(c[1]) - 0.78f * y[3] / std::sqrt(c[3]) + 0.618f * y[5] / std::sqrt(c[5])
                   - 0.5f * y[7] / std::sqrt(c[7]))
            + 0.16f * focus * causticR + 0.42f * torusR;
}

} // namespace

void VeloraReverbDSP::processPineCone(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    VeloraTankCopies::run<pineConeBody<true>, pineConeBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR, lateL,
                                                                   lateR);
}
