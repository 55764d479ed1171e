// The token rules every text stream reads by: white space, words, flags, numbers, quoted texts,
// lines. A stream supplies only its bytes, through a small source type with two inline calls, so
// a document is read byte by byte without a virtual call per byte:
//     int Get();          // the next byte as 0..255, or -1 at the end of the text
//     void Unget(int c);  // gives back the byte Get just answered (-1 gives back nothing)
// Where the kinds of stream read differently on purpose, the difference is a rule below.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/core/streams/qv_iostream.h"

struct QV_TextRules {
    enum class Numbers {
        // A sign, digits, a fraction and an exponent, as far as they form a number; the byte
        // after it stays unread.
        kNumberForm,
        // Every digit and '-' in a row (and '.' for reals), whatever number they make; no
        // exponent, no '+'.
        kNumberBytes
    };
    enum class Flags {
        // "true", "1", "false" or "0" as the whole word.
        kWholeWord,
        // A word that begins with one of them; the whole word is taken.
        kWordBeginning
    };
    enum class LongWords {
        // A word longer than the work buffer is cut there; the rest is the next word.
        kCut,
        // A word longer than the work buffer fails.
        kFail
    };

    Numbers numbers;
    Flags flags;
    LongWords longWords;
};

template <class Source>
class QV_TextLexer {
public:
    // Longest number text collected.
    static constexpr int32_t kNumberLimit = QV_IoStream::kWorkBufferSize - 1;
    // Longest word kept.
    static constexpr int32_t kWordLimit = QV_IoStream::kWorkBufferSize - 2;

    // The work buffer holds kWorkBufferSize bytes.
    QV_TextLexer(Source source, const QV_TextRules& rules, char* workBuffer)
        : fSource(source), fRules(rules), fWork(workBuffer) {}

    // The source as reading left it, for a stream that keeps its position in it.
    const Source& Bytes() const { return fSource; }

    bool ReadChar(char& byte)
    {
        int c = fSource.Get();
        if (c < 0)
            return false;
        byte = static_cast<char>(c);
        return true;
    }

    // CR and LF are both line ends.
    bool SkipLine()
    {
        for (int c = fSource.Get(); c >= 0; c = fSource.Get()) {
            if (c == '\r' || c == '\n')
                return true;
        }
        return false;
    }

    bool SkipPast(char byte)
    {
        for (int c = fSource.Get(); c >= 0; c = fSource.Get()) {
            if (c == static_cast<unsigned char>(byte))
                return true;
        }
        return false;
    }

    bool ReadInt(int32_t& value)
    {
        int32_t length = fRules.numbers == QV_TextRules::Numbers::kNumberForm ? TakeNumberForm(false)
                                                                               : TakeNumberBytes(false);
        return length > 0 && QV_IoStream::ParseInt(fWork, length, value);
    }

    bool ReadFloat(float& value)
    {
        int32_t length = fRules.numbers == QV_TextRules::Numbers::kNumberForm ? TakeNumberForm(true)
                                                                               : TakeNumberBytes(true);
        return length > 0 && QV_IoStream::ParseFloat(fWork, length, value);
    }

    bool ReadBool(bool& value)
    {
        int32_t length = TakeWord();
        if (length <= 0)
            return false;
        bool whole = fRules.flags == QV_TextRules::Flags::kWholeWord;
        if (!whole)
            SkipWordRest();
        if (Matches(length, "true", whole) || Matches(length, "1", whole)) {
            value = true;
            return true;
        }
        if (Matches(length, "false", whole) || Matches(length, "0", whole)) {
            value = false;
            return true;
        }
        return false;
    }

    // The word is cut to the destination; 0 or less for maxSize means no destination.
    bool ReadWord(int32_t maxSize, char* destination)
    {
        if (!destination || maxSize < 1)
            return false;
        int32_t length = TakeWord();
        if (length <= 0)
            return false;
        if (length == kWordLimit && fRules.longWords == QV_TextRules::LongWords::kFail) {
            int c = fSource.Get();
            if (c >= 0 && !QV_IoStream::IsWhiteSpace(c))
                return false;
            fSource.Unget(c);
        }
        if (length > maxSize - 1)
            length = maxSize - 1;
        std::memcpy(destination, fWork, static_cast<size_t>(length));
        destination[length] = 0;
        return true;
    }

