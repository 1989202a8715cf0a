/*
 * Drives a sample, bends it with one of several nonlinear models, then runs a shared tail that
 * adds level-dependent harmonics and two filtered bands before DC removal and a limit at plus or
 * minus 1. The tail is written twice: processSample computes it for one channel,
 * processStereoBlock for both sides in SSE2 lanes, so a changed constant or step must be changed
 * in both. Filter memories, envelopes and DC-blocker values live in the channel objects and both
 * routes continue from them. The block route falls back on processSample when its conditions do
 * not hold.
 */
#include "dsp/reverb/VeloraStereoPreampChannel.h"
#include "dsp/blocks/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// freqScale multiplies the filter corners, inputTrim scales the driven input, and bias is a
// constant offset that only the tube and fuzz models add before their saturation.
struct Voicing
{
    float freqScale, bias, inputTrim;
};
// The two sides sit evenly around the dual mono scale of 1: a 380 Hz corner becomes about 365.6 Hz
// on the left and 394.4 Hz on the right.
constexpr Voicing kLeftVoicing { 0.962f, 0.026f, 1.024f };
constexpr Voicing kRightVoicing { 1.038f, -0.031f, 0.976f };
constexpr Voicing kDualMonoVoicing { 1.0f, 0.018f, 1.0f };

// 2*pi*18: the DC blocker's corner.
constexpr float kDcCornerRadians = 113.097336f;
} // namespace

// Reads channelIndex at the time of the call, so the index has to be set first; 0 is left and
// anything else is right. Filter memories are left alone.
void VeloraStereoPreampChannel::setVoicing(bool dualMono)
{
    const Voicing& v = dualMono ? kDualMonoVoicing : (channelIndex == 0 ? kLeftVoicing : kRightVoicing);
    freqScale = v.freqScale;
    bias = v.bias;
    inputTrim = v.inputTrim;
}

// Voicing and sample rate survive; only the signal memories go. The envelope restarts at a small
// positive level, just above the 0.015 floor of followLevel, instead of at zero.
void VeloraStereoPreampChannel::clearState()
{
    for (StateVariableMorphFilter* f : { &stageA, &stageB, &postBody, &postAir })
    {
        f->ic1 = 0.0f;
        f->ic2 = 0.0f;
    }
    dcPrevIn = 0.0f;
    dcState = 0.0f;
    sag = 0.0f;
    envelope = kEnvelopeStart;
}

namespace
{
// Models 2 to 5 have filters of their own; every other model is the golden-ratio sine shaper.
[[maybe_unused]] bool isShaperModel(int model)
{
    // Has to agree with the cases in modelStage. A model added there but not excluded here would
    // run its own code in processSample and the sine shaper in the block route.
    return model < 2 || model > 5;
}

// The golden-ratio sine shaper of the driven input u, from sin(0.618034 u) and tanh(u).
float shaperOutput(float sinPart, float tanhPart)
{
    // Used by both routes so that the weights exist once. With both parts at 1 the result peaks at
    // 0.92 * 1.3 = 1.196, so the output can exceed 1 before the tail.
    return 0.92f * (0.85f * sinPart + 0.45f * tanhPart);
}
} // namespace

// The driven input of the model stage.
inline float VeloraStereoPreampChannel::drivenInput(float in, float d) const
{
    // The squared drive keeps the lower half of the range gentle: the gain is 2.375 at d = 0.5 and
    // 6.5 at d = 1, before the trim.
    return (1.0f + 5.5f * d * d) * inputTrim * sanitize(in);
}

