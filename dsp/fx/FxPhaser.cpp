// Type 9, the ripple phaser. Classic: ten delay-line allpass stages per side in two chains of ratio 1.618, swept by
// the LFO and the input level. Endless Rise / Fall: a barber-pole of eight notches per side gliding through eight
// octaves. Vibe: four first-order allpasses per side driven by a lamp-and-photocell envelope of the LFO.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;
constexpr double kEndlessOctaves = 8.0;

// Classic stage delays in samples at 48 kHz: two chains of ratio about 1.618.
constexpr float kStageBaseSamps[10] = { 6.8f, 11.0f, 17.8f, 28.8f, 46.6f, 75.4f, 14.5f, 23.5f, 38.0f, 61.5f };

// Cosine and sine of each Classic stage's golden-angle offset (i x 2.39996314 rad): a stage's wobble
// sin(ph + offset) is sin(ph) cos(offset) + cos(ph) sin(offset), one sine and cosine for all ten stages.
constexpr float kStageCos[10] = { 1.0f, -0.737368818f, 0.0874255469f, 0.608439263f, -0.984713547f,
                                  0.843755183f, -0.259603327f, -0.460907791f, 0.939321541f, -0.924345341f };
constexpr float kStageSin[10] = { 0.0f, 0.67549036f, -0.996171056f, 0.793600443f, -0.174181599f,
                                  -0.536728228f, 0.965715337f, -0.887448031f, 0.34303796f, 0.38155693f };

// Vibe stage corners relative to the lamp-driven base.
constexpr float kVibeStageRatio[4] = { 0.33f, 0.8f, 1.9f, 4.6f };

inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
inline float clamp01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
inline double frac(double x) { return x - std::floor(x); }

inline float speedMultiplier(float knob)
{
    const long n = std::lround(4.0f * knob);
    return n < 0 ? 1.0f : static_cast<float>(1 << std::min(n, 4L));
}
} // namespace

void VeloraStereo3DFXEngine::processPhaser(const FxFrame& f, float& outL, float& outR)
{
    switch (currentStyle[FxFamilyPhaser])
    {
        case 1: processPhaserEndless(f, false, outL, outR); return;
        case 2: processPhaserEndless(f, true, outL, outR); return;
        case 3: processVibe(f, outL, outR); return;
        default: break;
    }

    const float rate = static_cast<float>(sampleRate);

    // 1. The input level pushes the sweep a little.
    const float a = 0.5f * (std::fabs(f.inL) + std::fabs(f.inR));
    envLevel += (a - envLevel) * (a > envLevel ? 0.025f : 0.0008f);
    const float boost = std::min(0.85f * envLevel, 0.45f);

    // 2-3. Cross-coupled regeneration, tamed as the feedback grows.
    const float r = clampf((1.35f - 0.25f * f.tone) * 0.5f * f.feedback, 0.0f, 0.68f)
                    / std::sqrt(1.0f + 3.2f * 0.5f * (fbL * fbL + fbR * fbR));
    float xL = veloraTanh(0.9f * (f.inL + r * (0.82f * fbL - 0.18f * fbR)));
    float xR = veloraTanh(0.9f * (f.inR + r * (0.82f * fbR - 0.18f * fbL)));

    // 4-5. Sweep and allpass gain.
    const float sL = clampf(0.3f * boost + f.modDrive * lfoState.x, -1.0f, 1.0f);
    const float sR = clampf(0.3f * boost + f.modDrive * (0.5f * lfoState.x + 0.866f * lfoState.y), -1.0f, 1.0f);
    const float mL = clampf(tuneRatio * std::exp2(1.15f * sL), 0.25f, 3.2f);
    const float mR = clampf(tuneRatio * std::exp2(1.15f * sR), 0.25f, 3.2f);
    const float c = clampf(0.45f + 0.21f * f.tone, 0.42f, 0.66f);

    // 6. Ten stages per side, each wobbling at its own golden-angle phase.
    const float rateScale = rate / 48000.0f;
    const float ph = kTwoPi * lfoState.phase;
    const float sinPh = std::sin(ph), cosPh = std::cos(ph);
    float tapL = 0.0f, tapR = 0.0f;
    for (int i = 0; i < kNumAllpass; ++i)
    {
        const float g = (i & 1) == 0 ? c : -c;
        const float w = 1.0f + 0.16f * (sinPh * kStageCos[i] + cosPh * kStageSin[i]);
        const float base = kStageBaseSamps[i] * w * rateScale;
        const float dL = std::min(std::max(base * mL, 1.2f), 480.0f);
        const float dR = std::min(std::max(base * mR, 1.2f), 480.0f);
        xL = allpassA[i].process(xL, dL, g);
        xR = allpassB[i].process(xR, dR, g);
        if (i == 5)
        {
            tapL = xL;
            tapR = xR;
        }
    }

    // 7-8. Mix and regeneration path.
    const float yL = 0.55f * xL + 0.45f * tapL;
    const float yR = 0.55f * xR + 0.45f * tapR;
    fbL = veloraTanh(hiL.processHP(loL.processLP(yL, 5800.0f, rate), 85.0f, rate));
    fbR = veloraTanh(hiR.processHP(loR.processLP(yR, 5800.0f, rate), 85.0f, rate));

    // 9. Formant band riding on the sweep.
    const float q = 1.4f + 1.1f * f.tone;
    const float bL = bandL.process(tapL, clampf(520.0f * std::exp2(1.5f * sL), 180.0f, 7500.0f), q, rate);
    const float bR = bandR.process(tapR, clampf(1.06f * 520.0f * std::exp2(1.5f * sR), 180.0f, 7500.0f), q, rate);
    const float fg = 0.18f + 0.2f * f.tone;

    // 10. Heard against the input.
    outL = veloraTanh(0.98f * (0.7f * f.inL + 0.72f * (yL + fg * bL)));
    outR = veloraTanh(0.98f * (0.7f * f.inR + 0.72f * (yR + fg * bR)));
}

