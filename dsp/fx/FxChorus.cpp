// Type 8, the chorus. Classic: a three-tap bucket-brigade chorus with cross feedback, a fast wobble plus the slot
// LFO, a tone filter and a soft clipper. Golden Section: up to eight players with never-repeating drift. Dimension:
// two opposite-moving reads with an opposite-polarity cross-mix. Tape: drive, wow, flutter, wear and head bump.

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318548f;

// The argument order matters for NaN: std::max(lo, NaN) returns lo, so a NaN comes out as lo
// instead of passing through.
inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
inline float clamp01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
inline float fracf(float x) { return x - std::floor(x); }

inline float onePoleCoef(float cutoff, float rate)
{
    // The bounds on w hold the result between about 0.0005 and 0.497, so a smoother built on it
    // neither freezes nor overshoots. At 48000 Hz a 2500 Hz cutoff gives w = 0.327 and a
    // coefficient of 0.247.
    const float w = clampf(kTwoPi * cutoff / rate, 0.0005f, 0.99f);
    return w / (1.0f + w);
}

// Golden Section pair angles: the first pair widest, later pairs towards the centre.
constexpr float kPairThetaDeg[4] = { 4.5f, 22.5f, 13.5f, 33.75f };

// Dimension modes I..IV.
constexpr float kDimDelayMs[4] = { 4.6f, 5.4f, 6.2f, 7.0f };
constexpr float kDimDepthMs[4] = { 0.3f, 0.55f, 0.85f, 1.25f };
constexpr float kDimRate[4] = { 1.0f, 1.0f, 1.0f, 1.6f };
} // namespace

// Returns the rate to use now, gliding in octaves so equal ratios take equal effort: on the way
// from 1 to 4 the halfway point is 2. The rate must be above zero because of the logarithm.
float VeloraStereo3DFXEngine::RateGlide::play(float rate, float coef)
{
    // A target of zero or below means no rate has been played yet, so the first one is taken
    // without a glide.
    if (target <= 0.0f)
    {
        target = rate;
        octaves.jumpTo(std::log2(rate));
        return rate;
    }
    // A new rate during a glide just moves the goal; the octave smoother keeps its position, so
    // the rate in play does not jump.
    if (rate != target)
    {
        target = rate;
        moving = true;
    }
    if (!moving)
        return rate;
    const float goal = std::log2(rate);
    octaves.step(goal, coef, 1.0e-5f);
    if (octaves.restsAt(goal))
    {
        // At rest the exact rate is handed back, and later calls skip the logarithm until the rate
        // changes again.
        moving = false;
        return rate;
    }
    return std::exp2(octaves.value);
}

// Follows a rising rate at once and a falling one through a glide in octaves. A rise leaves the
// old rate in wowJumpedFrom for this one call, so the caller must read it before calling again.
float VeloraStereo3DFXEngine::Tape::playWowRate(float hz, float fallCoef)
{
    wowJumpedFrom = 0.0f;
    if (wowPlayed <= 0.0f || hz == wowPlayed)
    {
        wowPlayed = hz;
        wowFalling = false;
        return hz;
    }
    if (hz > wowPlayed)
    {
        // The rate actually in play is recorded, which may lie partway down an unfinished fall;
        // the caller needs it to work out the depth the wow had until now.
        wowJumpedFrom = wowPlayed;
        wowPlayed = hz;
        wowFalling = false;
        return hz;
    }
    const float goal = std::log2(hz);
    if (!wowFalling)
    {
        // The glide starts from the rate in play, and just once per fall: a goal that drops
        // further while falling does not restart it.
        wowOctaves.jumpTo(std::log2(wowPlayed));
        wowFalling = true;
    }
    wowOctaves.step(goal, fallCoef, 1.0e-5f);
    // Landing on hz exactly, not on exp2 of its logarithm, lets the equality test at the top
    // succeed on the next call and ends the fall.
    wowPlayed = wowOctaves.restsAt(goal) ? hz : std::exp2(wowOctaves.value);
    wowFalling = wowPlayed != hz;
    return wowPlayed;
}

