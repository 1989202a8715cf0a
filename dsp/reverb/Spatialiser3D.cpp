#include "dsp/reverb/Spatialiser3D.h"
#include "dsp/reverb/FastMath.h"

#include <cmath>

namespace
{
    constexpr float kHalfPiF = 1.5707964f;
    constexpr float kSqrt2F = 1.41421354f;
    constexpr float kOutputScale = 1.052f;
    constexpr float kOutputDrive = 0.95f;
    constexpr float kElevationBaseHz = 2850.0f;
    constexpr float kElevationRatio = 1.75f;
    constexpr float kRightEarDetune = 1.035f;
    // Below this distance the smoother lands on its target exactly, so the centre is reached exactly
    // (and its cheap path taken) instead of being approached forever.
    constexpr double kPositionSnap = 1.0e-6;

    float clampUnit(float v) noexcept
    {
        if (! (std::fabs(v) <= 1.0f))
            return std::isnan(v) ? 0.0f : (v > 0.0f ? 1.0f : -1.0f);
        return v;
    }
}

void VeloraReverb3DSpatializer::prepare(double maxRate)
{
    const double rate = maxRate > 8000.0 ? maxRate : 8000.0;
    const int n = static_cast<int>(0.008 * rate);
    const int length = n < 433 ? 512 : n + 80;
    delayLeft.setSize(length);
    delayRight.setSize(length);
    setRunningRate(rate);
    clearFilterStates();
}

void VeloraReverb3DSpatializer::setRunningRate(double rate) noexcept
{
    sampleRate = rate > 8000.0 ? rate : 8000.0;
    positionSmoothing = 1.0f - std::exp(-kPositionSmoothingRadPerSec / static_cast<float>(sampleRate));
}

void VeloraReverb3DSpatializer::clearState() noexcept
{
    delayLeft.clear();
    delayRight.clear();
    clearFilterStates();
}

void VeloraReverb3DSpatializer::clearFilterStates() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        rearNotch[ch].reset();
        rearBody[ch].reset();
        shadowLow[ch].reset();
        rearLow[ch].reset();
        elevationBand[ch].reset();
        frontPresence[ch].reset();
    }
    smoothedPosition[0] = smoothedPosition[1] = smoothedPosition[2] = 0.0;
}

