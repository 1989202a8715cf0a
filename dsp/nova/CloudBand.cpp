// The spectral cloud band: a short-time Fourier transform whose window, forward transform, spectral envelopes, inverse
// transform and overlap-add are cut into small jobs, a fixed number per sample, on the render thread.

#include "dsp/nova/VeloraNovaCloudBand.h"
#include "dsp/nova/NovaCommon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace VeloraNova
{

using common::clampv;

namespace
{
constexpr int kControlBands = CloudParams::kBands;

const std::array<float, kControlBands>& controlTable()
{
    // Function-local static: initialised once, thread-safe, reached from prepare and from the set-up.
    static const std::array<float, kControlBands> table = [] {
        std::array<float, kControlBands> t {};
        for (int k = 0; k < kControlBands; ++k)
            t[(size_t) k] = (float) (20.0 * std::pow(1000.0, (double) k / 31.0));
        return t;
    }();
    return table;
}

inline void zero(std::vector<float>& v, size_t n)
{
    std::fill(v.begin(), v.begin() + (std::ptrdiff_t) std::min(n, v.size()), 0.0f);
}
} // namespace

float CloudBand::controlHz(int k)
{
    return controlTable()[(size_t) clampv(k, 0, kControlBands - 1)];
}

CloudBand::CloudBand()
{
    for (int v = 0; v < 256; ++v)
    {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b))
                r |= 1 << (7 - b);
        bitReverse8[v] = (uint8_t) r;
    }
    for (int k = 0; k < 1024; ++k)
    {
        phaseCos[k] = (float) std::cos(common::kTwoPiD * k / 1024.0);
        phaseSin[k] = (float) std::sin(common::kTwoPiD * k / 1024.0);
    }
}

void CloudBand::prepare(int maxOrderIn, uint32_t seedIn)
{
    maxOrder = clampv(maxOrderIn, 9, 18);
    const size_t M = (size_t) 1 << maxOrder;
    seed = seedIn;

    fftRe.assign(M, 0.0f);
    fftIm.assign(M, 0.0f);
    inRingL.assign(M, 0.0f);
    inRingR.assign(M, 0.0f);
    olaL.assign(2 * M, 0.0f);
    olaR.assign(2 * M, 0.0f);
    twiddleCos.assign(M / 2, 0.0f);
    twiddleSin.assign(M / 2, 0.0f);
    for (size_t t = 0; t < M / 2; ++t)
    {
        twiddleCos[t] = (float) std::cos(common::kTwoPiD * (double) t / (double) M);
        twiddleSin[t] = (float) std::sin(common::kTwoPiD * (double) t / (double) M);
    }
    for (auto* v : { &accL, &accR, &fastL, &fastR, &slowL, &slowR, &binBand })
        v->assign(M / 2 + 2, 0.0f);

    (void) controlTable();

    isClean = true;
    order = 0;
    configure(maxOrder, 48000.0f * (float) (1 << (std::max(maxOrder, 15) - 15)));
}

void CloudBand::configure(int orderIn, float sampleRate)
{
    if (maxOrder == 0)
        return;  // never prepared: nothing to configure

    clear();

    order = clampv(orderIn, 8, maxOrder);
    fftSize = 1 << order;
    halfSize = fftSize / 2;
    hopSize = fftSize / 4;
    sizeMask = fftSize - 1;
    olaMask = 2 * fftSize - 1;
    twiddleShift = maxOrder - order;
    const float rate = std::max(sampleRate, 8000.0f);
    hopSeconds = (float) hopSize / rate;
    jobsPerSample = order * 5 + 28;

    int j = 0;
    for (int i = 0; i <= halfSize; ++i)
    {
        const float f = (float) i * rate / (float) fftSize;
        while (j < 30 && f >= controlHz(j + 1))
            ++j;
        const float lo = controlHz(j), hi = controlHz(j + 1);
        binBand[(size_t) i] = (float) j + clampv((f - lo) / (hi - lo), 0.0f, 1.0f);
    }

    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    clearIndex = clearOffset = 0;
    rngState = seed;
}

