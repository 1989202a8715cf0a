// The late tails of the Nova halls are diffuse, not a few ringing tones: on a neutral chain (wet only, filters open,
// macros at 50 %, decay knob 9.86) the power within +-6 Hz of the strongest line of the -50..-80 dB tail stays at or
// below 0.2 of the whole. The Dickson Fjord drones are tonal by design and are not held to it.

#include "tests/dsp/reverb/EngineTestRig.h"
#include "tools/measure/AudioMeasures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

struct TonalityCase
{
    const char* name;
    int uiAlgo;      // user-facing algorithm number - 1
    int position;
    double seconds;  // render length: the tail must fall 80 dB (about 1.3 x its decay time, with room)
};

std::string caseName(const testing::TestParamInfo<TonalityCase>& info) { return info.param.name; }
} // namespace

class LateTailTonality : public testing::TestWithParam<TonalityCase>
{
};

// Before the mends: Time Reflection II 0.346 (a 237 Hz mode the mirrors' feedback kept alive), Acoustic Black Hole II
// 0.274 (a 354 Hz mode the tip's reflection kept alive).
TEST_P(LateTailTonality, StrongestLineHoldsAtMostAFifthOfTheLateTail)
{
    const TonalityCase c = GetParam();
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    EngineRig rig(kRate);
    auto& p = rig.params;
    p.uiAlgo = c.uiAlgo;
    p.position = c.position;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.decay = 9.86f;
    std::vector<float> l((size_t) (c.seconds * kRate), 0.0f), r(l.size(), 0.0f);
    l[0] = r[0] = 1.0f;
    rig.render(l, r);

    const auto ir = AudioMeasures::monoSum(l, r);
    const AudioMeasures::Decay decay = AudioMeasures::decayTimes(ir, kRate);
    ASSERT_GT(decay.best(), 0.0);
    const AudioMeasures::Tonality t = AudioMeasures::lateTailTonality(ir, kRate, decay.best());
    ASSERT_GE(t.share, 0.0) << "the render never fell 80 dB";
    EXPECT_LE(t.share, 0.2) << "a line at " << t.lineHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(NovaHalls, LateTailTonality,
                         testing::Values(TonalityCase { "BlackHoleI", 13, 0, 7.0 },
                                         TonalityCase { "BlackHoleII", 13, 1, 9.0 },
                                         TonalityCase { "BlackHoleIII", 13, 2, 9.0 },
                                         TonalityCase { "TimeReflectionI", 15, 0, 8.0 },
                                         TonalityCase { "TimeReflectionII", 15, 1, 14.0 },
                                         TonalityCase { "TimeReflectionIII", 15, 2, 11.0 }),
                         caseName);
