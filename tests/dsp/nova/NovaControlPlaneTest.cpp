// The Nova engine's control plane: first selection, fades, budgeted clearing, forced silence and the cloud's
// position change, driven block by block as the reverb engine drives it.

#include "NovaTestRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace novatest;
using namespace VeloraNova;

namespace
{
constexpr double kRate = 48000.0;

// Feeds noise through blocks with the same request; returns the outputs.
Stereo playBlocks(Rig& rig, BlockRequest rq, int blocks, unsigned seed = 5)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    Stereo in((size_t) (rq.numSamples * blocks));
    for (size_t i = 0; i < in.size(); ++i)
    {
        in.l[i] = dist(gen);
        in.r[i] = dist(gen);
    }
    Stereo out(in.size());
    for (int b = 0; b < blocks; ++b)
    {
        const size_t o = (size_t) (b * rq.numSamples);
        rig.block(rq, in.l.data() + o, in.r.data() + o, out.l.data() + o, out.r.data() + o);
        rq.firstBlock = false;
    }
    return out;
}

// Samples zeroed so far by the switch clearing: whole Lines below clearLine plus the offset into the current one.
long long clearedSamples(const Engine& e)
{
    if (e.clearLine < 0)
        return 0;
    long long n = 0;
    for (int k = 0; k < std::min(e.clearLine, Engine::kLineCount); ++k)
        n += e.lines[(size_t) k].size();
    return n + e.clearOffset;
}

struct Transition
{
    std::string name;
    std::function<void(Rig&)> before;  // brings the engine into the starting state
    BlockRequest event;                // the request of the block under test
    int expectedState;
    int expectedRequested;             // requestedIndex after the block's control plane
    int expectedSetupAlgo;             // the algorithm the block's samples run
    float expectedFadeIn;              // -1: not checked
};

void runningAs(Rig& rig, int algo, int pos)
{
    auto rq = request(algo, pos, 3.0f, 64);
    rq.firstBlock = true;
    playBlocks(rig, rq, 2);
    ASSERT_EQ(rig.engine->switchState, NovaRunning);
}

BlockRequest with(BlockRequest r, std::function<void(BlockRequest&)> f)
{
    f(r);
    return r;
}

std::vector<Transition> transitions()
{
    const auto rq = [](int algo, int pos) { return request(algo, pos, 3.0f, 64); };
    return {
        { "FirstBlockAfterPreparePlaysAtFullLevel", [](Rig&) {},
          with(rq(3, 0), [](BlockRequest& r) { r.firstBlock = true; }), NovaRunning, 3, 3, 1.0f },
        { "LaterFirstSelectionFadesInFromSilence", [](Rig&) {}, rq(3, 0), NovaFadingIn, 3, 3, 0.0f },
        { "SameSelectionKeepsRunning", [](Rig& r) { runningAs(r, 0, 0); }, rq(0, 0), NovaRunning, 0, 0, 1.0f },
        { "OtherAlgorithmFadesOutTheOldOne", [](Rig& r) { runningAs(r, 0, 0); }, rq(5, 0), NovaFadingOut, 0, 0, -1 },
        { "PositionChangeFadesOut", [](Rig& r) { runningAs(r, 0, 0); }, rq(0, 1), NovaFadingOut, 0, 0, -1 },
        { "CloudPositionChangeActsAtOnce", [](Rig& r) { runningAs(r, KilonovaAfterglow, 0); },
          rq(KilonovaAfterglow, 2), NovaRunning, KilonovaAfterglow, KilonovaAfterglow, 1.0f },
        { "CloudPositionChangeWhileFadingInFadesOut",
          [](Rig& r) { playBlocks(r, request(KilonovaAfterglow, 0, 3.0f, 64), 1); }, rq(KilonovaAfterglow, 2),
          NovaFadingOut, KilonovaAfterglow, KilonovaAfterglow, -1 },
        { "ClassicBlockForcesSilence", [](Rig& r) { runningAs(r, 0, 0); }, rq(-1, 0), NovaSilent, 0, 0, -1 },
        { "ResetRequestForcesSilence", [](Rig& r) { runningAs(r, 4, 0); },
          with(rq(4, 0), [](BlockRequest& r) { r.resetRequested = true; }), NovaSilent, 4, 4, -1 },
        { "HostFadeOutEndForcesSilence", [](Rig& r) { runningAs(r, 4, 0); },
          with(rq(8, 0), [](BlockRequest& r) { r.hostFadeOutEnded = true; }), NovaSilent, 4, 4, -1 },
        { "ChangeWhileFadingOutKeepsFadingTheOldOne",
          [](Rig& r) {
              runningAs(r, 0, 0);
              r.engine->runControlPlane(request(5, 0, 3.0f, 64));
          },
          rq(9, 0), NovaFadingOut, 0, 0, -1 },
        { "ClearedWithinOneBudgetAdoptsTheNewAlgorithm",
          [](Rig& r) {
              runningAs(r, 0, 0);
              r.engine->forceSilent();
          },
          with(rq(6, 1), [](BlockRequest& r) { r.numSamples = 4096; r.sampleRate = 8000.0; }), NovaFadingIn, 6, 6,
          0.0f },
    };
}

