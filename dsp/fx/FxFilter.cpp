// Type 4, the sweeping filter: Classic (LFO-swept resonant filter with a formant band), Overtone (band-passes on
// the harmonics of the played note) and Dawn (a low-pass that closes on each onset and opens over the Dawn Time).

#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/blocks/FastMath.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159274f;
constexpr int kHarmonics = 12;

// Dawn Time when synced, in beats: 1/32 note .. 4 bars, 1.618 bars at index 6.
constexpr double kDawnSyncBeats[9] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 16.0 };

inline float clamp01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// An octave, an octave plus a fifth or two octaves (within 0.8 semitone): the jumps a pitch detector makes by
// mistake on a rich note.
inline bool nearOctaveJump(float o)
{
    // Expects a distance in semitones that is already positive. 19.02 semitones is a frequency
    // ratio of 3, the third harmonic.
    return std::fabs(o - 12.0f) < 0.8f || std::fabs(o - 19.02f) < 0.8f || std::fabs(o - 24.0f) < 0.8f;
}

// The frequency must be above zero; callers test that first. 880 Hz gives 81.
inline float midiOf(float hz) { return 69.0f + 12.0f * std::log2(hz / 440.0f); }

inline void svfCoefficients(float cutoff, float k, float rate, float* c)
{
    // The tangent makes the digital cutoff land on the requested one, but it grows without bound
    // towards half the sample rate, so callers limit the cutoff to 0.45 of the rate or less. k is
    // the damping, 1 / Q.
    const float g = std::tan(kPi * cutoff / rate);
    c[0] = 1.0f / (1.0f + g * (g + k));
    c[1] = g * c[0];
    c[2] = g * c[1];
    c[3] = k;
}
} // namespace

void VeloraStereo3DFXEngine::processSweepingFilter(const FxFrame& f, float& outL, float& outR)
{
    switch (currentStyle[FxFamilyFilter])
    {
        case 1: processOvertone(f, outL, outR); return;
        case 2: processDawn(f, outL, outR); return;
        default: break;
    }

    const float rate = static_cast<float>(sampleRate);
    const float X = lfoState.x;
    const float Y = lfoState.y;
    // The LFO is folded into 0 to 1 and then used as octaves. With a base of 180 Hz, 0.5 gives
    // about 1150 Hz and 1 about 7400 Hz. The right side mixes in the second LFO output, so the two
    // sweeps drift apart.
    const float uL = clamp01(0.5f + 0.5f * f.modDrive * X);
    const float uR = clamp01(0.5f + 0.5f * f.modDrive * (0.85f * X + 0.32f * Y));
    const float base = clampf(180.0f * tuneRatio, 55.0f, 600.0f);
    const float cutL = clampf(base * std::exp2(5.36f * uL), 40.0f, 16000.0f);
    const float cutR = clampf(base * std::exp2(5.36f * uR), 40.0f, 16000.0f);
    const float q = clampf(2.85f * f.fbDrive, 0.7f, 9.5f);
    // The high-pass share stays at zero up to a tone of 0.5 and reaches 0.6 at full tone.
    const float hpMix = clampf(1.2f * (f.tone - 0.5f), 0.0f, 1.0f);

    float lp, bp, hp;
    svfL.process(f.inL, cutL, q, rate, lp, bp, hp);
    // The formant band rides at 1.618 times the cutoff, so it sweeps along with the main filter
    // until it meets the 14000 Hz limit.
    const float formL = bandL.process(f.inL, std::min(1.618034f * cutL, 14000.0f), 3.4f, rate);
    outL = veloraTanh(1.22f * (0.78f * lp + 0.62f * bp + 0.38f * toneRatio * formL + hpMix * hp));

    // Reuses lp, bp and hp, so the left output has to be finished before this call.
    svfR.process(f.inR, cutR, q, rate, lp, bp, hp);
    const float formR = bandR.process(f.inR, std::min(1.618034f * cutR, 14000.0f), 3.4f, rate);
    outR = veloraTanh(1.22f * (0.78f * lp + 0.62f * bp + 0.38f * toneRatio * formR + hpMix * hp));
}

