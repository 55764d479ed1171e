// The keyword loop the block readers share: brackets, the block end and the comment rule.
#include "lib_kavo/kavoblockreader.h"

#include "framework/core/streams/qv_memstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every step the reader takes through the text: keywords, "END" or "NONE".
std::vector<std::string> Steps(const std::string& text, KavoBlockReader::Comments comments)
{
    QV_MemStream stream;
    EXPECT_EQ(stream.Open(0), 0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    KavoBlockReader words(stream, comments);
    std::vector<std::string> steps;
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
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kToLineEnd),
              (std::vector<std::string> { "keys", "bones", "END" }));
    EXPECT_EQ(Steps(text, KavoBlockReader::Comments::kNone),
              (std::vector<std::string> { "keys", "#", "a", "note", "END" }));
    // A comment word glued to its text is still a comment, and one at the end of the text ends it.
    EXPECT_EQ(Steps("#note\nkeys\n#last", KavoBlockReader::Comments::kToLineEnd),
              (std::vector<std::string> { "keys", "NONE" }));
    EXPECT_EQ(Steps("[ [", KavoBlockReader::Comments::kNone), (std::vector<std::string> { "NONE" }));
}
