// Algorithm 18, Pulsar Timing Array: twelve lines tuned to millisecond-pulsar periods, modulated by a shared slow wave
// correlated between the lines by the pulsars' angular separation.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

// Runs diffused stereo input through twelve modulated delay lines with shared feedback, then pans
// their outputs into the late signal. Each table row serves one line: its period sets the line's
// length, and its sky direction sets the pan and how closely its modulation follows the other
// lines'. preparePulsars turns the directions into pan gains and mixing weights and depends on
// nothing but this table, while setupPulsar derives lengths, loop gains and filter coefficients
// from the current setup. procPulsar reads both sets of results for every sample, so both must run
// before it.
const PulsarRecord kPulsars[12] = {
    { 69.32f, -47.25f, 5.757f },  { 258.46f, 7.79f, 4.57f },   { 287.45f, -37.74f, 2.947f },
    { 294.91f, 21.58f, 1.558f },  { 7.61f, 4.86f, 4.865f },    { 153.14f, 53.12f, 5.256f },
    { 240.22f, -30.9f, 3.598f },  { 266.12f, -11.58f, 4.075f }, { 326.46f, -7.84f, 16.052f },
    { 93.43f, -2.01f, 3.062f },   { 156.16f, -7.32f, 5.162f },  { 349.29f, 14.66f, 3.445f },
};

namespace
{
constexpr float kPulsarScale[3] = { 0.62f, 1.0f, 1.55f };
constexpr float kPulsarDepthMs[3] = { 0.22f, 0.75f, 1.5f };
constexpr double kModTwoPi = 6.2831853;
} // namespace

void Engine::preparePulsars()
{
    const double deg = 3.14159265358979323846 / 180.0;
    double n[12][3];
    double P[12], Q[12];
    double sumP = 0.0, sumQ = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        const double l = (double) kPulsars[i].longitudeDeg * deg;
        const double b = (double) kPulsars[i].latitudeDeg * deg;
        n[i][0] = std::cos(b) * std::cos(l);
        n[i][1] = std::cos(b) * std::sin(l);
        n[i][2] = std::sin(b);
        // Keeps theta between 0.08 and 0.92 of a quarter turn, so both pan gains stay positive and
        // no line sits fully on one side.
        const double theta = (0.5 + 0.42 * std::sin(l)) * 3.14159265358979323846 / 2.0;
        P[i] = std::cos(theta);
        Q[i] = std::sin(theta);
        sumP += P[i] * P[i];
        sumQ += Q[i] * Q[i];
        pulsar.panP[i] = (float) P[i];
        pulsar.panQ[i] = (float) Q[i];
    }
    // Since P squared plus Q squared is 1 per line, sumP and sumQ add up to 12; these factors
    // bring each channel's summed squares to 6 however the directions lean.
    pulsar.normL = (float) std::sqrt(6.0 / sumP);
    pulsar.normR = (float) std::sqrt(6.0 / sumQ);

    // Hellings-Downs correlation between every pair of pulsars.
    double C[12][12];
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
        {
            if (i == j)
            {
                C[i][j] = 1.0;
                continue;
            }
            const double c = n[i][0] * n[j][0] + n[i][1] * n[j][1] + n[i][2] * n[j][2];
            // x runs from 0 (same direction) to 1 (opposite), with rounding beyond either end
            // clamped. At 90 degrees x is 0.5 and C is about -0.145; the floor below keeps log(x)
            // finite.
            double x = c < -1.0 ? 1.0 : (1.0 - std::min(1.0, c)) / 2.0;
            x = std::max(x, 1e-9);
            C[i][j] = 1.5 * x * std::log(x) - 0.25 * x + 0.5;
        }

    // Cholesky factor, L times its transpose giving C. Rows must be filled in order, because row i
    // divides by the diagonals of earlier rows; the floor on s keeps those above zero.
    double L[12][12] = {};
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j <= i; ++j)
        {
            double s = C[i][j];
            for (int k = 0; k < j; ++k)
                s -= L[i][k] * L[j][k];
            if (i == j)
                L[i][i] = std::sqrt(std::max(s, 1e-9));
            else
                L[i][j] = s / L[j][j];
        }
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            pulsar.weights[i * 12 + j] = (float) L[i][j];
}