// Stands between the detector and ringOnPitch. Estimates go straight through, except confident
// ones that look like an octave error; those are held back until they have persisted.
void VeloraStereo3DFXEngine::overtoneOnEstimate(float fr, float c)
{
    Overtone& o = overtone;
    bool normalCall = true;
    if (fr > 0.0f && c >= 0.8f && hasNote)
    {
        const float m = midiOf(fr);
        const float dist = std::fabs(m - detectedNote);
        // Estimates near the current note build up the stability that arms the guard; the cap
        // keeps the counter from overflowing on long notes.
        if (dist < 1.5f)
        {
            o.jumpCount = 0;
            o.stableCount = std::min(o.stableCount + 1, 1048576);
        }
        else if ((o.stableCount > 9 || o.octaveFlag) && nearOctaveJump(dist))
        {
            normalCall = false;
            // The reference moves along with each match, so a slowly bending note still counts as
            // the same jump. A different jump note starts the count again at 1.
            if (o.jumpCount > 0 && std::fabs(m - o.jumpNote) < 0.6f)
            {
                const int before = o.jumpCount++;
                o.jumpNote = m;
                pendingCount = 0;
                // The estimate that opens the jump counts as 1, so the 38th matching one gets
                // through.
                if (before >= 37)
                {
                    // A jump that persists this long is a real new note.
                    o.jumpCount = 0;
                    ringOnPitch(fr, c);
                    ringOnPitch(fr, c);
                    o.stableCount = 0;
                    // Arms the guard for the way back: another octave jump is held at once,
                    // without waiting for ten stable estimates.
                    o.octaveFlag = true;
                }
            }
            else
            {
                o.jumpCount = 1;
                o.jumpNote = m;
                pendingCount = 0;
            }
        }
        else
        {
            o.jumpCount = 0;
        }
    }
    if (normalCall)
    {
        const float before = detectedNote;
        ringOnPitch(fr, c);
        // Whether ringOnPitch accepted a new note shows in detectedNote having moved. The flag
        // then records whether that move was itself an octave-like jump.
        const float moved = std::fabs(detectedNote - before);
        if (moved >= 1.5f)
        {
            o.stableCount = 0;
            o.octaveFlag = nearOctaveJump(moved);
        }
    }
}

