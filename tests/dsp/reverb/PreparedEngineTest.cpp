// The tests and the measuring tools take their engines from tools/measure/PreparedEngine.h: an engine that played
// something else, at another rate, is brought back to the state of a new engine after prepare(). Whatever it renders
// then must be the bits a new engine renders, or every check built on the rigs would measure something else.

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr int kBlock = 480;

// A tour of the engine: every algorithm in turn (each position), FX 1 through every type, FX 2 on a Vortex at place
// Both, a noise burst at the start of each stop; the output of every block, left and right.
std::vector<float> tour(VeloraReverbDSP& dsp, double rate, int firstAlgorithm, uint32_t seed)
{
    const int blocksPerStop = static_cast<int>(0.12 * rate) / kBlock;
    const std::vector<float> burst = noise(kBlock, seed, 0.7f);
    std::vector<float> out;
    VeloraReverbDSP::BlockParams p;
    p.dry = 0.5f;
    p.reverb = 1.0f;
    p.decay = 3.0f;
    p.preDelayMs = 12.0f;
    p.fx[1] = { true, VortexPingPong, true, 11, 0, 0.7f, 0.5f, 0.5f, 0.4f, 0.5f };
    dsp.requestedFxPlace[1] = FxPlace::Both;
    for (int stop = 0; stop < kNumAlgorithms; ++stop)
    {
        p.uiAlgo = (firstAlgorithm + stop) % kNumAlgorithms;
        p.position = stop % 3;
        p.fx[0] = { true, stop % kNumFxTypes, stop % 2 == 0, 11, stop % 4, 0.8f, 0.5f, 0.5f, 0.3f, 0.5f };
        p.algoMod1 = 0.25f * static_cast<float>(stop % 5);
        for (int b = 0; b < blocksPerStop; ++b)
        {
            std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
            if (b == 0)
                l = r = burst;
            dsp.render(l.data(), r.data(), kBlock, p);
            out.insert(out.end(), l.begin(), l.end());
            out.insert(out.end(), r.begin(), r.end());
        }
    }
    return out;
}

// Index of the first sample where two renders differ in their bits, -1 where they are the same.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}
} // namespace

// An engine that played the tour at four times another rate, prepared again for 48 kHz and for 44.1 kHz at 2x,
// renders the tour in the bits of a new engine prepared at that rate.
TEST(PreparedEngine, AnEnginePreparedAgainRendersTheBitsOfANewOne)
{
    struct Rate
    {
        double base;
        int oversampling;
    };
    const auto owned = std::make_unique<VeloraReverbDSP>();
    VeloraReverbDSP& used = *owned;
    used.prepare(32000.0);
    used.setRunningRate(4 * 32000.0);
    tour(used, 4 * 32000.0, 5, 7u);
    for (const Rate rate : { Rate { 48000.0, 1 }, Rate { 44100.0, 2 } })
    {
        SCOPED_TRACE(testing::Message() << rate.base << " Hz x " << rate.oversampling);
        const double running = rate.base * rate.oversampling;
        auto fresh = std::make_unique<VeloraReverbDSP>();
        fresh->prepare(rate.base);
        fresh->setRunningRate(running);
        PreparedEngine::reprepare(used, rate.base);
        used.setRunningRate(running);
        EXPECT_EQ(firstDifference(tour(*fresh, running, 0, 1u), tour(used, running, 0, 1u)), -1);
        // The used engine plays on from where the tour left it, for the next rate.
        tour(used, running, 11, 3u);
    }
}

// A host re-prepares or resets between renders: an engine that played the tour, prepared again at its own rate or
// reset, renders the next tour in the bits of a new engine, whatever it played (modulation phases, glides, fades, FX
// LFOs, tails).
TEST(PreparedEngine, AnEnginePreparedAgainOrResetRendersTheBitsOfANewOne)
{
    struct Case
    {
        const char* what;
        void (*bringBack)(VeloraReverbDSP&, double baseRate);
    };
    const Case cases[] = { { "prepared again", [](VeloraReverbDSP& d, double rate) { d.prepare(rate); } },
                           { "reset", [](VeloraReverbDSP& d, double) { d.reset(); } } };
    constexpr double kBase = 44100.0;
    constexpr double kRunning = 2 * kBase;
    auto fresh = std::make_unique<VeloraReverbDSP>();
    fresh->prepare(kBase);
    fresh->setRunningRate(kRunning);
    const std::vector<float> expected = tour(*fresh, kRunning, 0, 1u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto used = std::make_unique<VeloraReverbDSP>();
        used->prepare(kBase);
        used->setRunningRate(kRunning);
        tour(*used, kRunning, 5, 7u);
        c.bringBack(*used, kBase);
        used->setRunningRate(kRunning);
        EXPECT_EQ(firstDifference(expected, tour(*used, kRunning, 0, 1u)), -1);
    }
}

// Engines handed back to the spares come out again as new: a rig after a rig renders what the first rig rendered.
TEST(PreparedEngine, ARigAfterARigRendersTheSameBits)
{
    std::vector<float> first;
    {
        EngineRig rig(48000.0, 2);
        first = tour(*rig.dsp, 96000.0, 3, 5u);
    }
    EngineRig second(48000.0, 2);
    EXPECT_EQ(firstDifference(first, tour(*second.dsp, 96000.0, 3, 5u)), -1);
}

// A copy of an engine in the middle of a tour (its Vortex voices held in lanes that point into its own ear lines) plays
// on in the bits of the engine it was copied from, reading only lines of its own.
TEST(PreparedEngine, ACopyOfAPlayingEnginePlaysOnInTheSameBits)
{
    auto engine = std::make_unique<VeloraReverbDSP>();
    engine->prepare(48000.0);
    engine->setRunningRate(48000.0);
    tour(*engine, 48000.0, 0, 9u);
    const auto copy = std::make_unique<VeloraReverbDSP>(*engine);
    const std::vector<float> original = tour(*engine, 48000.0, 7, 4u);
    engine.reset(); // nothing of the original is left to read
    EXPECT_EQ(firstDifference(original, tour(*copy, 48000.0, 7, 4u)), -1);
}
