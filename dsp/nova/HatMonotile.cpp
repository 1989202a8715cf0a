// Algorithm 12, Hat Monotile Room: image-source early reflections off the walls of an aperiodic monotile floor plan,
// a diffuser and an eight-line network.

#include "dsp/nova/VeloraNova.h"
#include "dsp/nova/NovaCommon.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
// Early reflections come from a table of delays and gains, worked out by mirroring a source in the
// walls of a 2D floor plan; they then feed allpass diffusers and an eight-line feedback network
// for the late sound. setupMonotile sets the network and calls computeMonotileTaps only when the
// settings in its key have changed, keeping the old table for a crossfade. procMonotile reads both
// tables while the fade runs. The geometry is in outline units, turned into metres and then
// samples as the table is built.
constexpr float kH = 0.866025388f;  // sqrt(3) / 2

struct Vec2
{
    float x, y;
};
inline Vec2 operator-(Vec2 a, Vec2 b) { return { a.x - b.x, a.y - b.y }; }
inline Vec2 operator+(Vec2 a, Vec2 b) { return { a.x + b.x, a.y + b.y }; }
inline Vec2 operator*(Vec2 a, float s) { return { a.x * s, a.y * s }; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }

// Corners in order round the outline: wall i runs from corner i to corner i + 1, and the last wall
// closes back to corner 0. The wall counts in computeMonotileTaps must match these array sizes.
const Vec2 kHatOutline[13] = { { 0.0f, 0.0f },  { -1.5f, -kH },       { -1.0f, -2 * kH }, { 1.0f, -2 * kH },
                               { 1.5f, -kH },   { 3.0f, -2 * kH },     { 4.5f, -kH },      { 4.0f, 0.0f },
                               { 3.0f, 0.0f },  { 3.0f, 2 * kH },      { 1.5f, 3 * kH },   { 1.0f, 2 * kH },
                               { 0.0f, 2 * kH } };

const Vec2 kSpectreOutline[14] = { { 0.0f, 0.0f },
                                   { 1.0f, 0.0f },
                                   { 1.5f, -kH },
                                   { 1.5f + kH, 0.5f - kH },
                                   { 1.5f + kH, 1.5f - kH },
                                   { 2.5f + kH, 1.5f - kH },
                                   { 3.0f + kH, 1.5f },
                                   { 2.5f + kH, 1.5f + kH },
                                   { 1.5f + kH, 1.5f + kH },
                                   { 1.0f + kH, 1.5f + 2 * kH },
                                   { kH, 1.5f + 2 * kH },
                                   { kH - 0.5f, 1.5f + kH },
                                   { kH - 1.5f, 1.5f + kH },
                                   { kH - 1.0f, 1.5f } };

// Two separate room scales: kPosScale stretches the network's delays, kMetresPerUnit the floor
// plan behind the early taps.
constexpr float kPosScale[3] = { 2.1f, 3.6f, 5.6f };
constexpr float kMetresPerUnit[3] = { 1.5f, 3.1f, 6.4f };
constexpr float kMonotileLengthMs[8] = { 7.196f, 6.732f, 9.928f, 10.464f, 12.66f, 14.196f, 16.392f, 17.928f };
constexpr float kMonotileDampHz[3] = { 7800.0f, 6600.0f, 5200.0f };

// Image of point s in the line through p with unit normal n.
inline Vec2 reflectPoint(Vec2 s, Vec2 p, Vec2 n) { return s - n * (2.0f * dot(s - p, n)); }

inline Vec2 unitNormal(Vec2 wall)
{
    // The floor avoids a division by zero for a wall of no length. Which side the normal points to
    // doesn't matter, because reflectPoint uses it twice and the sign cancels.
    const float len = std::max(length(wall), 1e-12f);
    return { -wall.y / len, wall.x / len };
}

// Does the path from a to b cross the wall from p along w? t is the crossing parameter along the path.
inline bool crosses(Vec2 a, Vec2 b, Vec2 p, Vec2 w, float& t)
{
    const Vec2 r = b - a;
    // Solves a + t r = p + u w. For a path from (0, -1) to (0, 1) and a wall from (-1, 0) along
    // (2, 0), den is -4 and both t and u come out as 0.5: a hit in the middle of each. Nearly
    // parallel lines are rejected before the division, leaving t as it was.
    const float den = cross(r, w);
    if (std::fabs(den) < 1e-6f)
        return false;
    const Vec2 ap = p - a;
    t = cross(ap, w) / den;
    const float u = cross(ap, r) / den;
    return t > 0.0f && t < 1.0f && u >= 0.0f && u <= 1.0f;
}
} // namespace

