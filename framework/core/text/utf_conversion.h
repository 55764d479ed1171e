// Strict conversions between UTF-8, UTF-16 and UTF-32, and the two rings that hand texts to system calls.
#pragma once

#include <cstdint>

enum ConversionResult {
    CONVERSION_OK = 0,
    CONVERSION_SOURCE_EXHAUSTED = 1, // the source ends inside a character
    CONVERSION_TARGET_EXHAUSTED = 2, // no room for the next character
    CONVERSION_SOURCE_ILLEGAL = 3,   // an illegal sequence or value
};

// Each converter leaves both cursors on the first unit it did not convert.
ConversionResult ConvertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd);
ConversionResult ConvertUtf8ToUtf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd);
ConversionResult ConvertUtf8ToUtf32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd);
bool IsLegalUtf8(const uint8_t* source, int length);

// The result lies in the next of four buffers of the calling thread's ring: it stays valid
// through the next three calls of the same converter. Never null; illegal input gives "".
const char16_t* Utf8ToWide(const char* text);
const char* WideToUtf8(const char16_t* text);

// True when the whole text converts without error: paths must pass this before they
// reach the system, so that an unconvertible name fails instead of becoming "".
bool IsConvertibleUtf8(const char* text);

// Index of the first byte of the character that ends just before index (0 at the start).
int Utf8PreviousCharStart(int index, const char* text);
// Index just past the character that starts at index, by the same rule (a character is a byte
// that can start one followed by the bytes that cannot), so that the two step through a text
// over the same boundaries; the length at the end.
int Utf8NextCharEnd(int index, const char* text);
