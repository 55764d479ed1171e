// The entry routine: command line, document path, and the order of the framework's services.
#include "framework/core/application/qv_framework.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gSteps;
bool gFreeTypeStarts = true;
bool gAudioStarts = true;

const char* const kServiceNames[FRAMEWORK_SERVICE_COUNT] = {
    "RandomSeed", "AlphaTables", "TextCursor", "ImageCodecs", "FreeType",
    "Fonts", "QuickTime", "Audio", "MultiTouch", "ImageCache",
};

template <FrameworkService service>
bool Start()
{
    gSteps.push_back(std::string("start ") + kServiceNames[service]);
    if (service == FRAMEWORK_FREETYPE)
        return gFreeTypeStarts;
    if (service == FRAMEWORK_AUDIO)
        return gAudioStarts;
    return true;
}

template <FrameworkService service>
void Stop()
{
    gSteps.push_back(std::string("stop ") + kServiceNames[service]);
}

class FrameworkServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSteps.clear();
        gFreeTypeStarts = true;
        gAudioStarts = true;
        // The services without a stop step install none, as their owners will.
        SetFrameworkService(FRAMEWORK_RANDOM_SEED, Start<FRAMEWORK_RANDOM_SEED>, nullptr);
        SetFrameworkService(FRAMEWORK_ALPHA_TABLES, Start<FRAMEWORK_ALPHA_TABLES>, nullptr);
        SetFrameworkService(FRAMEWORK_TEXT_CURSOR, Start<FRAMEWORK_TEXT_CURSOR>, Stop<FRAMEWORK_TEXT_CURSOR>);
        SetFrameworkService(FRAMEWORK_IMAGE_CODECS, Start<FRAMEWORK_IMAGE_CODECS>, Stop<FRAMEWORK_IMAGE_CODECS>);
        SetFrameworkService(FRAMEWORK_FREETYPE, Start<FRAMEWORK_FREETYPE>, Stop<FRAMEWORK_FREETYPE>);
        SetFrameworkService(FRAMEWORK_FONTS, Start<FRAMEWORK_FONTS>, Stop<FRAMEWORK_FONTS>);
        SetFrameworkService(FRAMEWORK_QUICKTIME, Start<FRAMEWORK_QUICKTIME>, nullptr);
        SetFrameworkService(FRAMEWORK_AUDIO, Start<FRAMEWORK_AUDIO>, Stop<FRAMEWORK_AUDIO>);
        SetFrameworkService(FRAMEWORK_MULTI_TOUCH, Start<FRAMEWORK_MULTI_TOUCH>, Stop<FRAMEWORK_MULTI_TOUCH>);
        SetFrameworkService(FRAMEWORK_IMAGE_CACHE, nullptr, Stop<FRAMEWORK_IMAGE_CACHE>);
    }
    void TearDown() override
    {
        for (int service = 0; service < FRAMEWORK_SERVICE_COUNT; ++service)
            SetFrameworkService(static_cast<FrameworkService>(service), nullptr, nullptr);
        SetCommandLine(0, nullptr);
    }
};

const std::vector<std::string> kAllStarts = {
    "start RandomSeed", "start AlphaTables", "start TextCursor", "start ImageCodecs",
    "start FreeType", "start Fonts", "start QuickTime", "start Audio", "start MultiTouch",
};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

TEST_F(FrameworkServices, StartAndStopRunTheirStepsInOrder)
{
    StartFramework();
    EXPECT_EQ(gSteps, kAllStarts);
    EXPECT_TRUE(QuickTimeAvailable);
    EXPECT_TRUE(AudioAvailable);
    gSteps.clear();
    StopFramework();
    EXPECT_EQ(gSteps, (std::vector<std::string> { "stop MultiTouch", "stop Audio", "stop Fonts",
                                                   "stop FreeType", "stop ImageCodecs",
                                                   "stop ImageCache", "stop TextCursor" }));
    EXPECT_FALSE(QuickTimeAvailable);
    EXPECT_FALSE(AudioAvailable);
}

TEST_F(FrameworkServices, AFailedFreeTypeStartStillStartsTheFontsAndEveryLaterService)
{
    gFreeTypeStarts = false;
    StartFramework();
    EXPECT_EQ(gSteps, kAllStarts);
    EXPECT_TRUE(AudioAvailable);
    gSteps.clear();
    StopFramework();
    // Nothing to release for the library that never started.
    EXPECT_EQ(gSteps, (std::vector<std::string> { "stop MultiTouch", "stop Audio", "stop Fonts",
                                                   "stop ImageCodecs", "stop ImageCache",
                                                   "stop TextCursor" }));
}

