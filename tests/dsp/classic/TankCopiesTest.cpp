// Every classic algorithm (and the shared network) gives the same bits on its AVX2 copy as on its baseline copy: each
// algorithm at every character position, at 1x and 4x, with resting and moving knobs, rendered once with the AVX2
// copies and once with the baseline ones on the same input.

#include "tests/dsp/reverb/EngineTestRig.h"

#include <gtest/gtest.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct KnobCase
{
    const char* name;
    float decay;
    float mod1, mod2, mod3;
    bool moving; // the knobs jump every block, so the block constants glide per sample
};

const KnobCase kKnobs[] = {
    { "resting", 9.86f, 0.5f, 0.5f, 0.5f, false },
    { "extremes", 25.0f, 1.0f, 0.0f, 1.0f, false },
    { "moving", 3.0f, 0.2f, 0.9f, 0.4f, true },
};

// Output of `blocks` blocks of noise through one classic algorithm, with the copies the flag picks.
std::vector<float> renderClassic(bool wide, int ui, int position, int oversampling, const KnobCase& knobs)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    thread_local std::unique_ptr<EngineRig> rigs[2];
    auto& rig = rigs[oversampling == 4 ? 1 : 0];
    if (!rig)
        rig = std::make_unique<EngineRig>(48000.0, oversampling);
    VeloraReverbDSP& d = *rig->dsp;
    d.prepare(48000.0);
    d.setRunningRate(48000.0 * oversampling);
    d.wideTanks = wide;
    rig->params = VeloraReverbDSP::BlockParams {};
    rig->params.uiAlgo = ui;
    rig->params.position = position;
    rig->params.dry = 0.0f;
    rig->params.reverb = 1.0f;

    const int block = 256 * oversampling;
    const int blocks = 48;
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        const bool flip = knobs.moving && (b & 1);
        rig->params.decay = flip ? 2.0f * knobs.decay : knobs.decay;
        rig->params.algoMod1 = flip ? 1.0f - knobs.mod1 : knobs.mod1;
        rig->params.algoMod2 = flip ? 1.0f - knobs.mod2 : knobs.mod2;
        rig->params.algoMod3 = flip ? 1.0f - knobs.mod3 : knobs.mod3;
        std::vector<float> l = noise(block, 11u + static_cast<uint32_t>(b), 0.7f);
        std::vector<float> r = noise(block, 911u + static_cast<uint32_t>(b), 0.7f);
        rig->render(l, r, block);
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}
} // namespace

TEST(TankCopies, AvxAndBaselineCopiesGiveTheSameBitsForEveryClassicAlgorithm)
{
    if (!VeloraTankCopies::wideAvailable())
        GTEST_SKIP() << "this CPU runs the baseline copies only";

    constexpr int kCases = 11 * 3 * 2;
    forEachCase(kCases * static_cast<int>(std::size(kKnobs)), [](int i) {
        const KnobCase& knobs = kKnobs[i / kCases];
        const int ui = (i % kCases) / 6;
        const int position = (i % 6) / 2;
        const int oversampling = (i & 1) ? 4 : 1;
        SCOPED_TRACE("algorithm " + std::to_string(ui + 1) + " position " + std::to_string(position + 1) + " x"
                     + std::to_string(oversampling) + " " + knobs.name);
        const std::vector<float> wide = renderClassic(true, ui, position, oversampling, knobs);
        const std::vector<float> base = renderClassic(false, ui, position, oversampling, knobs);
        ASSERT_EQ(wide.size(), base.size());
        size_t firstDifference = wide.size();
        for (size_t k = 0; k < wide.size() && firstDifference == wide.size(); ++k)
            if (std::memcmp(&wide[k], &base[k], sizeof(float)) != 0)
                firstDifference = k;
        EXPECT_EQ(firstDifference, wide.size()) << "first different sample " << firstDifference << ": "
                                                << wide[firstDifference] << " against " << base[firstDifference];
    });
}
