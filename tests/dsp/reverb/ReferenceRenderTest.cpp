// Reference renders: every algorithm and every FX type through the whole engine, compared with renders stored when the
// engine's sound was signed off. Speed work must keep the sound: the current build matches the stored renders within
// -100 dB (max abs difference) at every stored sample and in the energy of every segment of the render.
//
// The stored data (data/ReferenceRenders.h) holds, per case and channel, a decimated set of samples (every
// kStride-th sample, so every block position is visited) and the mean square of each kSegment-sample segment (so a
// change between the stored samples still shows). To re-sign a deliberate change of sound, run the test binary with
// VELORA_WRITE_REFERENCE=<path to data/ReferenceRenders.h> and review the diff.

#include "EngineTestRig.h"

#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kRenderSamples = 14400; // 300 ms at 48 kHz
constexpr int kStride = 113;          // prime, so the stored samples walk through every block position
constexpr int kSegment = 1200;        // 25 ms
constexpr int kStoredPerChannel = (kRenderSamples + kStride - 1) / kStride;
constexpr int kSegments = kRenderSamples / kSegment;
constexpr double kTolerance = 1.0e-5; // -100 dB

struct RefCase
{
    std::string name;
    int oversampling = 1;
    int blockSize = 256;
    VeloraReverbDSP::BlockParams params;
    int fxPlace[2] = { FxPlace::Reverb, FxPlace::Reverb };
};

// 22 algorithm cases (each with a different mix of the shared stages engaged), 12 FX-type cases in slot 1 (some with
// slot 2, parallel or other places), the oversampled worst case, and the two other positions of every algorithm.
std::vector<RefCase> referenceCases()
{
    std::vector<RefCase> cases;
    for (int a = 0; a < VeloraReverbDSP::kNumAlgorithms; ++a)
    {
        RefCase c;
        c.name = "algorithm " + std::to_string(a);
        auto& p = c.params;
        p.uiAlgo = a;
        p.position = a % 3;
        p.dry = 0.5f;
        p.reverb = 1.0f;
        p.decay = 2.0f + 0.7f * static_cast<float>(a);
        p.preDelayMs = static_cast<float>((a % 4) * 7);
        p.algoMod1 = 0.2f + 0.03f * static_cast<float>(a);
        p.algoMod2 = 0.8f - 0.025f * static_cast<float>(a);
        p.algoMod3 = (a % 5) * 0.2f;
        if (a % 3 == 1)
        {
            p.panX = 0.4f;
            p.panY = -0.3f;
            p.panZ = 0.2f;
        }
        if (a % 4 == 2)
        {
            p.preampModel = 1 + a % 3;
            p.preampDrive = 0.4f;
        }
        if (a % 5 == 3)
            p.ducking = 0.6f;
        if (a % 6 == 4)
        {
            p.lowPassHz = 9000.0f;
            p.highPassHz = 150.0f;
            p.width = 1.6f;
        }
        if (a % 7 == 5)
            p.dualMono = true;
        cases.push_back(c);
    }
    for (int t = 0; t < kNumFxTypes; ++t)
    {
        RefCase c;
        c.name = "fx type " + std::to_string(t);
        auto& p = c.params;
        p.uiAlgo = (t * 5) % VeloraReverbDSP::kNumAlgorithms;
        p.position = 1;
        p.dry = 0.7f;
        p.reverb = 0.8f;
        p.decay = 4.0f;
        p.fx[0].enabled = true;
        p.fx[0].type = t;
        p.fx[0].depth = 0.8f;
        p.fx[0].lfoSync = (t % 2) == 0;
        p.fx[0].lfoWave = t % 4;
        p.fx[0].feedback = 0.3f + 0.05f * static_cast<float>(t);
        p.fx[0].tune = 0.6f;
        p.fx[0].mod = 0.4f;
        p.fx[0].tone = 0.35f;
        if (t % 3 == 1)
        {
            p.fx[1].enabled = true;
            p.fx[1].type = (t + 4) % kNumFxTypes;
            p.fx[1].depth = 0.6f;
            p.fxParallel = (t % 2) == 1;
        }
        if (t % 4 == 2)
            c.fxPlace[0] = FxPlace::Both;
        if (t % 4 == 3)
            c.fxPlace[0] = FxPlace::Dry;
        cases.push_back(c);
    }
    {
        RefCase c;
        c.name = "worst case 4x";
        c.oversampling = 4;
        c.blockSize = 512;
        auto& p = c.params;
        p.uiAlgo = 18;
        p.decay = 12.0f;
        p.fx[0].enabled = p.fx[1].enabled = true;
        p.fx[0].type = p.fx[1].type = VortexPingPong;
        p.fx[0].depth = p.fx[1].depth = 1.0f;
        cases.push_back(c);
    }
    // The other two positions of every algorithm (the cases above hold one each), with the same settings.
    const std::vector<RefCase> firstPositions(cases.begin(), cases.begin() + VeloraReverbDSP::kNumAlgorithms);
    for (const RefCase& base : firstPositions)
        for (int p = 0; p < 3; ++p)
        {
            if (p == base.params.position)
                continue;
            RefCase c = base;
            c.params.position = p;
            c.name = base.name + " position " + std::to_string(p);
            cases.push_back(c);
        }
    return cases;
}