TEST_F(FrameworkServices, AFailedAudioStartLeavesTheFlagOffStillStartsMultiTouchAndIsNotStopped)
{
    gAudioStarts = false;
    StartFramework();
    EXPECT_EQ(gSteps, kAllStarts);
    EXPECT_FALSE(AudioAvailable);
    EXPECT_TRUE(QuickTimeAvailable);
    gSteps.clear();
    StopFramework();
    EXPECT_EQ(gSteps, (std::vector<std::string> { "stop MultiTouch", "stop Fonts", "stop FreeType",
                                                   "stop ImageCodecs", "stop ImageCache",
                                                   "stop TextCursor" }));
}

TEST_F(FrameworkServices, StopRoutinesOfServicesWithoutAStopStepRunLast)
{
    SetFrameworkService(FRAMEWORK_QUICKTIME, Start<FRAMEWORK_QUICKTIME>, Stop<FRAMEWORK_QUICKTIME>);
    SetFrameworkService(FRAMEWORK_RANDOM_SEED, Start<FRAMEWORK_RANDOM_SEED>, Stop<FRAMEWORK_RANDOM_SEED>);
    StartFramework();
    gSteps.clear();
    StopFramework();
    EXPECT_EQ(gSteps, (std::vector<std::string> { "stop MultiTouch", "stop Audio", "stop Fonts",
                                                   "stop FreeType", "stop ImageCodecs",
                                                   "stop ImageCache", "stop TextCursor",
                                                   "stop QuickTime", "stop RandomSeed" }));
}

TEST_F(FrameworkServices, StoppingWhatNeverStartedStopsOnlyServicesWithoutAStartRoutine)
{
    StopFramework();
    EXPECT_EQ(gSteps, (std::vector<std::string> { "stop ImageCache" }));
}

TEST_F(FrameworkServices, ServicesNotInstalledLeaveTheirFlagsOff)
{
    SetFrameworkService(FRAMEWORK_QUICKTIME, nullptr, nullptr);
    SetFrameworkService(FRAMEWORK_AUDIO, nullptr, nullptr);
    StartFramework();
    EXPECT_FALSE(QuickTimeAvailable);
    EXPECT_FALSE(AudioAvailable);
    StopFramework();
}

TEST_F(FrameworkServices, TheEntryRoutineRunsTheApplicationBetweenStartAndStopAndReturnsZero)
{
    static std::string seenPath;
    static std::string seenLine;
    char program[] = "velmo";
    char document[] = "/tmp/a b/c.velm";
    char* argv[] = { program, document };
    SetTabletPresent(true);
    int result = RunEntryRoutine(2, argv, [] {
        gSteps.push_back("run");
        seenPath = DocumentPath();
        seenLine = CommandLine();
        EXPECT_FALSE(TabletPresent());
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gSteps, Joined(Joined(kAllStarts, { "run", "stop MultiTouch" }),
                             { "stop Audio", "stop Fonts", "stop FreeType", "stop ImageCodecs",
                               "stop ImageCache", "stop TextCursor" }));
    EXPECT_EQ(seenPath, "/tmp/a b/c.velm");
    EXPECT_EQ(seenLine, "\"/tmp/a b/c.velm\"");
}

TEST(EntryRoutineCommandLine, TheDocumentPathIsTheCommandLineWithoutQuotesMadeAbsolute)
{
    const std::string here = fs::current_path().string();
    struct Case {
        std::vector<const char*> arguments;
        std::string commandLine;
        std::string documentPath;
    };
    const Case cases[] = {
        { {}, "", "" },
        { { "/home/u/My Drawings/cat.velm" }, "\"/home/u/My Drawings/cat.velm\"", "/home/u/My Drawings/cat.velm" },
        { { "cat.velm" }, "cat.velm", here + "/cat.velm" },
        { { "./art/../cat.velm" }, "./art/../cat.velm", here + "/cat.velm" },
        // Quotes the caller kept in the argument go as well.
        { { "\"/tmp/x.velm\"" }, "\"/tmp/x.velm\"", "/tmp/x.velm" },
        { { "/tmp/two", "words.velm" }, "/tmp/two words.velm", "/tmp/two words.velm" },
        { { "" }, "\"\"", "" },
        { { "  " }, "\"  \"", "" },
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        std::string program = "velmo";
        argv.push_back(program.data());
        std::vector<std::string> copies(c.arguments.begin(), c.arguments.end());
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        SetCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(CommandLine(), c.commandLine) << c.commandLine;
        EXPECT_EQ(DocumentPath(), c.documentPath) << c.commandLine;
    }
    SetCommandLine(0, nullptr);
    EXPECT_STREQ(CommandLine(), "");
    EXPECT_STREQ(DocumentPath(), "");
}