// The model stage: the model's filters and shaper on the driven input, before the common tail.
inline float VeloraStereoPreampChannel::modelStage(float u, int model, float d, float rr, float sr)
{
    // stageA and stageB are shared by the models that filter, so after a model change the new one
    // starts from the memories the previous one left.
    const float fs = freqScale;
    // Each process call overwrites these three, so after stageB has run they no longer hold the
    // outputs of stageA.
    float lp = 0.0f, bp = 0.0f, hp = 0.0f;

    switch (model)
    {
        case 2: // tube
        {
            stageA.process(u, 380.0f * fs, 0.9f, sr, lp, bp, hp);
            // The offset moves the signal off the centre of the tanh, which makes the curve
            // asymmetric and adds even harmonics. On the left it is 1.5 * 0.026 = 0.039.
            const float m = u + 0.35f * bp + 1.5f * bias;
            const float t = veloraTanh((1.15f + 1.5f * d) * m) + 0.09f * veloraSin(2.2f * m);
            stageB.process(t, 13800.0f * fs, 0.707f, sr, lp, bp, hp);
            return 0.95f * lp;
        }
        case 3: // sagging transformer
        {
            // A one-pole follower of the signed input, not of its level: in effect a low-passed
            // copy with a corner near 84 Hz. rr keeps that corner about the same at other sample
            // rates. The value stands still while another model runs.
            sag += 0.012f * rr * (u - sag);
            const float l = u + 0.16f * veloraTanh((2.5f + 3.0f * d) * sag);
            stageA.process(l, 720.0f * fs, 1.65f, sr, lp, bp, hp);
            const float l2 = l + (0.52f + 0.45f * d) * bp;
            // The small constant makes this saturation asymmetric too, but it differs between the
            // sides through fs and not through bias.
            const float r = veloraTanh((1.28f + 1.95f * d) * (l2 + 0.03f * fs));
            stageB.process(r, 10200.0f * fs, 1.1f, sr, lp, bp, hp);
            return 1.05f * (r + 0.3f * bp);
        }
        case 4: // soft tape
        {
            stageA.process(u, 145.0f * fs, 1.25f, sr, lp, bp, hp);
            const float v = (1.25f + 2.1f * d) * (u + 0.36f * bp);
            // This curve reaches its limit more slowly than tanh: v = 1 gives 0.707 where tanh
            // gives 0.762.
            const float y = v / std::sqrt(v * v + 1.0f) + 0.11f * veloraSin(1.8f * v);
            stageB.process(y, 3250.0f * fs, 1.35f, sr, lp, bp, hp);
            return 1.08f * (y + 0.34f * bp);
        }
        case 5: // band-limited fuzz
        {
            stageA.process(u, 260.0f * fs, 1.1f, sr, lp, bp, hp);
            // Kept apart because hp is also an output of the stageB call that takes this value as
            // its input.
            const float hpA = hp;
            stageB.process(hpA, 1180.0f * fs, 2.3f, sr, lp, bp, hp);
            // The bias term grows threefold from zero to full drive, on the left from about 0.0036
            // to 0.0109.
            return veloraTanh((1.6f + 2.4f * d) * (0.45f * lp + 0.75f * bp + 0.14f * bias * (1.0f + 2.0f * d)));
        }
        default: // model 1 and anything unknown: golden-ratio sine shaper
            return shaperOutput(veloraSin(0.618034f * u), veloraTanh(u));
    }
}

// Common tail, first half: the level-following even-harmonic term. Returns q; `y` is the shaped sample.
inline float VeloraStereoPreampChannel::followLevel(float y, float rr)
{
    // At 44.1 kHz the follower needs about 250 samples, or 5.7 ms, to cover 63 percent of a step.
    // rr holds that time at other rates.
    envelope += (std::fabs(y) - envelope) * 0.004f * rr;
    // The floor keeps the division below finite and moderate when the signal falls silent.
    const float ev = std::max(envelope, 0.015f);
    const float o = std::clamp(y / (2.2f * ev), -1.5f, 1.5f);
    // Squaring drops the sign, which leaves even harmonics. A sample equal to ev gives o = 0.4545
    // and q = 0.036 * ev. In silence q settles at about -0.0036, an offset that the DC blocker
    // removes.
    return (o * o - 0.18f) * ev * 1.35f;
}

// Common tail, last step: the DC blocker and the output limit.
inline float VeloraStereoPreampChannel::blockDc(float z, float sr)
{
    const float w = (z - dcPrevIn) + (1.0f - kDcCornerRadians / sr) * dcState;
    dcPrevIn = z;
    // The state keeps the value from before the clamp, so limiting the output does not disturb the
    // recursion.
    dcState = w;
    return std::clamp(sanitize(w), -1.0f, 1.0f);
}