struct Rendered
{
    std::vector<float> stored[2];  // every kStride-th sample
    std::vector<double> energy[2]; // mean square per segment
};

Rendered renderCase(const RefCase& c)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    EngineRig rig(48000.0, c.oversampling);
    rig.params = c.params;
    for (int k = 0; k < 2; ++k)
        rig.dsp->requestedFxPlace[k] = rig.dsp->activeFxPlace[k] = c.fxPlace[k];
    // 60 ms of noise, then silence: the renders hold the attack and the start of the tail.
    std::vector<float> l = noise(kRenderSamples, 17u), r = noise(kRenderSamples, 91u);
    for (int i = 2880; i < kRenderSamples; ++i)
        l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = 0.0f;
    rig.render(l, r, c.blockSize);

    Rendered out;
    const std::vector<float>* ch[2] = { &l, &r };
    for (int k = 0; k < 2; ++k)
    {
        for (int i = 0; i < kRenderSamples; i += kStride)
            out.stored[k].push_back((*ch[k])[static_cast<size_t>(i)]);
        for (int s = 0; s < kSegments; ++s)
            out.energy[k].push_back(energy(*ch[k], static_cast<size_t>(s * kSegment),
                                           static_cast<size_t>((s + 1) * kSegment))
                                    / kSegment);
    }
    return out;
}

// Every case on a few threads (each render has its own engine), in case order.
std::vector<Rendered> renderAll(const std::vector<RefCase>& cases)
{
    std::vector<Rendered> out(cases.size());
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++)
                out[i] = renderCase(cases[i]);
        });
    for (auto& t : pool)
        t.join();
    return out;
}

bool writeReference(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "// Reference renders of the reverb engine; written by ReferenceRenderTest.cpp, do not edit.\n"
                    "#pragma once\n\nnamespace ReferenceRenders\n{\n");
    const auto cases = referenceCases();
    std::fprintf(f, "constexpr int kCases = %d;\n", static_cast<int>(cases.size()));
    std::fprintf(f, "// [case][channel][sample], every %d-th sample\nconstexpr float kSamples[%d][2][%d] = {\n",
                 kStride, static_cast<int>(cases.size()), kStoredPerChannel);
    const std::vector<Rendered> all = renderAll(cases);
    for (size_t n = 0; n < cases.size(); ++n)
    {
        std::fprintf(f, "    { // %s\n", cases[n].name.c_str());
        for (int k = 0; k < 2; ++k)
        {
            std::fprintf(f, "        {");
            for (size_t i = 0; i < all[n].stored[k].size(); ++i)
                std::fprintf(f, "%s%.9g,", i % 8 == 0 ? "\n            " : " ", static_cast<double>(all[n].stored[k][i]));
            std::fprintf(f, " },\n");
        }
        std::fprintf(f, "    },\n");
    }
    std::fprintf(f, "};\n\n// [case][channel][segment], mean square of each %d-sample segment\n"
                    "constexpr double kEnergy[%d][2][%d] = {\n",
                 kSegment, static_cast<int>(cases.size()), kSegments);
    for (size_t n = 0; n < cases.size(); ++n)
    {
        std::fprintf(f, "    {");
        for (int k = 0; k < 2; ++k)
        {
            std::fprintf(f, " {");
            for (double e : all[n].energy[k])
                std::fprintf(f, " %.17g,", e);
            std::fprintf(f, " },");
        }
        std::fprintf(f, " },\n");
    }
    std::fprintf(f, "};\n} // namespace ReferenceRenders\n");
    return std::fclose(f) == 0;
}
} // namespace

#include "data/ReferenceRenders.h"

TEST(ReferenceRender, EveryAlgorithmAndFxTypeMatchesTheStoredRenderWithin100dB)
{
    if (const char* path = std::getenv("VELORA_WRITE_REFERENCE"))
    {
        ASSERT_TRUE(writeReference(path)) << path;
        GTEST_SKIP() << "reference renders written to " << path;
    }
    const auto cases = referenceCases();
    ASSERT_EQ(static_cast<int>(cases.size()), ReferenceRenders::kCases);
    const std::vector<Rendered> renders = renderAll(cases);
    for (size_t n = 0; n < cases.size(); ++n)
    {
        SCOPED_TRACE(cases[n].name);
        const Rendered& got = renders[n];
        double worstSample = 0.0, worstEnergy = 0.0;
        bool heard = false;
        for (int k = 0; k < 2; ++k)
        {
            for (int i = 0; i < kStoredPerChannel; ++i)
            {
                const double ref = ReferenceRenders::kSamples[n][k][i];
                worstSample = std::max(worstSample, std::fabs(got.stored[k][static_cast<size_t>(i)] - ref));
                heard = heard || std::fabs(ref) > 1.0e-3;
            }
            // Mean squares compare as RMS, so the bound is the same -100 dB of amplitude.
            for (int s = 0; s < kSegments; ++s)
                worstEnergy = std::max(worstEnergy, std::fabs(std::sqrt(got.energy[k][static_cast<size_t>(s)])
                                                              - std::sqrt(ReferenceRenders::kEnergy[n][k][s])));
        }
        EXPECT_TRUE(heard) << "a reference render is silent, so it proves nothing";
        EXPECT_LE(worstSample, kTolerance);
        EXPECT_LE(worstEnergy, kTolerance);
    }
}
