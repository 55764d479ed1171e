// The nine older shape effects read back cut, with absurd numbers and words in every place and
// with random edits, from memory and from a file. Each read ends with true or false and stores
// no failure text; what reads is written, and the current effect of its type reads that.
#include "legacy/styles/k_shapestyle.h"

#include "lib_kavo/styles/k_shapestyle.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kavo_v4::K_ShapeStyle;

// One record per type; the gradient's channels with a cycle, noise and a step.
const char* const kRecords[] = {
    "1.25 0.05 0.1  10 20 30 40  true",
    "12 0.25 false",
    "0.125",
    "0.1 0.02 0.2 0.04 1.5  1 2 3 4",
    "0.02 0.04  5 6 7 8  true",
    "2 6  0 1 1.5  12 4 3.25   1 0  0 1 255 0 0 255   3 0  0 0 0 0 0 255  4 4 9 9 9 9  10 3 0 0 255 128  true",
    "\"images/wood grain.png\" 1",
    "0.01",
    "0.03 1.2",
};

// What the converter does with an effect it has read: asks its duration for the shape, then
// writes it for the current reader.
void UseStyle(K_ShapeStyle& style)
{
    EXPECT_GE(style.AnimDuration(), 0);
    const std::string written = test::WrittenText([&style](QV_IoStream& stream) { style.Save(stream); });
    std::unique_ptr<::K_ShapeStyle> current(::K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + style.TypeId()));
    QV_MemStream stream;
    test::FillStream(stream, written, 11);
    EXPECT_TRUE(current->Load(stream)) << written << stream.ErrorText().Buffer();
}

bool ReadQuietly(K_ShapeStyle& style, QV_IoStream& stream)
{
    const bool read = style.Load(stream);
    EXPECT_TRUE(stream.ErrorText().IsEmpty()) << stream.ErrorText().Buffer();
    return read;
}

test::HostileReader<K_ShapeStyle> StyleReader(int32_t type)
{
    return {[type] { return std::unique_ptr<K_ShapeStyle>(K_ShapeStyle::CreateStyleOfType(type)); }, ReadQuietly,
            UseStyle, false};
}

TEST(HostileLegacyShapeStyles, OfEveryTypeEndCleanlyFromMemory)
{
    for (int32_t type = 0; type <= 8; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        test::ExpectEveryCorruptionReadsCleanly(StyleReader(type), kRecords[type],
                                                test::Corruptions(kRecords[type], 500 + type));
    }
}

TEST(HostileLegacyShapeStyles, OfEveryTypeEndCleanlyFromAFile)
{
    test::TempFolder folder;
    const std::string path = folder.Join("effect.txt");
    for (int32_t type = 0; type <= 8; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        test::ExpectEveryCorruptionReadsCleanlyFromAFile(
            path, test::Corruptions(kRecords[type], 600 + type, 4000, 220, 200), false, [type](QV_IoStream& stream) {
                std::unique_ptr<K_ShapeStyle> style(K_ShapeStyle::CreateStyleOfType(type));
                if (!ReadQuietly(*style, stream))
                    return false;
                UseStyle(*style);
                return true;
            });
    }
}

} // namespace