void VeloraReverb3DSpatializer::processSample(float& left, float& right, float x, float y, float z) noexcept
{
    const float sr = static_cast<float>(sampleRate);

    // Position glide.
    const float target[3] = { clampUnit(x), clampUnit(y), clampUnit(z) };
    const double k = positionSmoothing;
    for (int i = 0; i < 3; ++i)
    {
        const double d = static_cast<double>(target[i]) - smoothedPosition[i];
        smoothedPosition[i] = std::fabs(d) < kPositionSnap ? static_cast<double>(target[i])
                                                             : smoothedPosition[i] + d * k;
    }
    const float px = static_cast<float>(smoothedPosition[0]);
    const float py = static_cast<float>(smoothedPosition[1]);
    const float pz = static_cast<float>(smoothedPosition[2]);

    if (px == 0.0f && py == 0.0f && pz == 0.0f)
    {
        // The centre: no interaural delay, no shadow, rear, presence or elevation share, unit pan and level; only the
        // base delay and the output saturation remain.
        if (! filtersResting)
        {
            const double keep[3] = { smoothedPosition[0], smoothedPosition[1], smoothedPosition[2] };
            clearFilterStates();
            smoothedPosition[0] = keep[0];
            smoothedPosition[1] = keep[1];
            smoothedPosition[2] = keep[2];
            filtersResting = true;
        }
        delayLeft.write(left);
        delayRight.write(right);
        left = veloraTanh(kOutputDrive * delayLeft.read(kBaseDelaySamples)) * kOutputScale;
        right = veloraTanh(kOutputDrive * delayRight.read(kBaseDelaySamples)) * kOutputScale;
        return;
    }
    filtersResting = false;

    // Direction terms: azimuth from x and depth, equal-power pan gains (both 1 at the centre).
    float theta = 0.0f, s = 0.0f, cz = 1.0f, elevationHz = kElevationBaseHz, gL = 1.0f, gR = 1.0f;
    if (! (px == 0.0f && py == 0.0f && pz == 0.0f))
    {
        const float ax = std::fabs(px);
        theta = std::atan2(ax, (1.0f - 0.85f * ax) * (0.15f + 0.85f * std::fabs(py)));
        s = veloraSin(theta);
        cz = veloraCos(0.85f * pz);
        elevationHz = kElevationBaseHz * std::pow(kElevationRatio, pz);
        const float signedTheta = px >= 0.0f ? theta : -theta;
        const float panAngle = (signedTheta / kHalfPiF * 0.5f + 0.5f) * kHalfPiF;
        gL = kSqrt2F * veloraCos(panAngle);
        gR = kSqrt2F * veloraSin(panAngle);
    }

    // Interaural delay: the ear away from the source hears it later.
    const float itdSeconds = (theta + s) * kHeadRadiusMs * cz * 0.001f;
    delayLeft.write(left);
    delayRight.write(right);
    float v[2];
    v[0] = delayLeft.read((px > 0.0f ? itdSeconds : 0.0f) * sr + kBaseDelaySamples);
    v[1] = delayRight.read((px < 0.0f ? itdSeconds : 0.0f) * sr + kBaseDelaySamples);

    const float shadow[2] = { px > 0.0f ? cz * s : 0.0f, px < 0.0f ? cz * s : 0.0f };
    const float back = py < 0.0f ? -py : 0.0f;
    const float front = py > 0.0f ? py : 0.0f;
    const float elevationGain = pz >= 0.0f ? pz * 0.28f : pz * 0.2f;
    const float presenceHz[2] = { 3300.0f, 3420.0f };
    const float elevationBandHz[2] = { elevationHz, kRightEarDetune * elevationHz };

    float a6[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        // Head shadow on the far ear: highs above 2 kHz dip by up to (1 - 0.68) / (1 + 0.68).
        const float h = shadow[ch];
        const float lo = shadowLow[ch].processLP(v[ch], 2000.0f, sr);
        const float a1 = sanitize(lo + (v[ch] - lo) * (1.0f - 0.68f * h) / (1.0f + 0.68f * h));
        // Behind: darker above 2.4 kHz, a pinna dip at 4.2 kHz and a body bump at 1.1 kHz.
        const float lo2 = rearLow[ch].processLP(a1, 2400.0f, sr);
        const float a2 = sanitize(lo2 + (a1 - lo2) * (1.0f - 0.4f * back));
        const float a3 = sanitize(a2 - 0.5555556f * back * rearNotch[ch].process(a2, 4200.0f, 0.9f, sr));
        const float a4 = sanitize(a3 + 0.26f * back * rearBody[ch].process(a3, 1100.0f, 1.0f, sr));
        // In front: a little presence.
        const float a5 = sanitize(a4 + 0.2f * front * frontPresence[ch].process(a4, presenceHz[ch], 1.6f, sr));
        // Elevation: a band that rises with the source.
        a6[ch] = a5 + elevationGain * elevationBand[ch].process(a5, elevationBandHz[ch], 2.4f, sr);
    }

    const float level = 1.0f + 0.08f * front - 0.1f * back;
    const float panL = 1.0f - s + s * gL;
    const float panR = 1.0f - s + s * gR;
    const float crossToLeft = px < 0.0f ? 0.16f * -px * a6[1] : 0.0f;
    const float crossToRight = px > 0.0f ? 0.16f * px * a6[0] : 0.0f;
    left = veloraTanh(kOutputDrive * level * (panL * a6[0] + crossToLeft)) * kOutputScale;
    right = veloraTanh(kOutputDrive * level * (panR * a6[1] + crossToRight)) * kOutputScale;
}
