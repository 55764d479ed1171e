/*
 * Cuts OBJ lines into keyword, tokens, numbers and indices. SplitLine takes the keyword off a
 * line, NextToken walks the rest, and ParseCorner reads one token through ParseIndex, whose
 * results ListIndex turns into list positions. No state is kept between calls, and the returned
 * views point into the caller's text, which must outlive them.
 */
#include "platform/brevik/bobjtext.h"

#include <cfloat>
#include <charconv>
#include <cmath>

std::string_view BObjText::Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void BObjText::SplitLine(std::string_view line, std::string_view& keyword, std::string_view& arguments)
{
    line = Trimmed(line);
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        keyword = std::string_view();
        arguments = std::string_view();
        return;
    }
    keyword = line.substr(0, blank);
    arguments = Trimmed(line.substr(blank + 1));
}

std::string_view BObjText::NextToken(std::string_view& text)
{
    size_t end = text.find(' ');
    std::string_view token = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : Trimmed(text.substr(end));
    return token;
}

bool BObjText::ParseFloat(const char*& at, const char* end, float& value)
{
    // std::from_chars accepts no plus sign, so it is skipped here; "+-1" keeps its plus and is
    // refused.
    if (at < end && *at == '+' && at + 1 < end && at[1] != '-')
        at++;
    std::from_chars_result parsed = std::from_chars(at, end, value);
    // Out of range can mean too large or too small, so the number is read again as a double: 1e39
    // is refused, 1e-50 becomes 0.
    if (parsed.ec == std::errc::result_out_of_range) {
        double wide = 0;
        parsed = std::from_chars(at, end, wide);
        if (parsed.ec != std::errc() || std::fabs(wide) > FLT_MAX)
            return false;
        value = static_cast<float>(wide);
    } else if (parsed.ec != std::errc() || !std::isfinite(value)) {
        return false;
    }
    at = parsed.ptr;
    return true;
}

int32_t BObjText::ParseFloats(std::string_view text, float* values, int32_t n)
{
    int32_t read = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (read < n) {
        while (at < end && IsBlank(*at))
            at++;
        if (!ParseFloat(at, end, values[read]))
            break;
        read++;
    }
    return read;
}

bool BObjText::ParseIndex(std::string_view text, int64_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return false;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Digits past this bound are read but no longer added, so the magnitude cannot overflow;
        // it is then far beyond 32 bits, and ListIndex calls it broken.
        if (magnitude < (int64_t(1) << 40))
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

int32_t BObjText::ListIndex(int64_t index, int32_t readSoFar)
{
    // With 10 entries read, 1 gives 0, -1 gives 9, -10 gives 0 and -11 is broken.
    int64_t resolved = index > 0 ? index - 1 : index < 0 ? readSoFar + index : -1;
    if (resolved < 0 || resolved > INT32_MAX)
        return kBrokenIndex;
    return static_cast<int32_t>(resolved);
}

bool BObjText::ParseCorner(std::string_view token, Corner& corner)
{
    corner = Corner();
    if (!ParseIndex(token, corner.point))
        return false;
    size_t slash = token.find('/');
    if (slash == std::string_view::npos)
        return true;
    std::string_view rest = token.substr(slash + 1);
    // For "5//7" the rest is "/7": no texture index is read, and the second slash leads to normal
    // 7.
    corner.hasTexture = ParseIndex(rest, corner.texture);
    size_t second = rest.find('/');
    if (second != std::string_view::npos)
        corner.hasNormal = ParseIndex(rest.substr(second + 1), corner.normal);
    return true;
}
