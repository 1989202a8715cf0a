/*
 * Tracks the pitch of one signal. push low-passes each input sample, keeps one in `decimation` of
 * them in a ring and, once enough are held, passes the newest maxLag + window to analyse after
 * each `hop` kept samples. analyse compares the signal with delayed copies of itself, picks a
 * well-matching delay and turns it into frequency and confidence. setRate derives filters and
 * lengths and ends in reset.
 */
#include "dsp/fx/RingPitchFollower.h"

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Dividing by a0 here lets runBiquad leave it out. twoQ is 2Q, so Q 0.5412 arrives as 1.0824.
void designLowPass(RingPitchFollower::Biquad& bq, double rate, double cutoff, double twoQ)
{
    const double w = 6.283185307179586 * cutoff / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / twoQ;
    const double a0 = 1.0 + alpha;
    bq.b0 = static_cast<float>((1.0 - cw) * 0.5 / a0);
    bq.b1 = static_cast<float>((1.0 - cw) / a0);
    bq.b2 = bq.b0;
    bq.a1 = static_cast<float>(-2.0 * cw / a0);
    bq.a2 = static_cast<float>((1.0 - alpha) / a0);
}

inline float runBiquad(RingPitchFollower::Biquad& bq, float x)
{
    const float y = bq.b0 * x + bq.s1;
    // s1 needs the old s2, so it is updated before s2 is overwritten.
    bq.s1 = sanitize(bq.b1 * x - bq.a1 * y + bq.s2);
    bq.s2 = sanitize(bq.b2 * x - bq.a2 * y);
    return y;
}
} // namespace

void RingPitchFollower::setRate(double rate)
{
    rate = std::max(std::isfinite(rate) ? rate : 48000.0, 8000.0);
    decimation = static_cast<int>(std::max(1L, std::lround(rate / 12000.0)));
    const double r = rate / decimation;
    decimatedRate = static_cast<float>(r);
    // At 48 kHz decimation is 4 and r 12000, so maxLag is ceil(315.8) = 316, minLag 7, window 158
    // and hop 48. The cap of 480 limits maxLag + window to 720, which fits work and ring.
    maxLag = static_cast<int>(std::min(480.0, std::max(32.0, std::ceil(r / 38.0))));
    minLag = std::max(2, static_cast<int>(std::floor(r / 1700.0)));
    window = std::max(maxLag / 2, 32);
    hop = std::max(8, static_cast<int>(std::lround(static_cast<float>(0.004 * r))));
    // Fourth-order Butterworth anti-alias low-pass as two biquads (Q 0.5412 and 1.3066).
    const double cutoff = std::min(0.45 * rate, 2000.0);
    designLowPass(stage1, rate, cutoff, 1.0824);
    designLowPass(stage2, rate, cutoff, 2.6132);
    reset();
}

void RingPitchFollower::reset()
{
    frequency = 0.0f;
    confidence = 0.0f;
    updateCount = 0;
    std::fill(std::begin(ring), std::end(ring), 0.0f);
    std::fill(std::begin(work), std::end(work), 0.0f);
    std::fill(std::begin(diff), std::end(diff), 0.0f);
    std::fill(std::begin(norm), std::end(norm), 0.0f);
    stage1.s1 = stage1.s2 = stage2.s1 = stage2.s2 = 0.0f;
    writeIndex = decimationCounter = hopCounter = fillCount = 0;
}

bool RingPitchFollower::push(float x)
{
    const float y = runBiquad(stage2, runBiquad(stage1, sanitize(x)));
    if (++decimationCounter < decimation)
        return false;
    decimationCounter = 0;
    ring[writeIndex] = sanitize(y);
    writeIndex = (writeIndex + 1) & (kRingSize - 1);
    fillCount = std::min(fillCount + 1, kRingSize);
    if (++hopCounter < hop)
        return false;
    hopCounter = 0;
    // hopCounter is already back at 0, so a short ring waits a whole further hop: with 474 samples
    // needed and a hop of 48, the first analysis comes at kept sample 480.
    if (fillCount < maxLag + window)
        return false;
    analyse();
    return true;
}

void RingPitchFollower::analyse()
{
    const int n = maxLag + window;
    int start = writeIndex - n;
    if (start < 0)
        start += kRingSize;
    for (int j = 0; j < n; ++j)
        work[j] = ring[(start + j) & (kRingSize - 1)];

    double energy = 0.0;
    for (int j = 0; j < window; ++j)
        energy += static_cast<double>(work[j]) * work[j];
    if (energy < window * 1e-8)
    {
        frequency = 0.0f;
        confidence = 0.0f;
        ++updateCount;
        return;
    }

    // Cumulative-mean-normalised difference (YIN).
    diff[0] = 0.0f;
    norm[0] = 1.0f;
    double running = 0.0;
    for (int t = 1; t <= maxLag; ++t)
    {
        float d = 0.0f;
        for (int j = 0; j < window; ++j)
        {
            const float e = work[j] - work[j + t];
            d += e * e;
        }
        diff[t] = d;
        running += d;
        norm[t] = running > 1e-20 ? static_cast<float>(d * t / running) : 1.0f;
    }

    int lag = -1;
    for (int t = minLag; t <= maxLag; ++t)
    {
        // Taking the first dip below 0.15, not the deepest, keeps a doubled period from winning
        // and reading an octave low.
        if (norm[t] < 0.15f)
        {
            while (t + 1 <= maxLag && norm[t + 1] < norm[t])
                ++t;
            lag = t;
            break;
        }
    }
    if (lag < 0)
    {
        lag = minLag;
        for (int t = minLag + 1; t <= maxLag; ++t)
            if (norm[t] < norm[lag])
                lag = t;
    }

    float refined = static_cast<float>(lag);
    if (lag > 1 && lag < maxLag)
    {
        // Parabola through three differences: 3, 1, 2 give e = 3 and a shift of 0.5 * 1 / 3, about
        // +0.17 lag.
        const float e = diff[lag - 1] - 2.0f * diff[lag] + diff[lag + 1];
        if (e > 1e-20f)
            refined += std::min(0.5f, std::max(-0.5f, 0.5f * (diff[lag - 1] - diff[lag + 1]) / e));
    }
    frequency = decimatedRate / refined;
    confidence = 1.0f - std::min(1.0f, std::max(0.0f, norm[lag]));
    ++updateCount;
}