void CloudBand::clear()
{
    if (! isClean && order > 0)
    {
        const size_t N = (size_t) fftSize;
        zero(fftRe, N);
        zero(fftIm, N);
        zero(inRingL, N);
        zero(inRingR, N);
        zero(olaL, 2 * N);
        zero(olaR, 2 * N);
        for (auto* v : { &accL, &accR, &fastL, &fastR, &slowL, &slowR })
            zero(*v, N / 2 + 2);
        isClean = true;
    }
    clearIndex = clearOffset = 0;
    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    rngState = seed;
}

bool CloudBand::clearSlice(int& budget)
{
    if (isClean)
        return true;

    std::vector<float>* buffers[12] = { &fftRe, &fftIm, &inRingL, &inRingR, &olaL, &olaR,
                                        &accL,  &accR,  &fastL,   &fastR,   &slowL, &slowR };
    const int N = order > 0 ? fftSize : 0;
    const int sizes[12] = { N, N, N, N, 2 * N, 2 * N, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0,
                            N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0 };

    while (clearIndex < 12)
    {
        const int n = std::min(sizes[clearIndex], (int) buffers[clearIndex]->size());
        if (clearOffset >= n)
        {
            ++clearIndex;
            clearOffset = 0;
            continue;
        }
        if (budget <= 0)
            return false;
        const int c = std::min(n - clearOffset, budget);
        auto& v = *buffers[clearIndex];
        std::fill(v.begin() + clearOffset, v.begin() + clearOffset + c, 0.0f);
        clearOffset += c;
        budget -= c;
    }

    isClean = true;
    clearIndex = clearOffset = 0;
    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    rngState = seed;
    return true;
}

void CloudBand::processSample(float inL, float inR, float& outL, float& outR)
{
    if (order == 0)
    {
        outL = outR = 0.0f;  // used before prepare: silence, never a read of an empty buffer
        return;
    }

    isClean = false;
    inRingL[(size_t) inPos] = inL;
    inRingR[(size_t) inPos] = inR;
    inPos = (inPos + 1) & sizeMask;

    outL = olaL[(size_t) outPos];
    outR = olaR[(size_t) outPos];
    olaL[(size_t) outPos] = 0.0f;
    olaR[(size_t) outPos] = 0.0f;
    outPos = (outPos + 1) & olaMask;

    if (++hopCounter >= hopSize)
    {
        hopCounter = 0;
        if (stage != CloudIdle)
        {
            ++forcedFinishes;
            runJob(2147483647);
        }
        frameStart = inPos;  // the oldest of the last N input samples
        olaPos = (outPos + hopSize) & olaMask;
        stage = CloudWindow;
        progress = 0;
        runJob(jobsPerSample);
    }
    else if (stage != CloudIdle)
    {
        runJob(jobsPerSample);
    }
}

