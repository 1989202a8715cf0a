#pragma once
// Numbers written as text by someone else (state blocks, preset files, preset DNA, FX preset files) are read here:
// first a strict check of the form, then the standard library's reader. The framework's own reader collects exponent
// digits in a signed int, so a long run of them ("1e8899999610...") overflows it, which is undefined behaviour.
#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace NumberText
{
// A plain decimal number: an optional sign, digits with at most one decimal point (at least one digit), an optional
// exponent, white space around it. Anything else ("nan", "inf", "0x1p3", "12abc", "") gives no value. A number beyond
// the double range reads as an infinity of its sign and one too small for it as zero, so callers decide on
// std::isfinite alone.
inline std::optional<double> parse (const juce::String& text)
{
    const std::string s = text.trim().toStdString();
    const char* p = s.data();
    const char* const end = p + s.size();

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    const char* const start = p;   // from_chars reads no '+' and no sign of its own here

    long long firstDigitPlace = 0;   // decimal place of the first non-zero digit, counted from the point
    bool seenNonZero = false, seenPoint = false;
    int digits = 0;
    for (; p < end && ((*p >= '0' && *p <= '9') || (*p == '.' && ! seenPoint)); ++p)
    {
        if (*p == '.')
        {
            seenPoint = true;
            continue;
        }
        ++digits;
        if (! seenPoint && seenNonZero)
            ++firstDigitPlace;
        if (seenPoint && ! seenNonZero)
            --firstDigitPlace;
        seenNonZero = seenNonZero || *p != '0';
    }
    if (digits == 0)
        return std::nullopt;

    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        const char* const exponentStart = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min (exponent * 10 + (*p - '0'), 1000000LL);   // saturates long before overflow
        if (p == exponentStart)
            return std::nullopt;
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (p != end)
        return std::nullopt;

    double value = 0.0;
    const auto result = std::from_chars (start, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = firstDigitPlace + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;   // large / tiny
    else if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

// The number a tree property holds: text is read by parse(), a number stored as a number is taken as it is, and
// anything else (an array, an object, binary data, void) gives no value.
inline std::optional<double> fromVar (const juce::var& v)
{
    if (v.isString())
        return parse (v.toString());
    if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
        return (double) v;
    return std::nullopt;
}
} // namespace NumberText
