#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/reverb/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfPi = 1.57079637f;
constexpr float kLog2Of02 = -2.32192809f; // 0.2^e = 2^(e x log2 0.2), cheaper than a general power
inline float clampf(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; } // NaN -> lo
} // namespace

void VeloraAnalog3DPanner::prepare(double rate)
{
    const int n = std::max(static_cast<int>(0.005 * rate), 432) + 80;
    earDelayL.setSize(n);
    earDelayR.setSize(n);
    setSampleRate(rate);
    clear();
}

void VeloraAnalog3DPanner::setSampleRate(double rate)
{
    sampleRate = std::max(std::isfinite(rate) ? rate : 48000.0, 8000.0);
    smoothCoef = static_cast<float>(1.0 - std::exp(-6.283185307179586 * 35.0 / sampleRate));
}

void VeloraAnalog3DPanner::clear()
{
    earDelayL.clear();
    earDelayR.clear();
    shadowL.reset();
    shadowR.reset();
    pinnaL.reset();
    pinnaR.reset();
    smoothX = 0.0f;
    smoothY = 0.3f;
}

void VeloraAnalog3DPanner::processSample(float inL, float inR, float x, float y, float distance, float& outL,
                                         float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    smoothX += smoothCoef * (clampf(x, -1.0f, 1.0f) - smoothX);
    smoothY += smoothCoef * (clampf(y, -1.0f, 1.0f) - smoothY);
    const float px = smoothX;
    const float py = smoothY;
    distance = clampf(distance, 0.0f, 8.0f);

    // Interaural delay: up to 0.64 ms at full side, shorter as the source rises.
    const float itdMs = 0.64f * veloraCos(1.15f * py);
    const float delayLSec = px > 0.0f ? px * itdMs / 1000.0f : 0.0f;
    const float delayRSec = px < 0.0f ? -px * itdMs / 1000.0f : 0.0f;
    earDelayL.write(sanitize(inL));
    earDelayR.write(sanitize(inR));
    const float readL = earDelayL.read(delayLSec * rate + 2.0f);
    const float readR = earDelayR.read(delayRSec * rate + 2.0f);

    // Head shadow on the far ear (18.5 kHz down to 3.7 kHz).
    const float cutL = 18500.0f * std::exp2(kLog2Of02 * clampf(0.85f * px + 0.25f * distance, 0.0f, 1.0f));
    const float cutR = 18500.0f * std::exp2(kLog2Of02 * clampf(0.25f * distance - 0.85f * px, 0.0f, 1.0f));
    const float shadeL = shadowL.processLP(sanitize(readL), cutL, rate);
    const float shadeR = shadowR.processLP(sanitize(readR), cutR, rate);

    // Pinna resonance rises with elevation.
    const float pinnaHz = 1750.0f * py + 2650.0f;
    const float amount = 0.18f * py + 0.14f;
    const float earL = shadeL + amount * pinnaL.process(shadeL, pinnaHz, 2.2f, rate);
    const float earR = shadeR + amount * pinnaR.process(shadeR, pinnaHz * 1.038f, 2.2f, rate);

    const float theta = (0.5f * px + 0.5f) * kHalfPi;
    const float cross = 0.16f * (1.0f - 0.4f * std::fabs(px));
    const float attenuation = 1.0f / (1.0f + 0.28f * distance);
    outL = veloraTanh(1.08f * (veloraCos(theta) * earL + cross * earR)) * attenuation;
    outR = veloraTanh(1.08f * (veloraSin(theta) * earR + cross * earL)) * attenuation;
}
