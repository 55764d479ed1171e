/*
 * Puts three kinds of question to the guard: whether a request's Host and Origin values are
 * admitted, whether a token is the guard's own, and which file a picture path leads to. Each test
 * builds guards from a port and a library folder, then runs a table of inputs against them. The
 * first two tests need no files and pass an empty folder. The third lays out a temporary tree with
 * symbolic links, because its answers depend on where a path really ends.
 */
#include "library/libraryrequestguard.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(LibraryRequestGuard, AdmitsOnlyTheLoopbackHostAndItsOwnOrigin)
{
    LibraryRequestGuard guard(49160, "");
    // The counts stand beside the values because a header can be sent twice: the right host with
    // hostCount 2 is refused, and so is the right origin with originCount 2. A null origin with
    // count 0 means no Origin header, which is admitted when the host is right.
    struct Case {
        const char* host;
        int hostCount;
        const char* origin;
        int originCount;
        bool admitted;
    };
    const Case cases[] = {
        { "127.0.0.1:49160", 1, nullptr, 0, true },
        { "127.0.0.1:49160", 1, "http://127.0.0.1:49160", 1, true },
        { "127.0.0.1:49161", 1, nullptr, 0, false },
        { "127.0.0.1", 1, nullptr, 0, false },
        { "localhost:49160", 1, nullptr, 0, false },
        { "evil.example:49160", 1, nullptr, 0, false },
        { "127.0.0.1:49160.evil.example", 1, nullptr, 0, false },
        { nullptr, 0, nullptr, 0, false },
        { "127.0.0.1:49160", 2, nullptr, 0, false },
        { "127.0.0.1:49160", 1, "http://evil.example", 1, false },
        { "127.0.0.1:49160", 1, "null", 1, false },
        { "127.0.0.1:49160", 1, "https://127.0.0.1:49160", 1, false },
        { "127.0.0.1:49160", 1, "http://127.0.0.1:49160", 2, false },
        { "127.0.0.1:49160", 1, "http://localhost:49160", 1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(guard.AdmitsOrigin(c.host, c.hostCount, c.origin, c.originCount), c.admitted)
            << (c.host ? c.host : "(no host)") << " " << (c.origin ? c.origin : "(no origin)");
}

TEST(LibraryRequestGuard, MatchesOnlyItsOwnSecret)
{
    LibraryRequestGuard guard(49160, "");
    LibraryRequestGuard other(49160, "");
    std::string token = guard.Token().c_str();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_NE(token, other.Token().c_str());
    EXPECT_TRUE(guard.TokenMatches(token.c_str()));
    // Near misses around the 64 characters: nothing, one short, one too many, another guard's
    // token, the right length with other digits, and the guard's own characters rotated by one
    // place.
    const std::string strays[] = { "", token.substr(0, 63), token + "0", other.Token().c_str(),
                                   std::string(64, '0'), token.substr(1) + token[0] };
    for (const std::string& stray : strays)
        EXPECT_FALSE(guard.TokenMatches(stray.c_str())) << stray;
    EXPECT_FALSE(guard.TokenMatches(nullptr));
}

TEST(LibraryRequestGuard, FindsOnlyPictureFilesInsideTheLibraryWithLinksResolved)
{
    test::TempFolder top;
    namespace fs = std::filesystem;
    fs::create_directories(top.Join("Library/Pics/Set.2"));
    // A folder with a picture's name, so the extension alone must not be enough.
    fs::create_directories(top.Join("Library/folder.png"));
    // Shares its first letters with Library, so comparing paths as plain text prefixes would
    // wrongly count it as inside.
    fs::create_directories(top.Join("LibraryOld"));
    test::WriteFile(top.Join("Library/Pics/a.png"), "A");
    test::WriteFile(top.Join("Library/Pics/Set.2/b.JPG"), "B");
    test::WriteFile(top.Join("Library/notes.txt"), "notes");
    test::WriteFile(top.Join("LibraryOld/old.png"), "old");
    test::WriteFile(top.Join("outside.png"), "outside");
    // Both ends of a link have to be pictures inside the library: away.png ends outside, notes.png
    // ends at a text file and a.txt is not asked for by a picture's name. Only same.gif passes,
    // and it yields the path of its target, a.png.
    fs::create_symlink(top.Join("outside.png"), top.Join("Library/Pics/away.png"));
    fs::create_symlink(top.Join("Library/notes.txt"), top.Join("Library/Pics/notes.png"));
    fs::create_symlink(top.Join("Library/Pics/a.png"), top.Join("Library/Pics/same.gif"));
    fs::create_symlink(top.Join("Library/Pics/a.png"), top.Join("Library/Pics/a.txt"));

    LibraryRequestGuard guard(49160, top.Join("Library").c_str());
    struct Case {
        const char* path;
        const char* file; // null: not served
    };
    const Case cases[] = {
        { "/Pics/a.png", "Library/Pics/a.png" },
        { "/Pics/Set.2/b.JPG", "Library/Pics/Set.2/b.JPG" },
        { "/Pics/same.gif", "Library/Pics/a.png" },
        { "/Pics/away.png", nullptr },
        { "/Pics/notes.png", nullptr },
        { "/Pics/a.txt", nullptr },
        { "/notes.txt", nullptr },
        { "/folder.png", nullptr },
        { "/Pics/missing.png", nullptr },
        { "/../outside.png", nullptr },
        { "/../LibraryOld/old.png", nullptr },
        { "/Pics/../../outside.png", nullptr },
        { "Pics/a.png", nullptr },
        { "", nullptr },
    };
    // The guard answers with links resolved, and the temporary folder may itself lie behind a
    // link, so the expected path is resolved too.
    std::string resolvedTop = fs::canonical(top.Path()).string();
    for (const Case& c : cases) {
        std::string file;
        bool found = guard.FindLibraryPicture(c.path, &file);
        EXPECT_EQ(found, c.file != nullptr) << c.path;
        if (c.file && found) {
            EXPECT_EQ(file, resolvedTop + "/" + c.file) << c.path;
        }
    }
    EXPECT_FALSE(guard.FindLibraryPicture(nullptr, nullptr));
    LibraryRequestGuard withoutLibrary(49160, "");
    EXPECT_FALSE(withoutLibrary.FindLibraryPicture("/Pics/a.png", nullptr));
    LibraryRequestGuard missingLibrary(49160, top.Join("Nowhere").c_str());
    EXPECT_FALSE(missingLibrary.FindLibraryPicture("/Pics/a.png", nullptr));
}

} // namespace
