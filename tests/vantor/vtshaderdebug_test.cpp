/*
 * Checks where the shader log's text goes, when it is written and how long formats are treated.
 * Tests write through the two logging calls and compare the log file's text with what they expect.
 * The log path is state of the whole process, so tests that set it directly end by setting an
 * empty path, which brings back the default file.
 */
#include "vantor/vtshaderdebug.h"

#include "platform/brevik/bpath.h"
#include "tests/support/test_files.h"
#include "tests/vantor/shader_log_fixture.h"
#include "vantor/vtscene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSeparator(76, '=');

TEST(VTShaderDebugTest, ResetStartsAFreshLogInTheCacheFolder)
{
    test::TempFolder cache("vantor_cache");
    // The default log lies under XDG_CACHE_HOME, so the variable must point at the temporary
    // folder before the first write.
    test::ScopedEnv xdg("XDG_CACHE_HOME", cache.Path().c_str());
    VTShaderDebugSetLogFile(BPath());  // the default file
    std::string file = cache.Join("vantor/debugShaderPreview.log");
    VTShaderFileDebug("old line\n");
    ASSERT_EQ(test::ReadFile(file), "old line\n");

    VTShaderFileDebugReset();
    std::string text = test::ReadFile(file);
    const std::string title = "shader preview log file of gorve session started at ";
    ASSERT_EQ(text.compare(0, title.size(), title), 0) << text;
    std::string time = text.substr(title.size(), text.find('\n') + 1 - title.size());
    EXPECT_EQ(time.size(), 25u) << time;  // "Sat Dec 19 10:22:00 2026\n"
    EXPECT_EQ(time, VTShaderFileDebugTime().c_str());
    EXPECT_EQ(text.substr(title.size() + time.size()), kSeparator + "\n");

    // Moved elsewhere, the default file is left alone.
    test::TempFolder other("vantor_log");
    VTShaderDebugSetLogFile(BPath(other.Join("moved.log").c_str()));
    VTShaderFileDebug("moved\n");
    EXPECT_EQ(test::ReadFile(other.Join("moved.log")), "moved\n");
    EXPECT_EQ(test::ReadFile(file), text);
    VTShaderDebugSetLogFile(BPath());
}

TEST(VTShaderDebugTest, ShaderDebugWritesOnlyWhenTheHostAsks)
{
    {
        // The inner scope ends the fixture before the second half, which needs a process without a
        // current scene.
        test::ShaderLog log;
        log.delegate.wantsLog = false;
        VTShaderDebug("not %d\n", 1);
        VTShaderFileDebug("always %d\n", 2);
        log.delegate.wantsLog = true;
        VTShaderDebug("asked %s\n", "for");
        log.scene.SetSceneDelegate(nullptr);
        VTShaderDebug("no delegate\n");
        EXPECT_EQ(log.Text(), "always 2\nasked for\n");
    }
    // No current scene at all.
    test::TempFolder folder("vantor_log");
    VTShaderDebugSetLogFile(BPath(folder.Join("none.log").c_str()));
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    VTShaderDebug("nobody\n");
    VTShaderFileDebug("still\n");
    EXPECT_EQ(test::ReadFile(folder.Join("none.log")), "still\n");
    VTShaderDebugSetLogFile(BPath());
}

TEST(VTShaderDebugTest, LongFormatsAndExpansions)
{
    test::ShaderLog log;
    std::string exact(1023, 'a');
    exact += "%d";  // 1025 characters: written as it is
    std::string fits = std::string(1022, 'b') + "%d";  // 1024: expanded
    VTShaderDebug(fits.c_str(), 7);
    VTShaderDebug(exact.c_str(), 7);
    // The shorter format becomes 1022 letters and the 7, with no newline added. The longer one
    // keeps its %d unexpanded and is followed by a newline and the separator.
    std::string expected = std::string(1022, 'b') + "7" + exact + "\n" + kSeparator + "\n";
    EXPECT_EQ(log.Text(), expected);

    // An expansion longer than the work buffer is cut, never overrun.
    test::ShaderLog cut;
    std::string longText(5000, 'x');
    VTShaderDebug("%s|", longText.c_str());
    // Of the 5001 expanded characters 1023 are left, which with the terminating null fill 1024
    // bytes. The closing bar is lost with the rest.
    EXPECT_EQ(cut.Text(), std::string(1023, 'x'));
}

TEST(VTShaderDebugTest, ALogThatCannotBeOpenedWritesNothing)
{
    test::TempFolder folder("vantor_log");
    // A folder where the file would be.
    VTShaderDebugSetLogFile(BPath(folder.Path().c_str()));
    VTShaderFileDebug("lost\n");
    VTShaderFileDebugReset();
    EXPECT_TRUE(folder.Entries().empty());
    VTShaderDebugSetLogFile(BPath());
}

} // namespace
