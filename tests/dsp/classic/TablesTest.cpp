/*
 * Checks the precomputed float tables in two ways: chosen entries against literals, and every
 * entry of the listed tables against the formula behind it. The formulas are evaluated again in
 * long double and rounded to float at the end, so the test's own error stays far below that of the
 * tables. Rows that pair an array with its length and rule let one loop walk them all. The golden
 * angle and phi feed several of these rules, so both constants are checked against their closed
 * forms as well.
 */
#include "dsp/classic/VeloraTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// The rules behind the tables, evaluated in long double from the single-precision constants the
// algorithms use (base, phi, golden angle, k times the golden angle).
long double goldenAngleTimes(int k)
{
    // The product is rounded to float before it is widened. Multiplying in long double instead
    // could shift the angle slightly, and the expected sines and cosines would shift with it.
    return static_cast<long double>(static_cast<float>(k) * VeloraTables::kGoldenAngleRad);
}

struct TableRule
{
    const char* name;
    const float* table;
    int length;
    std::function<long double(int)> rule;
};

long double powerOf(float base, int k) { return std::pow(static_cast<long double>(base), static_cast<long double>(k)); }

// Three runs of 35 entries share one array: square roots, then cosines, then sines, the last two
// mapped from -1..1 to 0..1. Index 36 gives k = 1 in the cosine run, so (1 - 0.73737) / 2 =
// 0.13132; index 70 gives k = 0 in the sine run, so (1 + 0) / 2 = 0.5.
long double sunflowerRule(int index)
{
    const int k = index % 35;
    if (index < 35)
        return std::sqrt(static_cast<long double>(k));
    // The sine or cosine is rounded to float first and only then halved, so this rounding is part
    // of the rule.
    const float trig = static_cast<float>(index < 70 ? std::cos(goldenAngleTimes(k)) : std::sin(goldenAngleTimes(k)));
    return (1.0L + trig) / 2.0L;
}
} // namespace

TEST(VeloraTables, SpotValuesMatchTheReference)
{
    struct Case
    {
        const char* what;
        float value, expected;
    };
    const Case cases[] = {
        { "pow086[11]", VeloraTables::pow086[11], 0.190319389f },
        { "pow1118[15]", VeloraTables::pow1118[15], 5.32877302f },
        { "powPhi[5]", VeloraTables::powPhi[5], 11.0901709f },
        { "powPhi035[1]", VeloraTables::powPhi035[1], 1.18343842f },
        { "goldenAngle[1]", VeloraTables::goldenAngle[1], -0.737368822f },
        { "goldenAngle[9]", VeloraTables::goldenAngle[9], 0.675490379f },
        { "sunflower[34]", VeloraTables::sunflower[34], 5.83095169f },
        { "sunflower[36]", VeloraTables::sunflower[36], 0.131315589f },
        { "sunflower[70]", VeloraTables::sunflower[70], 0.5f },
        { "pow086[0]", VeloraTables::pow086[0], 1.0f },
        { "pow1118[0]", VeloraTables::pow1118[0], 1.0f },
        { "powPhi[0]", VeloraTables::powPhi[0], 1.0f },
        { "powPhi035[0]", VeloraTables::powPhi035[0], 1.0f },
        { "goldenAngle[0]", VeloraTables::goldenAngle[0], 1.0f },
        { "goldenAngle[8]", VeloraTables::goldenAngle[8], 0.0f },
        { "sunflower[0]", VeloraTables::sunflower[0], 0.0f },
        { "sunflower[35]", VeloraTables::sunflower[35], 1.0f },
        { "powPhi[1]", VeloraTables::powPhi[1], VeloraTables::kPhi },
    };
    // The comparison is exact. Nine significant digits are enough to name one particular float, so
    // the literals lose nothing.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(VeloraTables, EveryEntryIsItsRuleInSinglePrecision)
{
    const float phi = VeloraTables::kPhi;
    const TableRule rules[] = {
        { "pow086", VeloraTables::pow086, 12, [](int k) { return powerOf(0.86f, k); } },
        { "pow080", VeloraTables::pow080, 6, [](int k) { return powerOf(0.80f, k); } },
        { "pow083", VeloraTables::pow083, 6, [](int k) { return powerOf(0.83f, k); } },
        { "pow079", VeloraTables::pow079, 6, [](int k) { return powerOf(0.79f, k); } },
        { "pow081", VeloraTables::pow081, 6, [](int k) { return powerOf(0.81f, k); } },
        { "pow1118", VeloraTables::pow1118, 16, [](int k) { return powerOf(1.118f, k); } },
        { "powPhi", VeloraTables::powPhi, 6, [phi](int k) { return powerOf(phi, k); } },
        { "powPhi035", VeloraTables::powPhi035, 4,
          [phi](int k) {
              // The exponent is multiplied in float, as part of the rule; only the power itself is
              // taken in long double.
              return std::pow(static_cast<long double>(phi), static_cast<long double>(0.35f * static_cast<float>(k)));
          } },
        { "goldenAngle", VeloraTables::goldenAngle, 16,
          [](int i) { return i < 8 ? std::cos(goldenAngleTimes(i)) : std::sin(goldenAngleTimes(i - 8)); } },
        { "sunflower", VeloraTables::sunflower, 105, sunflowerRule },
    };
    // The loop below relies on the lengths written in the rows, and a length larger than its array
    // would read past the end. These checks tie three of them to the real array sizes.
    EXPECT_EQ(sizeof(VeloraTables::pow086) / sizeof(float), 12u);
    EXPECT_EQ(sizeof(VeloraTables::sunflower) / sizeof(float), 105u);
    EXPECT_EQ(sizeof(VeloraTables::goldenAngle) / sizeof(float), 16u);
    for (const auto& r : rules)
        for (int k = 0; k < r.length; ++k)
        {
            // The allowance is the gap to the next float above. Where the rule gives exactly 0, as
            // for sunflower[0], that gap is the smallest denormal, so the entry has to be
            // practically exact.
            const float expected = static_cast<float>(r.rule(k));
            // Within one unit in the last place of the correctly rounded value.
            EXPECT_LE(std::fabs(r.table[k] - expected), std::fabs(std::nextafter(expected, 100.0f) - expected))
                << r.name << "[" << k << "] = " << r.table[k] << ", rule gives " << expected;
        }
}

TEST(VeloraTables, GoldenAngleIsPiTimesThreeMinusRootFive)
{
    EXPECT_EQ(VeloraTables::kGoldenAngleRad, static_cast<float>(3.14159265358979323846L * (3.0L - std::sqrt(5.0L))));
    EXPECT_EQ(VeloraTables::kPhi, static_cast<float>((1.0L + std::sqrt(5.0L)) / 2.0L));
}
