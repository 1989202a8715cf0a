// Algorithm 20, Treg Tolerance Hall: a hall with 16 band regulators that tame whatever rings louder than the music.
// Algorithm 21, Josephson Quantum Wells: two four-line wells coupled by a rotation (steps, Rabi exchange, bursts).
// Algorithm 22, Dickson Fjord Seiche: a hall condensing into two long-lived standing-wave basins that slosh.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kTregSize[3] = { 1.0f, 1.2f, 1.1f };
constexpr float kTregLengthMs[8] = { 37.1f, 43.9f, 51.7f, 60.1f, 69.7f, 79.3f, 89.9f, 101.3f };

constexpr float kWellLengthMs[4] = { 47.9f, 58.3f, 71.9f, 86.3f };
constexpr float kBars[7] = { 0.5f, 1.0f, 1.0f, 2.0f, 2.0f, 4.0f, 4.0f };
constexpr float kStepBeats[7] = { 0.25f, 0.333333f, 0.5f, 0.666667f, 1.0f, 1.5f, 2.0f };

constexpr float kSeicheLengthMs[8] = { 41.9f, 49.3f, 57.7f, 66.1f, 75.7f, 85.9f, 96.7f, 108.1f };
constexpr float kSloshHz[3] = { 0.16f, 0.25f, 0.33f };
constexpr float kSeicheLevel[3] = { 0.9f, 0.9f, 0.6f };

constexpr int kSloshPhase = 0;  // Dickson Fjord Seiche's scratch
} // namespace

void Engine::setupTreg()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 8200.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    float largest = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        lengths[k] = kTregLengthMs[k] * kTregSize[p] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        largest = std::max(largest, gains[k]);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }
    params[0] = 0.85f * (1.0f / std::max(0.5f, largest) - 1.0f);

    const float Q = std::max(0.3f, 1.5f + 3.0f * setup.macro1);
    const float k = 1.0f / Q;
    for (int b = 0; b < 16; ++b)
    {
        float f = 100.0f * std::pow(80.0f, (float) b / 15.0f);
        if (f < 10.0f)
            f = 10.0f;
        const float g = std::tan(kPi * std::min(0.42f * sr, f) / sr);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        for (int bank = 0; bank < 3; ++bank)
        {
            SvfSlot& slot = svfSlots[(size_t) (16 * bank + b)];
            slot.a1 = a1;
            slot.a2 = a2;
            slot.a3 = a3;
            slot.gain = k;
        }
    }
}

void Engine::procTreg(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0043f, 0.0059f, 0.0101f, 0.0137f, 0.62f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    float* R = treg.regulation;
    float z[8];
    for (int k = 0; k < 8; ++k)
    {
        const float y = lines[(size_t) k].readClamped(lengths[k]);
        float v = onePoles[(size_t) (24 + k)].block(onePoles[(size_t) k].process(y));
        v -= R[k] * svfSlots[(size_t) k].process(v);
        v -= R[k + 8] * svfSlots[(size_t) (k + 8)].process(v);
        z[k] = v;
    }
    hallTaps(z, lateL, lateR);

    // Detectors: each band's share of the tail against its share of the music.
    const float tail = 0.5f * (lateL + lateR);
    const float music = 0.5f * (inL + inR);
    const float tailRate = 1.0f / (0.06f * sr);
    const float attackRate = 1.0f / (0.005f * sr);
    const float releaseRate = 1.0f / (0.7f * sr);
    float tailSum = 0.0f, musicSum = 0.0f;
    for (int b = 0; b < 16; ++b)
    {
        const float t = std::fabs(svfSlots[(size_t) (16 + b)].process(tail));
        const float m = std::fabs(svfSlots[(size_t) (32 + b)].process(music));
        treg.tailLevel[b] += (t - treg.tailLevel[b]) * tailRate;
        treg.musicLevel[b] += (m - treg.musicLevel[b]) * (m > treg.musicLevel[b] ? attackRate : releaseRate);
        tailSum += treg.tailLevel[b];
        musicSum += treg.musicLevel[b];
    }
    const float invTail = 1.0f / (tailSum + 1e-7f);
    const float invMusic = 1.0f / (musicSum + 1e-7f);

    const float S = clampv(setup.scaledMacro3, 0.0f, 1.75f);
    const float H = params[0];
    const float tolerance = 1.0f + 1.5f * setup.macro2;
    const float riseRate = 1.0f / ((pos == 1 ? 0.7f : 0.04f) * sr);
    const float fallRate = 1.0f / (1.5f * sr);
    for (int b = 0; b < 16; ++b)
    {
        const float tShare = treg.tailLevel[b] * invTail;
        const float uShare = treg.musicLevel[b] * invMusic;
        float target;
        if (pos != 2)
            target = clampv(9.0f * S * (tShare - tolerance * std::max(0.0625f, uShare)), 0.0f, 0.9f);
        else
            target = 0.6f * clampv(0.4f * (16.0f * tShare - 3.5f), 0.0f, 1.0f)
                     - H * S * clampv(0.5f * (16.0f * uShare - 1.2f), 0.0f, 1.0f);
        R[b] += (target - R[b]) * (R[b] < target ? riseRate : fallRate);
    }

    hallFeedback(lines, z, gains, 1.0f, dL, dR);
}

