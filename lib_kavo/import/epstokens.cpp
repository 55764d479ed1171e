// The token reader of Illustrator and EPS files: one pass over the bytes, no look-ahead.
#include "lib_kavo/import/epstokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"

// Cuts the byte stream into tokens that hold an operator together with the operands in front of
// it, and later takes the numbers out of such text. A blank ends a token just after a letter, so
// "10 20 m " comes out whole as "10 20 m". ReadPostScriptToken pulls its bytes through
// PostScriptSource, which refills its block when the last byte is used up. ScanPostScriptNumbers
// then works on the finished string alone, with the same set of blanks.
bool PostScriptIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

namespace {

constexpr int32_t kBlockSize = 1 << 16;
constexpr double kLargestNumber = 1e9;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void Keep(std::string& token, char c)
{
    if (token.size() < kPostScriptTokenLength)
        token.push_back(c);
}

} // namespace

PostScriptSource::PostScriptSource(QV_IoStream& stream)
    : fStream(stream), fBlock(kBlockSize), fConsumed(stream.Tell())
{
}

// Next calls this only when fAt has reached fEnd, so no unread byte is overwritten. After a failed
// read both stay equal, and Position keeps reporting the end.
bool PostScriptSource::Fill()
{
    if (fDone)
        return false;
    const int32_t got = fStream.Read(fBlock.data(), kBlockSize);
    if (got <= 0) {
        fDone = true;
        return false;
    }
    fAt = 0;
    fEnd = static_cast<size_t>(got);
    fConsumed += got;
    return true;
}

bool ReadPostScriptToken(PostScriptSource& source, std::string& token)
{
    token.clear();
    bool inParentheses = false;
    bool inComment = false;
    char previous = 0;
    char c = 0;
    while (source.Next(c)) {
        if (inComment) {
            if (c == '\r' || c == '\n')
                break;
            Keep(token, c);
            continue;
        }
        if (inParentheses) {
            // Blanks are kept here and a nested "(" is not counted: the first ")" ends the group.
            Keep(token, c);
            if (c == ')') {
                inParentheses = false;
                previous = c;
            }
            continue;
        }
        if (PostScriptIsBlank(c)) {
            if (IsLetter(previous))
                break;
            if (!token.empty())
                Keep(token, c);
            previous = c;
            continue;
        }
        if (c == '%')
            inComment = true;
        else if (c == '(')
            inParentheses = true;
        Keep(token, c);
        previous = c;
    }
    // Blanks after a digit or ")" were kept in case more operands followed, so a token cut off by
    // the end of the stream can still carry some.
    while (!token.empty() && PostScriptIsBlank(token.back()))
        token.pop_back();
    return !token.empty();
}

int32_t ScanPostScriptNumbers(const std::string& text, size_t from, float* values, int32_t count)
{
    const char* p = text.data() + std::min(from, text.size());
    const char* const end = text.data() + text.size();
    int32_t read = 0;
    for (; read < count; ++read) {
        while (p < end && PostScriptIsBlank(*p))
            ++p;
        // from_chars takes a '-' but no '+'; a second sign makes no number.
        const char* digits = p < end && *p == '+' ? p + 1 : p;
        if (digits < end && digits != p && *digits == '-')
            break;
        double value = 0.0;
        const std::from_chars_result parsed = std::from_chars(digits, end, value, std::chars_format::general);
        if (parsed.ptr == digits)
            break;
        // The scan moves on even when the value is rejected below, so later numbers keep their
        // places. "1-2" gives 1 and then -2, as parsing stops at the second sign.
        p = parsed.ptr;
        if (parsed.ec == std::errc() && std::isfinite(value) && std::fabs(value) <= kLargestNumber)
            values[read] = static_cast<float>(value);
    }
    return read;
}