void Engine::setupPulsar()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float a = (0.55f + 0.45f * setup.scaledMacro3) * kPulsarScale[p];
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, p == 2 ? 6000.0f : 7600.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    for (int i = 0; i < 12; ++i)
    {
        // Milliseconds to samples: a 5.757 ms period gives 64.1 ms, about 3078 samples at 48 kHz
        // with a = 1.
        lengths[i] = (29.0f + 6.1f * kPulsars[i].periodMs) * a * sr / 1000.0f;
        gains[i] = compensatedGain(lengths[i], T, damp, sr);
        onePoles[(size_t) i].coefficient = damp;
        // Slots 0 to 11 hold damping and 24 to 35 the 24 Hz coefficient, matching the offsets
        // procPulsar passes to dampAndBlock.
        onePoles[(size_t) (24 + i)].coefficient = hp;
    }
}

void Engine::procPulsar(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    if (pulsar.countdown-- <= 1)
    {
        pulsar.countdown = 32;
        const double dt = 32.0 / (double) sr;
        pulsar.clock += dt;
        // The drift phase is accumulated, so a move of the drift rate bends the modulation instead of jumping it.
        pulsar.phase += (0.08 + 0.5 * (double) setup.macro2) * dt;
        const double x = pulsar.phase;
        double w[12];
        for (int j = 0; j < 12; ++j)
        {
            const double jd = (double) j;
            w[j] = 0.62 * std::sin(kModTwoPi * (1.0 + 0.137 * jd) * x + 1.7 * jd)
                   + 0.48 * std::sin(kModTwoPi * (2.618 + 0.071 * jd) * x + 4.1 * jd)
                   + 0.3 * std::sin(kModTwoPi * (4.236 + 0.053 * jd) * x + 2.9 * jd);
        }
        // Added equally to all lines, outside the weights, with a period of about 32 seconds.
        const double swell = pos == 2 ? 0.6 * std::sin(kModTwoPi * 0.031 * pulsar.clock) : 0.0;
        for (int i = 0; i < 12; ++i)
        {
            double t = swell;
            for (int j = 0; j <= i; ++j)
                t += (double) pulsar.weights[i * 12 + j] * w[j];
            pulsar.target[i] = (float) t;
            // The step starts from the value actually reached, so rounding in the 32 additions
            // does not build up.
            pulsar.increment[i] = (pulsar.target[i] - pulsar.current[i]) / 32.0f;
        }
    }

    const float depth = kPulsarDepthMs[pos] * setup.scaledMacro1 * sr / 1000.0f;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0039f, 0.0053f, 0.0089f, 0.0121f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    float z[12];
    float outL = 0.0f, outR = 0.0f, sum = 0.0f;
    float delays[12];
    for (int i = 0; i < 12; ++i)
    {
        pulsar.current[i] += pulsar.increment[i];
        // At position 1, 48 kHz and scaledMacro1 of 1, depth is 36 samples, so a wave at zero adds
        // 43.2.
        delays[i] = lengths[i] + (pulsar.current[i] + 1.2f) * depth;
    }
    readClampedBank(lines, 0, delays, z, 12);
    dampAndBlock(onePoles, 0, 24, z, 12);
    for (int i = 0; i < 12; ++i)
    {
        const float sign = (i % 3 == 1) ? -1.0f : 1.0f;
        outL += sign * pulsar.panP[i] * z[i];
        outR += sign * pulsar.panQ[i] * z[i];
        sum += z[i];
    }
    lateL = outL * 0.42f * pulsar.normL;
    lateR = outR * 0.42f * pulsar.normR;

    // Subtracting a sixth of the sum from twelve values is a Householder reflection, which keeps
    // their total energy: twelve ones give s = 2 and become twelve minus ones. Decay therefore
    // comes from the gains, filters and clipper.
    const float s = sum / 6.0f;
    float w[12];
    for (int i = 0; i < 12; ++i)
        w[i] = softClip24((z[i] - s) * gains[i] + 0.36f * (pulsar.panP[i] * dL + pulsar.panQ[i] * dR));
    writeBank(lines, 0, w, 12);
}

} // namespace VeloraNova