float VeloraStereoPreampChannel::processSample(float in, int model, float drive)
{
    // Written as a negation so that a NaN drive also returns the input. No state advances on this
    // path, so the filters later resume from where they stopped.
    if (!(drive > 0.001f))
        return in;

    const float sr = static_cast<float>(sampleRate);
    const float d = std::min(drive, 1.0f);
    // Scales the per-sample follower steps, which are set for 44.1 kHz: 48 kHz gives 0.919 and 96
    // kHz gives 0.459. The upper bound keeps the steps small at very low rates.
    const float rr = std::clamp(44100.0f / sr, 0.005f, 4.0f);
    const float fs = freqScale;
    const float g = modelStage(drivenInput(in, d), model, d, rr, sr);

    // Common tail: level-following even harmonics, body and air bands, a final soft saturation.
    const float y = g / std::sqrt(1.0f + 1.8f * d);
    const float q = followLevel(y, rr);

    // hp and lp only catch the two filter outputs that the tail does not use.
    float lp = 0.0f, hp = 0.0f;
    float lpC = 0.0f, bpC = 0.0f, bpD = 0.0f, hpD = 0.0f;
    postBody.process(y, 145.0f * fs, 1.15f, sr, lpC, bpC, hp);
    postAir.process(y, 8200.0f * fs, 1.1f, sr, lp, bpD, hpD);
    const float a = veloraTanh(2.09f * (lpC + 0.65f * bpC));
    // The air band's gain rises with its own high-pass level: hpD = 0.4 multiplies the sum by 1.3.
    const float b = (1.0f + 0.75f * std::fabs(hpD)) * (bpD + hpD);
    const float z = veloraTanh(y + 0.252f * (0.48f * a + 0.34f * q + 0.42f * b));
    return blockDc(z, sr);
}

void VeloraStereoPreampChannel::processStereo(VeloraStereoPreampChannel& left, VeloraStereoPreampChannel& right,
                                              float& l, float& r, int model, float drive)
{
    // A block of one sample whose outputs are its inputs. This works because a run reads its
    // inputs before it writes.
    processStereoBlock(left, right, &l, &r, &l, &r, 1, model, drive);
}