    // A text between double quotes, line breaks included. A missing opening quote fails and
    // leaves the value readable; a missing closing quote or a text longer than the destination
    // fails.
    bool ReadQuoted(int32_t maxSize, char* destination)
    {
        if (!destination || maxSize < 1)
            return false;
        destination[0] = 0;
        int c = NextNonWhiteSpace();
        if (c != '"') {
            fSource.Unget(c);
            return false;
        }
        int32_t length = 0;
        while (length < maxSize - 1) {
            c = fSource.Get();
            if (c < 0 || c == '"') {
                destination[length] = 0;
                return c == '"';
            }
            destination[length++] = static_cast<char>(c);
        }
        destination[length] = 0;
        return false;
    }

    // Up to CR or LF (taken, not kept). A line that fills the destination fails with the part
    // read; nothing left to read fails.
    bool ReadLine(int32_t maxSize, char* destination)
    {
        if (!destination || maxSize < 1)
            return false;
        destination[0] = 0;
        int32_t length = 0;
        for (;;) {
            if (length == maxSize - 1) {
                destination[length] = 0;
                return false;
            }
            int c = fSource.Get();
            if (c < 0 || c == '\r' || c == '\n') {
                destination[length] = 0;
                return c >= 0 || length > 0;
            }
            destination[length++] = static_cast<char>(c);
        }
    }

private:
    static bool IsDigit(int c) { return c >= '0' && c <= '9'; }
    int NextNonWhiteSpace()
    {
        int c = fSource.Get();
        while (QV_IoStream::IsWhiteSpace(c))
            c = fSource.Get();
        return c;
    }

    // The number text after white space, into the work buffer; returns its length.
    int32_t TakeNumberForm(bool real)
    {
        int32_t length = 0;
        int c = NextNonWhiteSpace();
        auto take = [&]() {
            if (length >= kNumberLimit)
                return false;
            fWork[length++] = static_cast<char>(c);
            c = fSource.Get();
            return true;
        };
        auto takeDigits = [&]() {
            while (IsDigit(c) && take()) {
            }
        };
        if (c == '-' || c == '+')
            take();
        takeDigits();
        if (real) {
            if (c == '.' && take())
                takeDigits();
            if ((c == 'e' || c == 'E') && take()) {
                if (c == '-' || c == '+')
                    take();
                takeDigits();
            }
        }
        fSource.Unget(c);
        fWork[length] = 0;
        return length;
    }

    int32_t TakeNumberBytes(bool real)
    {
        int32_t length = 0;
        int c = NextNonWhiteSpace();
        while (length < kNumberLimit && (IsDigit(c) || c == '-' || (real && c == '.'))) {
            fWork[length++] = static_cast<char>(c);
            c = fSource.Get();
        }
        fSource.Unget(c);
        fWork[length] = 0;
        return length;
    }

    // The word after white space, up to kWordLimit bytes, into the work buffer; returns its
    // length, or -1 at the end of the text.
    int32_t TakeWord()
    {
        int c = NextNonWhiteSpace();
        if (c < 0)
            return -1;
        int32_t length = 0;
        for (;;) {
            fWork[length++] = static_cast<char>(c);
            if (length == kWordLimit)
                break;
            c = fSource.Get();
            if (c < 0)
                break;
            if (QV_IoStream::IsWhiteSpace(c)) {
                fSource.Unget(c);
                break;
            }
        }
        fWork[length] = 0;
        return length;
    }

    void SkipWordRest()
    {
        int c = fSource.Get();
        while (c >= 0 && !QV_IoStream::IsWhiteSpace(c))
            c = fSource.Get();
        fSource.Unget(c);
    }

    bool Matches(int32_t length, const char* flag, bool whole) const
    {
        int32_t flagLength = static_cast<int32_t>(std::strlen(flag));
        if (whole ? length != flagLength : length < flagLength)
            return false;
        return std::memcmp(fWork, flag, static_cast<size_t>(flagLength)) == 0;
    }

    Source fSource;
    QV_TextRules fRules;
    char* fWork;
};