void Engine::setupMonotile()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float size = (0.55f + 0.45f * setup.scaledMacro1) * kPosScale[p];
    const float T = std::max(setup.decaySeconds, 0.05f);

    const float dampHz = clampv(kMonotileDampHz[p] * (0.6f + 0.4f * setup.scaledMacro2), 5.0f, 0.45f * sr);
    const float airHz = clampv(9500.0f * (0.7f + 0.3f * setup.scaledMacro2), 5.0f, 0.45f * sr);
    const float damp = onePoleCoef(dampHz, sr);
    const float air = onePoleCoef(airHz, sr);
    const float hp = onePoleCoef(std::min(22.0f, 0.45f * sr), sr);

    for (int k = 0; k < 8; ++k)
    {
        // At scaledMacro1 = 1 the shortest line is 7.196 x 2.1 = 15.1 ms in position 0, and the
        // longest 17.928 x 5.6 = 100.4 ms in position 2.
        lengths[k] = kMonotileLengthMs[k] * size * 0.001f * sr;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
    }
    // Slots 16 and 17 filter the summed early taps, left and right, outside the feedback loop.
    onePoles[16].coefficient = air;
    onePoles[17].coefficient = air;

    // The key keeps every term apart: a sum of the terms could match for different settings and keep stale taps.
    MonotileTapKey key;
    key.position = p;
    // The casts truncate, so 1.0001 and 1.0004 both give 1000 and a knob move within one step
    // doesn't rebuild the table.
    key.scale = (int32_t) (1000.0f * setup.scaledMacro1);
    key.density = (int32_t) (9.0f * setup.scaledMacro3);
    key.reflect = (int32_t) (100.0f * setup.scaledMacro2);
    key.rateKHz = (int32_t) (sr / 1000.0f);
    // While a new table fades in, the next one waits for a later block: the taps follow a moving knob a fade behind.
    if (key != tapKey && tapFadeRemaining <= 0)
    {
        // The old table has to be saved before computeMonotileTaps overwrites it, since
        // procMonotile fades out from this copy.
        fadeTapCountL = tapCountL;
        fadeTapCountR = tapCountR;
        std::copy(std::begin(tapDelayL), std::end(tapDelayL), std::begin(fadeTapDelayL));
        std::copy(std::begin(tapDelayR), std::end(tapDelayR), std::begin(fadeTapDelayR));
        std::copy(std::begin(tapGainL), std::end(tapGainL), std::begin(fadeTapGainL));
        std::copy(std::begin(tapGainR), std::end(tapGainR), std::begin(fadeTapGainR));
        // Stored only along with a rebuild: a change that arrives during a fade still differs from
        // tapKey at a later setup and is picked up then.
        tapKey = key;
        computeMonotileTaps();
    }
}

