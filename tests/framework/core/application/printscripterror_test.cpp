// The script console's error line before and after the script host installs its console.
#include "framework/core/application/printscripterror.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> gPrinted;

// Copies the text into a string, so the recorded line does not depend on the caller's buffer after
// the call.
void RecordingPrinter(const char* text)
{
    gPrinted.push_back(text);
}

} // namespace

TEST(PrintScriptError, WithoutAConsoleTheLinesAreKeptInOrder)
{
    // The recorded lines are shared by the whole process, so whatever an earlier test left must go
    // before counting.
    ClearRecordedScriptErrors();
    PrintScriptError("AnimVal:SetValue - out of range");
    // A null text still takes a place in the record, as an empty line, which makes the count 3 and
    // not 2.
    PrintScriptError(nullptr);
    PrintScriptError("K_Mesh:Point - out of range");
    ASSERT_EQ(RecordedScriptErrorCount(), 3);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "AnimVal:SetValue - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "K_Mesh:Point - out of range");
    // Index 3 is one past the last line and -1 lies before the first; both answer an empty text.
    EXPECT_STREQ(RecordedScriptError(3).Buffer(), "");
    EXPECT_STREQ(RecordedScriptError(-1).Buffer(), "");
    ClearRecordedScriptErrors();
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
}

TEST(PrintScriptError, LinesFromSeveralThreadsAreAllKept)
{
    ClearRecordedScriptErrors();
    std::vector<std::thread> threads;
    // Four threads of 50 lines make 200. The count is read after every join, so no line can still
    // be on its way.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                PrintScriptError("worker line");
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(RecordedScriptErrorCount(), 200);
    ClearRecordedScriptErrors();
}

TEST(PrintScriptError, AnInstalledConsoleReceivesTheLinesInstead)
{
    ClearRecordedScriptErrors();
    gPrinted.clear();
    SetScriptErrorPrinter(RecordingPrinter);
    PrintScriptError("K_Skeleton:Bone - out of range");
    // Null takes the printer out again, so the next line is recorded. The line already printed was
    // not recorded as well, hence a count of 1.
    SetScriptErrorPrinter(nullptr);
    PrintScriptError("after");
    EXPECT_EQ(gPrinted, (std::vector<std::string> { "K_Skeleton:Bone - out of range" }));
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "after");
    ClearRecordedScriptErrors();
}

TEST(ScriptConsoleWindow, ClosingWithoutAConsoleDoesNothingAndAnInstalledCloserRuns)
{
    static int closings;
    // A static keeps its value when the test is repeated in one process, so it starts from zero
    // here. Being static also lets the closer use it without a capture.
    closings = 0;
    CloseScriptConsoleWindow();
    SetScriptConsoleCloser([] { ++closings; });
    CloseScriptConsoleWindow();
    SetScriptConsoleCloser(nullptr);
    CloseScriptConsoleWindow();
    // Of the three calls only the middle one finds a closer installed.
    EXPECT_EQ(closings, 1);
}