void VeloraStereo3DFXEngine::processPhaserEndless(const FxFrame& f, bool fall, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    PhaserEndless& e = phEndless;

    float speed = speedMultiplier(f.mod) * 0.25f * lfoRateHz;
    if (fall)
        speed = -speed;
    e.position = frac((e.position + static_cast<double>(speed) / sampleRate) / kEndlessOctaves) * kEndlessOctaves;
    e.centre += (clamp01(f.tune) - e.centre) * styleKnobCoef;

    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 8;
        const float centreHz = FxKnobLaw::endlessNotchHz(e.centre);
        const float k = 1.0f / std::max(0.6f * std::pow(6.0f, clamp01(f.tone)), 0.3f);
        const float limit = 0.45f * rate;
        for (int i = 0; i < 8; ++i)
        {
            for (int side = 0; side < 2; ++side)
            {
                const float pos = static_cast<float>(frac((e.position + i + (side == 0 ? 0.0 : 0.5)) / kEndlessOctaves));
                float F = centreHz * std::exp2(8.0f * (pos - 0.5f));
                const float sn = std::sin(kPi * pos);
                // A notch that reaches the top of the band goes silent until it wraps to the bottom.
                e.depth[side][i] = F < limit ? 0.97f * sn * sn : 0.0f;
                F = std::max(std::min(F, limit), 10.0f);
                const float g = std::tan(kPi * F / rate);
                float* cf = e.coef[side][i];
                cf[0] = 1.0f / (1.0f + g * (g + k));
                cf[1] = g * cf[0];
                cf[2] = g * cf[1];
                cf[3] = k;
            }
        }
    }

    const float q = 0.85f * clamp01(f.feedback);
    const float in[2] = { f.inL, f.inR };
    float* fb[2] = { &e.fbL, &e.fbR };
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        float x = in[side] + q * *fb[side];
        for (int i = 0; i < 8; ++i)
        {
            const float* cf = e.coef[side][i];
            float& s1 = e.s[side][i][0];
            float& s2 = e.s[side][i][1];
            const float d = x - s2;
            const float b = cf[0] * s1 + cf[1] * d;
            const float l = s2 + cf[1] * s1 + cf[2] * d;
            s1 = sanitize(2.0f * b - s1);
            s2 = sanitize(2.0f * l - s2);
            x -= e.depth[side][i] * cf[3] * b;
        }
        x = sanitize(x);
        *fb[side] = veloraTanh(x);
        out[side] = veloraTanh(1.46f * (1.0f - 0.45f * q) * x);
    }
    outL = out[0];
    outR = out[1];
}

void VeloraStereo3DFXEngine::processVibe(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Vibe& v = vibe;
    const float throb = clamp01(f.feedback);

    // 1. Own phase at x1 .. x16 the LFO rate.
    v.phase = frac(v.phase + static_cast<double>(speedMultiplier(f.tune) * lfoRateHz) / sampleRate);

    // 2. Lamp and photocell every 8 samples.
    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 8;
        const float s = lfoDepthScale;
        const float ph = static_cast<float>(v.phase);
        const float lampFall = 1.0f - std::exp(-8.0f / ((0.012f + 0.05f * throb) * rate));
        const float cellFall = 1.0f - std::exp(-8.0f / ((0.006f + 0.3f * throb) * rate));
        const float range = 0.5f + 4.5f * clamp01(f.mod);
        for (int side = 0; side < 2; ++side)
        {
            const float p = side == 0 ? ph : static_cast<float>(frac(v.phase + 0.18));
            const float lfo = clampf(VeloraSmoothLFOMath::evaluate(f.wave, p, lfoState.cycle) * s, -1.0f, 1.0f);
            const float target = std::pow(0.5f + 0.5f * lfo, 1.4f);
            v.lamp[side] += (target - v.lamp[side]) * (target > v.lamp[side] ? vibeLampAttack : lampFall);
            v.cell[side] += (v.lamp[side] - v.cell[side]) * (v.lamp[side] > v.cell[side] ? vibeCellAttack : cellFall);
            const float base = 160.0f * std::exp2(std::pow(std::max(v.cell[side], 0.0f), 0.8f) * range);
            for (int k = 0; k < 4; ++k)
            {
                const float F = std::min(std::max(kVibeStageRatio[k] * base, 20.0f), 0.45f * rate);
                const float g = std::tan(kPi * F / rate);
                v.g[side][k] = g / (1.0f + g);
            }
        }
    }

    // 3-4. Four first-order allpasses per side; the Chorus / Vibrato knob blends dry against wet.
    v.mix += styleKnobCoef * (clamp01(f.tone) - v.mix);
    const float in[2] = { f.inL, f.inR };
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        float x = in[side] + 0.3f * throb * v.fb[side];
        for (int k = 0; k < 4; ++k)
        {
            float& s = v.s[side][k];
            const float lp = s + v.g[side][k] * (x - s);
            s = sanitize(2.0f * lp - s);
            x = 2.0f * lp - x;
        }
        x = sanitize(x);
        v.fb[side] = veloraTanh(x);
        out[side] = veloraTanh(1.17f * (0.5f * (1.0f - v.mix) * (in[side] + x) + v.mix * x));
    }
    outL = out[0];
    outR = out[1];
}
