#include "dsp/reverb/Spatialiser3D.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/ResonantBandpassLanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

    // delay.write(x), then delay.read(kBaseDelaySamples) without the interpolation: the sample two behind the
    // newest. One readiness test for both.
    float writeAndTapBase(VeloraDelayLine& delay, float x) noexcept
    {
        if (! delay.isReady())
            return 0.0f;
        delay.writeReady(x);
        int i = delay.writeIndex - 1 - static_cast<int>(VeloraReverb3DSpatializer::kBaseDelaySamples);
        if (i < 0)
            i += delay.size;
        return delay.buffer[static_cast<std::size_t>(i)];
    }

#if VELORA_HAS_SSE2
    // Left ear in lane 0, right ear in lane 1.
    __m128 earPair(float left, float right) noexcept
    {
        return _mm_setr_ps(left, right, 0.0f, 0.0f);
    }

    void storeEars(__m128 v, float& left, float& right) noexcept
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        left = lanes[0];
        right = lanes[1];
    }

    // OnePole6dB::processLP of both ears' filters (coefficients already up to date).
    __m128 lowPassPair(OnePole6dB* f, __m128 x) noexcept
    {
        const __m128 st = earPair(f[0].state, f[1].state);
        const __m128 c = earPair(f[0].coef, f[1].coef);
        const __m128 y = sanitizeLanes(_mm_add_ps(st, _mm_mul_ps(c, _mm_sub_ps(sanitizeLanes(x), st))));
        storeEars(y, f[0].state, f[1].state);
        return y;
    }

    // ResonantBandpass::process of both ears' filters (coefficients already up to date).
    __m128 bandPassPair(ResonantBandpass* f, __m128 x) noexcept
    {
        const __m128 u = sanitizeLanes(x);
        const __m128 s1 = earPair(f[0].ic1, f[1].ic1);
        const __m128 s2 = earPair(f[0].ic2, f[1].ic2);
        const __m128 c2 = earPair(f[0].a2, f[1].a2);
        const __m128 d = _mm_sub_ps(u, s2);
        const __m128 b = _mm_add_ps(_mm_mul_ps(earPair(f[0].a1, f[1].a1), s1), _mm_mul_ps(c2, d));
        const __m128 l = _mm_add_ps(_mm_add_ps(s2, _mm_mul_ps(c2, s1)), _mm_mul_ps(earPair(f[0].a3, f[1].a3), d));
        const __m128 two = _mm_set1_ps(2.0f);
        storeEars(sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, b), s1)), f[0].ic1, f[1].ic1);
        storeEars(sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, l), s2)), f[0].ic2, f[1].ic2);
        return sanitizeLanes(b);
    }
#endif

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
    sideGliding = false;
}

void VeloraReverb3DSpatializer::processCentre(float& left, float& right) noexcept
{
    // read() at a whole delay is the stored sample itself (the interpolation terms all vanish).
    float out[4] = { kOutputDrive * writeAndTapBase(delayLeft, left), kOutputDrive * writeAndTapBase(delayRight, right),
                     0.0f, 0.0f };
    veloraTanh4(out, out);
    left = out[0] * kOutputScale;
    right = out[1] * kOutputScale;
}

