// A text value: UTF-8 bytes ending in a zero byte.
//
// A new or emptied text points at one shared empty text and owns no memory; every other text owns
// its bytes, so a copy shares nothing a write can change. A text that cannot grow (out of memory)
// stays as it was.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <cstddef>

class BREVIK_EXPORT BString {
public:
    // A length of kWholeText (or any other negative length) takes the text up to its zero byte;
    // a length beyond the zero byte stops there too. A null text gives the empty text.
    static constexpr int kWholeText = -101;

    BString();
    BString(const char* text, int length = kWholeText);
    BString(const BString& other);
    ~BString();

    BString& operator=(const BString& other);
    BString& operator=(const char* text);
    BString& operator=(char character);

    BString& Append(const char* text);
    BString& Append(const BString& text);
    BString& Append(char character);
    BString& append(const char* text) { return Append(text); }
    BString& append(const BString& text) { return Append(text); }
    BString& operator+=(const char* text) { return Append(text); }
    BString& operator+=(const BString& text) { return Append(text); }
    // Appends the decimal form of value.
    BString& operator<<(int value);

    // Replaces the text with the printf-style expansion, however long; -1 on a bad format,
    // which leaves the text unchanged. Returns the new length.
    int Format(const char* format, ...);

    // Index of the first such byte, -1 when there is none.
    int Find(char character) const;
    // The text after the last such byte; the whole text when there is none.
    BString AfterLast(char character) const;
    // The text before the last such byte; empty when there is none.
    BString BeforeLast(char character) const;
    // count bytes from first on; a negative count, or one running past the end, gives what
    // remains; a first outside the text gives the empty text.
    BString Mid(int first, int count = -1) const;
    // Equality with text, either exactly or ignoring the case of ASCII letters.
    bool IsSameAs(const char* text, bool caseSensitive = true) const;
    // A number is optional blanks, an optional sign, one or more decimal digits and optional
    // blanks, within the 32-bit range. Anything else returns false and leaves *value unchanged.
    bool ToLong(long* value) const;

    const char* c_str() const { return fText; }
    int Length() const { return static_cast<int>(fLength); }
    bool IsEmpty() const { return fLength == 0; }
    void Empty();

    bool operator==(const BString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const BString& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }

private:
    bool Assign(const char* text, std::size_t length);
    bool AppendBytes(const char* bytes, std::size_t length);
    bool Reserve(std::size_t length);
    void Swap(BString& other);

    char* fText;
    std::size_t fLength;
    std::size_t fCapacity; // 0 while fText is the shared empty text
};