void VeloraStereo3DFXEngine::processChorus(const FxFrame& f, float& outL, float& outR)
{
    switch (currentStyle[FxFamilyChorus])
    {
        case 1: processGoldenSection(f, outL, outR); return;
        case 2: processDimension(f, outL, outR); return;
        case 3: processTape(f, outL, outR); return;
        default: break;
    }

    const float rate = static_cast<float>(sampleRate);
    const float msToSamples = 0.001f * rate;

    // 1-3. Level-compensated, softly saturated line inputs with cross feedback (right line hears left inverted).
    const float a = 0.5f * (std::fabs(f.inL) + std::fabs(f.inR));
    // The level rises with 0.015 per sample and falls with 0.0006, at 48000 Hz time constants of
    // about 1.4 ms and 35 ms. The coefficients are per sample, so the times shrink at higher
    // rates.
    envLevel += (a - envLevel) * (a > envLevel ? 0.015f : 0.0006f);
    // Quiet input is lifted into the saturation and loud input held back: 2.36 at silence, 0.96 at
    // a level of 0.5. The 0.18 keeps the root away from zero. The makeup gain further down uses
    // the same expression inverted.
    const float g = 1.0f / std::sqrt(1.8f * envLevel + 0.18f);
    const float fbg = clampf(0.34f * f.fbDrive, 0.0f, 0.84f);
    auto shape = [](float x) {
        // The squared term bends the curve unevenly and adds even harmonics. The curve would turn
        // back below about -5.3, so clamping to 2.2 first keeps it rising throughout.
        x = clampf(x, -2.2f, 2.2f);
        return sanitize(veloraTanh(x + 0.095f * x * x));
    };
    // fbL and fbR still hold the previous sample's output here, which makes the loop one sample
    // longer than the taps. Both lines are written before the taps read them.
    delayL.write(shape((f.inL + fbg * fbR) * g * 0.55f));
    delayR.write(shape((f.inR - fbg * fbL) * g * 0.55f));

    // 4. Fast internal wobble, three phases.
    wobblePhase += 5.58 / sampleRate;
    if (wobblePhase >= 1.0)
        wobblePhase -= 1.0;
    const float wp = static_cast<float>(wobblePhase);
    // sin(x + 2 pi / 3) and sin(x + 4 pi / 3) from the sine and cosine of x.
    constexpr float kSinThird = 0.866025404f;
    const float wx = kTwoPi * wp;
    const float s0 = std::sin(wx), c0 = std::cos(wx);
    const float s1 = -0.5f * s0 + kSinThird * c0;
    const float s2 = -0.5f * s0 - kSinThird * c0;

    // 5. The slot LFO at three phases.
    const float p0 = lfoState.phase;
    const float p[3] = { p0, fracf(p0 + 1.0f / 3.0f), fracf(p0 + 2.0f / 3.0f) };
    const float px = kTwoPi * p0;
    const float sp0 = std::sin(px), cp0 = std::cos(px);
    const float sp[3] = { sp0, -0.5f * sp0 + kSinThird * cp0, -0.5f * sp0 - kSinThird * cp0 };
    // A wave that jumps is read smoothed like the taps the other types read (here through two stages: these taps swing
    // the delays furthest); the smoothing runs whatever the wave, so it is ready when a wave that jumps comes in.
    const bool smoothed = kFxLfoWaveJumps[f.wave];
    float e[3];
    for (int k = 0; k < 3; ++k)
    {
        const float raw = VeloraSmoothLFOMath::evaluate(f.wave, p[k], lfoState.cycle + 0.618f * static_cast<float>(k));
        // Elements 0 to 2 hold the first smoothing stage and 3 to 5 the second. On the first pass
        // both take the raw value, so the taps do not glide in from old contents.
        if (chorusWaveSet)
        {
            chorusWave[k] += lfoSmoothing * (raw - chorusWave[k]);
            chorusWave[k + 3] += lfoSmoothing * (chorusWave[k] - chorusWave[k + 3]);
        }
        else
            chorusWave[k] = chorusWave[k + 3] = raw;
        // The sine share keeps the taps moving while a stepped wave holds still.
        e[k] = 0.72f * (smoothed ? chorusWave[k + 3] : raw) + 0.28f * sp[k];
    }
    chorusWaveSet = true;
    // A mod of 0.16 gives a depth factor of 1, and 3.2 is reached at 0.512. The floor of 0.05
    // leaves slight motion with the knob at zero.
    const float d = clampf(f.mod / 0.16f, 0.05f, 3.2f);

    // 6-8. Three taps.
    const float fast = (0.4f + 0.6f * f.fbDrive) * 0.38f * d;
    // Louder playing widens the slow swing by up to 45 percent, reached at a level of about 0.53.
    const float slow = 2.65f * d * (1.0f + std::min(0.85f * envLevel, 0.45f));
    const float base = 7.8f * tuneRatio;
    // Delays in milliseconds. The lower clamp really engages: at d = 3.2 the slow swing can reach
    // 12.3 ms, more than the 7.8 ms base, and would otherwise ask for a negative delay.
    const float C = clampf(s0 * fast + e[0] * slow + base, 0.8f, 45.0f);
    const float A = clampf(s1 * fast + e[1] * slow + 1.118f * base, 0.8f, 45.0f);
    const float B = clampf(s2 * fast + e[2] * slow + 1.038f * base, 0.8f, 45.0f);
    const float lC = delayL.read(C * msToSamples);
    const float lA = delayL.read(A * msToSamples);
    const float rA = delayR.read(1.024f * A * msToSamples);
    const float rB = delayR.read(B * msToSamples);

    float L = 0.88f * lC + 0.62f * lA - 0.26f * rB;
    float R = 0.88f * rB + 0.62f * rA - 0.26f * lC;

    // 10. A touch of 3D placement.
    float pL, pR;
    panners[0].processSample(L, R, 0.38f * e[0], 0.45f + 0.25f * e[1], 0.05f, pL, pR);
    L = 0.72f * L + 0.28f * pL;
    R = 0.72f * R + 0.28f * pR;

    // 11-13. Tone, feedback, output.
    const float cutoff = clampf(5800.0f * toneRatio, 1400.0f, 16500.0f);
    // Undoes the input gain g, so their product is a constant 1.45 however loud the input; with
    // the 0.55 at the line input that makes about 0.8 overall.
    const float makeup = 1.45f * std::sqrt(1.8f * envLevel + 0.18f);
    float lp, bp, hp;
    svfL.process(L, cutoff, 0.92f, rate, lp, bp, hp);
    const float yL = (lp + 0.18f * bp) * makeup;
    svfR.process(R, cutoff, 0.92f, rate, lp, bp, hp);
    const float yR = (lp + 0.18f * bp) * makeup;
    // Feedback is taken after the makeup gain, so it returns at the level of the dry input it is
    // added to. The 75 Hz high-pass stops low notes from piling up in the loop.
    fbL = hiL.processHP(yL, 75.0f, rate);
    fbR = hiR.processHP(yR, 75.0f, rate);
    // The uneven curve at the line input creates an offset, which the 5 Hz high-pass removes
    // before the final clipper.
    outL = veloraTanh(1.12f * chOutHpL.processHP(yL, 5.0f, rate));
    outR = veloraTanh(1.12f * chOutHpR.processHP(yR, 5.0f, rate));
}

