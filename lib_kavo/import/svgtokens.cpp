// SVG numbers and tokens: one locale-independent conversion for every number the reader takes.
#include "lib_kavo/import/svgtokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Turns SVG text into tokens and floats without consulting the locale. SvgNextToken cuts the text,
// with SvgIsNumberChar deciding between a command letter and a number, and SvgReadNumber converts
// a number or answers 0 for one it cannot use. No state is kept between calls, so a caller walks
// through its text by passing the returned position back in.
constexpr double kLargestNumber = 1e9;

} // namespace

bool SvgIsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool SvgIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view SvgTrimBlanks(std::string_view text)
{
    while (!text.empty() && SvgIsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && SvgIsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

float SvgReadNumber(const char* text, const char* end, const char** after)
{
    if (after)
        *after = text;
    const char* p = text;
    while (p < end && SvgIsBlank(*p))
        ++p;
    // from_chars takes no '+' and, in its general form, also words such as "inf" and "nan",
    // which the finiteness test below turns into 0.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars accepts a minus of its own, so without this test "+-5" would read as -5 and "--5"
    // as 5.
    if (p >= end || *p == '+' || *p == '-')
        return 0.0f;
    double value = 0.0;
    const std::from_chars_result parsed = std::from_chars(p, end, value, std::chars_format::general);
    if (parsed.ptr == p)
        return 0.0f;
    // Set before the range test, so a number that is well formed but too large, such as "1e999",
    // reads as 0 and is still stepped over.
    if (after)
        *after = parsed.ptr;
    if (parsed.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > kLargestNumber)
        return 0.0f;
    return static_cast<float>(negative ? -value : value);
}

float SvgReadNumber(const std::string& text)
{
    return SvgReadNumber(text.data(), text.data() + text.size());
}

const char* SvgNextToken(const char* text, const char* end, std::string& token)
{
    token.clear();
    const char* p = text;
    while (p < end && (SvgIsBlank(*p) || *p == ','))
        ++p;
    if (p >= end)
        return p;
    if (!SvgIsNumberChar(*p)) {
        token.push_back(*p);
        return p + 1;
    }
    const char* start = p;
    while (p < end && (*p == '+' || *p == '-'))
        ++p;
    while (p < end && SvgIsNumberChar(*p)) {
        // Splits "1-2" into "1" and "-2" but keeps "1e-2" whole. The loop above has taken the
        // leading signs, so a sign met here has a character of this token before it and p[-1]
        // stays inside the text.
        if ((*p == '+' || *p == '-') && p[-1] != 'e' && p[-1] != 'E')
            break;
        ++p;
    }
    token.assign(start, std::min<size_t>(static_cast<size_t>(p - start), kSvgTokenLength));
    return p;
}

bool SvgIsCommandToken(const std::string& token)
{
    return token.size() == 1 && !SvgIsNumberChar(token[0]);
}
