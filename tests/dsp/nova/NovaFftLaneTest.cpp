// The eight-lane (AVX) paths of the cloud band's transform, window and overlap-add must give the same bits as the
// four-lane (SSE2) paths the other CPUs take: every level and pair of levels of both directions, slices that start and
// end anywhere inside a group, and runs of every length up to a few vectors.

#include "dsp/nova/NovaFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if VELORA_NOVA_WIDE

namespace
{
using namespace VeloraNova::fft;

constexpr int kOrder = 9;  // 512 values, levels 0 .. 8

std::vector<float> noise(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(gen);
    return v;
}

// The level twiddle tables as the cloud band lays them out: level l at [2^l, 2^(l+1)).
struct Twiddles
{
    std::vector<float> c, s;
    Twiddles() : c(1 << kOrder), s(1 << kOrder)
    {
        for (int l = 0; l < kOrder; ++l)
            for (int j = 0; j < (1 << l); ++j)
            {
                const double a = 6.283185307179586 * j / (double) (2 << l);
                c[(size_t) ((1 << l) + j)] = (float) std::cos(a);
                s[(size_t) ((1 << l) + j)] = (float) std::sin(a);
            }
    }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Slices [from, to) of a stage with `count` steps: the whole stage, and cuts at every offset 0 .. 11 from a few
// places (the cloud band cuts at multiples of four; other cuts must work too).
std::vector<std::pair<int, int>> slices(int count)
{
    std::vector<std::pair<int, int>> out { { 0, count } };
    for (int start : { 0, 4, 8, 36, count - 12 })
        for (int len = 0; len <= 28; ++len)
            if (start >= 0 && start + len <= count)
                out.push_back({ start, start + len });
    for (int odd : { 1, 3, 5, 7, 13 })
        out.push_back({ odd, count - odd });
    return out;
}
} // namespace

TEST(NovaFftLanes, EightLaneButterfliesMatchFourLane)
{
    if (! eightLanesAvailable())
        GTEST_SKIP() << "this CPU has no AVX";
    const Twiddles tw;
    const int half = (1 << kOrder) / 2;
    const auto re0 = noise((size_t) 1 << kOrder, 1), im0 = noise((size_t) 1 << kOrder, 2);
    for (const bool forward : { true, false })
    {
        // One level: half butterflies.
        for (int lvl = 0; lvl < kOrder; ++lvl)
            for (const auto& [from, to] : slices(half))
            {
                auto re4 = re0, im4 = im0, re8 = re0, im8 = im0;
                if (forward)
                {
                    butterflyLevelFour<true>(re4.data(), im4.data(), tw.c.data(), tw.s.data(), lvl, from, to);
                    butterflyLevelEight<true>(re8.data(), im8.data(), tw.c.data(), tw.s.data(), lvl, from, to);
                }
                else
                {
                    butterflyLevelFour<false>(re4.data(), im4.data(), tw.c.data(), tw.s.data(), lvl, from, to);
                    butterflyLevelEight<false>(re8.data(), im8.data(), tw.c.data(), tw.s.data(), lvl, from, to);
                }
                ASSERT_TRUE(sameBits(re4, re8) && sameBits(im4, im8))
                    << (forward ? "forward" : "inverse") << " level " << lvl << " [" << from << ", " << to << ")";
                ASSERT_FALSE(to > from && sameBits(re4, re0) && sameBits(im4, im0)) << "the butterflies ran";
            }
        // Two levels: half / 2 units of four butterflies, lower levels 2 (Q = 4, two groups per register) and up.
        for (int lower = 2; lower + 1 < kOrder; ++lower)
            for (const auto& [from, to] : slices(half / 2))
            {
                auto re4 = re0, im4 = im0, re8 = re0, im8 = im0;
                if (forward)
                {
                    butterflyPairFour<true>(re4.data(), im4.data(), tw.c.data(), tw.s.data(), lower, from, to);
                    butterflyPairEight<true>(re8.data(), im8.data(), tw.c.data(), tw.s.data(), lower, from, to);
                }
                else
                {
                    butterflyPairFour<false>(re4.data(), im4.data(), tw.c.data(), tw.s.data(), lower, from, to);
                    butterflyPairEight<false>(re8.data(), im8.data(), tw.c.data(), tw.s.data(), lower, from, to);
                }
                ASSERT_TRUE(sameBits(re4, re8) && sameBits(im4, im8))
                    << (forward ? "forward" : "inverse") << " levels " << lower << "+" << lower + 1 << " [" << from
                    << ", " << to << ")";
            }
    }
}

TEST(NovaFftLanes, EightLaneWindowAndOverlapAddMatchFourLane)
{
    if (! eightLanesAvailable())
        GTEST_SKIP() << "this CPU has no AVX";
    const auto srcL = noise(64, 3), srcR = noise(64, 4), w = noise(64, 5), acc = noise(64, 6);
    for (int n = 0; n <= 40; ++n)
    {
        std::vector<float> l4(64, 7.0f), r4(64, 7.0f), l8 = l4, r8 = r4;
        windowFour(l4.data(), srcL.data(), w.data(), n);
        windowFour(r4.data(), srcR.data(), w.data(), n);
        windowEight(l8.data(), r8.data(), srcL.data(), srcR.data(), w.data(), n);
        ASSERT_TRUE(sameBits(l4, l8) && sameBits(r4, r8)) << "window, run of " << n;

        auto aL4 = acc, aR4 = acc, aL8 = acc, aR8 = acc;
        overlapAddFour(aL4.data(), srcL.data(), w.data(), 1.0f / 3072.0f, n);
        overlapAddFour(aR4.data(), srcR.data(), w.data(), 1.0f / 3072.0f, n);
        overlapAddEight(aL8.data(), aR8.data(), srcL.data(), srcR.data(), w.data(), 1.0f / 3072.0f, n);
        ASSERT_TRUE(sameBits(aL4, aL8) && sameBits(aR4, aR8)) << "overlap-add, run of " << n;
    }
}

#endif
