// The cheap sine, cosine and exp of the per-sample paths: the four-lane sine and cosine pair against the scalar
// functions bit for bit (including lanes that force the scalar path), and exp against the library over its range.

#include "dsp/blocks/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool sameValue(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0 || (std::isnan(a) && std::isnan(b)); }
} // namespace

TEST(FastMath, FourLaneSineAndCosineEqualTheScalarFunctions)
{
    std::vector<float> xs { 0.0f,        -0.0f,       1.0e-40f,     0.78539816f, -0.78539816f,
                            3.14159274f, 6.28318548f, -6.28318548f, 8191.9f,     -8192.0f,
                            8192.5f,     1.0e30f,     kInf,         -kInf,       kNaN };
    for (int i = -6000; i <= 6000; ++i)
        xs.push_back(static_cast<float>(i) * 0.00419f + 0.0001f * static_cast<float>(i % 7));
    for (size_t i = 0; i < xs.size(); ++i)
    {
        // Every value in every lane position, next to neighbours that may force the scalar path.
        float in[4], s[4], c[4];
        for (size_t k = 0; k < 4; ++k)
            in[k] = xs[(i + k * 977) % xs.size()];
        veloraSinAndCos4(in, s, c);
        for (size_t k = 0; k < 4; ++k)
        {
            ASSERT_TRUE(sameValue(s[k], veloraSin(in[k]))) << "sin " << in[k];
            ASSERT_TRUE(sameValue(c[k], veloraCos(in[k]))) << "cos " << in[k];
        }
    }
}

TEST(FastMath, ExpStaysWithinTwoUlpsOfTheLibrary)
{
    for (int i = -190000; i <= 190000; ++i)
    {
        const float x = static_cast<float>(i) * 0.000449f;
        const double exact = std::exp(static_cast<double>(x));
        ASSERT_LE(std::fabs(veloraExp(x) - exact), 2.5 * std::numeric_limits<float>::epsilon() * exact) << x;
    }
    EXPECT_EQ(veloraExp(0.0f), 1.0f);
    EXPECT_EQ(veloraExp(-kInf), 0.0f);
    EXPECT_EQ(veloraExp(kInf), kInf);
    EXPECT_TRUE(std::isnan(veloraExp(kNaN)));
    EXPECT_EQ(veloraExp(-100.0f), std::exp(-100.0f));
}
