// Opening with the desktop: what is handed to the opener (a script here), what is refused,
// and the PDF alert.
#include "framework/core/application/shellopen.h"

#include "framework/core/application/alert.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <filesystem>
#include <string>

namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

namespace fs = std::filesystem;

class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallOpener(0);
        ClearRecordedAlerts();
        for (const char* name : { "notes.txt", "scene.velm", "old.kavo", "photo.PNG", "clip.avi", "take.wav",
                                  "Manual.pdf", "movie.swf", "run.sh", "setup.desktop", "page.html", "noextension" })
            WriteFile(fFiles.Join(name), "x");
        fs::permissions(fFiles.Join("run.sh"), fs::perms::owner_all);
    }
    void TearDown() override { ClearRecordedAlerts(); }

    // The opener logs its arguments, one call per line, and exits with the given code.
    void InstallOpener(int exitCode)
    {
        std::string opener = fBin.Join("xdg-open");
        WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + fBin.Join("log")
                      + "\"\necho >> \"" + fBin.Join("log") + "\"\nexit " + std::to_string(exitCode) + "\n");
        fs::permissions(opener, fs::perms::owner_all);
    }
    std::string Log() const { return ReadFile(fBin.Join("log")); }
    std::string Real(const std::string& name) const { return fs::canonical(fFiles.Join(name)).string(); }

    TempFolder fBin { "velmo_bin" };
    TempFolder fFiles { "velmo_files" };
    ScopedEnv fPath { "PATH", (fBin.Path() + ":/usr/bin:/bin").c_str() };
};

} // namespace

TEST_F(ShellOpen, DocumentsPicturesMoviesSoundsTextsAndFoldersAreHandedOverAsOneArgument)
{
    std::string expected;
    for (const char* name : { "notes.txt", "scene.velm", "old.kavo", "photo.PNG", "clip.avi", "take.wav",
                              "Manual.pdf", "movie.swf" }) {
        EXPECT_TRUE(OpenWithShell(fFiles.Join(name).c_str())) << name;
        expected += "[" + Real(name) + "]\n";
    }
    fs::create_directory(fFiles.Join("my folder"));
    EXPECT_TRUE(OpenWithShell(fFiles.Join("my folder").c_str()));
    expected += "[" + Real("my folder") + "]\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(RecordedAlertCount(), 0);
}

TEST_F(ShellOpen, ProgramsScriptsAndUnknownTypesAreNeverHandedOver)
{
    fs::create_symlink("/bin/sh", fFiles.Join("innocent.png"));
    fs::create_symlink(fFiles.Join("run.sh"), fFiles.Join("shortcut.lnk"));
    for (const char* name : { "run.sh", "setup.desktop", "page.html", "noextension", "innocent.png", "shortcut.lnk" })
        EXPECT_FALSE(OpenWithShell(fFiles.Join(name).c_str())) << name;
    EXPECT_FALSE(OpenWithShell("/dev/null"));
    EXPECT_EQ(Log(), "");
}

TEST_F(ShellOpen, AShortcutToADocumentOpensItsTarget)
{
    fs::create_symlink(fFiles.Join("take.wav"), fFiles.Join("take.lnk"));
    EXPECT_TRUE(OpenWithShell(fFiles.Join("take.lnk").c_str()));
    EXPECT_EQ(Log(), "[" + Real("take.wav") + "]\n");
}

TEST_F(ShellOpen, BackslashesSeparateFoldersAsSlashesDo)
{
    fs::create_directories(fFiles.Join("Manuals/English"));
    WriteFile(fFiles.Join("Manuals/English/Guide.pdf"), "x");
    EXPECT_TRUE(OpenWithShell((fFiles.Path() + "\\Manuals\\English\\Guide.pdf").c_str()));
    EXPECT_EQ(Log(), "[" + Real("Manuals/English/Guide.pdf") + "]\n");
}

TEST_F(ShellOpen, OnlyWebAddressesReachTheOpenerAndThenUnchanged)
{
    const std::string address = "https://example.org/search?q=a&b=<c>\"d\"";
    EXPECT_TRUE(OpenWithShell(address.c_str()));
    EXPECT_TRUE(OpenUrlInBrowser("http://localhost:11730/apps/hvl/api.py?op=list"));
    for (const char* refused : { "javascript:alert(1)", "file:///etc/passwd", "ftp://example.org/",
                                 "mailto:someone@example.org", "data:text/html,<script>x</script>" }) {
        EXPECT_FALSE(OpenWithShell(refused)) << refused;
        EXPECT_FALSE(OpenUrlInBrowser(refused)) << refused;
    }
    EXPECT_FALSE(OpenUrlInBrowser(fFiles.Join("notes.txt").c_str()));
    EXPECT_EQ(Log(), "[" + address + "]\n[http://localhost:11730/apps/hvl/api.py?op=list]\n");
}

TEST(WebAddress, OnlyWellFormedHttpAndHttpsAddressesQualify)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        { "http://example.org", true },
        { "HTTPS://Example.ORG/path?x=1#top", true },
        { "https://user:secret@example.org:8443/", true },
        { "http://127.0.0.1:11730/", true },
        { "http://[::1]:80/index.html", true },
        { "https://xn--bcher-kva.example/", true },
        { "http://", false },
        { "http:///path", false },
        { "http://:80/", false },
        { "http://example.org:port/", false },
        { "http://example.org:123456/", false },
        { "http://exa mple.org/", false },
        { "http://example.org/a b", false },
        { "http://example.org/\tx", false },
        { "http://example.org\\@evil.example/", false },
        { "http://[::1/", false },
        { "http://[zz]/", false },
        { "http://<script>/", false },
        { "javascript://example.org/%0Aalert(1)", false },
        { "https:example.org", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebAddress(c.text), c.valid) << c.text;
    EXPECT_FALSE(IsWebAddress(nullptr));
}

TEST_F(ShellOpen, AMissingPdfIsReportedWithAnAlertAndAMissingTextIsNot)
{
    EXPECT_FALSE(OpenWithShell(fFiles.Join("gone.txt").c_str()));
    EXPECT_EQ(RecordedAlertCount(), 0);
    EXPECT_FALSE(OpenWithShell(fFiles.Join("gone.pdf").c_str()));
    ASSERT_EQ(RecordedAlertCount(), 1);
    AlertRecord alert = RecordedAlert(0);
    EXPECT_EQ(alert.kind, ALERT_EXCLAMATION);
    EXPECT_STREQ(alert.message.Buffer(), "Failed to open the file:");
    EXPECT_STREQ(alert.detail.Buffer(), "gone.pdf");
    EXPECT_STREQ(alert.third.Buffer(), "Check to make sure you have Adobe Reader installed.");
    EXPECT_STREQ(alert.button1.Buffer(), "OK");
    EXPECT_TRUE(alert.button2.IsEmpty());
    EXPECT_EQ(Log(), "");
}

TEST_F(ShellOpen, APdfTheOpenerFailsOnIsReportedToo)
{
    InstallOpener(3);
    EXPECT_FALSE(OpenWithShell(fFiles.Join("notes.txt").c_str()));
    EXPECT_EQ(RecordedAlertCount(), 0);
    EXPECT_FALSE(OpenWithShell(fFiles.Join("Manual.pdf").c_str()));
    EXPECT_EQ(RecordedAlertCount(), 1);
    EXPECT_FALSE(OpenWithShell("https://example.org/Manual.pdf"));
    ASSERT_EQ(RecordedAlertCount(), 2);
    EXPECT_STREQ(RecordedAlert(1).detail.Buffer(), "Manual.pdf");
}
