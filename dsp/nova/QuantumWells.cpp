// Algorithm 21, Josephson Quantum Wells: two four-line wells coupled by a rotation (steps, Rabi exchange, bursts).

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kWellLengthMs[4] = { 47.9f, 58.3f, 71.9f, 86.3f };
constexpr float kBars[7] = { 0.5f, 1.0f, 1.0f, 2.0f, 2.0f, 4.0f, 4.0f };
constexpr float kStepBeats[7] = { 0.25f, 0.333333f, 0.5f, 0.666667f, 1.0f, 1.5f, 2.0f };
} // namespace

void Engine::setupQuantum()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float ws = 0.7f + 0.6f * setup.macro3;
    const float q = p == 1 ? 1.0f + 0.012f * setup.scaledMacro2 : 1.031f;
    // decaySeconds is a 60 dB time. In position 0 the wells ring three times as long, so they lose
    // 20 dB within it, and the stepped gain in procQuantum takes off the other 40 dB when
    // scaledMacro2 is 1.
    const float T = std::max(p == 0 ? 3.0f * setup.decaySeconds : setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 7400.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    for (int k = 0; k < 4; ++k)
    {
        lengths[k] = kWellLengthMs[k] * ws * sr / 1000.0f;
        lengths[4 + k] = lengths[k] * q;
    }
    for (int k = 0; k < 8; ++k)
    {
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }

    // Rabi exchange (position II): the energy swings between the wells once per period. The coupling angle is a
    // set-up value, so a move of the period (a step of its bar table) glides instead of turning the wells at once.
    const double beat = 60.0 / std::max(setup.bpm, 20.0);
    const double period = (double) kBars[macroStep7(setup.macro1)] * 4.0 * beat;
    params[0] = clampv((float) ((double) kTwoPi * ((double) lengths[1] / (double) sr) / std::max(period, 0.2)), 0.0f,
                       0.6f);
}

void Engine::procQuantum(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;
    const int j = macroStep7(setup.macro1);
    const double beat = 60.0 / std::max(setup.bpm, 20.0);

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0041f, 0.0067f, 0.0097f, 0.0143f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    // Lines 0..3 are the left well, 4..7 the right one.
    float wells[8];
    readClampedBank(lines, 0, lengths, wells, 8);
    dampAndBlock(onePoles, 0, 24, wells, 8);
    const float* zL = wells;
    const float* zR = wells + 4;
    float EL = 0.0f, ER = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        EL += zL[k] * zL[k];
        ER += zR[k] * zR[k];
    }

    float theta = 0.0f;
    if (pos == 0)
        theta = 0.22f;
    else if (pos == 1)
        theta = params[0];  // Rabi exchange, from the set-up
    else
    {
        quantum.wellLevel += (std::sqrt((EL + ER) / 8.0f) - quantum.wellLevel) * 0.001f;
        bool running = quantum.burst > 0.0f;
        if (! running)
        {
            // Chance per sample; dividing by sr keeps the rate per second independent of the
            // sample rate. The exponential shuts bursts off as the wells fall silent: with
            // scaledMacro2 at 0, a level of 0 gives an exponent of -200. With level 0.1 and
            // scaledMacro1 at 1, about 2.5 bursts start per second of waiting.
            const float probability = 3.0f * setup.scaledMacro1
                                      * std::exp(-(0.02f + 0.08f * setup.scaledMacro2) / (quantum.wellLevel + 0.0001f))
                                      / sr;
            rngState = rngState * 1664525u + 1013904223u;
            const float u = (float) (rngState >> 8) * (1.0f / 16777216.0f);
            if (probability > u)
            {
                quantum.burst = 1.0f;
                running = true;
            }
        }
        if (running)
        {
            quantum.burst -= 1.0f / (0.09f * sr);
            // burst runs from 1 down to 0 in 90 ms, so the angle climbs from near 0 to 0.35 and
            // returns without a jump. The max catches the last decrement, which can land below 0.
            theta = 0.35f * std::sin(kPi * std::max(quantum.burst, 0.0f));
        }
    }

    lateL = 0.55f * (zL[0] - zL[2] + 0.7f * zL[1] - 0.6f * zL[3]);
    lateR = 0.55f * (zR[0] - zR[2] + 0.7f * zR[1] - 0.6f * zR[3]);

    if (pos == 0)
    {
        // Stepped energy levels: while the input is quiet the output falls in steps, on the beat.
        const float lvl = std::fabs(inL) + std::fabs(inR);
        quantum.envelope += (lvl - quantum.envelope) * (lvl > quantum.envelope ? 0.02f : 0.0005f);
        float target = 0.0f;
        // While the input plays, the counter is held at 0. The first drop therefore comes one full
        // step after the envelope falls to the threshold, not at a fixed place in the song.
        if (quantum.envelope > 0.003f)
        {
            quantum.stepDb = 0.0f;
            quantum.stepCounter = 0.0f;
        }
        else
        {
            const double stepSeconds = beat * (double) kStepBeats[j];
            quantum.stepCounter += 1.0f;
            if ((double) quantum.stepCounter >= stepSeconds * (double) sr)
            {
                quantum.stepCounter = 0.0f;
                // At 120 bpm, a one-beat step and 2 s of decay give 60 * 0.5 / 2 * 2/3 = 10 dB per
                // step when scaledMacro2 is 1.
                const float drop = (float) (60.0 * stepSeconds / std::max((double) setup.decaySeconds, 0.1))
                                   * (2.0f / 3.0f) * (0.6f + 0.4f * setup.scaledMacro2);
                quantum.stepDb = std::max(quantum.stepDb - drop, -90.0f);
            }
            target = quantum.stepDb;
        }
        quantum.smoothedDb += (target - quantum.smoothedDb) / (0.006f * sr);
        const float g = std::pow(10.0f, quantum.smoothedDb / 20.0f);
        lateL *= g;
        lateR *= g;
    }

    // Subtracting half the sum of four lines is a Householder reflection: it mixes a well without
    // changing its energy. The factor is 2 / 4, so it depends on the number of lines.
    const float sL = 0.5f * (zL[0] + zL[1] + zL[2] + zL[3]);
    const float sR = 0.5f * (zR[0] + zR[1] + zR[2] + zR[3]);
    const float c = std::cos(theta), s = std::sin(theta);
    float w[8];
    for (int k = 0; k < 4; ++k)
    {
        const float l = zL[k] - sL;
        const float r = zR[k] - sR;
        // The rotation trades energy between line k and its partner 4 + k and keeps their total;
        // at theta = 0 the wells exchange nothing.
        w[k] = softClip24((c * l + s * r) * gains[k] + 0.42f * dL);
        w[4 + k] = softClip24((c * r - s * l) * gains[4 + k] + 0.42f * dR);
    }
    writeBank(lines, 0, w, 8);
}

} // namespace VeloraNova