void Engine::computeMonotileTaps()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const Vec2* outline = p == 1 ? kSpectreOutline : kHatOutline;
    const int walls = p == 1 ? 14 : 13;

    const float mpu = (0.55f + 0.45f * setup.scaledMacro1) * kMetresPerUnit[p];
    // Gain kept per bounce. As each ear is normalised below, r mainly sets the balance between the
    // orders: at r = 0.8 a second-order tap carries 0.92 x 0.64 = 0.59 against 0.8 for a
    // first-order one, before distance.
    const float r = clampv(0.8f * (0.75f + 0.25f * setup.scaledMacro2), 0.45f, 0.97f);
    const int secondLimit = p == 2 ? 26 : (int) (10.0f + 10.0f * setup.macro3);

    const Vec2 source = p == 1 ? Vec2 { 1.9f, 1.2f } : Vec2 { 2.2f, 0.35f };
    const Vec2 listener = p == 1 ? Vec2 { 1.1f, 1.0f } : Vec2 { 1.0f, -0.75f };
    const float half = p == 1 ? 0.3f : 0.34f;
    // The ears sit at slightly different heights as well as apart, so their distances to the
    // images differ. All points are in outline units.
    const Vec2 ears[2] = { { listener.x - half, listener.y + 0.05f }, { listener.x + half, listener.y - 0.05f } };

    const int maxDelay = (int) (2.3f * sr);

    for (int ear = 0; ear < 2; ++ear)
    {
        const Vec2 E = ears[ear];
        int32_t* delays = ear == 0 ? tapDelayL : tapDelayR;
        float* tapGains = ear == 0 ? tapGainL : tapGainR;
        // Length of the direct path. Delays are counted from its arrival, and the direct sound
        // itself gets no tap.
        const float d0 = length(E - source);
        int count = 0;

        auto delayFor = [&](float dist) {
            // An image 4 units farther than the source, at 1.5 m per unit, arrives 6 m later: 6 /
            // 343 x 48000 = 839 samples. The 0.05 m floor also covers rounding that would make the
            // difference negative.
            int d = (int) (std::max((dist - d0) * mpu, 0.05f) / 343.0f * sr);
            d = std::min(d, maxDelay);
            return d <= 0 ? 1 : d;
        };
        // Distance loss relative to the direct path: 2 m direct and 8 m reflected give 3 / 9 =
        // 0.33. The added metre keeps the ratio finite and softens it close to the source.
        auto spread = [&](float dist) { return clampv((d0 * mpu + 1.0f) / (dist * mpu + 1.0f), 0.05f, 1.0f); };

        // First order: one image per wall.
        for (int i = 0; i < walls && count < kMaxTaps; ++i)
        {
            const Vec2 P = outline[i];
            const Vec2 w = outline[(i + 1) % walls] - P;
            const Vec2 I = reflectPoint(source, P, unitNormal(w));
            float t = 0.0f;
            // The mirrored source counts only if its straight line to the ear passes through this
            // wall's segment; otherwise the bounce point would lie beyond the wall's ends.
            if (! crosses(I, E, P, w, t))
                continue;
            const float dist = length(E - I);
            delays[count] = delayFor(dist);
            tapGains[count] = spread(dist) * r;
            ++count;
        }

        // Second order: one pass over the ordered wall pairs, stopping once the limit is reached. A loop that waits
        // for the limit would never end for a plan that offers fewer candidates.
        int accepted = 0;
        for (int a = 0; a < walls && accepted < secondLimit; ++a)
        {
            const Vec2 Pa = outline[a];
            const Vec2 wa = outline[(a + 1) % walls] - Pa;
            // Sound meets wall a first, then b. The first image depends on a alone, so it is
            // worked out once for all b.
            const Vec2 I1 = reflectPoint(source, Pa, unitNormal(wa));
            for (int b = 0; b < walls && accepted < secondLimit; ++b)
            {
                // Mirroring twice in the same wall would give the source back.
                if (b == a)
                    continue;
                const Vec2 Pb = outline[b];
                const Vec2 wb = outline[(b + 1) % walls] - Pb;
                const Vec2 I2 = reflectPoint(I1, Pb, unitNormal(wb));
                float t = 0.0f;
                if (! crosses(I2, E, Pb, wb, t))
                    continue;
                // The path is checked backwards from the ear: Q is the bounce point on wall b, and
                // the line from the first image to Q must then cross wall a.
                const Vec2 Q = I2 + (E - I2) * t;
                float t1 = 0.0f;
                if (! crosses(I1, Q, Pa, wa, t1))
                    continue;
                // Counts valid paths, even those that find the table full, so the limit ends the
                // search either way.
                ++accepted;
                if (count < kMaxTaps)
                {
                    // The distance from the double image equals the whole folded path from source
                    // to ear.
                    const float dist = length(E - I2);
                    delays[count] = delayFor(dist);
                    tapGains[count] = spread(dist) * 0.92f * r * r;
                    ++count;
                }
            }
        }

        float energy = 0.0f;
        for (int i = 0; i < count; ++i)
            energy += tapGains[i] * tapGains[i];
        if (energy > 1e-6f)
        {
            // Brings the root of the summed squares to 0.55 for each ear, so the early level
            // doesn't grow with the number of taps. The test above skips an empty table, which
            // would divide by zero.
            const float norm = 0.55f / std::sqrt(energy);
            for (int i = 0; i < count; ++i)
                tapGains[i] *= norm;
        }

        if (ear == 0)
        {
            tapCountL = count;
            tapSecondOrderL = accepted;
        }
        else
        {
            tapCountR = count;
            tapSecondOrderR = accepted;
        }
    }
}

