// Type 7, the through-zero flanger. Classic: static and moving taps on the two main lines that sweep through each
// other, with cross-coupled feedback. Endless Rise / Fall: six comb voices per side gliding through six octaves on
// a raised-sine window, so the sweep climbs (or falls) forever.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;
constexpr int kVoices = 6;
constexpr double kOctaves = 6.0;

inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
inline float clamp01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
inline double frac(double x) { return x - std::floor(x); }

inline float onePoleCoef(float cutoff, float rate)
{
    const float w = clampf(kTwoPi * cutoff / rate, 0.0005f, 0.99f);
    return w / (1.0f + w);
}
} // namespace

void VeloraStereo3DFXEngine::processFlanger(const FxFrame& f, float& outL, float& outR)
{
    const int style = currentStyle[FxFamilyFlanger];
    if (style != 0)
    {
        processFlangerEndless(f, style == 2, outL, outR);
        return;
    }

    const float rate = static_cast<float>(sampleRate);
    const float msToSamples = 0.001f * rate;

    // Regeneration turns negative below 15 % feedback; the right line's own feedback is inverted.
    const float fbk = clampf(1.15f * (f.feedback - 0.15f), -0.88f, 0.88f);
    delayL.write(sanitize(veloraTanh(0.9f * (f.inL + fbk * (0.72f * fbL + 0.28f * fbR)))));
    delayR.write(sanitize(veloraTanh(0.9f * (f.inR + fbk * (0.28f * fbL - 0.72f * fbR)))));

    const float base = clampf(2.15f * tuneRatio, 0.45f, 9.5f);
    const float L0 = delayL.read(base * msToSamples);
    const float R0 = delayR.read(1.018f * base * msToSamples);

    const float ph = kTwoPi * lfoState.phase;
    const float mx = 0.75f * lfoState.x + 0.25f * std::sin(ph);
    const float my = 0.75f * lfoState.y + 0.25f * std::cos(ph);
    const float depth = clampf(1.95f * f.modDrive, 0.05f, 6.5f);
    const float a = mx * depth;
    const float b = my * depth;

    // The moving taps swing through the static ones: through-zero flanging.
    const float L1 = delayL.read(clampf(base + a, 0.12f, 18.0f) * msToSamples);
    const float R1 = delayR.read(clampf(1.018f * base - b, 0.12f, 18.0f) * msToSamples);
    const float L2 = delayL.read(clampf(1.618034f * base + 0.618f * b, 0.2f, 24.0f) * msToSamples);
    const float R2 = delayR.read(clampf(1.618034f * base - 0.618f * a, 0.2f, 24.0f) * msToSamples);

    const float yL = 0.58f * L0 + 0.68f * L1 + 0.34f * L2 - 0.18f * R1;
    const float yR = 0.58f * R0 + 0.68f * R1 + 0.34f * R2 - 0.18f * L1;

    // Comb Brilliance: low-pass on the output, high-pass only in the feedback path.
    const float lpHz = clampf(9200.0f * toneRatio, 1800.0f, 19500.0f);
    const float hpHz = clampf(95.0f / std::max(toneRatio, 0.4f), 35.0f, 420.0f);
    const float zL = loL.processLP(yL, lpHz, rate);
    const float zR = loR.processLP(yR, lpHz, rate);
    fbL = hiL.processHP(zL, hpHz, rate);
    fbR = hiR.processHP(zR, hpHz, rate);

    outL = veloraTanh(1.08f * zL);
    outR = veloraTanh(1.08f * zR);
}

void VeloraStereo3DFXEngine::processFlangerEndless(const FxFrame& f, bool fall, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    FlangerEndless& s = flEndless;

    // 1-2. Speed steps of 1/4 .. 4 octaves per LFO cycle.
    const long n = std::lround(4.0f * f.mod);
    const float mult = n < 0 ? 1.0f : static_cast<float>(1 << std::min(n, 4L));
    float speed = mult * 0.25f * lfoRateHz;
    if (fall)
        speed = -speed;
    s.position = frac((s.position + static_cast<double>(speed) / sampleRate) / kOctaves) * kOctaves;

    // 3. Comb centre: 8.5 ms at 0 .. 3 ms at 0.5 .. 1.06 ms at 1.
    const float centreTarget = FxKnobLaw::endlessCombMs(clamp01(f.tune)) * 0.001f * rate;
    s.centre += styleKnobCoef * (centreTarget - s.centre);

    // 4. Voice targets once per 16 samples, for the position at the end of the next 16.
    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 16;
        const double P = s.position + 16.0 * static_cast<double>(speed) / sampleRate;
        float gl[kVoices], gr[kVoices], dl[kVoices], dr[kVoices];
        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < kVoices; ++k)
        {
            const float fl = static_cast<float>(frac((P + k) / kOctaves));
            const float fr = static_cast<float>(frac((P + k + 0.5) / kOctaves));
            dl[k] = std::max(s.centre * std::exp2(3.0f - 6.0f * fl), 3.0f);
            dr[k] = std::max(s.centre * std::exp2(3.0f - 6.0f * fr), 3.0f);
            const float sl = std::sin(kPi * fl);
            const float sr = std::sin(kPi * fr);
            gl[k] = sl * sl;
            gr[k] = sr * sr;
            sumL += gl[k];
            sumR += gr[k];
        }
        sumL = std::max(sumL, 0.001f);
        sumR = std::max(sumR, 0.001f);
        for (int k = 0; k < kVoices; ++k)
        {
            // A voice wrapping from the shortest to the longest delay jumps there (its gain is near 0).
            if (std::fabs(dl[k] - s.delayL[k]) > 0.3f * dl[k])
                s.delayL[k] = dl[k];
            if (std::fabs(dr[k] - s.delayR[k]) > 0.3f * dr[k])
                s.delayR[k] = dr[k];
            s.delayStepL[k] = (dl[k] - s.delayL[k]) / 16.0f;
            s.delayStepR[k] = (dr[k] - s.delayR[k]) / 16.0f;
            s.gainStepL[k] = (gl[k] / sumL - s.gainL[k]) / 16.0f;
            s.gainStepR[k] = (gr[k] / sumR - s.gainR[k]) / 16.0f;
        }
    }

    // 5. Reads before this sample is written.
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < kVoices; ++k)
    {
        sumL += s.gainL[k] * delayL.read(s.delayL[k] - 1.0f);
        sumR += s.gainR[k] * delayR.read(s.delayR[k] - 1.0f);
        s.delayL[k] += s.delayStepL[k];
        s.delayR[k] += s.delayStepR[k];
        s.gainL[k] += s.gainStepL[k];
        s.gainR[k] += s.gainStepR[k];
    }

    // 6. Comb Tone.
    const float c = onePoleCoef(std::min(2500.0f * std::pow(7.2f, clamp01(f.tone)), 0.45f * rate), rate);
    s.toneL = sanitize(s.toneL + c * (sumL - s.toneL));
    s.toneR = sanitize(s.toneR + c * (sumR - s.toneR));
    const float cL = s.toneL;
    const float cR = s.toneR;

    // 7. Endless Regen.
    const float g = 0.92f * clamp01(f.feedback);
    delayL.write(sanitize(veloraTanh(f.inL + g * cL)));
    delayR.write(sanitize(veloraTanh(f.inR + g * cR)));

    // 8. The comb is heard against the input.
    outL = veloraTanh(1.17f * (cL + f.inL));
    outR = veloraTanh(1.17f * (cR + f.inR));
}
