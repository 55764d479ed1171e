// Path parts, MIME types, files, shortcuts and folder listing.
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"

#include <gtest/gtest.h>
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test::TempFolder;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Checks path handling in two ways. Table tests run rows of path and expected text through
// functions that only cut or look up the text, and print the path of a failing row. The file tests
// work inside a temporary folder of their own and look at the disk afterwards, so they can count
// its entries exactly and notice a stray file. The listing tests at the end do the same for
// DirectoryIterator.
struct PartCase {
    const char* path;
    const char* expected;
};

} // namespace

// Both separators count on every platform, whichever comes last: "img/x\y.png" is cut at the
// backslash. The separator itself goes too, so "C:\b.png" gives "C:".
TEST(QV_PathParts, FolderIsTheTextBeforeTheLastSeparatorOfEitherKind)
{
    const PartCase cases[] = {
        { "C:\\a\\b.png", "C:\\a" },
        { "C:\\b.png", "C:" },
        { "b.png", "" },
        { "/home/u/a/b.png", "/home/u/a" },
        { "img/x\\y.png", "img/x" },
        { "", "" },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(QV_Path(c.path).Folder(), c.expected) << c.path;
}

// A path without a separator gives an empty name, not the whole text, so a bare "b.png" has to be
// handled by the caller.
TEST(QV_PathParts, FileNameIsTheTextAfterTheLastSeparator)
{
    const PartCase cases[] = {
        { "C:\\a/b.png", "b.png" },
        { "C:/a\\b.png", "b.png" },
        { "b.png", "" },
        { "/x/", "" },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(QV_Path(c.path).FileName(), c.expected) << c.path;
}

// The cut is made at the last dot behind the last separator, so the dot in "/a.b/readme" is left
// alone. Unlike FileName, a bare "clip.mov" does give its name.
TEST(QV_PathParts, BaseNameDropsOnlyTheLastExtension)
{
    const PartCase cases[] = {
        { "C:\\a\\photo.final.png", "photo.final" },
        { "C:\\a\\readme", "readme" },
        { "/a.b/readme", "readme" },
        { "clip.mov", "clip" },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(QV_Path(c.path).BaseName(), c.expected) << c.path;
}

// A dot in a folder name does not start an extension, and a dot with nothing behind it gives an
// empty one.
TEST(QV_PathParts, ExtensionIsLowerCasedAndOnlyAfterTheLastSeparator)
{
    const PartCase cases[] = {
        { "C:\\a.b\\file", "" },
        { "/a.b/file", "" },
        { "C:\\a\\IMAGE.PNG", "png" },
        { "noext", "" },
        { "x.", "" },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(QV_Path(c.path).Extension(), c.expected) << c.path;
}

// An empty path gets no separator, since "/b" would be an absolute path and no longer the plain
// name.
TEST(QV_PathParts, AppendComponentPutsOneSeparatorBetween)
{
    const PartCase cases[] = {
        { "", "b" },
        { "/a/", "/a/b" },
        { "C:\\a\\", "C:\\a\\b" },
        { "/a", "/a/b" },
    };
    for (const PartCase& c : cases) {
        QV_Path path(c.path);
        path.AppendComponent("b");
        EXPECT_EQ(path, c.expected) << c.path;
    }
    // The component brings its own separator, here a backslash, so none is added and it is not
    // converted.
    QV_Path path("/a");
    path.AppendComponent("\\b");
    EXPECT_EQ(path, "/a\\b");
}

// The expected text uses '/', so this holds on platforms where that is the separator.
TEST(QV_PathParts, ConvertSlashesTurnsBackslashesIntoThePlatformSeparator)
{
    QV_Path path("img\\sub\\x.png");
    path.ConvertSlashes();
    EXPECT_EQ(path, "img/sub/x.png");
}

// The lookup ignores case, as "x.JPEG" shows, and whatever it does not find becomes
// "application/octet-stream", so the result is never empty for these paths.
TEST(QV_PathMime, EveryExtensionOfTheTableHasItsType)
{
    const PartCase cases[] = {
        { "a.txt", "text/plain" },
        { "a.velm", "application/x-vnd.qv_kavodoc" },
        { "a.kavo", "application/x-vnd.qv_kavodoc" },
        { "a.gif", "image/gif" },
        { "a.jpg", "image/jpeg" },
        { "x.JPEG", "image/jpeg" },
        { "a.png", "image/png" },
        { "a.tga", "image/x-targa" },
        { "a.bmp", "image/x-bmp" },
        { "a.tif", "image/tiff" },
        { "a.tiff", "image/tiff" },
        { "a.psd", "image/x-photoshop" },
        { "a.mov", "video/quicktime" },
        { "a.qt", "video/quicktime" },
        { "a.mpg", "video/mpeg" },
        { "a.mpeg", "video/mpeg" },
        { "a.mp4", "video/mpeg" },
        { "a.m4v", "video/mpeg" },
        { "a.avi", "video/x-msvideo" },
        { "a.wav", "audio/x-wav" },
        { "a.au", "audio/basic" },
        { "a.snd", "audio/basic" },
        { "a.aif", "audio/x-aiff" },
        { "a.aiff", "audio/x-aiff" },
        { "a.aifc", "audio/x-aiff" },
        { "a.mp3", "audio/mpeg" },
        { "a.m4a", "audio/mpeg" },
        { "a.m4p", "audio/mpeg" },
        { "a.m4b", "audio/mpeg" },
        { "a.mid", "audio/mid" },
        { "a.midi", "audio/mid" },
        { "a.doc", "application/octet-stream" },
        { "noext", "application/octet-stream" },
        // The dot of a folder name is still taken as the extension's start.
        { "C:\\my.folder\\file", "application/octet-stream" },
        { "/my.png/file", "application/octet-stream" },
    };
    for (const PartCase& c : cases)
        EXPECT_EQ(QV_Path(c.path).GetMimeType(), c.expected) << c.path;
    // The category is the part of the type before the slash: "image/png" gives "image".
    EXPECT_EQ(QV_Path("a.PNG").MimeCategory(), "image");
    EXPECT_EQ(QV_Path("a.velm").MimeCategory(), "application");
}

TEST(QV_PathFiles, ExistsCopyAndFolderCreation)
{
    TempFolder temp;
    QV_Path file(temp.Join("a.txt").c_str());
    EXPECT_FALSE(file.Exists());
    WriteFile(file.Buffer(), "hello");
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(QV_Path(temp.Path().c_str()).Exists()) << "a folder is not a readable file";

    EXPECT_TRUE(file.CopyTo(temp.Join("b.txt").c_str()));
    EXPECT_EQ(ReadFile(temp.Join("b.txt")), "hello");

    // Opening the destination for writing would empty the source here, so the copy has to notice
    // that both are the same file.
    EXPECT_TRUE(file.CopyTo(file.Buffer()));
    EXPECT_EQ(ReadFile(file.Buffer()), "hello") << "copying onto itself leaves the file untouched";

    EXPECT_FALSE(QV_Path(temp.Join("missing.txt").c_str()).CopyTo(temp.Join("c.txt").c_str()));
    EXPECT_FALSE(fs::exists(temp.Join("c.txt")));
    // Reading /dev/zero never comes to an end, so a copy that tried it would not return.
    EXPECT_FALSE(QV_Path("/dev/zero").CopyTo(temp.Join("c.txt").c_str())) << "a device is never read";
    EXPECT_FALSE(fs::exists(temp.Join("c.txt")));
    // The copy fails here: missing folders on the way to the destination are not created by it.
    EXPECT_FALSE(file.CopyTo(temp.Join("no/such/folder.txt").c_str()));

    QV_Path folder(temp.Join("sub").c_str());
    folder.CreateFolder();
    // The second call meets the folder it made before and must leave it as it is.
    folder.CreateFolder();
    EXPECT_TRUE(fs::is_directory(folder.Buffer()));
}

TEST(QV_PathFiles, ACopyOverAnExistingFileReplacesItWholeOrNotAtAll)
{
    TempFolder temp;
    std::string source = temp.Join("big.png");
    std::string destination = temp.Join("kept.png");
    WriteFile(source, std::string(50000, 's'));
    WriteFile(destination, "old picture");

    {
        // The source has 50000 bytes and the limit is 1000, so the copy breaks off while writing.
        // The braces end the limit's life before the next copy, which needs the full size.
        test::FileSizeLimit limit(1000);
        if (!limit.Active())
            GTEST_SKIP() << "no file size limit";
        EXPECT_FALSE(QV_Path(source.c_str()).CopyTo(destination.c_str()));
    }
    EXPECT_EQ(ReadFile(destination), "old picture");
    // Source and destination are the only two entries; a working file left over from the failed
    // copy would be a third.
    EXPECT_EQ(temp.Entries().size(), 2u) << "no partial copy is left behind";

    QV_Path(source.c_str()).CopyTo(destination.c_str());
    EXPECT_EQ(ReadFile(destination), std::string(50000, 's'));
    EXPECT_EQ(temp.Entries().size(), 2u);

    // A source whose name is the destination's working name survives the copy.
    std::string working = temp.Join("kept.png.tmp");
    WriteFile(working, "newer");
    // A copy that always wrote to "kept.png.tmp" first would overwrite its own source in this
    // case.
    QV_Path(working.c_str()).CopyTo(destination.c_str());
    EXPECT_EQ(ReadFile(destination), "newer");
    EXPECT_EQ(ReadFile(working), "newer");
}

// The byte C0 is not valid in UTF-8, and 42 is a plain 'B', not a continuation byte. A conversion
// that dropped or replaced the bad byte would reach a file with a different name.
TEST(QV_PathFiles, IllegalUtf8NeverReachesTheSystemAsAnotherName)
{
    TempFolder temp;
    std::string bad = temp.Join("x\xC0\x42.txt");
    QV_Path path(bad.c_str());
    EXPECT_FALSE(path.Exists());
    path.CreateFolder();
    EXPECT_TRUE(fs::is_empty(temp.Path()));
    QV_Path copySource(temp.Join("a.txt").c_str());
    WriteFile(copySource.Buffer(), "data");
    copySource.CopyTo(bad.c_str());
    // Only "a.txt" is there: the copy to the unconvertible name made no file under any other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(QV_PathShortcuts, ShortcutsResolveToTheirTargetAndTypeByIt)
{
    TempFolder temp;
    QV_Path sound(temp.Join("y.wav").c_str());
    WriteFile(sound.Buffer(), "RIFF");
    QV_Path link(temp.Join("x.lnk").c_str());
    ASSERT_EQ(sound.CreateShortcut(link.Buffer()), 0);
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_EQ(link.ResolveShortcut(), sound);
    // The type comes from the target "y.wav", not from the extension of the shortcut.
    EXPECT_EQ(link.GetMimeType(), "audio/x-wav");

    QV_Path broken(temp.Join("broken.lnk").c_str());
    WriteFile(broken.Buffer(), "not a link");
    // A file that ends in .lnk but is no link resolves to itself, so callers get a usable path
    // back and no error. Its type is then the default one.
    EXPECT_EQ(broken.ResolveShortcut(), broken);
    EXPECT_EQ(broken.GetMimeType(), "application/octet-stream");
    EXPECT_EQ(sound.CreateShortcut(broken.Buffer()), -5) << "a plain file is never replaced";
    EXPECT_EQ(ReadFile(broken.Buffer()), "not a link");

    EXPECT_EQ(sound.ResolveShortcut(), sound);
    // A missing folder gives the same -5 as a name taken by a plain file, so the code alone does
    // not tell the two apart.
    EXPECT_EQ(sound.CreateShortcut(temp.Join("no/such/folder/z.lnk").c_str()), -5);
}

TEST(DirectoryIteratorListing, ListsEveryEntryButTheDotEntriesOnce)
{
    TempFolder temp;
    // A new folder holds nothing but the dot entries, so the first call already ends the listing.
    EXPECT_EQ(DirectoryIterator(temp.Path().c_str()).Next(), nullptr);

    WriteFile(temp.Join("a.png"), "");
    WriteFile(temp.Join("b.txt"), "");
    fs::create_directory(temp.Join("sub"));
    DirectoryIterator it(temp.Path().c_str());
    std::vector<std::string> names;
    // Each name is copied into a string, so the list does not depend on how long the returned
    // pointer stays valid.
    while (const char* name = it.Next())
        names.push_back(name);
    // The system gives the entries in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "a.png", "b.txt", "sub" }));
    EXPECT_EQ(it.Next(), nullptr) << "the listing stays over";
}

// A folder that cannot be opened looks just like an empty one: Next() returns null and no error is
// raised.
TEST(DirectoryIteratorListing, MissingOrUnconvertibleFoldersListNothing)
{
    TempFolder temp;
    EXPECT_EQ(DirectoryIterator(temp.Join("missing").c_str()).Next(), nullptr);
    EXPECT_EQ(DirectoryIterator("").Next(), nullptr);
    EXPECT_EQ(DirectoryIterator("\xC0").Next(), nullptr) << "never the current folder";
}
