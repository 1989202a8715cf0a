// Algorithm 17, MOF Crystal Sponge: level-dependent adsorption into eight tiny resonant cavities, slowly released into
// a 7 kHz hall.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
// Input rings in eight short feedback lines, whose output is the early signal and also feeds eight
// longer lines that form the late one. setupCrystalSponge fills the lengths, gains and filter
// coefficients that procCrystalSponge reads for each sample, so setup must run first. In lines,
// lengths and gains alike, 0 to 7 are the cavities and 8 to 15 the hall. The cavity level kept in
// scratch steers the next sample: it splits the input between the cavities and the direct path
// into the hall.
constexpr float kSpongeRatiosCubic[8] = { 1.0f, 1.41421356f, 1.73205081f, 2.0f, 2.23606798f, 2.44948974f, 2.82842712f,
                                          3.0f };
constexpr float kSpongeRatiosCage[8] = { 1.73205081f, 2.0f, 2.82842712f, 3.31662479f, 3.46410162f, 4.0f, 4.35889894f,
                                         4.47213595f };
constexpr float kSpongeHallMs[8] = { 47.3f, 53.9f, 61.7f, 70.1f, 79.9f, 89.3f, 101.1f, 113.9f };

enum SpongeScratch
{
    kCavityLevel = 0,
    kSmoothedCoverage = 1,
    kDriftPhase = 2
};
} // namespace

void Engine::setupCrystalSponge()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float ps = (p == 1 ? 1.45f : 2.3f) * setup.scaledMacro1;
    const float* ratios = p == 1 ? kSpongeRatiosCage : kSpongeRatiosCubic;
    // Raising macro 3 shortens the cavity ring here, while rel in procCrystalSponge passes more of
    // it to the hall. At scaledMacro3 = 1 and a 2 s decay this gives 0.6 x 1 x 0.85 = 0.51 s.
    const float Tc = clampv(0.6f * (2.0f - setup.scaledMacro3) * (0.35f + 0.25f * setup.decaySeconds), 0.2f, 2.2f);
    const float cavityDamp = onePoleCoef(std::min(0.45f * sr, p == 1 ? 8200.0f : 6800.0f), sr);
    const float rumble = onePoleCoef(std::min(0.45f * sr, 60.0f), sr);
    const float hallDamp = onePoleCoef(std::min(0.45f * sr, 7000.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    const float hallSize = 0.9f + 0.3f * setup.decayNorm;
    const float T = std::max(setup.decaySeconds, 0.05f);

    for (int k = 0; k < 8; ++k)
    {
        lengths[k] = std::max(0.6f, ratios[k] * ps) * sr / 1000.0f;
        gains[k] = decayGain(lengths[k], Tc, sr);
        // These slots must match the dampAndBlock calls: the cavities use 0 to 7 and 24 to 31, the
        // hall 8 to 15 and 32 to 39.
        onePoles[(size_t) k].coefficient = cavityDamp;
        onePoles[(size_t) (24 + k)].coefficient = rumble;

        lengths[8 + k] = kSpongeHallMs[k] * hallSize * sr / 1000.0f;
        gains[8 + k] = compensatedGain(lengths[8 + k], T, hallDamp, sr);
        onePoles[(size_t) (8 + k)].coefficient = hallDamp;
        onePoles[(size_t) (32 + k)].coefficient = hp;
    }
}

void Engine::procCrystalSponge(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    // Langmuir adsorption: quiet input is taken into the cavities, loud input mostly passes them by.
    const float K = 30.0f * setup.scaledMacro2 * setup.scaledMacro2;
    const float E = scratch[kCavityLevel];
    // With K = 30 and E = 0.1, theta is 3 / 4 = 0.75, freeShare 0.25 and bypass about 0.97. At E =
    // 0 bypass is still sqrt(0.1), about 0.32, so the hall gets some direct input even when the
    // cavities are empty.
    const float theta = K * E / (1.0f + K * E);
    const float freeShare = 1.0f - theta;
    const float bypass = std::sqrt(std::max(0.0f, 1.0f - 0.9f * freeShare * freeShare));

    float X = 1.0f;
    if (pos == 2)
    {
        // Filling cavities stretch their delays by up to 22 percent; the 0.35 s smoothing makes
        // that a slow glide instead of a jump.
        scratch[kSmoothedCoverage] += (theta - scratch[kSmoothedCoverage]) / (0.35f * sr);
        X = 1.0f + 0.22f * scratch[kSmoothedCoverage];
    }

    scratch[kDriftPhase] = advancePhase(scratch[kDriftPhase], 0.37f / sr);
    const float mod = 0.35f * std::sin(kTwoPi * scratch[kDriftPhase]) * setup.rateRatio;

    float z[8];
    float energy = 0.0f;
    float delays[8];
    for (int k = 0; k < 8; ++k)
        delays[k] = lengths[k] * X + ((k & 1) ? mod : -mod);
    readClampedBank(lines, 0, delays, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    for (int k = 0; k < 8; ++k)
        energy += z[k] * z[k];
    // RMS of the eight cavities, smoothed over about 500 samples; the next sample reads it as E.
    scratch[kCavityLevel] = E + (std::sqrt(energy / 8.0f) - E) * 0.002f;

    earlyL = 0.42f * (z[0] - z[3] + z[5] - z[6]);
    earlyR = 0.42f * (z[1] - z[2] + z[4] - z[7]);

    // Cavity feedback: the 8 x 8 Hadamard matrix in natural order (a fast transform), scaled to be orthogonal.
    float c[8];
    // The transform works in place, and z is needed unmixed for the hall feed below.
    std::copy(z, z + 8, c);
    for (int span = 1; span < 8; span <<= 1)
        for (int i = 0; i < 8; i += 2 * span)
            for (int j = i; j < i + span; ++j)
            {
                const float a = c[j], b = c[j + span];
                c[j] = a + b;
                c[j + span] = a - b;
            }
    const float invSqrt8 = 0.353553391f;
    float w[8];
    for (int k = 0; k < 8; ++k)
        w[k] = softClip2(c[k] * invSqrt8 * gains[k] + 0.32f * freeShare * ((k & 1) ? inR : inL));
    writeBank(lines, 0, w, 8);

    float h[8];
    float s = 0.0f;
    readClampedBank(lines, 8, lengths + 8, h, 8);
    dampAndBlock(onePoles, 8, 32, h, 8);
    for (int k = 0; k < 8; ++k)
        s += h[k];
    // A quarter of the sum is twice the average, so h - s is an orthogonal reflection: eight ones
    // give s = 2 and come back as -1.
    s *= 0.25f;
    hallTaps(h, lateL, lateR);

    const float rel = clampv(0.22f * setup.scaledMacro3, 0.05f, 0.6f);
    const float dL = 0.3f * bypass * inL;
    const float dR = 0.3f * bypass * inR;
    float wh[8];
    for (int k = 0; k < 8; ++k)
        wh[k] = softClip24((h[k] - s) * gains[8 + k] + rel * z[(k + 3) & 7] + ((k & 1) ? dR : dL));
    writeBank(lines, 8, wh, 8);
}

} // namespace VeloraNova
