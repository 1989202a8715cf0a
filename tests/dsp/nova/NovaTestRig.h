#pragma once

// A small driver for the Nova engine in tests: runs the control plane once per block, then the samples, the way the
// reverb engine does.

#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace novatest
{

struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo(size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    size_t size() const { return l.size(); }
};

inline VeloraNova::BlockRequest request(int novaIndex, int position = 0, float decayKnob = 3.0f, int numSamples = 512,
                                        double rate = 48000.0)
{
    VeloraNova::BlockRequest r;
    r.novaIndex = novaIndex;
    r.position = position;
    r.decayKnob = decayKnob;
    r.numSamples = numSamples;
    r.sampleRate = rate;
    return r;
}

class Rig
{
public:
    std::unique_ptr<VeloraNova::Engine> engine = std::make_unique<VeloraNova::Engine>();

    explicit Rig(double baseRate = 48000.0)
    {
        flushDenormals();
        engine->prepare(baseRate);
    }

    // The render path flushes denormals; so do the tests, so decaying tails cost what they cost in the product.
    static void flushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    }

    // One block: control plane, then every sample; out gets early + late per channel (may be null).
    void block(VeloraNova::BlockRequest rq, const float* inL, const float* inR, float* outL, float* outR)
    {
        engine->runControlPlane(rq);
        for (int i = 0; i < rq.numSamples; ++i)
        {
            float eL, eR, lL, lR;
            engine->processSample(inL ? inL[i] : 0.0f, inR ? inR[i] : 0.0f, eL, eR, lL, lR);
            if (outL)
                outL[i] = eL + lL;
            if (outR)
                outR[i] = eR + lR;
        }
    }

    // Renders `in` through consecutive blocks of `rq.numSamples` (the last one shorter); the first block is marked as
    // the first after prepare when firstBlock is set.
    Stereo render(VeloraNova::BlockRequest rq, const Stereo& in, bool firstBlock = true)
    {
        Stereo out(in.size());
        const int blockLen = rq.numSamples;
        for (size_t pos = 0; pos < in.size(); pos += (size_t) blockLen)
        {
            VeloraNova::BlockRequest b = rq;
            b.numSamples = (int) std::min((size_t) blockLen, in.size() - pos);
            b.firstBlock = firstBlock && pos == 0;
            block(b, in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos);
        }
        return out;
    }
};

inline Stereo impulse(size_t n, float amp = 1.0f)
{
    Stereo s(n);
    if (n > 0)
        s.l[0] = s.r[0] = amp;
    return s;
}

// Energy decay curve (backward-integrated energy) in dB relative to its start.
inline std::vector<double> energyDecayDb(const std::vector<float>& x)
{
    std::vector<double> edc(x.size());
    double acc = 0.0;
    for (size_t i = x.size(); i-- > 0;)
    {
        acc += (double) x[i] * (double) x[i];
        edc[i] = acc;
    }
    const double total = edc.empty() ? 0.0 : edc[0];
    for (auto& v : edc)
        v = 10.0 * std::log10(std::max(v / std::max(total, 1e-300), 1e-30));
    return edc;
}

// Decay time (60 dB) from the slope of the energy decay curve between fromDb and toDb (both negative).
inline double decayTimeSeconds(const std::vector<float>& x, double fromDb, double toDb, double rate)
{
    const auto edc = energyDecayDb(x);
    size_t a = 0, b = 0;
    while (a < edc.size() && edc[a] > fromDb)
        ++a;
    b = a;
    while (b < edc.size() && edc[b] > toDb)
        ++b;
    if (b >= edc.size())
        return -1.0;  // never got there
    return (double) (b - a) / rate * 60.0 / (fromDb - toDb);
}

} // namespace novatest