bool VeloraReverb3DSpatializer::processCentreRun(float* left, float* right, int n) noexcept
{
    if (! (filtersResting && smoothedPosition[0] == 0.0 && smoothedPosition[1] == 0.0 && smoothedPosition[2] == 0.0))
        return false;
    // The glide holds the centre, with the zero's sign of the request.
    smoothedPosition[0] = smoothedPosition[1] = smoothedPosition[2] = 0.0;
    for (float* ear : { left, right })
    {
        VeloraDelayLine& delay = ear == left ? delayLeft : delayRight;
        const bool ready = delay.isReady();
        // Four samples of one ear at a time: the base delay's taps (the sample two behind the newest, as
        // writeAndTapBase takes it), then their saturation side by side.
        for (int j = 0; j < n; j += 4)
        {
            const int m = n - j < 4 ? n - j : 4;
            float out[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            if (ready)
                for (int k = 0; k < m; ++k)
                {
                    delay.writeReady(ear[j + k]);
                    int i = delay.writeIndex - 1 - static_cast<int>(kBaseDelaySamples);
                    if (i < 0)
                        i += delay.size;
                    out[k] = kOutputDrive * delay.buffer[static_cast<std::size_t>(i)];
                }
            veloraTanh4(out, out);
            for (int k = 0; k < m; ++k)
                ear[j + k] = out[k] * kOutputScale;
        }
    }
    return true;
}

void VeloraReverb3DSpatializer::processSample(float& left, float& right, float x, float y, float z) noexcept
{
    const float sr = static_cast<float>(sampleRate);

    // Resting at the centre and asked to stay there: the glide holds the centre (it keeps the zero's sign of the
    // request, as the glide below does), so only the centre's own path runs.
    if (filtersResting && x == 0.0f && y == 0.0f && z == 0.0f && smoothedPosition[0] == 0.0
        && smoothedPosition[1] == 0.0 && smoothedPosition[2] == 0.0)
    {
        smoothedPosition[0] = static_cast<double>(x);
        smoothedPosition[1] = static_cast<double>(y);
        smoothedPosition[2] = static_cast<double>(z);
        processCentre(left, right);
        return;
    }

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
        processCentre(left, right);
        return;
    }
    filtersResting = false;

    // Direction terms: azimuth from x and depth, equal-power pan gains. They depend on the position alone, so a
    // position that holds (the glide has landed) reuses them.
    if (! (direction.valid && px == direction.px && py == direction.py && pz == direction.pz))
    {
        Direction& dir = direction;
        dir.px = px;
        dir.py = py;
        dir.pz = pz;
        const float ax = std::fabs(px);
        dir.theta = std::atan2(ax, (1.0f - 0.85f * ax) * (0.15f + 0.85f * std::fabs(py)));
        dir.elevationHz = kElevationBaseHz * std::pow(kElevationRatio, pz);
        const float signedTheta = px >= 0.0f ? dir.theta : -dir.theta;
        const float panAngle = (signedTheta / kHalfPiF * 0.5f + 0.5f) * kHalfPiF;
        // The four sines and cosines side by side (each lane the value of the scalar function).
        const float args[4] = { dir.theta, 0.85f * pz, panAngle, panAngle };
        const bool cosLanes[4] = { false, true, true, false };
        float sc[4];
        veloraSinCos4(args, cosLanes, sc);
        dir.s = sc[0];
        dir.cz = sc[1];
        dir.gL = kSqrt2F * sc[2];
        dir.gR = kSqrt2F * sc[3];
        dir.valid = true;
    }
    const float theta = direction.theta, s = direction.s, cz = direction.cz, elevationHz = direction.elevationHz;
    const float gL = direction.gL, gR = direction.gR;

    // The parts of the placement that change with the side the source is on: each ear's lag (the interaural delay: the
    // ear away from the source hears it later), the head shadow on the far ear and the cross-feed into the near one,
    // the darkening behind and the presence in front, the elevation band's gain (steeper above than below) and the pan
    // gains (the azimuth bends where the source passes in front or behind). Each turns a corner where a coordinate
    // crosses the middle (a corner in a lag is a step in pitch, one in a gain a step in slope: a click when the source
    // is swept across fast). From the moment the source heads for the other side of any middle until it has settled,
    // they follow their values through a short glide, which rounds the corners; everywhere else they are their values
    // exactly.
    const float itdSeconds = (theta + s) * kHeadRadiusMs * cz * 0.001f;
    const float sideTargets[kSideValues] = { (px > 0.0f ? itdSeconds : 0.0f) * sr, (px < 0.0f ? itdSeconds : 0.0f) * sr,
                                             px > 0.0f ? cz * s : 0.0f, px < 0.0f ? cz * s : 0.0f,
                                             px < 0.0f ? -px : 0.0f, px > 0.0f ? px : 0.0f,
                                             py < 0.0f ? -py : 0.0f, py > 0.0f ? py : 0.0f,
                                             pz >= 0.0f ? pz * 0.28f : pz * 0.2f,
                                             1.0f - s + s * gL, 1.0f - s + s * gR };
    const float heading[3] = { px, py, pz };
    bool crossing = false;
    for (int i = 0; i < 3; ++i)
        crossing = crossing || (heading[i] != 0.0f && target[i] != 0.0f && (heading[i] > 0.0f) != (target[i] > 0.0f));
    if (crossing || sideGliding)
    {
        if (! sideGliding)
            std::copy(std::begin(sideTargets), std::end(sideTargets), std::begin(sideValues));
        sideGliding = crossing;
        const float c = 1.0f - std::exp(-1.0f / (kSideGlideSeconds * sr));
        for (int k = 0; k < kSideValues; ++k)
        {
            sideValues[k] += c * (sideTargets[k] - sideValues[k]);
            const float tolerance = k < 2 ? 1.0e-3f : 1.0e-5f; // samples, gains
            sideGliding = sideGliding || std::fabs(sideTargets[k] - sideValues[k]) > tolerance;
        }
    }
    const float* const side = sideGliding ? sideValues : sideTargets;

    delayLeft.write(left);
    delayRight.write(right);
    float v[2];
    v[0] = delayLeft.read(side[0] + kBaseDelaySamples);
    v[1] = delayRight.read(side[1] + kBaseDelaySamples);

    const float shadow[2] = { side[2], side[3] };
    const float back = side[6];
    const float front = side[7];
    const float elevationGain = side[8];
    const float presenceHz[2] = { 3300.0f, 3420.0f };
    const float elevationBandHz[2] = { elevationHz, kRightEarDetune * elevationHz };

    for (int ch = 0; ch < 2; ++ch)
    {
        shadowLow[ch].updateCoefficient(2000.0f, sr);
        rearLow[ch].updateCoefficient(2400.0f, sr);
        rearNotch[ch].updateCoefficients(4200.0f, 0.9f, sr);
        rearBody[ch].updateCoefficients(1100.0f, 1.0f, sr);
        frontPresence[ch].updateCoefficients(presenceHz[ch], 1.6f, sr);
    }
    {
        // The elevation bands follow the height every sample the source moves: both ears' coefficients at once.
        ResonantBandpass* const bands[4] = { &elevationBand[0], &elevationBand[1], nullptr, nullptr };
        const float hz[4] = { elevationBandHz[0], elevationBandHz[1], elevationBandHz[0], elevationBandHz[1] };
        const float q[4] = { 2.4f, 2.4f, 2.4f, 2.4f };
        VeloraResonatorLanes::updateResonantBandpass4(bands, hz, q, sr);
    }

    float a6[2];
#if VELORA_HAS_SSE2
    {
        // Both ears' filter chains side by side, the same steps as the loop below.
        const __m128 vv = earPair(v[0], v[1]);
        const __m128 h = earPair(shadow[0], shadow[1]);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 lo = lowPassPair(shadowLow, vv);
        const __m128 shade = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(vv, lo), _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.68f), h))),
                                        _mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(0.68f), h)));
        const __m128 a1 = sanitizeLanes(_mm_add_ps(lo, shade));
        const __m128 lo2 = lowPassPair(rearLow, a1);
        const __m128 a2 = sanitizeLanes(_mm_add_ps(lo2, _mm_mul_ps(_mm_sub_ps(a1, lo2), _mm_set1_ps(1.0f - 0.4f * back))));
        const __m128 a3 = sanitizeLanes(_mm_sub_ps(a2, _mm_mul_ps(_mm_set1_ps(0.5555556f * back), bandPassPair(rearNotch, a2))));
        const __m128 a4 = sanitizeLanes(_mm_add_ps(a3, _mm_mul_ps(_mm_set1_ps(0.26f * back), bandPassPair(rearBody, a3))));
        const __m128 a5 =
            sanitizeLanes(_mm_add_ps(a4, _mm_mul_ps(_mm_set1_ps(0.2f * front), bandPassPair(frontPresence, a4))));
        alignas(16) float out6[4];
        _mm_store_ps(out6, _mm_add_ps(a5, _mm_mul_ps(_mm_set1_ps(elevationGain), bandPassPair(elevationBand, a5))));
        a6[0] = out6[0];
        a6[1] = out6[1];
    }
#else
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
#endif

    const float level = 1.0f + 0.08f * front - 0.1f * back;
    const float panL = side[9];
    const float panR = side[10];
    const float crossToLeft = 0.16f * side[4] * a6[1];
    const float crossToRight = 0.16f * side[5] * a6[0];
    float out[4] = { kOutputDrive * level * (panL * a6[0] + crossToLeft),
                     kOutputDrive * level * (panR * a6[1] + crossToRight), 0.0f, 0.0f };
    veloraTanh4(out, out);
    left = out[0] * kOutputScale;
    right = out[1] * kOutputScale;
}