void VeloraStereo3DFXEngine::processOvertone(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Overtone& o = overtone;

    // 1-2. Note, with a guard against octave errors of the detector after a long stable note.
    if (ringPitchMode == 4)
    {
        // Fixed-key mode skips detection. Key 9 gives note 57, which without a glide pending is
        // 220 Hz.
        targetNote = static_cast<float>(std::min(11, std::max(0, ringKey)) + 48);
    }
    else if (pitchFollower.push(monoKey))
    {
        overtoneOnEstimate(pitchFollower.frequency, pitchFollower.confidence);
    }

    // 3. Glide.
    runGlide();
    const float f0 = 440.0f * std::exp2((glidedNote - 69.0f) / 12.0f);
    carrierHz = f0;

    const float s = lfoDepthScale;
    const int was = controlCountdown--;
    const bool tick = was <= 1;
    if (tick)
    {
        controlCountdown = 16;
        // 4a. Band-pass bank on the harmonics, recomputed only when the note or Q moves.
        const float q = 8.0f * std::pow(12.0f, clamp01(f.feedback));
        // Changes under 0.05 percent, less than one cent, are ignored, so the tangents are not
        // recomputed on a settled note.
        if (std::fabs(f0 - o.cachedF0) > 0.0005f * f0 || q != o.cachedQ)
        {
            o.cachedF0 = f0;
            o.cachedQ = q;
            const float top = std::min(0.42f * rate, 16000.0f);
            const float k = 1.0f / std::max(q, 0.3f);
            for (int n = 1; n <= kHarmonics; ++n)
            {
                const int i = n - 1;
                // Harmonics at or above the top are switched off. At 48000 Hz the top is 16000 Hz,
                // so a 2000 Hz note keeps seven, the eighth landing exactly on the limit.
                o.active[i] = static_cast<float>(n) * f0 < top;
                if (!o.active[i])
                    continue;
                const float fc = clampf(static_cast<float>(n) * f0, 10.0f, 0.45f * rate);
                float c[4];
                svfCoefficients(fc, k, rate, c);
                o.a1[i] = c[0];
                o.a2[i] = c[1];
                o.a3[i] = c[2];
                o.k[i] = k;
            }
        }
        // 4b-d. Spotlight on a few harmonics, walked by the LFO.
        const float centre = 1.5f + 10.5f * clamp01(f.tune);
        const float walk = 5.5f * clamp01(f.mod);
        const float N[2] = { clampf(centre + walk * clampf(s * lfoState.x, -1.0f, 1.0f), 1.0f, 12.0f),
                             clampf(centre + walk * clampf(s * lfoState.y, -1.0f, 1.0f), 1.0f, 12.0f) };
        // Even the narrowest width, 0.75, exceeds half the spacing between harmonics, so the
        // spotlight reaches at least one wherever it stands. At N = 1.5 harmonics 1 and 2 both get
        // p = 0.667 in size and a weight of 0.25.
        const float width = 2.6f - 1.85f * clamp01(f.tone);
        for (int side = 0; side < 2; ++side)
        {
            float w[kHarmonics];
            float sumSq = 0.0f;
            for (int i = 0; i < kHarmonics; ++i)
            {
                const float p = (static_cast<float>(i + 1) - N[side]) / width;
                float v = 0.0f;
                if (o.active[i] && std::fabs(p) < 1.0f)
                {
                    const float c = std::cos(kPi * p * 0.5f);
                    v = c * c;
                }
                w[i] = v;
                sumSq += v * v;
            }
            // Scales the weights to constant total power: two weights of 0.25 give 0.125, a norm
            // of 2.83 and gains of 0.71. If the harmonics in reach are switched off, zero avoids
            // the division.
            const float norm = sumSq > 1e-6f ? 1.0f / std::sqrt(sumSq) : 0.0f;
            for (int i = 0; i < kHarmonics; ++i)
                o.gainStep[side][i] = (w[i] * norm - o.gain[side][i]) / 16.0f;
        }
    }

    // 5. The bank.
    const float in[2] = { f.inL, f.inR };
    float sum[2] = { 0.0f, 0.0f };
    for (int i = 0; i < kHarmonics; ++i)
    {
        // A harmonic that is off keeps its filter state and gain, and picks up from them when it
        // returns.
        if (!o.active[i])
            continue;
        for (int side = 0; side < 2; ++side)
        {
            float& s1 = o.s[side][i][0];
            float& s2 = o.s[side][i][1];
            const float d = in[side] - s2;
            const float b = o.a1[i] * s1 + o.a2[i] * d;
            const float l = s2 + o.a2[i] * s1 + o.a3[i] * d;
            s1 = sanitize(2.0f * b - s1);
            s2 = sanitize(2.0f * l - s2);
            // Multiplying by k, which is 1 / Q, brings the band's peak to unity, so raising Q
            // narrows the bands without making them louder.
            sum[side] += o.gain[side][i] * o.k[i] * b;
            o.gain[side][i] += o.gainStep[side][i];
        }
    }
    sum[0] = sanitize(sum[0]);
    sum[1] = sanitize(sum[1]);

    // 6. Level match: narrow bands lose a lot of level; bring it back towards the input's, within limits.
    const float pin = f.inL * f.inL + f.inR * f.inR;
    const float pout = sum[0] * sum[0] + sum[1] * sum[1];
    o.pin += coefPow300ms * (pin - o.pin);
    o.pout += coefPow300ms * (pout - o.pout);
    o.peak = std::max(o.peak * peakDecay3s, o.pin);
    // The target gain is held when the input is nearly silent or has fallen below a fifth of its
    // recent peak power; otherwise decaying tails and noise would be pumped up.
    if (tick && o.pin > 2e-8f && o.pin > 0.2f * o.peak)
        o.targetGain = clampf(std::pow((o.pin + 1e-12f) / (o.pout + 1e-12f), 0.35f), 0.35f, 5.6f);
    o.gainSmooth += coefGain200ms * (o.targetGain - o.gainSmooth);

    outL = veloraTanh(2.0f * o.gainSmooth * sum[0]);
    outR = veloraTanh(2.0f * o.gainSmooth * sum[1]);
}