void VeloraStereoPreampChannel::processStereoBlock(VeloraStereoPreampChannel& left, VeloraStereoPreampChannel& right,
                                                   const float* inL, const float* inR, float* outL, float* outR,
                                                   int n, int model, float drive)
{
#if VELORA_HAS_SSE2
    // The lanes share one rate, step scale and DC pole, so the two sides must have equal sample
    // rates. A drive too small or NaN goes to the loop at the end, which copies the input.
    if (drive > 0.001f && left.sampleRate == right.sampleRate)
    {
        const float sr = static_cast<float>(left.sampleRate);
        const float d = std::min(drive, 1.0f);
        const float rr = std::clamp(44100.0f / sr, 0.005f, 4.0f);
        const float norm = std::sqrt(1.0f + 1.8f * d);
        const bool shaper = isShaperModel(model);
        const float dcPole = 1.0f - kDcCornerRadians / sr;
        // Scale and rate are fixed for the whole call, so the band coefficients are set once,
        // before the filters are handed to the lanes.
        left.postBody.updateCoefficients(145.0f * left.freqScale, 1.15f, sr);
        left.postAir.updateCoefficients(8200.0f * left.freqScale, 1.1f, sr);
        right.postBody.updateCoefficients(145.0f * right.freqScale, 1.15f, sr);
        right.postAir.updateCoefficients(8200.0f * right.freqScale, 1.1f, sr);
        StateVariableMorphFilter* const bands[4] = { &left.postBody, &left.postAir, &right.postBody, &right.postAir };
        // From here until lanes.store the four band filters advance in the lanes, so their process
        // methods must not be called in between.
        StateVariableMorphFilter::FourLanes lanes(bands);

        // Must stay a multiple of 4, or the padding below would run past the arrays. A block of
        // 150 is cut into runs of 64, 64 and 22.
        constexpr int kRun = 64;
        alignas(16) float g[2 * kRun]; // model stage outputs, L R interleaved
        for (int start = 0; start < n; start += kRun)
        {
            const int m = std::min(kRun, n - start);
            if (shaper)
            {
                // The shaper has no memory: two samples of both sides per sine and tanh step.
                for (int i = 0; i < m; i += 2)
                {
                    const int j = start + i;
                    // With an odd m the last sample stands alone: the next input is not read, and
                    // the results of the two zero lanes are dropped.
                    const bool pair = i + 1 < m;
                    alignas(16) float u[4] = { left.drivenInput(inL[j], d), right.drivenInput(inR[j], d), 0.0f, 0.0f };
                    if (pair)
                    {
                        u[2] = left.drivenInput(inL[j + 1], d);
                        u[3] = right.drivenInput(inR[j + 1], d);
                    }
                    const float sinArgs[4] = { 0.618034f * u[0], 0.618034f * u[1], 0.618034f * u[2], 0.618034f * u[3] };
                    const bool sinLanes[4] = { false, false, false, false };
                    float s[4], t[4];
                    veloraSinCos4(sinArgs, sinLanes, s);
                    veloraTanh4(u, t);
                    g[2 * i] = shaperOutput(s[0], t[0]);
                    g[2 * i + 1] = shaperOutput(s[1], t[1]);
                    if (pair)
                    {
                        g[2 * i + 2] = shaperOutput(s[2], t[2]);
                        g[2 * i + 3] = shaperOutput(s[3], t[3]);
                    }
                }
            }
            else
            {
                // These models have memory, so each side must pass through modelStage in sample
                // order.
                for (int i = 0; i < m; ++i)
                {
                    g[2 * i] = left.modelStage(left.drivenInput(inL[start + i], d), model, d, rr, sr);
                    g[2 * i + 1] = right.modelStage(right.drivenInput(inR[start + i], d), model, d, rr, sr);
                }
            }

            // Only the recursions run sample by sample: the band filters, the level followers' envelopes and the DC
            // blockers. Everything between them has no memory, so it runs four samples of a side at a time (the same
            // steps lane by lane).
            alignas(16) float y[2][kRun], env[2][kRun], z[2][kRun];
            alignas(16) float lp[kRun][4], bp[kRun][4], hp[kRun][4]; // lanes: body L, air L, body R, air R
            float envL = left.envelope, envR = right.envelope;
            for (int i = 0; i < m; ++i)
            {
                const float yL = g[2 * i] / norm;
                const float yR = g[2 * i + 1] / norm;
                y[0][i] = yL;
                y[1][i] = yR;
                // The same step as in followLevel; the rest of that method follows in the lanes.
                envL += (std::fabs(yL) - envL) * 0.004f * rr;
                envR += (std::fabs(yR) - envR) * 0.004f * rr;
                env[0][i] = envL;
                env[1][i] = envR;
                __m128 lpv, bpv, hpv;
                lanes.step(_mm_setr_ps(yL, yL, yR, yR), lpv, bpv, hpv);
                _mm_store_ps(lp[i], lpv);
                _mm_store_ps(bp[i], bpv);
                _mm_store_ps(hp[i], hpv);
            }
            left.envelope = envL;
            right.envelope = envR;
            // Rounds up to whole groups of four, so 22 samples become 24. The added entries are
            // zeroed so that no uninitialised value is computed with, and they are not copied out.
            const int padded = (m + 3) / 4 * 4;
            for (int i = m; i < padded; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    y[c][i] = env[c][i] = 0.0f;
                for (int lane = 0; lane < 4; ++lane)
                    lp[i][lane] = bp[i][lane] = hp[i][lane] = 0.0f;
            }
            const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            for (int i = 0; i < padded; i += 4)
            {
                // Four samples of the four bands, turned so each register holds one band's four samples.
                __m128 lp0 = _mm_load_ps(lp[i]), lp1 = _mm_load_ps(lp[i + 1]), lp2 = _mm_load_ps(lp[i + 2]),
                       lp3 = _mm_load_ps(lp[i + 3]);
                __m128 bp0 = _mm_load_ps(bp[i]), bp1 = _mm_load_ps(bp[i + 1]), bp2 = _mm_load_ps(bp[i + 2]),
                       bp3 = _mm_load_ps(bp[i + 3]);
                __m128 hp0 = _mm_load_ps(hp[i]), hp1 = _mm_load_ps(hp[i + 1]), hp2 = _mm_load_ps(hp[i + 2]),
                       hp3 = _mm_load_ps(hp[i + 3]);
                // Rows were samples and columns were bands. Afterwards registers 0 to 3 hold body
                // left, air left, body right and air right, which is why the pairs below take 0
                // and 2, then 1 and 3.
                _MM_TRANSPOSE4_PS(lp0, lp1, lp2, lp3);
                _MM_TRANSPOSE4_PS(bp0, bp1, bp2, bp3);
                _MM_TRANSPOSE4_PS(hp0, hp1, hp2, hp3);
                const __m128 bodyLp[2] = { lp0, lp2 }, bodyBp[2] = { bp0, bp2 };
                const __m128 airBp[2] = { bp1, bp3 }, airHp[2] = { hp1, hp3 };
                for (int c = 0; c < 2; ++c)
                {
                    const __m128 yv = _mm_load_ps(y[c] + i);
                    // The level-following even-harmonic term.
                    const __m128 ev = _mm_max_ps(_mm_set1_ps(0.015f), _mm_load_ps(env[c] + i));
                    const __m128 o = _mm_min_ps(_mm_set1_ps(1.5f),
                                                _mm_max_ps(_mm_set1_ps(-1.5f),
                                                           _mm_div_ps(yv, _mm_mul_ps(_mm_set1_ps(2.2f), ev))));
                    const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(o, o), _mm_set1_ps(0.18f)), ev),
                                                _mm_set1_ps(1.35f));
                    const __m128 body = _mm_mul_ps(_mm_set1_ps(2.09f),
                                                   _mm_add_ps(bodyLp[c], _mm_mul_ps(_mm_set1_ps(0.65f), bodyBp[c])));
                    const __m128 air = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(1.0f),
                                                             _mm_mul_ps(_mm_set1_ps(0.75f), _mm_and_ps(airHp[c], absMask))),
                                                  _mm_add_ps(airBp[c], airHp[c]));
                    const __m128 a = veloraTanhLanes(body);
                    // Summed in the order processSample uses, since float addition in another
                    // order can round differently.
                    const __m128 mix = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.48f), a),
                                                             _mm_mul_ps(_mm_set1_ps(0.34f), q)),
                                                  _mm_mul_ps(_mm_set1_ps(0.42f), air));
                    _mm_store_ps(z[c] + i, veloraTanhLanes(_mm_add_ps(yv, _mm_mul_ps(_mm_set1_ps(0.252f), mix))));
                }
            }
            // The DC blockers: the recursion alone runs sample by sample, the limits four samples at a time.
            alignas(16) float w[2][kRun];
            for (int c = 0; c < 2; ++c)
            {
                VeloraStereoPreampChannel& ch = c == 0 ? left : right;
                float prevIn = ch.dcPrevIn, state = ch.dcState;
                for (int i = 0; i < m; ++i)
                {
                    // The recursion of blockDc, with the pole worked out beforehand.
                    state = (z[c][i] - prevIn) + dcPole * state;
                    prevIn = z[c][i];
                    w[c][i] = state;
                }
                ch.dcPrevIn = prevIn;
                ch.dcState = state;
                for (int i = m; i < padded; ++i)
                    w[c][i] = 0.0f;
                float* const out = c == 0 ? outL : outR;
                for (int i = 0; i < padded; i += 4)
                {
                    const __m128 limited = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f),
                                                                                     sanitizeLanes(_mm_load_ps(w[c] + i))));
                    _mm_store_ps(w[c] + i, limited);
                }
                // Copies m samples and not the padded count, since the caller's buffers may end
                // there.
                for (int i = 0; i < m; ++i)
                    out[start + i] = w[c][i];
            }
        }
        // Returns the band filter states to the channels, so that the next call of either route
        // continues from them.
        lanes.store(bands);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        outL[i] = left.processSample(inL[i], model, drive);
        outR[i] = right.processSample(inR[i], model, drive);
    }
}