void CloudBand::runJob(int budget)
{
    if (budget < 1 || order == 0)
        return;

    const int N = fftSize;
    const int half = halfSize;
    float* re = fftRe.data();
    float* im = fftIm.data();
    const float* tc = twiddleCos.data();
    const float* ts = twiddleSin.data();

    while (budget > 0 && stage != CloudIdle)
    {
        switch (stage)
        {
            case CloudWindow:
            {
                const int end = (int) std::min<int64_t>(N, (int64_t) progress + budget);
                for (int i = progress; i < end; ++i)
                {
                    const float c = i < half ? tc[i << twiddleShift] : -tc[(i - half) << twiddleShift];
                    const float w = 0.5f - 0.5f * c;
                    const int src = (frameStart + i) & sizeMask;
                    re[i] = inRingL[(size_t) src] * w;
                    im[i] = inRingR[(size_t) src] * w;
                }
                budget -= end - progress;
                progress = end;
                if (progress >= N)
                {
                    stage = CloudForward;
                    level = order - 1;
                    progress = 0;
                }
                break;
            }
            case CloudForward:
            {
                // Radix-2 decimation in frequency, in place; the result is in bit-reversed order.
                const int C = 1 << level;
                const int shift = maxOrder - 1 - level;
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + budget);
                for (int i = progress; i < end; ++i)
                {
                    const int p = (i & (C - 1)) + ((i >> level) << (level + 1));
                    const int t = (i & (C - 1)) << shift;
                    const float ar = re[p], ai = im[p];
                    const float br = re[p + C], bi = im[p + C];
                    re[p] = ar + br;
                    im[p] = ai + bi;
                    const float dr = ar - br, di = ai - bi;
                    // (dr + j di) * (cos - j sin)
                    re[p + C] = dr * tc[t] + di * ts[t];
                    im[p + C] = di * tc[t] - dr * ts[t];
                }
                budget -= end - progress;
                progress = end;
                if (progress >= half)
                {
                    progress = 0;
                    if (level == 0)
                    {
                        activeParams = pendingParams;
                        stage = CloudSpectral;
                        progress = 1;  // bin 0 is skipped
                    }
                    else
                        --level;
                }
                break;
            }
            case CloudSpectral:
            {
                const int bins = std::max(1, budget / 4);
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + bins);
                spectralBins(progress, end);
                budget -= 4 * (end - progress);
                progress = end;
                if (progress >= half)
                {
                    re[0] = im[0] = 0.0f;  // bin 0
                    re[1] = im[1] = 0.0f;  // bin N/2 (position 1 in bit-reversed order)
                    stage = CloudInverse;
                    level = 0;
                    progress = 0;
                }
                break;
            }
            case CloudInverse:
            {
                // Radix-2 decimation in time from the bit-reversed order, unscaled (N x the input).
                const int C = 1 << level;
                const int shift = maxOrder - 1 - level;
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + budget);
                for (int i = progress; i < end; ++i)
                {
                    const int p = (i & (C - 1)) + ((i >> level) << (level + 1));
                    const int t = (i & (C - 1)) << shift;
                    const float xr = re[p + C], xi = im[p + C];
                    // (xr + j xi) * (cos + j sin)
                    const float vr = xr * tc[t] - xi * ts[t];
                    const float vi = xi * tc[t] + xr * ts[t];
                    re[p + C] = re[p] - vr;
                    im[p + C] = im[p] - vi;
                    re[p] += vr;
                    im[p] += vi;
                }
                budget -= end - progress;
                progress = end;
                if (progress >= half)
                {
                    progress = 0;
                    if (level >= order - 1)
                        stage = CloudOverlapAdd;
                    else
                        ++level;
                }
                break;
            }
            case CloudOverlapAdd:
            {
                const float invN = 1.0f / (float) N;
                const int end = (int) std::min<int64_t>(N, (int64_t) progress + budget);
                for (int i = progress; i < end; ++i)
                {
                    const float c = i < half ? tc[i << twiddleShift] : -tc[(i - half) << twiddleShift];
                    const float w = (0.5f - 0.5f * c) * invN;
                    const size_t o = (size_t) ((olaPos + i) & olaMask);
                    olaL[o] += re[i] * w;
                    olaR[o] += im[i] * w;
                }
                budget -= end - progress;
                progress = end;
                if (progress >= N)
                {
                    stage = CloudIdle;
                    progress = 0;
                }
                break;
            }
            default:
                stage = CloudIdle;
                break;
        }
    }
}