void Engine::procMonotile(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const float sr = setup.sampleRate;
    const int pos = setup.position;
    Line& tapL = lines[kTapLineL];
    Line& tapR = lines[kTapLineR];
    tapL.write(inL);
    tapR.write(inR);

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < tapCountL; ++i)
        sumL += tapGainL[i] * tapL.tap(tapDelayL[i]);
    for (int i = 0; i < tapCountR; ++i)
        sumR += tapGainR[i] * tapR.tap(tapDelayR[i]);
    if (tapFadeRemaining > 0)
    {
        // A new tap table (the room moved) fades in over the one it replaces: whole-sample taps cannot glide.
        float oldL = 0.0f, oldR = 0.0f;
        for (int i = 0; i < fadeTapCountL; ++i)
            oldL += fadeTapGainL[i] * tapL.tap(fadeTapDelayL[i]);
        for (int i = 0; i < fadeTapCountR; ++i)
            oldR += fadeTapGainR[i] * tapR.tap(fadeTapDelayR[i]);
        // An S-shaped fade: its gains start and end without a bend.
        const float x = tapFadeStep * (float) --tapFadeRemaining;
        // For x = 0.25 the old table's share is 0.0625 x 2.5 = 0.156; for x = 0.5 it is 0.5.
        const float oldShare = x * x * (3.0f - 2.0f * x);
        sumL += oldShare * (oldL - sumL);
        sumR += oldShare * (oldR - sumR);
    }
    const float eL = onePoles[16].process(sumL);
    const float eR = onePoles[17].process(sumR);
    earlyL = eL;
    earlyR = eR;

    const float g = clampv(0.5f + 0.13f * setup.scaledMacro3, 0.3f, 0.72f);
    float dL = lines[16].allpass(0.25f * inL + eL, 0.0031f * sr, g);
    dL = lines[18].allpass(dL, 0.0093f * sr, 0.9f * g);
    // The right chain uses other delays and an opposite sign in its second stage, so the two sides
    // differ even for a mono input.
    float dR = lines[17].allpass(0.25f * inR + eR, 0.00537f * sr, g);
    dR = lines[19].allpass(dR, 0.0161f * sr, -0.9f * g);
    if (pos == 2)
    {
        dL = lines[20].allpass(dL, 0.0279f * sr, 0.55f);
        dR = lines[21].allpass(dR, 0.0483f * sr, -0.55f);
    }

    scratch[0] = advancePhase(scratch[0], 0.071f / sr);
    const float s = std::sin(kTwoPi * scratch[0]);
    float z[8], delays[8];
    for (int k = 0; k < 8; ++k)
        delays[k] = lengths[k] + (1.0f + 0.1f * (float) k) * 3.0f * setup.rateRatio * ((k & 1) ? s : -s);
    readClampedBank(lines, 0, delays, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    float mean = 0.0f;
    for (int k = 0; k < 8; ++k)
        mean += z[k];
    // A quarter of the sum, so twice the true average: subtracting it reflects the eight values
    // without changing their energy, and leaves the decay to the gains and filters. Dividing by 8
    // instead would remove the common part from the loop.
    mean *= 0.25f;

    // Left is tapped from the even lines and right from the odd ones, matching the inject table;
    // within the network the sides meet only through mean.
    float outL = 0.5f * (z[0] - z[2] + 0.8f * z[4] - 0.6f * z[6]);
    float outR = 0.5f * (z[1] - z[3] + 0.8f * z[5] - 0.6f * z[7]);
    if (pos == 1)
    {
        scratch[1] = advancePhase(scratch[1], 0.043f / sr);
        // Sways between -0.15 and 0.85 rad, once in about 23 s. Only the output is turned; the
        // feedback below still uses the unrotated z.
        const float angle = 0.5f * std::sin(kTwoPi * scratch[1]) + 0.35f;
        const float c = std::cos(angle), sn = std::sin(angle);
        const float rl = outL * c - outR * sn;
        const float rr = outL * sn + outR * c;
        outL = rl;
        outR = rr;
    }
    lateL = outL;
    lateR = outR;

    const float inject[8] = { 0.42f * dL, 0.42f * dR, 0.42f * dL, 0.42f * dR, 0.3f * dL, 0.3f * dR, 0.3f * dL, 0.3f * dR };
    float w[8];
    for (int k = 0; k < 8; ++k)
        w[k] = softClip24((z[k] - mean) * gains[k] + inject[k]);
    // Written last, after all eight delayed values have been read and mixed, so that no line's new
    // input enters this sample's mix.
    writeBank(lines, 0, w, 8);
}

} // namespace VeloraNova
