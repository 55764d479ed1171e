// Browser hosts: the desktop host opens the page once through the opener (a script here), and an
// installed factory takes the place of the system's host.
#include "platform/windows/platform_browserhost.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

class DesktopBrowserHost : public ::testing::Test {
protected:
    // By default the opener reports success, so a host can be made.
    void SetUp() override { InstallOpener(0); }
    // The factory outlives a single test, so it is removed here to keep it from serving the next
    // one.
    void TearDown() override { Platform::SetBrowserHostFactory(nullptr); }

    // The opener logs its arguments as [a][b], one call per line.
    void InstallOpener(int exitCode)
    {
        // fBin comes first on PATH, so this script is found in place of the desktop's real opener.
        std::string opener = fBin.Join("xdg-open");
        WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + fBin.Join("log") +
                              "\"\necho >> \"" + fBin.Join("log") + "\"\nexit " + std::to_string(exitCode) + "\n");
        chmod(opener.c_str(), 0755);
    }
    std::string Log() const { return ReadFile(fBin.Join("log")); }

    // Fixed position and size, which the factory test finds again as "10,20 65x65". The caller
    // owns the host and deletes it through the pointer.
    static std::unique_ptr<Platform::BrowserHost> Create(const char* address)
    {
        return std::unique_ptr<Platform::BrowserHost>(Platform::CreateBrowserHost(nullptr, 10, 20, 65, 65, address));
    }

    TempFolder fBin { "velmo_bin" };
    ScopedEnv fPath { "PATH", (fBin.Path() + ":/usr/bin:/bin").c_str() };
};

// The factory is a plain function and carries no state, so it leaves what it made and was given in
// these two variables.
Platform::BrowserHost* gMadeHost = nullptr;
std::string gMadeWith;

class StandIn : public Platform::BrowserHost {
public:
    void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
};

// The host belongs to whoever asked for it; gMadeHost is kept only for comparing addresses.
Platform::BrowserHost* MakeStandIn(Platform::NativeWindow*, int32_t x, int32_t y, int32_t width, int32_t height,
                                   const char* address)
{
    gMadeWith = std::string(address) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                std::to_string(width) + "x" + std::to_string(height);
    gMadeHost = new StandIn;
    return gMadeHost;
}

} // namespace

TEST_F(DesktopBrowserHost, MakingItOpensThePageOnceAndMovingOrDeletingItOpensNothingMore)
{
    // Blanks, quotes and the ampersand would break the address apart if a shell read it.
    const char* address = "file:///opt/velmo/Resources/LHVGUI/LHVGUI_IE7.html?myport=11730&x=\"a b\"";
    std::unique_ptr<Platform::BrowserHost> host = Create(address);
    ASSERT_NE(host, nullptr);
    // A single pair of brackets shows that the whole address arrived as one argument.
    EXPECT_EQ(Log(), std::string("[") + address + "]\n");
    host->MoveAndSize(0, 0, 300, 200);
    host.reset();
    EXPECT_EQ(Log(), std::string("[") + address + "]\n");

    // The scheme may be in capitals, and the address is passed on as it was written.
    host = Create("HTTPS://example.org/page");
    EXPECT_NE(host, nullptr);
    EXPECT_EQ(Log(), std::string("[") + address + "]\n[HTTPS://example.org/page]\n");
}

TEST_F(DesktopBrowserHost, AnythingButAPageAddressNeverReachesTheOpener)
{
    // Other schemes, an option, a plain path, a web address with a line break in it and an empty
    // text are all refused before the opener is started.
    for (const char* refused : { "javascript:alert(1)", "--help", "/usr/bin/xterm", "ftp://example.org/",
                                 "http://example.org/\nsecond", "mailto:a@example.org", "" })
        EXPECT_EQ(Create(refused), nullptr) << refused;
    EXPECT_EQ(Platform::CreateBrowserHost(nullptr, 0, 0, 1, 1, nullptr), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(DesktopBrowserHost, AnOpenerThatFailsGivesNoHost)
{
    // The script still runs and logs the call, but its exit code of 4 means that no host is made.
    InstallOpener(4);
    EXPECT_EQ(Create("https://example.org/"), nullptr);
    // Replaces the fixture's PATH until the end of the test, so that no opener can be found at
    // all.
    ScopedEnv noOpener("PATH", "/nonexistent");
    EXPECT_EQ(Create("https://example.org/"), nullptr);
}

TEST_F(DesktopBrowserHost, AnInstalledFactoryStandsInUntilItIsRemoved)
{
    Platform::SetBrowserHostFactory(MakeStandIn);
    std::unique_ptr<Platform::BrowserHost> host = Create("https://example.org/");
    EXPECT_EQ(host.get(), gMadeHost);
    EXPECT_EQ(gMadeWith, "https://example.org/ 10,20 65x65");
    EXPECT_EQ(Log(), "");

    Platform::SetBrowserHostFactory(nullptr);
    host = Create("https://example.org/");
    EXPECT_NE(host.get(), gMadeHost);
    EXPECT_EQ(Log(), "[https://example.org/]\n");
}
