// The document's media gathering: names unique in the folder and within one run, and the styles' effects.
#include "lib_kavo/document/kavodoc.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Asks the document for a name only and returns it as a std::string, because the QV_String ends
// with this function.
std::string Gathered(KavoDoc& doc, const std::string& folder, const std::string& source)
{
    QV_String name;
    doc.GatherMediaFile(folder.c_str(), source.c_str(), name);
    return name.Buffer();
}

class GatherMediaTest : public ::testing::Test {
protected:
    // Three sources share one file name but differ in content, so the content of a copy tells
    // which source it came from.
    void SetUp() override
    {
        std::filesystem::create_directories(media.Join("one"));
        std::filesystem::create_directories(media.Join("two"));
        std::filesystem::create_directories(media.Join("three"));
        test::WriteFile(media.Join("one/a.wav"), "first");
        test::WriteFile(media.Join("two/a.wav"), "second");
        test::WriteFile(media.Join("three/a.wav"), "third");
    }

    test::TempFolder media{"velmo_media"};
    test::TempFolder gathered{"velmo_gathered"};
    KavoDoc doc;
};

// An effect that records the gathering it was asked for.
class RecordingEffect : public K_ShapeStyle {
public:
    // The log is held by reference and must still exist whenever GatherMedia is called on this
    // effect.
    explicit RecordingEffect(std::vector<std::string>& log) : fLog(log) {}
    void GatherMedia(KavoDoc* document, const QV_Path& folder) override
    {
        // Notes the folder and whether a document came along, so one string comparison checks both
        // arguments.
        fLog.push_back(std::string(folder.Buffer()) + (document ? " with document" : ""));
    }

private:
    std::vector<std::string>& fLog;
};

} // namespace

TEST_F(GatherMediaTest, NamesStayUniqueOnDiskAndWithinOneRun)
{
    const std::string folder = gathered.Path();
    EXPECT_EQ(Gathered(doc, folder, media.Join("one/a.wav")), "a.wav");
    // Makes the copy by hand, because GatherMediaFile only hands out a name. From here on "a.wav"
    // is taken on disk as well as in the run's table.
    test::WriteFile(gathered.Join("a.wav"), "first");
    EXPECT_EQ(Gathered(doc, folder, media.Join("two/a.wav")), "a_2.wav") << "the first was copied";
    // The table must be asked before the folder: "a.wav" now exists on disk, and a check of the
    // disk alone would give this source a new number.
    EXPECT_EQ(Gathered(doc, folder, media.Join("one/a.wav")), "a.wav") << "the same source again";
    // Not yet copied, yet the names given in this run are taken: no copy lands on another.
    EXPECT_EQ(Gathered(doc, folder, media.Join("three/a.wav")), "a_3.wav");
    EXPECT_EQ(gathered.Entries().size(), 1u) << "giving a name copies nothing";
}

TEST_F(GatherMediaTest, SoundsOfOneNameFromTwoFoldersKeepBothCopiesAndTheTableEmptiesAfterTheRun)
{
    auto* first = new AudioLayer;
    auto* second = new AudioLayer;
    first->fAudioFile = media.Join("one/a.wav").c_str();
    second->fAudioFile = media.Join("two/a.wav").c_str();
    doc.AddLayer(first);
    doc.AddLayer(second);
    doc.GatherMedia(gathered.Path().c_str());
    // Gathering replaces each layer's path by one relative to the chosen folder, with the
    // subfolder for sounds in front.
    EXPECT_STREQ(first->fAudioFile.Buffer(), "Audio/a.wav");
    EXPECT_STREQ(second->fAudioFile.Buffer(), "Audio/a_2.wav");
    EXPECT_EQ(test::ReadFile(gathered.Join("Audio/a.wav")), "first");
    EXPECT_EQ(test::ReadFile(gathered.Join("Audio/a_2.wav")), "second");
    EXPECT_EQ(doc.fGatheredFiles.CountItems(), 0) << "each run starts a new table";

    // A second run into a fresh folder gives the plain name again.
    test::TempFolder again("velmo_gathered");
    // The first run replaced this path, so the layer is pointed at a source again. That source was
    // "a_2.wav" before; with an empty table and folder it gets the plain name.
    first->fAudioFile = media.Join("two/a.wav").c_str();
    doc.GatherMedia(again.Path().c_str());
    EXPECT_STREQ(first->fAudioFile.Buffer(), "Audio/a.wav");
}

TEST_F(GatherMediaTest, WhatIsNoRegularFileIsNeverCopiedAndKeepsItsPath)
{
    const std::string pipe = media.Join("a.wav");
    // Opening a named pipe for reading waits for a writer, and there is none. An attempt to copy
    // it would hang the test, so the kind of file has to be checked before it is opened.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto* layer = new AudioLayer;
    layer->fAudioFile = pipe.c_str();
    doc.AddLayer(layer);
    doc.GatherMedia(gathered.Path().c_str());
    EXPECT_EQ(layer->fAudioFile.Buffer(), pipe);
    // is_empty throws for a missing path, so this also needs the Audio folder to have been made
    // although nothing was copied into it.
    EXPECT_TRUE(std::filesystem::is_empty(gathered.Join("Audio")));
}

TEST_F(GatherMediaTest, EveryEffectOfTheDocumentsStylesGathersIntoTheFolder)
{
    std::vector<std::string> log;
    auto* style = new K_Style;
    style->fFillEffect1 = new RecordingEffect(log);
    style->fFillEffect2 = new RecordingEffect(log);
    style->fLineEffect = new RecordingEffect(log);
    doc.AddStyle(style);
    // A style on which no effect was set has to be passed over and adds nothing to the log.
    doc.AddStyle(new K_Style);
    doc.GatherMedia(gathered.Path().c_str());
    const std::string expected = gathered.Path() + " with document";
    // One entry for each of the two fill effects and the line effect; comparing the whole list
    // also catches an effect asked twice.
    EXPECT_EQ(log, (std::vector<std::string>{expected, expected, expected}));
}