// Audio is written and read per sample, while drift, delays and gains are worked out once per 16
// samples and reached in straight ramps, so the costly maths runs rarely without audible steps.
void VeloraStereo3DFXEngine::processGoldenSection(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Golden& gs = golden;

    delayL.write(sanitize(f.inL));
    delayR.write(sanitize(f.inR));

    // 2. Section size and detune glide (snap on a fresh start).
    const float detuneTarget = FxKnobLaw::sectionDetuneCents(f.mod);
    gs.size += styleSlowCoef * (clamp01(f.tune) - gs.size);
    gs.detune += styleSlowCoef * (detuneTarget - gs.detune);

    // The old value is tested, so a count of 0 or 1 updates at once and the next update follows
    // exactly 16 samples later.
    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 16;
        // An LFO rate of 0.309 Hz gives a speed factor of 1, and 0.618 Hz gives 2. The lower limit
        // also keeps the later divisions by l finite.
        const float l = gs.lfoFactor.play(clampf(lfoRateHz / 0.309f, 0.25f, 4.0f), chorusRateGlideCoef);
        const float T = 16.0f / rate;
        const float dev = std::exp2(gs.detune / 1200.0f) - 1.0f;
        const float players = FxKnobLaw::sectionPlayers(clamp01(f.feedback));
        const float half = 0.5f * players;
        float W = 0.0f;
        // Players join in pairs and the last pair fades in. Five players make half = 2.5, pair
        // gains 1, 1, 0.5 and 0, W = 2.5 and norm = 0.854. Holding W at 1 or more avoids boosting
        // a lone, partly faded pair.
        for (int k = 0; k < 4; ++k)
            W += clampf(half - static_cast<float>(k), 0.0f, 1.0f);
        const float norm = 1.35f / std::sqrt(std::max(W, 1.0f));
        const float af = std::exp(-kTwoPi * 0.35f * l * T);
        const float as = std::exp(-kTwoPi * 0.08f * l * T);
        // Pitch shift depends on how fast a delay changes, so the depth is divided by the speed:
        // quicker drift swings less far for the same detune. The limits cap the swing at 2 and 6
        // ms.
        const float fastDepth = std::min(0.15f * dev / (1.6f * l), 0.002f);
        const float slowDepth = std::min(0.3f * dev / (0.37f * l), 0.006f);
        const bool justInitialised = !gs.initialised;

        for (int i = 0; i < 8; ++i)
        {
            GoldenPlayer& pl = gs.players[i];
            const float fi = static_cast<float>(i);
            const float shimmerHz = 0.05f * (1.0f + 2.0f * fracf(0.236068f * fi)) * l;
            const float vibratoHz = 0.45f * (1.0f + 1.6f * fracf(0.381966f * fi + 0.5f)) * l;
            if (justInitialised)
            {
                // Phases drawn afresh each time, so the section never starts the same way twice.
                pl.vibPhase = kTwoPi * nextRandom();
                pl.shimPhase = kTwoPi * nextRandom();
                const float w = 2.0f * nextRandom() - 1.0f;
                // Target and both smoothing stages start equal, so no drift is under way at the
                // first sample.
                pl.slowTarget = pl.slow1 = pl.slow2 = w;
            }
            pl.vibPhase += kTwoPi * vibratoHz * T;
            if (pl.vibPhase > kTwoPi)
                pl.vibPhase -= kTwoPi;
            pl.shimPhase += kTwoPi * shimmerHz * T;
            if (pl.shimPhase > kTwoPi)
                pl.shimPhase -= kTwoPi;

            if (pl.slowHold-- <= 1)
            {
                pl.slowTarget = 2.0f * nextRandom() - 1.0f;
                // The hold counts updates, not samples. At 48000 Hz and l = 1 an update lasts
                // 1/3000 s, so 2.5 s becomes 7500 counts.
                pl.slowHold = static_cast<int>((2.5f + 2.5f * nextRandom()) / (T * l));
            }
            if (pl.fastHold-- <= 1)
            {
                pl.fastHeld = 2.0f * nextRandom() - 1.0f;
                pl.fastHold = static_cast<int>((0.8f + 0.8f * nextRandom()) / (T * l));
            }
            // Two smoothers in series round off the jumps between held random values; one alone
            // would leave a kink, heard as a sudden pitch change.
            pl.fast1 += (1.0f - af) * (pl.fastHeld - pl.fast1);
            pl.fast2 += (1.0f - af) * (pl.fast1 - pl.fast2);
            pl.slow1 += (1.0f - as) * (pl.slowTarget - pl.slow1);
            pl.slow2 += (1.0f - as) * (pl.slow1 - pl.slow2);

            const float vibDepth = std::min(0.55f * dev / (kTwoPi * std::max(vibratoHz, 0.05f)), 0.006f);
            // Multiples of the golden ratio scatter the players' delays without clustering. Player
            // 0 has the fraction 0.17, so at full size it sits at 16 + 0.17 * 28 = 20.8 ms before
            // drift.
            const float seconds = 0.016f + fracf(0.6180339f * fi + 0.17f) * (0.004f + 0.024f * gs.size)
                                  + slowDepth * pl.slow2 + vibDepth * std::sin(pl.vibPhase) + fastDepth * pl.fast2;
            const float target = std::max(seconds * rate, 2.0f);
            // Without this the first ramp would cross the whole distance in 16 samples as a loud
            // pitch sweep. The gain is not placed likewise, so it ramps from its current value.
            if (justInitialised)
                pl.delay = target;
            pl.delayStep = (target - pl.delay) / 16.0f;

            const float gainTarget = norm * clampf(half - std::floor(fi / 2.0f), 0.0f, 1.0f)
                                     * (1.0f + 0.1f * std::sin(pl.shimPhase));
            pl.gainStep = (gainTarget - pl.gain) / 16.0f;
        }
        gs.initialised = true;
    }

    // 11. Players read alternately from the left and right line, panned in fixed pairs.
    float L = 0.0f, R = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        GoldenPlayer& pl = gs.players[i];
        const float v = pl.gain * ((i & 1) == 0 ? delayL.read(pl.delay) : delayR.read(pl.delay));
        pl.delay += pl.delayStep;
        pl.gain += pl.gainStep;
        // Sine and cosine panning keeps each player's power constant. Even players lean left and
        // odd ones mirror them right: at 4.5 degrees the split is 0.997 to 0.078, at 33.75 degrees
        // 0.83 to 0.56.
        const float theta = kPairThetaDeg[i / 2] * (kTwoPi / 360.0f);
        const float c = std::cos(theta), s = std::sin(theta);
        if ((i & 1) == 0)
        {
            L += c * v;
            R += s * v;
        }
        else
        {
            L += s * v;
            R += c * v;
        }
    }

    // 12. Section Tone.
    const float coef = onePoleCoef(std::min(2500.0f * std::exp2(3.0f * clamp01(f.tone)), 0.45f * rate), rate);
    gs.toneL = sanitize(gs.toneL + coef * (L - gs.toneL));
    gs.toneR = sanitize(gs.toneR + coef * (R - gs.toneR));
    outL = veloraTanh(0.74f * gs.toneL);
    outR = veloraTanh(0.74f * gs.toneR);
}

