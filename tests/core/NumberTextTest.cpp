// The reader of numbers written as text by someone else: plain decimals only, read by the standard library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/NumberText.h"

TEST (NumberText, ReadsPlainDecimalsAndNothingElse)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { juce::String text; bool valid; double value; };
    // Overflow and underflow count as valid numbers: 1e999 gives infinity and 1e-999 gives zero.
    // The long entries carry this further, with a 40-digit exponent that fits no built-in integer
    // type and a 410-digit whole number beyond the largest double.
    const Case cases[] = {
        { "3", true, 3.0 },           { "-2.5", true, -2.5 },         { " 4 ", true, 4.0 },
        { "+7", true, 7.0 },          { ".5", true, 0.5 },            { "5.", true, 5.0 },
        { "1e3", true, 1000.0 },      { "1E-2", true, 0.01 },         { "8.800000190734863", true, 8.800000190734863 },
        { "1e999", true, inf },       { "-1e999", true, -inf },       { "1e-999", true, 0.0 },
        { "1e8899999610" + juce::String::repeatedString ("9", 30), true, inf },
        { "1e-8899999610" + juce::String::repeatedString ("9", 30), true, 0.0 },
        { "8899999610" + juce::String::repeatedString ("9", 400), true, inf },
        { "nan", false, 0.0 },        { "inf", false, 0.0 },          { "", false, 0.0 },
        { "-", false, 0.0 },          { ".", false, 0.0 },            { "1e", false, 0.0 },
        { "12abc", false, 0.0 },      { "0x10", false, 0.0 },         { "1..2", false, 0.0 },
        { "1 2", false, 0.0 },        { "--1", false, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto v = NumberText::parse (c.text);
        // ASSERT, because reading the value of an empty optional below would be undefined. The
        // text is cut to 30 characters to keep the 410-digit case out of the message.
        ASSERT_EQ (v.has_value(), c.valid) << c.text.substring (0, 30);
        if (c.valid)
        {
            // Exact comparison: infinities compare equal, and a decimal must give the same double
            // as the literal in the table.
            EXPECT_EQ (*v, c.value) << c.text.substring (0, 30);
        }
    }
}

TEST (NumberText, TreePropertiesHoldingNumbersAreTakenAsTheyAre)
{
    // An empty optional never equals a number, so these comparisons also check that a value came
    // back.
    EXPECT_EQ (NumberText::fromVar (juce::var (2.25)), 2.25);
    EXPECT_EQ (NumberText::fromVar (juce::var (7)), 7.0);
    EXPECT_EQ (NumberText::fromVar (juce::var (true)), 1.0);
    EXPECT_EQ (NumberText::fromVar (juce::var ("0.5")), 0.5);
    EXPECT_FALSE (NumberText::fromVar (juce::var ("half")).has_value());
    EXPECT_FALSE (NumberText::fromVar (juce::var()).has_value());
    // Void, arrays and text that is no number give an empty result instead of zero, so a caller
    // can tell them from a real 0.
    EXPECT_FALSE (NumberText::fromVar (juce::var (juce::Array<juce::var> { 1, 2 })).has_value());
}