void CloudBand::spectralBins(int firstBin, int endBin)
{
    const int N = fftSize;
    const int half = halfSize;
    float* re = fftRe.data();
    float* im = fftIm.data();
    const CloudParams& P = activeParams;

    auto interp = [](const float* table, int b, float u) { return table[b] + (table[b + 1] - table[b]) * u; };
    auto flush = [](float v) { return v < 1e-30f ? 0.0f : v; };

    for (int k = firstBin; k < endBin; ++k)
    {
        const int pk = bitReverse(k);
        const int qk = bitReverse(N - k);

        const uint32_t s = rngState;
        const uint32_t a1 = s * 1664525u + 1013904223u;
        const uint32_t a2 = s * 389569705u + 1196435762u;
        const uint32_t h = a1 * 0x9e3779b1u;

        int iL = k, iR = k;
        if (P.scatter > 0.0f)
        {
            const int z = (int) ((float) k * P.scatter + (float) (h >> 24) / 256.0f);
            if (z > 0)
            {
                const int64_t span = 2 * (int64_t) z + 1;
                const int64_t offL = (span * (int64_t) ((h >> 8) & 0xfffu)) >> 12;
                const int64_t offR = (span * (int64_t) (((a2 * 772715u) >> 8) & 0xfffu)) >> 12;
                iL = (int) clampv<int64_t>(k - z + offL, 1, half - 1);
                iR = (int) clampv<int64_t>(k - z + offR, 1, half - 1);
            }
        }

        const float xr = re[pk], xi = im[pk];
        const float yr = re[qk], yi = im[qk];
        const float lr = 0.5f * (xr + yr), li = 0.5f * (xi - yi);
        const float rr = 0.5f * (xi + yi), ri = 0.5f * (yr - xr);
        const float powL = lr * lr + li * li;
        const float powR = rr * rr + ri * ri;

        const int b = std::min((int) binBand[(size_t) k], 30);
        const float u = binBand[(size_t) k] - (float) b;
        const float fastDecay = interp(P.fastDecay, b, u);
        const float slowDecay = interp(P.slowDecay, b, u);
        const float fastGain = interp(P.fastGain, b, u);
        const float slowGain = interp(P.slowGain, b, u);
        const float release = interp(P.release, b, u);
        const float outGain = interp(P.outGain, b, u);
        const float octave = interp(P.octave, b, u);

        auto channel = [&](float e, std::vector<float>& acc, std::vector<float>& fast, std::vector<float>& slow) {
            float B;
            if (P.onset > 0.0f)
            {
                B = (1.0f - P.onset) * e + 1.75f * P.onset * std::max(e - acc[(size_t) k], 0.0f);
                acc[(size_t) k] = e;
            }
            else
            {
                acc[(size_t) k] += e;
                B = release * acc[(size_t) k];
                acc[(size_t) k] = flush(acc[(size_t) k] - B);
            }
            slow[(size_t) k] = slow[(size_t) k] * slowDecay + B * slowGain;
            fast[(size_t) k] = fast[(size_t) k] * fastDecay + B * fastGain;

            if (octave > 0.0f && k >= 2 && 2 * k + 1 < half)
            {
                const float movedFast = octave * fast[(size_t) k];
                const float movedSlow = octave * slow[(size_t) k];
                const bool third = 3 * k + 1 < half;
                const float octShare = third ? 1.0f - P.thirdShare : 1.0f;
                const size_t o = (size_t) (2 * k);
                fast[o - 1] += 0.25f * octShare * movedFast;
                fast[o] += 0.5f * octShare * movedFast;
                fast[o + 1] += 0.25f * octShare * movedFast;
                slow[o - 1] += 0.25f * octShare * movedSlow;
                slow[o] += 0.5f * octShare * movedSlow;
                slow[o + 1] += 0.25f * octShare * movedSlow;
                if (third)
                {
                    const size_t t3 = (size_t) (3 * k);
                    const float ts3 = P.thirdShare;
                    fast[t3 - 1] += 0.25f * ts3 * movedFast;
                    fast[t3] += 0.5f * ts3 * movedFast;
                    fast[t3 + 1] += 0.25f * ts3 * movedFast;
                    slow[t3 - 1] += 0.25f * ts3 * movedSlow;
                    slow[t3] += 0.5f * ts3 * movedSlow;
                    slow[t3 + 1] += 0.25f * ts3 * movedSlow;
                }
                fast[(size_t) k] -= movedFast;
                slow[(size_t) k] -= movedSlow;
            }
            fast[(size_t) k] = flush(fast[(size_t) k]);
            slow[(size_t) k] = flush(slow[(size_t) k]);
        };

        channel(((powR - powL) * P.crossFeed + powL) * P.inputGain, accL, fastL, slowL);
        channel(((powL - powR) * P.crossFeed + powR) * P.inputGain, accR, fastR, slowR);

        const float mL = std::sqrt(std::max((fastL[(size_t) iL] + slowL[(size_t) iL]) * outGain, 0.0f));
        const float mR = std::sqrt(std::max((fastR[(size_t) iR] + slowR[(size_t) iR]) * outGain, 0.0f));
        const uint32_t phL = a1 >> 22, phR = a2 >> 22;
        const float Lr = mL * phaseCos[phL], Li = mL * phaseSin[phL];
        const float Rr = mR * phaseCos[phR], Ri = mR * phaseSin[phR];
        // x[pk] = L + jR; x[qk] = conj(L) + j conj(R)
        re[pk] = Lr - Ri;
        im[pk] = Li + Rr;
        re[qk] = Lr + Ri;
        im[qk] = -Li + Rr;

        rngState = a2;
    }
}

} // namespace VeloraNova