void VeloraStereo3DFXEngine::processDimension(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Dimension& dm = dimension;
    // Rounding picks the mode: a tune of 0.5 gives 1.5, which rounds up to index 2. The choice
    // steps, but delay and depth glide to the new mode's values below.
    const int m = static_cast<int>(std::min(3L, std::max(0L, std::lround(3.0f * f.tune))));
    delayL.write(sanitize(f.inL));
    delayR.write(sanitize(f.inR));

    const float delayTarget = kDimDelayMs[m] * 0.001f * rate;
    const float depthTarget = kDimDepthMs[m] * std::pow(FxKnobLaw::chorusDrift(f.mod), 0.7f) * 0.001f * rate;
    dm.delay += styleKnobCoef * (delayTarget - dm.delay);
    dm.depth += styleKnobCoef * (depthTarget - dm.depth);
    dm.width += styleKnobCoef * (clamp01(f.feedback) - dm.width);

    dm.phase += static_cast<double>(lfoRateHz * kDimRate[m]) / sampleRate;
    if (dm.phase >= 1.0)
        dm.phase -= std::floor(dm.phase);
    // Triangle from -1 at phase 0 to 1 at phase 0.5. Its constant slope gives a steady pitch
    // offset that changes sign at the corners, instead of a vibrato.
    const float t = 1.0f - 4.0f * std::fabs(static_cast<float>(dm.phase) - 0.5f);

    const float a = delayL.read(std::max(dm.delay + dm.depth * t, 2.0f));
    const float b = delayR.read(std::max(dm.delay - dm.depth * t, 2.0f));
    const float k = 0.72f * dm.width;
    // Subtracting the opposite read weakens what both sides share and so widens the image. Both
    // lines use the unmixed a and b.
    const float left = a - k * b;
    const float right = b - k * a;

    const float coef = onePoleCoef(std::min(4000.0f * std::exp2(2.0f * clamp01(f.tone)), 0.45f * rate), rate);
    dm.toneL = sanitize(dm.toneL + coef * (left - dm.toneL));
    dm.toneR = sanitize(dm.toneR + coef * (right - dm.toneR));
    // Offsets the power added by the cross-mix: at full width k = 0.72 and the factor is 0.755.
    const float norm = 0.93f / std::sqrt(k * k + 1.0f);
    outL = veloraTanh(norm * dm.toneL);
    outR = veloraTanh(norm * dm.toneR);
}

