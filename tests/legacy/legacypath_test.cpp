// Paths of older documents: a bare relative name read from a file lands beside the document,
// every other path and every path from memory stays as written, and the text has its limits.
#include "legacy/legacypath.h"

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/streams/qv_path.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathRead {
    bool read;
    std::string path;
};

// Rewrites the file with the text alone, so reading starts at the path. After a failure the path
// must still hold "unchanged", which tells a refusal apart from an empty path that was read.
PathRead FromFile(const std::string& file, const std::string& text)
{
    test::WriteFile(file, text);
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.c_str(), true), 0);
    QV_Path path("unchanged");
    const bool read = kavo_v4::ReadLegacyPath(stream, path);
    return {read, path.Buffer()};
}

PathRead FromMemory(const std::string& text)
{
    QV_MemStream stream;
    test::FillStream(stream, text, 10);
    QV_Path path("unchanged");
    const bool read = kavo_v4::ReadLegacyPath(stream, path);
    return {read, path.Buffer()};
}

} // namespace

TEST(LegacyPaths, AreJoinedToTheDocumentsFolderOnlyWhenTheyNameAFileBesideIt)
{
    test::TempFolder folder;
    const std::string file = folder.Join("doc.kavo");
    // The limit of 255 characters counts the text between the quotes, not the joined path: 255 are
    // read though the folder makes the result longer, and one more n is refused.
    const std::string longest(255, 'n');
    struct PathCase {
        std::string text;
        PathRead fromFile;
        PathRead fromMemory;
    };
    // Blanks before the opening quote are skipped, and text after the closing one does no harm. A
    // slash inside a relative name still joins, while a backslash or a leading slash keeps the
    // path as it is, and an empty path does not become the folder. Without both quotes nothing is
    // read.
    const PathCase cases[] = {
        {"\"a.wav\"", {true, folder.Join("a.wav")}, {true, "a.wav"}},
        {" \n\t\"sub/a b.wav\" rest", {true, folder.Join("sub/a b.wav")}, {true, "sub/a b.wav"}},
        {"\"C:\\snd\\b.wav\"", {true, "C:\\snd\\b.wav"}, {true, "C:\\snd\\b.wav"}},
        {"\"snd\\b.wav\"", {true, "snd\\b.wav"}, {true, "snd\\b.wav"}},
        {"\"/home/b.wav\"", {true, "/home/b.wav"}, {true, "/home/b.wav"}},
        {"\"\"", {true, ""}, {true, ""}},
        {"\"" + longest + "\"", {true, folder.Join(longest)}, {true, longest}},
        {"\"" + longest + "n\"", {false, "unchanged"}, {false, "unchanged"}},
        {"a.wav", {false, "unchanged"}, {false, "unchanged"}},
        {"\"a.wav", {false, "unchanged"}, {false, "unchanged"}},
        {"", {false, "unchanged"}, {false, "unchanged"}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.text);
        const PathRead inFile = FromFile(file, c.text);
        EXPECT_EQ(inFile.read, c.fromFile.read);
        EXPECT_EQ(inFile.path, c.fromFile.path);
        const PathRead memory = FromMemory(c.text);
        EXPECT_EQ(memory.read, c.fromMemory.read);
        EXPECT_EQ(memory.path, c.fromMemory.path);
    }
}