void Engine::setupQuantum()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float ws = 0.7f + 0.6f * setup.macro3;
    const float q = p == 1 ? 1.0f + 0.012f * setup.scaledMacro2 : 1.031f;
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

    float zL[4], zR[4];
    float EL = 0.0f, ER = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float yl = lines[(size_t) k].readClamped(lengths[k]);
        const float yr = lines[(size_t) (4 + k)].readClamped(lengths[4 + k]);
        zL[k] = onePoles[(size_t) (24 + k)].block(onePoles[(size_t) k].process(yl));
        zR[k] = onePoles[(size_t) (28 + k)].block(onePoles[(size_t) (4 + k)].process(yr));
        EL += zL[k] * zL[k];
        ER += zR[k] * zR[k];
    }

    float theta = 0.0f;
    if (pos == 0)
        theta = 0.22f;
    else if (pos == 1)
    {
        // Rabi exchange: the energy swings between the wells once per period.
        const double period = (double) kBars[j] * 4.0 * beat;
        theta = clampv((float) ((double) kTwoPi * ((double) lengths[1] / (double) sr) / std::max(period, 0.2)), 0.0f,
                       0.6f);
    }
    else
    {
        quantum.wellLevel += (std::sqrt((EL + ER) / 8.0f) - quantum.wellLevel) * 0.001f;
        bool running = quantum.burst > 0.0f;
        if (! running)
        {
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

    const float sL = 0.5f * (zL[0] + zL[1] + zL[2] + zL[3]);
    const float sR = 0.5f * (zR[0] + zR[1] + zR[2] + zR[3]);
    const float c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < 4; ++k)
    {
        const float l = zL[k] - sL;
        const float r = zR[k] - sR;
        lines[(size_t) k].write(softClip24((c * l + s * r) * gains[k] + 0.42f * dL));
        lines[(size_t) (4 + k)].write(softClip24((c * r - s * l) * gains[4 + k] + 0.42f * dR));
    }
}

void Engine::setupSeiche()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float damp = onePoleCoef(std::min(0.45f * sr, 6800.0f), sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    for (int k = 0; k < 8; ++k)
    {
        lengths[k] = kSeicheLengthMs[k] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }

    float LB, ratio, basinHz;
    if (p == 2)
    {
        // Tuned drone: the basin's fundamental in semitones from A1 to A4.
        const int n = clampv((int) std::lround(setup.macro1 * 36.0f), 0, 36);
        const float f0 = 55.0f * std::exp2((float) n / 12.0f);
        LB = sr / (2.0f * f0);
        ratio = 1.0f;
        basinHz = 5200.0f;
    }
    else
    {
        LB = (0.45f + 0.55f * setup.scaledMacro1) * (p == 0 ? 230.0f : 170.0f) * sr / 1000.0f;
        ratio = 1.0137f;
        basinHz = 3600.0f;
    }
    lengths[8] = std::max(8.0f, LB);
    lengths[9] = std::max(8.0f, ratio * LB);

    const float Tb = clampv(setup.decaySeconds * (1.0f + 2.0f * setup.macro2), 0.5f, 60.0f);
    gains[8] = decayGain(lengths[8], Tb, sr);
    gains[9] = decayGain(lengths[9], Tb, sr);
    const float basinDamp = onePoleCoef(std::min(0.45f * sr, basinHz), sr);
    const float basinBlock = onePoleCoef(std::min(0.45f * sr, 30.0f), sr);
    onePoles[8].coefficient = basinDamp;
    onePoles[9].coefficient = basinDamp;
    onePoles[32].coefficient = basinBlock;
    onePoles[33].coefficient = basinBlock;
}

void Engine::procSeiche(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0049f, 0.0063f, 0.0119f, 0.0157f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    float z[8];
    for (int k = 0; k < 8; ++k)
    {
        const float y = lines[(size_t) k].readClamped(lengths[k]);
        z[k] = onePoles[(size_t) (24 + k)].block(onePoles[(size_t) k].process(y));
    }
    hallFeedback(lines, z, gains, 1.0f, dL, dR);
    float hallL, hallR;
    hallTaps(z, hallL, hallR);

    const float condense = clampv(0.16f * setup.scaledMacro3, 0.0f, 0.5f);
    const float reflect = pos == 0 ? 1.0f : -1.0f;  // an open mouth keeps only the odd modes

    const float bA = onePoles[32].block(onePoles[8].process(lines[8].readClamped(lengths[8])));
    const float bB = onePoles[33].block(onePoles[9].process(lines[9].readClamped(lengths[9])));
    const float aA = lines[20].allpass(bA, (pos == 2 ? 0.0007f : 0.0073f) * sr, 0.42f);
    const float aB = lines[21].allpass(bB, (pos == 2 ? 0.0009f : 0.0091f) * sr, 0.42f);
    lines[8].write(softClip2(reflect * aA * gains[8] + condense * hallL));
    lines[9].write(softClip2(reflect * aB * gains[9] + condense * hallR));

    scratch[kSloshPhase] = advancePhase(scratch[kSloshPhase], kSloshHz[pos] / sr);
    const float phi = 0.785398f + 0.55f * std::sin(kTwoPi * scratch[kSloshPhase]);
    const float pL = 1.4142f * std::cos(phi);
    const float pR = 1.4142f * std::sin(phi);

    lateL = 0.8f * hallL + kSeicheLevel[pos] * pL * bA;
    lateR = 0.8f * hallR + kSeicheLevel[pos] * pR * bB;
}

} // namespace VeloraNova