void VeloraStereo3DFXEngine::processTape(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Tape& tp = tape;

    // 1. Drive into the tape.
    const float drive = 1.0f + 5.0f * f.tune * f.tune;
    auto saturate = [drive](float x) {
        // Dividing by the drive afterwards keeps quiet signals near their original level, so the
        // knob adds saturation rather than loudness. A tune of 0.5 gives a drive of 2.25.
        const float dx = drive * x;
        return sanitize(veloraTanh(dx + 0.08f * dx * dx) / drive);
    };
    delayL.write(saturate(f.inL));
    delayR.write(saturate(f.inR));

    // 2. Wow and flutter, once per 16 samples.
    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 16;
        const float T = 16.0f / rate;
        if (tp.wanderHold-- <= 1)
        {
            tp.wanderTarget = 2.0f * nextRandom() - 1.0f;
            tp.wanderHold = static_cast<int>((0.5f + 0.7f * nextRandom()) / T);
        }
        const float wc = 1.0f - std::exp(-kTwoPi * 0.6f * T);
        tp.wander1 += wc * (tp.wanderTarget - tp.wander1);
        tp.wander2 += wc * (tp.wander1 - tp.wander2);
        tp.flutter1 += kTwoPi * 6.2f * T;
        if (tp.flutter1 > kTwoPi)
            tp.flutter1 -= kTwoPi;
        tp.flutter2 += kTwoPi * 10.7f * T;
        if (tp.flutter2 > kTwoPi)
            tp.flutter2 -= kTwoPi;

        const float W = std::exp2(FxKnobLaw::tapeWowCents(f.mod) / 1200.0f);
        // Depth is speed deviation divided by angular rate, which holds the pitch swing constant.
        // For 12 cents it is 1.11 ms at 1 Hz and 0.28 ms at 4 Hz, limited to 12 ms.
        auto wowDepth = [W](float hz) { return std::min((W - 1.0f) / (kTwoPi * std::max(hz, 0.2f)), 0.012f); };
        // The wow's depth follows the LFO rate (a faster wow swings less far), and the slot LFO takes a new rate at
        // once. A faster rate takes its smaller depth at once, the delay that moves the heads by carried and glided
        // out, so a deep slow wow never swings at the new speed; a slower rate grows the depth through a glide, so
        // what the wow still moves fast is not swung deep either.
        const float wowHz = clampf(lfoRateHz, 0.1f, 8.0f);
        const float playedHz = tp.playWowRate(wowHz, chorusRateGlideCoef);
        const float wowAmp = wowDepth(playedHz);
        const float wowSignal = 0.65f * clampf(lfoState.x * lfoDepthScale, -1.0f, 1.0f) + 0.35f * tp.wander2;
        // Covers half the remaining distance per update, which softens LFO waves that jump.
        tp.wow += 0.5f * (wowSignal - tp.wow);
        if (tp.wowJumpedFrom > 0.0f)
        {
            // Exactly the delay that the base below loses to the smaller depth, so tp.wow must
            // already be updated. From 1.11 to 0.28 ms at a wow of 0.5 the carry is 0.83 * 1.5 =
            // 1.25 ms.
            const float jump = (wowDepth(tp.wowJumpedFrom) - wowAmp) * (1.0f + tp.wow);
            tp.wowCarry.value += jump;
            // Raising both stages alike shifts the glide without giving it a push; adding instead
            // of assigning keeps what is left of an earlier jump.
            tp.wowCarry.stage += jump;
            tp.carrying = true;
        }
        const float flutterAmp = (std::exp2(FxKnobLaw::tapeFlutterCents(clamp01(f.feedback)) / 1200.0f) - 1.0f) / (kTwoPi * 6.2f);
        const float fA = (std::sin(tp.flutter1 + 0.4f) + 0.45f * std::sin(tp.flutter2 + 2.1f)) / 1.45f;
        const float fB = (std::sin(tp.flutter1) + 0.45f * std::sin(tp.flutter2 + 1.3f)) / 1.45f;
        // The extra wowAmp keeps the wow from pulling the delay below 4 ms, since tp.wow does not
        // go under -1.
        float base = 0.004f + wowAmp + wowAmp * tp.wow;
        if (tp.carrying)
        {
            tp.wowCarry.step(0.0f, wowCarryCoef, 1.0e-7f);
            tp.carrying = !tp.wowCarry.restsAt(0.0f);
            base += tp.wowCarry.value;
        }
        const float targetR = rate * (base + flutterAmp * fA);
        const float targetL = rate * (base + flutterAmp * fB);
        // A delay of zero marks heads not yet placed; they start on their targets instead of
        // sweeping there.
        if (tp.delayL <= 0.0f)
        {
            tp.delayL = targetL;
            tp.delayR = targetR;
        }
        tp.stepL = (targetL - tp.delayL) / 16.0f;
        tp.stepR = (targetR - tp.delayR) / 16.0f;
    }

    // 3. Playback heads.
    const float readL = delayL.read(std::max(tp.delayL, 2.0f));
    const float readR = delayR.read(std::max(tp.delayR, 2.0f));
    tp.delayL += tp.stepL;
    tp.delayR += tp.stepR;

    // 4. Wear: two gentle low-passes per side.
    const float wc = onePoleCoef(std::min(2200.0f * std::pow(7.0f, clamp01(f.tone)), 0.45f * rate), rate);
    tp.wear[0] = sanitize(tp.wear[0] + wc * (readL - tp.wear[0]));
    tp.wear[1] = sanitize(tp.wear[1] + wc * (tp.wear[0] - tp.wear[1]));
    tp.wear[2] = sanitize(tp.wear[2] + wc * (readR - tp.wear[2]));
    tp.wear[3] = sanitize(tp.wear[3] + wc * (tp.wear[2] - tp.wear[3]));
    const float wL = tp.wear[1];
    const float wR = tp.wear[3];

    // 5. Head bump around 90 Hz.
    const float bw = kTwoPi * 90.0f / rate;
    const float bc = bw / (1.0f + bw);
    tp.bumpL = sanitize(tp.bumpL + bc * (wL - tp.bumpL));
    tp.bumpR = sanitize(tp.bumpR + bc * (wR - tp.bumpR));

    // 6. Output.
    outL = veloraTanh(0.94f * tp.hpL.processHP(wL + 0.28f * tp.bumpL, 8.0f, rate));
    outR = veloraTanh(0.94f * tp.hpR.processHP(wR + 0.28f * tp.bumpR, 8.0f, rate));
}
