// The decay readout tells the truth: for every algorithm and position, the seconds the editor shows for the decay knob
// (and the position texts and the tempo-synced decay, which read the same table) agree with the mid-band
// (500 Hz - 2 kHz) reverberation time one hears, within 20 %, low on the knob, at its default and high on it. The
// low and high knobs lie between the readout's anchors, so the interpolation between them is checked too. The gated
// position reads the length of its burst instead.
//
// The macros reshape the algorithms and their decay with them, and the readout follows: with each macro alone at 0 and
// at 100 and with all three at 0 and at 100 it holds the same 20 %. Each of those eight settings is checked at one of
// the three knob values, a different one for neighbouring rows, so together the rows cover every setting low, mid and
// high on the knob while each row renders only a few seconds.

#include "core/AlgorithmTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/EngineDecay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr float kKnobs[3] = { 1.6f, 9.86f, 23.0f };
constexpr double kTolerance = 0.2;

using EngineDecay::Macros;

// Each macro alone at either end of its range, then all three together at either end.
constexpr Macros kMacroSettings[] = {
    { 0.0f, 50.0f, 50.0f }, { 100.0f, 50.0f, 50.0f }, { 50.0f, 0.0f, 50.0f }, { 50.0f, 100.0f, 50.0f },
    { 50.0f, 50.0f, 0.0f }, { 50.0f, 50.0f, 100.0f }, { 0.0f, 0.0f, 0.0f },   { 100.0f, 100.0f, 100.0f },
};

struct ReadoutCase
{
    int ui = 0;
    int position = 0;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << "algorithm " << c.ui + 1 << " position " << c.position + 1; }

std::vector<ReadoutCase> everyAlgorithmAndPosition()
{
    std::vector<ReadoutCase> cases;
    for (int ui = 0; ui < kNumAlgorithms; ++ui)
        for (int p = 0; p < kNumCharPositions; ++p)
            cases.push_back({ ui, p });
    return cases;
}

// Measures the setting and expects the readout within the tolerance of it. Rendered only as long as the measure needs:
// 0.8 of the shown time reaches past -35 dB even where the true decay is a fifth longer, and the measure extrapolates
// the rest of the tail.
void expectReadoutHeard(const ReadoutCase& c, float knob, Macros m)
{
    const double shown = decayReadoutSeconds(knob, c.ui, c.position, m.m1, m.m2, m.m3);
    const double measured
        = EngineDecay::readoutMeasure(c.ui, c.position, knob, std::clamp(0.8 * shown + 0.6, 1.5, 60.0), m);
    const std::string name = "knob_" + std::to_string(knob) + "_macros_" + std::to_string(static_cast<int>(m.m1)) + "_"
                             + std::to_string(static_cast<int>(m.m2)) + "_" + std::to_string(static_cast<int>(m.m3));
    ::testing::Test::RecordProperty(name + "_shown", std::to_string(shown));
    ::testing::Test::RecordProperty(name + "_measured", std::to_string(measured));
    EXPECT_NEAR(measured / shown, 1.0, kTolerance) << "knob " << knob << ", macros " << m.m1 << " " << m.m2 << " "
                                                   << m.m3 << ": shown " << shown << " s, measured " << measured
                                                   << " s";
}

class DecayReadout : public ::testing::TestWithParam<ReadoutCase>
{
};

std::string caseName(const ::testing::TestParamInfo<ReadoutCase>& info)
{
    return "Algorithm" + std::to_string(info.param.ui + 1) + "Position" + std::to_string(info.param.position + 1);
}
} // namespace

TEST_P(DecayReadout, ShowsTheMidBandDecayOneHears)
{
    for (const float knob : kKnobs)
        expectReadoutHeard(GetParam(), knob, Macros {});
}

TEST_P(DecayReadout, FollowsTheMacros)
{
    const ReadoutCase& c = GetParam();
    const int row = c.ui * kNumCharPositions + c.position;
    for (int i = 0; i < static_cast<int>(std::size(kMacroSettings)); ++i)
        expectReadoutHeard(c, kKnobs[(i + row) % 3], kMacroSettings[i]);
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithmAndPosition, DecayReadout, ::testing::ValuesIn(everyAlgorithmAndPosition()),
                         caseName);

TEST(DecayReadout, PositionTextsNameTheLongestDecayTheReadoutShows)
{
    // "... (12.5s max)." and "... 5.2s max decay": the number is the top of the readout with the macros at their
    // centre, rounded for reading.
    int named = 0;
    for (int ui = 0; ui < kNumAlgorithms; ++ui)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            const char* text = kAlgoInfo[ui].positionDescriptions[p];
            const char* max = std::strstr(text, "s max");
            if (max == nullptr)
                continue;
            const char* number = max;
            while (number > text && (std::strchr("0123456789.", number[-1]) != nullptr))
                --number;
            const double stated = std::strtod(number, nullptr);
            const double longest = decayReadoutMaxSeconds(ui, p);
            EXPECT_NEAR(stated / longest, 1.0, 0.05) << text << " (the readout's top is " << longest << " s)";
            ++named;
        }
    EXPECT_GE(named, 40);
}