class NovaTransition : public testing::TestWithParam<Transition>
{
};
} // namespace

TEST_P(NovaTransition, ControlPlaneOutcome)
{
    const Transition& t = GetParam();
    // Lines sized for 48 kHz (a 12 kHz base at 4x): small enough that one large block's budget clears them all.
    Rig rig(12000.0);
    t.before(rig);
    rig.engine->runControlPlane(t.event);
    const Engine& e = *rig.engine;
    EXPECT_EQ(e.switchState, t.expectedState);
    EXPECT_EQ(e.requestedIndex, t.expectedRequested);
    EXPECT_EQ(e.setup.algoIndex, t.expectedSetupAlgo);
    if (t.expectedFadeIn >= 0.0f)
        EXPECT_EQ(e.fadeInGain, t.expectedFadeIn);
}

INSTANTIATE_TEST_SUITE_P(StateAndEvent, NovaTransition, testing::ValuesIn(transitions()),
                         [](const testing::TestParamInfo<Transition>& i) { return i.param.name; });

TEST(NovaControlPlane, NovaToNovaChangeFadesOutClearsWithinBudgetAndFadesIn)
{
    Rig rig(kRate);
    Engine& e = *rig.engine;
    auto rq = request(GlymphaticTide, 0, 3.0f, 64);
    rq.firstBlock = true;
    playBlocks(rig, rq, 40);
    ASSERT_EQ(e.switchState, NovaRunning);

    // Request another algorithm and count, sample by sample, how long each phase lasts.
    rq = request(MofCrystalSponge, 1, 3.0f, 64);
    const int budget = Engine::clearBudget(64, kRate);
    EXPECT_EQ(budget, 266666);

    int fadeOutSamples = 0, fadeInSamples = 0, silentBlocks = 0;
    bool sawFadeIn = false;
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (int block = 0; block < 200 && ! (sawFadeIn && e.switchState == NovaRunning); ++block)
    {
        const long long before = clearedSamples(e);
        const bool silentBlock = e.switchState == NovaSilent;
        e.runControlPlane(rq);
        if (silentBlock && e.switchState == NovaSilent)
        {
            ++silentBlocks;
            EXPECT_LE(clearedSamples(e) - before, budget) << "block " << block;
            EXPECT_GT(clearedSamples(e) - before, 0) << "block " << block;
        }
        for (int i = 0; i < 64; ++i)
        {
            const int state = e.switchState;
            float out[4];
            e.processSample(dist(gen), dist(gen), out[0], out[1], out[2], out[3]);
            if (state == NovaFadingOut)
                ++fadeOutSamples;
            if (state == NovaFadingIn)
            {
                sawFadeIn = true;
                ++fadeInSamples;
                EXPECT_EQ(e.setup.algoIndex, MofCrystalSponge);
            }
            if (state == NovaSilent)
                for (float v : out)
                    ASSERT_EQ(v, 0.0f) << "wet output while clearing, block " << block;
        }
    }
    // 15 ms at 48 kHz each way.
    EXPECT_EQ(fadeOutSamples, 720);
    EXPECT_EQ(fadeInSamples, 720);
    // 5,767,168 samples of Lines at 266,666 per block: 21 wet-silent blocks, the 22nd clears the rest and fades in.
    EXPECT_EQ(silentBlocks, 21);
    EXPECT_EQ(e.switchState, NovaRunning);
    EXPECT_EQ(e.requestedIndex, MofCrystalSponge);
    EXPECT_EQ(e.requestedPosition, 1);
    for (const auto& line : e.lines)
        EXPECT_EQ(line.buffer.size(), (size_t) line.size());
}

