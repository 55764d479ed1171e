// The rules on which the token reads of the two stream kinds differ, each shown on the one lexer.
#include "framework/core/streams/qv_textlexer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds the lexer single bytes from a string that Lexed owns. Text and position are pointers
// because the lexer is handed this object by value: every byte taken or put back moves the
// position that Lexed::Rest reads. At the end Get returns -1 without moving, so Unget must ignore
// -1 or it would give back a byte that was never taken.
struct TextBytes {
    const std::string* text;
    size_t* position;
    // The cast keeps a 0xFF byte at 255; as a negative char it could pass for the -1 that marks
    // the end.
    int Get() { return *position < text->size() ? static_cast<unsigned char>((*text)[(*position)++]) : -1; }
    void Unget(int c)
    {
        if (c >= 0)
            (*position)--;
    }
};

constexpr QV_TextRules kFormWholeCut = { QV_TextRules::Numbers::kNumberForm, QV_TextRules::Flags::kWholeWord,
                                         QV_TextRules::LongWords::kCut };
constexpr QV_TextRules kBytesBeginningFail = { QV_TextRules::Numbers::kNumberBytes,
                                               QV_TextRules::Flags::kWordBeginning,
                                               QV_TextRules::LongWords::kFail };

// Reads from the given text with the given rules and tells what is left unread.
class Lexed {
public:
    Lexed(std::string text, const QV_TextRules& rules)
        : fText(std::move(text)), fWork(QV_IoStream::kWorkBufferSize), fLexer(TextBytes { &fText, &fPosition }, rules, fWork.data())
    {
    }
    QV_TextLexer<TextBytes>* operator->() { return &fLexer; }
    std::string Rest() const { return fText.substr(fPosition); }

private:
    // The lexer holds pointers to the text, the position and the work buffer, so these are
    // declared, and therefore initialized, before it. A copied Lexed would still read through the
    // pointers of the first one.
    std::string fText;
    size_t fPosition = 0;
    std::vector<char> fWork;
    QV_TextLexer<TextBytes> fLexer;
};

} // namespace

TEST(QV_TextLexerRules, NumbersAreEitherTheNumberFormOrTheRunOfNumberBytes)
{
    struct Case {
        const char* text;
        bool real;
        QV_TextRules rules;
        bool read;
        // Compared only when read is true, while rest is checked after failed reads too.
        double value;
        const char* rest;
    };
    // In "12-3" the number form stops before the second sign and leaves "-3 x", while the byte run
    // swallows "12-3" whole and still yields 12. A failed read may consume input: "-x" loses its
    // sign under both rules, but "+7" stays whole under the byte rule.
    const Case cases[] = {
        { "1e3 x", true, kFormWholeCut, true, 1000, " x" },
        { "1e3 x", true, kBytesBeginningFail, true, 1, "e3 x" },
        { "+7 x", false, kFormWholeCut, true, 7, " x" },
        { "+7 x", false, kBytesBeginningFail, false, 0, "+7 x" },
        { "12-3 x", false, kFormWholeCut, true, 12, "-3 x" },
        { "12-3 x", false, kBytesBeginningFail, true, 12, " x" },
        { "2.5.1 x", true, kFormWholeCut, true, 2.5, ".1 x" },
        { "2.5.1 x", true, kBytesBeginningFail, true, 2.5, " x" },
        { "-x", false, kFormWholeCut, false, 0, "x" },
        { "-x", false, kBytesBeginningFail, false, 0, "x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.rules.numbers == QV_TextRules::Numbers::kNumberForm ? " form" : " bytes"));
        Lexed lexed(c.text, c.rules);
        if (c.real) {
            float value = -99;
            ASSERT_EQ(lexed->ReadFloat(value), c.read);
            if (c.read) {
                EXPECT_FLOAT_EQ(value, static_cast<float>(c.value));
            }
        } else {
            int32_t value = -99;
            ASSERT_EQ(lexed->ReadInt(value), c.read);
            if (c.read) {
                EXPECT_EQ(value, static_cast<int32_t>(c.value));
            }
        }
        EXPECT_EQ(lexed.Rest(), c.rest);
    }
}

TEST(QV_TextLexerRules, FlagsAreEitherWholeWordsOrWordBeginningsAndTakeTheWholeWord)
{
    {
        // "1x" is no flag as a whole word, yet the failed read consumes it, so the next read gets
        // "true".
        Lexed lexed("1x true", kFormWholeCut);
        bool value = false;
        EXPECT_FALSE(lexed->ReadBool(value));
        EXPECT_EQ(lexed.Rest(), " true");
        ASSERT_TRUE(lexed->ReadBool(value));
        EXPECT_TRUE(value);
    }
    {
        Lexed lexed("1x falsehood\nnext", kBytesBeginningFail);
        bool value = false;
        ASSERT_TRUE(lexed->ReadBool(value));
        EXPECT_TRUE(value);
        EXPECT_EQ(lexed.Rest(), " falsehood\nnext");
        // The value is still true from the read before, so false here proves that this read stored
        // it.
        ASSERT_TRUE(lexed->ReadBool(value));
        EXPECT_FALSE(value);
        EXPECT_EQ(lexed.Rest(), "\nnext");
    }
}

TEST(QV_TextLexerRules, AWordLongerThanTheWorkBufferIsCutOrFails)
{
    // The longest word that fits. "tail" follows without a space, making the first word four bytes
    // too long.
    const int32_t longest = QV_IoStream::kWorkBufferSize - 2;
    std::string text = std::string(longest, 'w') + "tail next";
    std::vector<char> word(QV_IoStream::kWorkBufferSize);

    Lexed cut(text, kFormWholeCut);
    ASSERT_TRUE(cut->ReadWord(QV_IoStream::kWorkBufferSize, word.data()));
    EXPECT_EQ(std::string(word.data()), std::string(longest, 'w'));
    // The cut loses nothing: the next read resumes at the first byte that did not fit.
    ASSERT_TRUE(cut->ReadWord(QV_IoStream::kWorkBufferSize, word.data()));
    EXPECT_STREQ(word.data(), "tail");

    Lexed fail(text, kBytesBeginningFail);
    EXPECT_FALSE(fail->ReadWord(QV_IoStream::kWorkBufferSize, word.data()));

    // Exactly the longest word, then white space or the end, reads under either rule.
    for (const std::string& exact : { std::string(longest, 'w') + " next", std::string(longest, 'w') }) {
        for (const QV_TextRules& rules : { kFormWholeCut, kBytesBeginningFail }) {
            Lexed lexed(exact, rules);
            ASSERT_TRUE(lexed->ReadWord(QV_IoStream::kWorkBufferSize, word.data()));
            EXPECT_EQ(std::strlen(word.data()), static_cast<size_t>(longest));
            // The byte that ended the word must stay unread; for the text without " next" the rest
            // is empty.
            EXPECT_EQ(lexed.Rest(), exact.substr(longest));
        }
    }
}
