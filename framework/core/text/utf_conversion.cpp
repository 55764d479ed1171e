// Strict UTF-8/UTF-16/UTF-32 converters and the per-thread rings that hand converted texts to callers.
//
// The converters follow the usual table-driven design: the first byte of a UTF-8 sequence gives the
// number of trailing bytes, the sequence is checked by IsLegalUtf8 before it is decoded, and the
// value is the bytes accumulated 6 bits at a time minus a fixed offset per length. On every stop
// the source cursor is left on the first unit of the character that was not converted.
#include "framework/core/text/utf_conversion.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxLegalUtf32 = 0x10FFFF;
constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr char32_t kHalfBase = 0x10000;
constexpr char32_t kHalfMask = 0x3FF;

// Ring sizes: each buffer keeps room for the terminator after the converted units.
constexpr int kRingBuffers = 4;
constexpr int kRingBufferUnits = 2048;
constexpr int kMaxSourceUnits = 2047;
constexpr int kMaxTargetUnits = 2046;

// Trailing bytes announced by a first byte. 5- and 6-byte forms are listed so that their length is
// known; IsLegalUtf8 refuses them.
int TrailingBytes(uint8_t first)
{
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 1;
    if (first < 0xF0)
        return 2;
    if (first < 0xF8)
        return 3;
    if (first < 0xFC)
        return 4;
    return 5;
}

// What the accumulated bytes of a sequence exceed its value by, per number of trailing bytes.
constexpr char32_t kOffsetsFromUtf8[4] = { 0x00000000, 0x00003080, 0x000E2080, 0x03C82080 };

// Lead-byte marks of 1- to 4-byte sequences.
constexpr uint8_t kFirstByteMark[5] = { 0x00, 0x00, 0xC0, 0xE0, 0xF0 };

bool IsHighSurrogate(char32_t ch)
{
    return ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd;
}

bool IsLowSurrogate(char32_t ch)
{
    return ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd;
}

// Length a lead byte demands of a legal sequence; 0 for bytes that never start one.
int LegalSequenceLength(uint8_t first)
{
    if (first < 0x80)
        return 1;
    if (first < 0xC2)
        return 0;
    if (first < 0xE0)
        return 2;
    if (first < 0xF0)
        return 3;
    if (first <= 0xF4)
        return 4;
    return 0;
}

// Decodes a sequence that IsLegalUtf8 has accepted.
char32_t DecodeUtf8(const uint8_t* source, int trailing)
{
    char32_t ch = 0;
    for (int i = 0; i <= trailing; ++i) {
        ch <<= 6;
        ch += source[i];
    }
    return ch - kOffsetsFromUtf8[trailing];
}

template<typename Unit>
int BoundedLength(const Unit* text, int limit)
{
    int length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

// One ring per thread, so that worker threads never hand each other's texts to the system.
template<typename Unit>
struct ConversionRing {
    int index = 0;
    Unit buffers[kRingBuffers][kRingBufferUnits];

    Unit* Next()
    {
        Unit* buffer = buffers[index];
        index = (index + 1) % kRingBuffers;
        buffer[0] = 0;
        return buffer;
    }
};

thread_local ConversionRing<char16_t> sWideRing;
thread_local ConversionRing<char> sUtf8Ring;

} // namespace

