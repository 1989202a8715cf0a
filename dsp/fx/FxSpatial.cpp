// Spatial types 0..3. Vortex Ping-Pong: a cross-fed stereo delay read by six panned voices circling the listener.
// Binaural Orbit: the whole signal pans around the head. Elevation Halo: it rises and falls. Sidechain Pump: lows
// and highs duck in time with the LFO, the lows deeper.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/reverb/FastMath.h"

#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/reverb/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfPi = 1.57079637f;

// The six Vortex voices.
constexpr float kBaseDelayMs[6] = { 2.5f, 12.5f, 42.0f, 88.0f, 155.0f, 260.0f };
constexpr float kCircleDir[6] = { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
constexpr float kCircleRadius[6] = { 1.0f, 0.46f, 0.76f, 0.34f, 0.58f, 0.24f };
constexpr float kVoiceGain[6] = { 0.56f, 0.52f, 0.38f, 0.28f, 0.2f, 0.14f };
constexpr float kPhaseLag[6] = { 0.0f, 0.04f, 0.15f, 0.28f, 0.42f, 0.618f };

inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
} // namespace

void VeloraStereo3DFXEngine::processVortex(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);

    // 1-2. Tone, then the ping-pong feed: the right tap feeds the left line, the left tap the right line inverted.
    const float toneHz = clampf(2150.0f * toneRatio, 400.0f, 16000.0f);
    const float l = toneLpL.processLP(f.inL, toneHz, rate);
    const float r = toneLpR.processLP(f.inR, toneHz, rate);
    const float fb = clampf(0.7f * f.fbDrive, 0.0f, 0.93f);
    delayL.write(sanitize(veloraTanh(0.88f * (l + fb * pingTapR))));
    delayR.write(sanitize(veloraTanh(0.88f * (r - fb * pingTapL))));

    // 3-4. Six voices, each on its own circle.
    const float swirlMs = 3.5f * f.modDrive * lfoState.xSlow;
    float sumL = 0.0f, sumR = 0.0f, tapL = 0.0f, tapR = 0.0f;
    for (int i = 0; i < kNumPanners; ++i)
    {
        const float ms = clampf(kBaseDelayMs[i] * tuneRatio + (0.4f + 0.18f * static_cast<float>(i)) * swirlMs, 1.0f, 1800.0f);
        const float d = ms * 0.001f * rate;
        const float readL = delayL.read(d);
        const float readR = delayR.read(1.012f * d);

        float a = 0.0f, b = 0.0f;
        if (lfoState.active)
        {
            const float q = lfoState.phase - kPhaseLag[i];
            a = VeloraSmoothLFOMath::evaluate(f.wave, q, lfoState.cycle);
            b = VeloraSmoothLFOMath::evaluate(f.wave, q - 0.25f, lfoState.cycle + 0.618034f);
        }
        const float e = clampf(0.5f + 0.5f * f.modDrive * b, 0.0f, 1.0f);
        const float m = 2.0f * e - 1.0f;
        float s = 0.35f * std::sqrt(std::max(0.0f, 1.0f - m * m));
        if (a < 0.0f)
            s = -s;
        const float x = clampf((0.65f * a + s) * f.modDrive * kCircleRadius[i] * kCircleDir[i], -1.0f, 1.0f);
        const float y = clampf((0.45f + 0.55f * kCircleRadius[i]) * e, 0.0f, 1.0f);
        const float dist = clampf(0.65f * kCircleRadius[i] * e, 0.0f, 1.0f);

        float pL, pR;
        panners[i].processSample(readL, readR, x, y, dist, pL, pR);
        const float theta = (0.5f * x + 0.5f) * kHalfPi;
        const float vL = pL * (0.35f + 0.65f * veloraCos(theta));
        const float vR = pR * (0.35f + 0.65f * veloraSin(theta));
        sumL += kVoiceGain[i] * vL;
        sumR += kVoiceGain[i] * vR;
        if (i == 2 || i == 4)
        {
            tapL += 0.5f * vL;
            tapR += 0.5f * vR;
        }
    }

    // 5. Feedback taps for the next sample, high-passed at 110 Hz so the loop never builds up lows.
    pingTapL = pingTapHpL.processHP(tapL, 110.0f, rate);
    pingTapR = pingTapHpR.processHP(tapR, 110.0f, rate);

    outL = veloraTanh(1.18f * sumL);
    outR = veloraTanh(1.18f * sumR);
}

void VeloraStereo3DFXEngine::processBinauralOrbit(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float X = lfoState.x;
    const float Y = lfoState.y;
    const float x = clampf(f.modDrive * X, -1.0f, 1.0f);
    const float y = clampf(tuneRatio * (0.5f + 0.5f * f.modDrive * Y), 0.0f, 1.0f);
    const float dist = clampf(0.25f * f.fbDrive * (1.0f - Y), 0.0f, 1.0f);
    float pL, pR;
    panners[0].processSample(f.inL, f.inR, x, y, dist, pL, pR);
    const float toneHz = clampf(14000.0f * toneRatio, 1200.0f, 20000.0f);
    outL = toneLpL.processLP(sanitize(1.22f * pL), toneHz, rate);
    outR = toneLpR.processLP(sanitize(1.22f * pR), toneHz, rate);
}

void VeloraStereo3DFXEngine::processElevationHalo(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float x = clampf(0.9f * f.modDrive * lfoState.y, -1.0f, 1.0f);
    const float y = clampf(tuneRatio * (0.5f + 0.5f * f.modDrive * lfoState.x), 0.0f, 1.0f);
    const float dist = 0.2f * f.fbDrive * y;
    float pL, pR;
    panners[0].processSample(f.inL, f.inR, x, y, dist, pL, pR);
    const float toneHz = clampf(14000.0f * toneRatio, 1200.0f, 20000.0f);
    outL = toneLpL.processLP(sanitize(1.22f * pL), toneHz, rate);
    outR = toneLpR.processLP(sanitize(1.22f * pR), toneHz, rate);
}

void VeloraStereo3DFXEngine::processSidechainPump(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    const float u = clampf(0.5f + 0.5f * lfoState.x, 0.0f, 1.0f);
    const float exponent = clampf(1.618034f * f.fbDrive, 0.4f, 4.0f);
    const float env = std::pow(u, exponent);

    const float crossHz = clampf(260.0f * tuneRatio, 80.0f, 900.0f);
    const float lowL = pumpLpL.processLP(f.inL, crossHz, rate);
    const float lowR = pumpLpR.processLP(f.inR, crossHz, rate);
    const float highL = f.inL - lowL;
    const float highR = f.inR - lowR;

    // The lows duck deeper than the highs, and neither ever fully.
    const float gHigh = 0.015f + 0.985f * env;
    const float gLow = 0.005f + 0.995f * env * env;
    const float s = 0.08f * f.modDrive * lfoState.y * env;
    constexpr float kDrive = 1.05f * 1.28f;
    outL = veloraTanh(kDrive * (gLow * lowL + (1.0f + s) * gHigh * toneRatio * highL));
    outR = veloraTanh(kDrive * (gLow * lowR + (1.0f - s) * gHigh * toneRatio * highR));
}