TEST(NovaControlPlane, ClearingAtTheLowestBudgetStillFinishes)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(TregToleranceHall, 0, 3.0f, 1);
    rq.firstBlock = true;
    playBlocks(rig, rq, 100);
    rq = request(JosephsonQuantumWells, 0, 3.0f, 1);
    EXPECT_EQ(Engine::clearBudget(1, kRate), 16384);
    int blocks = 0;
    e.forceSilent();
    while (e.switchState == NovaSilent && blocks < 1000)
    {
        e.runControlPlane(rq);
        ++blocks;
    }
    long long total = 0;
    for (const auto& line : e.lines)
        total += line.size();
    EXPECT_EQ(e.switchState, NovaFadingIn);
    EXPECT_EQ(blocks, (int) ((total + 16383) / 16384));
}

TEST(NovaControlPlane, LeavingTheCloudClearsOnlyTheBands)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(KilonovaAfterglow, 0, 3.0f, 512);
    rq.firstBlock = true;
    playBlocks(rig, rq, 30);
    ASSERT_FALSE(e.clouds[2].isClean);

    // A mark in a Line shows whether the switch touched the Lines (the cloud never writes them, nor does algorithm 12 write Line 14).
    e.lines[14].buffer[123] = 0.25f;
    rq = request(HatMonotileRoom, 0, 3.0f, 512);
    int blocks = 0;
    while (e.switchState != NovaFadingIn && blocks < 20)
    {
        playBlocks(rig, rq, 1);
        ++blocks;
    }
    ASSERT_EQ(e.switchState, NovaFadingIn);
    EXPECT_LE(blocks, 3);  // 15 ms of fade-out, then one budget covers the three bands
    for (const auto& band : e.clouds)
        EXPECT_TRUE(band.isClean);
    EXPECT_EQ(e.lines[14].buffer[123], 0.25f);
    EXPECT_EQ(e.requestedIndex, HatMonotileRoom);
}

TEST(NovaControlPlane, CloudPositionChangeActsInTheSameBlock)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(KilonovaAfterglow, 0, 3.0f, 512);
    rq.firstBlock = true;
    playBlocks(rig, rq, 40);
    rq.position = 1;
    const auto out = playBlocks(rig, rq, 1);
    EXPECT_EQ(e.switchState, NovaRunning);
    EXPECT_EQ(e.setup.position, 1);
    EXPECT_EQ(e.kilonovaKey[1], 1.0f);
    EXPECT_EQ(e.fadeOutGain, 1.0f);
    double energy = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        energy += out.l[i] * out.l[i];
    EXPECT_GT(energy, 0.0) << "the cloud keeps playing through the change";
}

TEST(NovaControlPlane, ReturnFromClassicClearsAndFadesIn)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(DicksonFjordSeiche, 2, 3.0f, 512);
    rq.firstBlock = true;
    playBlocks(rig, rq, 10);
    e.runControlPlane(request(-1, 0, 3.0f, 512));  // a classic algorithm plays: processSample is not called
    EXPECT_EQ(e.switchState, NovaSilent);
    e.runControlPlane(request(-1, 0, 3.0f, 512));
    EXPECT_EQ(e.switchState, NovaSilent);
    // Back to the Nova algorithm with a silent input: the old tail must be gone, so the output is silent.
    Stereo out(512);
    const Stereo silence(512);
    rig.block(request(DicksonFjordSeiche, 2, 3.0f, 512), silence.l.data(), silence.r.data(), out.l.data(),
              out.r.data());
    EXPECT_EQ(e.switchState, NovaFadingIn);
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out.l[i], 0.0f) << i;
        ASSERT_EQ(out.r[i], 0.0f) << i;
    }
}

