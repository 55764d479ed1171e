// The keyword loop the block readers share: brackets, the block end and the comment rule.
#include "lib_kavo/kavoblockreader.h"

#include "framework/core/streams/qv_memstream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every step the reader takes through the text: keywords, "END" or "NONE". With an end word the
// block ends there instead of at a bracket.
std::vector<std::string> Steps(const std::string& text, KavoBlockReader::Comments comments,
                               const char* endWord = nullptr)
{
    // Open returns 0 on success. The text is written first and the stream rewound, because the
    // reader starts at the current position.
    QV_MemStream stream;
    EXPECT_EQ(stream.Open(0), 0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    // Without an end word the shorter constructor is used, so that the block keeps its normal end
    // at a closing bracket.
    std::unique_ptr<KavoBlockReader> reader = endWord ? std::make_unique<KavoBlockReader>(stream, comments, endWord)
                                                      : std::make_unique<KavoBlockReader>(stream, comments);
    KavoBlockReader& words = *reader;
    std::vector<std::string> steps;
    // Only the end of the text or of the block leaves the loop, so the list closes with "NONE" or
    // "END" and shows which of the two came.
    for (;;) {
        KavoBlockReader::Next next = words.NextKeyword();
        if (next == KavoBlockReader::Next::kNoWord) {
            steps.push_back("NONE");
            return steps;
        }
        if (next == KavoBlockReader::Next::kBlockEnd) {
            steps.push_back("END");
            return steps;
        }
        steps.push_back(words.Keyword());
    }
}

} // namespace

TEST(KavoBlockReader, CommentsRunToTheLineEndOnlyWhereTheBlockHasThem)
{
    const std::string text = "[ keys # a note ] here\r\n [ bones ]";
    // With comments on, the closing bracket after "note" is part of the comment and the block goes
    // on to the next line. Without them "#" is an ordinary keyword and that same bracket ends the
    // block. Opening brackets are passed over in both readings.
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kToLineEnd),
              (std::vector<std::string> { "keys", "bones", "END" }));
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kNone),
              (std::vector<std::string> { "keys", "#", "a", "note", "END" }));
    // A comment word glued to its text is still a comment, and one at the end of the text ends it.
    EXPECT_EQ(Steps("#note\nkeys\n#last", KavoBlockReader::Comments::kToLineEnd),
              (std::vector<std::string> { "keys", "NONE" }));
    EXPECT_EQ(Steps("[ [", KavoBlockReader::Comments::kNone), (std::vector<std::string> { "NONE" }));
}

TEST(KavoBlockReader, ABlockWithAnEndWordTakesBracketsAndEmptyWordsAsKeywords)
{
    // The zero character is appended to a std::string because a plain literal would end there. It
    // reads as an empty word, which a block with an end word must hand on as a keyword instead of
    // taking it for the end of the text.
    const std::string text = std::string("{ a } [ ] # c\n") + '\0' + " b end_layer c";
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kToLineEnd, "end_layer"),
              (std::vector<std::string> { "{", "a", "}", "[", "]", "", "b", "END" }));
    // Curly brackets are keywords in both kinds of block. Without the end word the square ones get
    // their meaning back: the opening one is skipped, and the closing one ends the block before
    // the comment is reached.
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kToLineEnd),
              (std::vector<std::string> { "{", "a", "}", "END" }));
    EXPECT_EQ(Steps("a b\n# last", KavoBlockReader::Comments::kToLineEnd, "end_layer"),
              (std::vector<std::string> { "a", "b", "NONE" }));
}

TEST(KavoBlockReader, TheSharedLoopGivesAKeywordToTheBaseOnlyWhenTheOwnReaderDoesNotKnowIt)
{
    struct LoopCase {
        const char* text;
        BlockEnd end;
        const char* calls;
    };
    // The own reader knows "mine" and the base "base", each reading one integer.
    const LoopCase cases[] = {
        {"[ mine 1 base 2 mine 3 ]", BlockEnd::kClosed, "own:mine own:base base:base own:mine "},
        {"[ mine x base 2 ]", BlockEnd::kFailed, "own:mine "},
        {"[ other base 2 ]", BlockEnd::kFailed, "own:other base:other "},
        {"[ base 1", BlockEnd::kNoWord, "own:base base:base "},
    };
    for (const LoopCase& c : cases) {
        QV_MemStream stream;
        ASSERT_EQ(stream.Open(0), 0);
        stream.Write(c.text, static_cast<int32_t>(std::string(c.text).size()));
        stream.Rewind();
        KavoBlockReader words(stream, KavoBlockReader::Comments::kNone);
        std::string calls;
        int32_t value = 0;
        // Both readers take their integer from the stream that the loop reads keywords from, so a
        // number is used up before the next keyword is fetched. The recorded calls show who was
        // asked and in what order.
        const BlockEnd end = ReadKeywordBlock(
            words,
            [&](KavoBlockReader& word) {
                calls += std::string("own:") + word.Keyword() + " ";
                if (!word.Is("mine"))
                    return OwnKeyword::kNotMine;
                // A known keyword with a bad number has to be kFailed. Returning kNotMine would
                // pass it on to the base reader.
                return stream.ReadInt(value) ? OwnKeyword::kRead : OwnKeyword::kFailed;
            },
            [&](KavoBlockReader& word) {
                calls += std::string("base:") + word.Keyword() + " ";
                // The base is the last to be asked, so one false stands both for an unknown
                // keyword and for a number that cannot be read.
                return word.Is("base") && stream.ReadInt(value);
            });
        EXPECT_EQ(end, c.end) << c.text;
        EXPECT_EQ(calls, c.calls) << c.text;
    }
}