ConversionResult ConvertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd)
{
    ConversionResult result = CONVERSION_OK;
    const char16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source;
        int consumed = 1;
        if (IsHighSurrogate(ch)) {
            if (source + 1 >= sourceEnd) {
                result = CONVERSION_SOURCE_EXHAUSTED;
                break;
            }
            char32_t low = source[1];
            if (!IsLowSurrogate(low)) {
                result = CONVERSION_SOURCE_ILLEGAL;
                break;
            }
            ch = ((ch - kHighSurrogateStart) << kHalfShift) + (low - kLowSurrogateStart) + kHalfBase;
            consumed = 2;
        } else if (IsLowSurrogate(ch)) {
            result = CONVERSION_SOURCE_ILLEGAL;
            break;
        }

        int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes) {
            result = CONVERSION_TARGET_EXHAUSTED;
            break;
        }
        for (int i = bytes - 1; i > 0; --i) {
            target[i] = static_cast<uint8_t>((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        target[0] = static_cast<uint8_t>(ch | kFirstByteMark[bytes]);
        target += bytes;
        source += consumed;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool IsLegalUtf8(const uint8_t* source, int length)
{
    if (!source || length < 1 || length > 4)
        return false;
    // A lead byte fixes the length of its sequence: a cut or padded sequence is not legal UTF-8.
    if (LegalSequenceLength(source[0]) != length)
        return false;
    for (int i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    if (length >= 2) {
        // The second byte excludes overlong forms, surrogates and values above U+10FFFF.
        uint8_t second = source[1];
        switch (source[0]) {
        case 0xE0:
            return second >= 0xA0;
        case 0xED:
            return second <= 0x9F;
        case 0xF0:
            return second >= 0x90;
        case 0xF4:
            return second <= 0x8F;
        default:
            break;
        }
    }
    return true;
}

ConversionResult ConvertUtf8ToUtf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd)
{
    ConversionResult result = CONVERSION_OK;
    const uint8_t* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        int trailing = TrailingBytes(*source);
        if (trailing >= sourceEnd - source) {
            result = CONVERSION_SOURCE_EXHAUSTED;
            break;
        }
        if (!IsLegalUtf8(source, trailing + 1)) {
            result = CONVERSION_SOURCE_ILLEGAL;
            break;
        }
        char32_t ch = DecodeUtf8(source, trailing);
        if ((ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) || ch > kMaxLegalUtf32) {
            result = CONVERSION_SOURCE_ILLEGAL;
            break;
        }
        int units = ch <= kMaxBmp ? 1 : 2;
        if (targetEnd - target < units) {
            result = CONVERSION_TARGET_EXHAUSTED;
            break;
        }
        if (units == 1) {
            *target++ = static_cast<char16_t>(ch);
        } else {
            ch -= kHalfBase;
            *target++ = static_cast<char16_t>((ch >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<char16_t>((ch & kHalfMask) + kLowSurrogateStart);
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUtf8ToUtf32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd)
{
    ConversionResult result = CONVERSION_OK;
    const uint8_t* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        int trailing = TrailingBytes(*source);
        if (trailing >= sourceEnd - source) {
            result = CONVERSION_SOURCE_EXHAUSTED;
            break;
        }
        if (!IsLegalUtf8(source, trailing + 1)) {
            result = CONVERSION_SOURCE_ILLEGAL;
            break;
        }
        char32_t ch = DecodeUtf8(source, trailing);
        if (target >= targetEnd) {
            result = CONVERSION_TARGET_EXHAUSTED;
            break;
        }
        if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) {
            result = CONVERSION_SOURCE_ILLEGAL;
            break;
        }
        if (ch > kMaxLegalUtf32) {
            // IsLegalUtf8 already refuses such sequences; should one get through, the glyph
            // code still gets a printable character and the caller learns of it.
            result = CONVERSION_SOURCE_ILLEGAL;
            *target++ = kReplacementCharacter;
        } else {
            *target++ = ch;
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

const char16_t* Utf8ToWide(const char* text)
{
    char16_t* buffer = sWideRing.Next();
    if (!text)
        return buffer;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* sourceEnd = source + BoundedLength(text, kMaxSourceUnits);
    char16_t* target = buffer;
    ConversionResult result = ConvertUtf8ToUtf16(&source, sourceEnd, &target, buffer + kMaxTargetUnits);
    if (result == CONVERSION_SOURCE_ILLEGAL)
        target = buffer;
    *target = 0;
    return buffer;
}

const char* WideToUtf8(const char16_t* text)
{
    char* buffer = sUtf8Ring.Next();
    if (!text)
        return buffer;
    const char16_t* source = text;
    const char16_t* sourceEnd = source + BoundedLength(text, kMaxSourceUnits);
    uint8_t* begin = reinterpret_cast<uint8_t*>(buffer);
    uint8_t* target = begin;
    ConversionResult result = ConvertUtf16ToUtf8(&source, sourceEnd, &target, begin + kMaxTargetUnits);
    if (result == CONVERSION_SOURCE_ILLEGAL)
        target = begin;
    *target = 0;
    return buffer;
}

bool IsConvertibleUtf8(const char* text)
{
    if (!text)
        return false;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* sourceEnd = source;
    while (*sourceEnd)
        ++sourceEnd;
    // Convert in small pieces into a scratch buffer: only the verdict matters, not the text.
    char16_t scratch[64];
    for (;;) {
        char16_t* target = scratch;
        ConversionResult result = ConvertUtf8ToUtf16(&source, sourceEnd, &target, scratch + 64);
        if (result != CONVERSION_TARGET_EXHAUSTED)
            return result == CONVERSION_OK;
    }
}

namespace {

bool CanStartCharacter(uint8_t byte)
{
    return byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
}

} // namespace

int Utf8PreviousCharStart(int index, const char* text)
{
    if (!text)
        return 0;
    for (int i = index - 1; i >= 0; --i) {
        if (CanStartCharacter(static_cast<uint8_t>(text[i])))
            return i;
    }
    return 0;
}

int Utf8NextCharEnd(int index, const char* text)
{
    if (!text || index < 0)
        return 0;
    int i = index;
    if (text[i] == 0)
        return i;
    for (++i; text[i] != 0 && !CanStartCharacter(static_cast<uint8_t>(text[i])); ++i) {
    }
    return i;
}