TEST(NovaControlPlane, SetupCopiesTheBlockSettings)
{
    Rig rig(24000.0);
    auto rq = request(PulsarTimingArray, 2, 12.5f, 256, 96000.0);
    rq.macro1 = 0.2f;
    rq.macro2 = 1.7f;   // clamped to 1
    rq.macro3 = -0.3f;  // clamped to 0
    rq.bpm = 93.0;
    rq.firstBlock = true;
    rig.engine->runControlPlane(rq);
    const SetupBlock& s = rig.engine->setup;
    EXPECT_EQ(s.algoIndex, PulsarTimingArray);
    EXPECT_EQ(s.position, 2);
    EXPECT_FLOAT_EQ(s.sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ(s.rateRatio, 2.0f);
    EXPECT_FLOAT_EQ(s.decayNorm, (12.5f - 0.1f) / 24.9f);
    // 18 in position III reaches 28 s at the top of the knob.
    EXPECT_NEAR(s.decaySeconds, 0.1 + (28.0 - 0.1) * std::pow((12.5 - 0.1) / 24.9, 0.82), 1e-4);
    EXPECT_FLOAT_EQ(s.macro1, 0.2f);
    EXPECT_FLOAT_EQ(s.macro2, 1.0f);
    EXPECT_FLOAT_EQ(s.macro3, 0.0f);
    EXPECT_FLOAT_EQ(s.scaledMacro1, 0.55f);
    EXPECT_FLOAT_EQ(s.scaledMacro2, 1.75f);
    EXPECT_FLOAT_EQ(s.scaledMacro3, 0.25f);
    EXPECT_EQ(s.bpm, 93.0);
    EXPECT_FLOAT_EQ(rig.engine->fadeStep, 1.0f / 1440.0f);
}

TEST(NovaControlPlane, NonFiniteAndRunawayOutputsAreSanitised)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(RainbowMetamaterial, 0, 3.0f, 64);
    rq.firstBlock = true;
    e.runControlPlane(rq);
    // A poisoned filter state makes the algorithm produce NaN; the outputs still come out as numbers.
    e.onePoles[0].state = std::numeric_limits<float>::quiet_NaN();
    e.onePoles[1].state = 1e9f;
    for (int i = 0; i < 64; ++i)
    {
        float out[4];
        e.processSample(0.1f, -0.1f, out[0], out[1], out[2], out[3]);
        for (float v : out)
        {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::fabs(v), 8.0f);
        }
    }
    // Every Line write is sanitised, so the poison never settles in memory.
    for (int k = 0; k < 8; ++k)
        for (float v : e.lines[(size_t) k].buffer)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 8.0f);
}

TEST(NovaControlPlane, NonFiniteTempoAndRateFallBackToSafeValues)
{
    Rig rig(12000.0);
    auto rq = request(JosephsonQuantumWells, 1, std::numeric_limits<float>::quiet_NaN(), 64,
                      std::numeric_limits<double>::quiet_NaN());
    rq.bpm = std::numeric_limits<double>::infinity();
    rq.firstBlock = true;
    const auto out = playBlocks(rig, rq, 20);
    const SetupBlock& s = rig.engine->setup;
    EXPECT_EQ(s.bpm, 120.0);
    EXPECT_EQ(s.sampleRate, 8000.0f);
    EXPECT_FLOAT_EQ(s.decaySeconds, 0.1f);
    double energy = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(out.l[i]));
        energy += out.l[i] * out.l[i];
    }
    EXPECT_GT(energy, 0.0) << "the wells still play";
}

// A repeated prepare at the same rate keeps the tables and zeroes only what was used; whatever ran before, the engine
// then sounds exactly like a freshly prepared one: the lines an algorithm wrote are zeroed even when the cloud has
// taken over since, and the bands even when their configuration is kept.
TEST(NovaPrepare, RepeatedPrepareAtTheSameRateSoundsLikeAFreshEngine)
{
    struct History
    {
        const char* name;
        std::vector<int> algorithms;  // each selected in turn and played until it runs alone
    };
    const History histories[] = { { "nothing", {} },
                                  { "a line algorithm", { HatMonotileRoom } },
                                  { "the cloud", { KilonovaAfterglow } },
                                  { "lines, then the cloud", { GlymphaticTide, KilonovaAfterglow } } };
    for (const History& h : histories)
        for (const int probe : { TimeReflectionHall, KilonovaAfterglow })
        {
            Rig used(12000.0);
            bool first = true;
            for (const int a : h.algorithms)
            {
                BlockRequest rq = request(a, 1, 3.0f, 512);
                const Engine& e = *used.engine;
                for (int b = 0; b < 60 && ! (e.switchState == NovaRunning && e.setup.algoIndex == a); ++b)
                {
                    rq.firstBlock = first;
                    first = false;
                    playBlocks(used, rq, 1, (unsigned) b);
                }
                ASSERT_EQ(e.setup.algoIndex, a) << h.name;
                rq.firstBlock = false;
                playBlocks(used, rq, 40, 9);  // long enough for the cloud's longest frames
            }
            used.engine->prepare(12000.0);

            Rig fresh(12000.0);
            BlockRequest rq = request(probe, 0, 3.0f, 512);
            rq.firstBlock = true;
            const Stereo a = playBlocks(used, rq, 30, 11), b = playBlocks(fresh, rq, 30, 11);
            ASSERT_EQ(a.l, b.l) << "after " << h.name << ", algorithm " << 12 + probe;
            ASSERT_EQ(a.r, b.r) << "after " << h.name << ", algorithm " << 12 + probe;
        }
}