void VeloraStereo3DFXEngine::processDawn(const FxFrame& f, float& outL, float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    Dawn& d = dawn;
    const float x = sanitize(monoKey);

    // 1-2. Envelopes, arming and quiet detection.
    d.fast += (x * x - d.fast) * coefFast10ms;
    // Both envelopes track power, not amplitude. The slow one serves as the recent average against
    // which the tests below compare the fast one.
    d.slow += (d.fast - d.slow) * (d.fast > d.slow ? coefRise250ms : coefFall600ms);
    const float e = d.fast;
    // Re-arming needs the level to settle back near its average, so one long attack cannot trigger
    // twice.
    if (!d.armed && d.sinceTrigger >= gapShort && e < 1.6f * d.slow)
        d.armed = true;
    if (e < 0.05f * d.slow)
        d.quiet = true;

    // 3. Note tracking, always following notes here.
    const int savedMode = ringPitchMode;
    // trackNote reads the mode from the member, so it is switched for this call and put back,
    // leaving the user's setting untouched.
    ringPitchMode = 0;
    trackNote();
    ringPitchMode = savedMode;

    // 4. A new note must be confirmed by four consistent detections.
    bool confirmed = false;
    if (std::fabs(targetNote - d.lastTarget) > 0.5f)
    {
        d.lastTarget = targetNote;
        d.notePending = true;
        d.confirmCount = 0;
        // Remembering the detector's count means the estimate that changed the target does not
        // count towards its own confirmation.
        d.lastUpdate = pitchFollower.updateCount;
    }
    else if (d.notePending && pitchFollower.updateCount != d.lastUpdate)
    {
        d.lastUpdate = pitchFollower.updateCount;
        const float fr = pitchFollower.frequency;
        // The order matters: a frequency that is zero, negative or NaN is rejected before midiOf
        // takes its logarithm.
        if (!(fr > 0.0f) || pitchFollower.confidence < 0.85f || std::fabs(midiOf(fr) - detectedNote) >= 0.6f)
        {
            d.notePending = false;
        }
        else if (d.confirmCount++ >= 3)
        {
            d.notePending = false;
            // Holds for this one sample. If the level or gap test below fails right now, the
            // confirmed note does not trigger later.
            confirmed = true;
        }
    }

    // 5-6. Triggers.
    d.sinceTrigger = std::min(d.sinceTrigger, gapLong - 1) + 1;
    if (e > 2e-6f)
    {
        // An attack needs four times the average power, about 6 dB. A confirmed note change gets
        // by with 0.7 times but must wait out the longer gap, and a return from quiet needs half
        // the average.
        const bool onset = d.armed && e > 4.0f * d.slow && d.sinceTrigger >= gapShort;
        const bool newNote = confirmed && e > 0.7f * d.slow && d.sinceTrigger >= gapLong;
        const bool afterSilence = d.quiet && e > 0.5f * d.slow && d.sinceTrigger >= gapShort;
        if (onset || newNote || afterSilence)
        {
            d.closing = true;
            d.armed = false;
            d.quiet = false;
            d.sinceTrigger = 0;
        }
    }

    // 7. Dawn Time.
    double seconds;
    if (lfoSync)
    {
        // A tone of 0.75 picks index 6: 6.47 beats, or 3.24 s at 120 bpm. A tempo that is not
        // finite counts as 120, and the result is held between 0.02 and 30 s.
        const long idx = std::min(8L, std::max(0L, std::lround(8.0f * clamp01(f.tone))));
        const double tempo = std::isfinite(bpm) ? std::max(bpm, 20.0) : 120.0;
        seconds = std::min(30.0, std::max(0.02, kDawnSyncBeats[idx] * 60.0 / tempo));
    }
    else
    {
        seconds = FxKnobLaw::dawnSeconds(clamp01(f.tone));
    }
    d.timeSec += styleKnobCoef * (static_cast<float>(seconds) - d.timeSec);

    // 8. Close in 30 ms, then open linearly over the Dawn Time.
    if (d.closing)
    {
        // Closing starts from wherever the ramp stands, so a trigger during the opening causes no
        // jump.
        d.ramp -= dawnCloseStep;
        if (d.ramp <= 0.0f)
        {
            d.ramp = 0.0f;
            d.closing = false;
        }
    }
    else if (d.ramp < 1.0f)
    {
        // At 2 s and 48000 Hz the ramp gains 1/96000 per sample. A change of Dawn Time alters the
        // slope from here on, not the position.
        d.ramp = std::min(d.ramp + 1.0f / (std::max(d.timeSec, 0.001f) * rate), 1.0f);
    }

    // 9. Coefficients every 8 samples.
    const int was = controlCountdown--;
    if (was <= 1)
    {
        controlCountdown = 8;
        const float A = d.ramp;
        const float start = FxKnobLaw::dawnStartHz(clamp01(f.tune));
        // Smooths the linear ramp at both ends: 0.25 becomes 0.156 and 0.5 stays 0.5. The LFO
        // below scales these octaves, so its motion vanishes when the filter is closed.
        const float oct = (3.0f - 2.0f * A) * A * A * FxKnobLaw::kDawnRangeOctaves * clamp01(f.mod);
        const float s = lfoDepthScale;
        const float octL = oct * (1.0f + 0.18f * clampf(s * lfoState.x, -1.0f, 1.0f));
        const float octR = oct * (1.0f + 0.18f * clampf(s * lfoState.y, -1.0f, 1.0f));
        const float top = std::min(0.42f * rate, 18000.0f);
        const float cutL = clampf(start * std::exp2(octL), 30.0f, top);
        const float cutR = clampf(start * std::exp2(octR), 30.0f, top);
        const float kMain = 1.0f / std::max(0.7f * std::pow(14.0f, clamp01(f.feedback)), 0.3f);
        constexpr float kSecond = 1.6666666f;
        // Sets 0 and 1 are the main stage left and right, 2 and 3 the second stage, the same
        // layout as the states in d.s.
        svfCoefficients(cutL, kMain, rate, d.coef[0]);
        svfCoefficients(cutR, kMain, rate, d.coef[1]);
        svfCoefficients(cutL, kSecond, rate, d.coef[2]);
        svfCoefficients(cutR, kSecond, rate, d.coef[3]);
    }

    // 10. Saturated main stage, linear second stage.
    const float in[2] = { f.inL, f.inR };
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        const float* cm = d.coef[side];
        float* sm = d.s[side];
        const float dm = in[side] - sm[1];
        const float bp1 = cm[0] * sm[0] + cm[1] * dm;
        const float lp1 = sm[1] + cm[1] * sm[0] + cm[2] * dm;
        // Small values pass almost unchanged (0.9975), while large ones level off at 1.05, which
        // reins in the resonance inside the loop. A value that is not finite resets the state to
        // zero.
        auto sat = [](float t) { return std::isfinite(t) ? 1.05f * veloraTanh(0.95f * clampf(t, -8.0f, 8.0f)) : 0.0f; };
        sm[0] = sat(2.0f * bp1 - sm[0]);
        sm[1] = sat(2.0f * lp1 - sm[1]);

        const float* c2 = d.coef[2 + side];
        float* s2 = d.s[2 + side];
        // The second stage filters the first one's low-pass output, doubling the slope.
        const float d2 = lp1 - s2[1];
        const float b2 = c2[0] * s2[0] + c2[1] * d2;
        const float lp2 = s2[1] + c2[1] * s2[0] + c2[2] * d2;
        s2[0] = sanitize(2.0f * b2 - s2[0]);
        s2[1] = sanitize(2.0f * lp2 - s2[1]);
        // The band output is weighted by cm[3], which is 1 / Q, so the added colour does not grow
        // with the resonance peak.
        out[side] = veloraTanh(1.22f * (sanitize(lp2) + 0.22f * cm[3] * sanitize(bp1)));
    }
    outL = out[0];
    outR = out[1];
}
