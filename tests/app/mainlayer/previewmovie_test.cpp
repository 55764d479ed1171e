/*
 * Runs PreviewMovie::Make on a small document and checks the outcome it returns, the movie file it
 * leaves and the path it hands to the desktop's opener. The fixture supplies the application, a
 * QuickTime that is present and a document of 12 frames; Recorder supplies the callback that Make
 * calls with the fraction done. The finished file is read back through QV_Movie and
 * ReadVideoStreamFacts, so size, frame count, codec and streams come from the file itself. The
 * remembered QuickTime compression is process-wide state, which is why the fixture resets it on
 * both sides of a test.
 */
#include "app/mainlayer/previewmovie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/system/platform_tempfile.h"
#include "tests/app/shell_fixture.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sound_fixtures.h"

namespace fs = std::filesystem;

namespace {

class PreviewMovieTest : public test::KavoHome {
protected:
    void SetUp() override
    {
        test::KavoHome::SetUp();
        // These two are globals that outlive the fixture, so a value left by an earlier test would
        // otherwise decide what Make starts from and has to put back.
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        fDoc.SetShape(720, 534);
        fDoc.SetFps(24.0f);
        fDoc.SetStartFrame(1);
        fDoc.SetEndFrame(12);
        // Three clearly different channel values, so that a frame read back with red and blue
        // exchanged could not pass the colour check.
        fDoc.SetBackCol(rgb_color{ 40, 120, 200, 255 });
    }
    void TearDown() override
    {
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        test::KavoHome::TearDown();
    }

    QV_App fApp;
    test::ScopedQuickTime fQuickTime { true };
    KavoDoc fDoc;
    std::vector<float> fProgress;
    // Returning false lets Make go on; true would stop it, as the stopping test does. The lambda
    // holds this, so it must not outlive the fixture.
    PreviewMovie::FrameStep Recorder()
    {
        return [this](float fraction) {
            fProgress.push_back(fraction);
            return false;
        };
    }
};

TEST_F(PreviewMovieTest, TheRangeIsTheDocumentsOrThePlayRange)
{
    // A pair of -1 means that no play range is set, so the document's own 1 to 12 is used; with 4
    // and 9 given, those win over the document.
    EXPECT_EQ(PreviewMovieRange(fDoc, -1, -1).start, 1);
    EXPECT_EQ(PreviewMovieRange(fDoc, -1, -1).end, 12);
    EXPECT_EQ(PreviewMovieRange(fDoc, 4, 9).start, 4);
    EXPECT_EQ(PreviewMovieRange(fDoc, 4, 9).end, 9);
    fDoc.SetEndFrame(0);
    EXPECT_EQ(PreviewMovieRange(fDoc, -1, -1).end, fDoc.AnimDuration()) << "an end below 1 means the animation's";
}

TEST_F(PreviewMovieTest, AHalfSizeSorensonMovieOfTheRangeIsWrittenAndOpened)
{
    PreviewMovie preview;
    ASSERT_EQ(preview.Make(fDoc, PreviewMovieRange(fDoc, -1, -1), nullptr, Recorder()), PreviewMovie::Outcome::kOpened);
    // Half of 720 x 534 is 360 x 267. Make must do its scaling without leaving the new size in the
    // open document.
    EXPECT_EQ(preview.Width(), 360);
    EXPECT_EQ(preview.Height(), 267);
    EXPECT_EQ(fDoc.Width(), 720) << "the open document keeps its size";

    const std::string path = preview.MoviePath().Buffer();
    // A find result of 0 means that the path begins with the private temporary folder, not merely
    // that it contains it.
    EXPECT_EQ(path.find(Platform::PrivateTempFolder(nullptr)), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".mov");
    EXPECT_EQ(Platform::FileMode(path.c_str()), 0600);
    EXPECT_EQ(OpenedPaths(), std::vector<std::string>{ path });

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    EXPECT_EQ(movie.Width(), 360);
    EXPECT_EQ(movie.Height(), 267);
    // Both ends of the range count: frames 1 to 12 make 12 pictures.
    EXPECT_EQ(movie.FrameCount(), 12);
    EXPECT_NEAR(movie.FrameRate(), 24.0f, 0.01f);
    EXPECT_EQ(test::ReadVideoStreamFacts(path).codec, AV_CODEC_ID_SVQ1);
    EXPECT_EQ(test::ReadVideoStreamFacts(path).streams, 1) << "no sound layer, no sound track";
    test::MovieTestImage frame(360, 267);
    // Frame indices start at 0, so 11 is the last of the 12 frames, and reading it shows that the
    // movie is complete to its end.
    ASSERT_TRUE(movie.ReadFrame(frame.buffer, 11));
    // The buffer's bytes run blue, green, red, so index 2 is compared with the red 40. The margin
    // of 24 allows for the lossy codec.
    const uint8_t* pixel = frame.buffer.PixelAt(180, 130);
    EXPECT_NEAR(pixel[2], 40, 24) << "the document's background";
    EXPECT_NEAR(pixel[1], 120, 24);
    EXPECT_NEAR(pixel[0], 200, 24);

    ASSERT_EQ(fProgress.size(), 12u);
    EXPECT_FLOAT_EQ(fProgress[0], 1.0f / 12);
    EXPECT_FLOAT_EQ(fProgress[5], 6.0f / 12);
    EXPECT_FLOAT_EQ(fProgress.back(), 1.0f);
}

TEST_F(PreviewMovieTest, APlayRangeAndASoundLayerGiveAShorterMovieWithSound)
{
    const std::string sound = fTemp.Path() + "/tone.wav";
    // 44100 mono samples of a constant 0.25, which is one second at 44100 Hz.
    ASSERT_TRUE(test::WriteSoundFile(sound, 44100, 1, std::vector<float>(44100, 0.25f)));
    auto* layer = new AudioLayer;
    ASSERT_EQ(layer->SetAudioFile(sound.c_str(), false), 0);
    fDoc.AddLayer(layer);

    PreviewMovie preview;
    ASSERT_EQ(preview.Make(fDoc, PreviewMovieRange(fDoc, 3, 8), nullptr, Recorder()), PreviewMovie::Outcome::kOpened);
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(preview.MoviePath().Buffer()));
    // Frames 3 to 8 with both ends make 6. Progress is a share of that range, so the first step
    // reports 1/6 and not a value based on the document's frame number.
    EXPECT_EQ(movie.FrameCount(), 6);
    EXPECT_EQ(test::ReadVideoStreamFacts(preview.MoviePath().Buffer()).streams, 2) << "video and sound";
    EXPECT_FLOAT_EQ(fProgress.front(), 1.0f / 6);
    // The soundtrack's temporary file is gone; only the movie stays.
    for (const auto& entry : fs::directory_iterator(Platform::PrivateTempFolder(nullptr)))
        EXPECT_EQ(entry.path().extension(), ".mov") << entry.path();
}

TEST_F(PreviewMovieTest, StoppingKeepsTheFramesSoFarAndOpensNothing)
{
    PreviewMovie preview;
    // The fraction is stored before the size is compared, so the third call returns true with
    // three frames already written. The movie must still be closed properly, since it is opened
    // and counted below.
    const auto stopAtThree = [this](float fraction) {
        fProgress.push_back(fraction);
        return fProgress.size() == 3;
    };
    ASSERT_EQ(preview.Make(fDoc, PreviewMovieRange(fDoc, -1, -1), nullptr, stopAtThree),
              PreviewMovie::Outcome::kCancelled);
    EXPECT_TRUE(OpenedPaths().empty());
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(preview.MoviePath().Buffer()));
    EXPECT_EQ(movie.FrameCount(), 3);
}

TEST_F(PreviewMovieTest, TheCompressionInForceIsPutBackExactly)
{
    // keys says whether the user settings hold a compression beforehand, remembered whether the
    // global copy counts as held. Make has to leave either state as it found it, including the
    // absence of the keys.
    struct Case {
        const char* name;
        bool keys;
        bool remembered;
    };
    for (const Case& c : { Case{ "no keys", false, false }, Case{ "keys", true, false }, Case{ "remembered", true, true } }) {
        // The application lives through all three passes, so the keys of the previous pass are
        // removed first.
        fApp.fUserSettings.RemoveName("qtCodec");
        fApp.fUserSettings.RemoveName("qtDepth");
        fApp.fUserSettings.RemoveName("qtQuality");
        if (c.keys) {
            fApp.fUserSettings.Set("qtCodec", static_cast<int32_t>(QtFourCharCode("png ")));
            fApp.fUserSettings.Set("qtDepth", 32);
            fApp.fUserSettings.Set("qtQuality", 4);
        }
        QtCompressionSettings remembered;
        remembered.codec = QtFourCharCode("rle ");
        // The codec is set even when the held flag is false, so the check at the end shows that
        // the value is put back along with the flag.
        SavedQtSettings = remembered;
        SavedQtSettingsHeld = c.remembered;

        PreviewMovie preview;
        ASSERT_EQ(preview.Make(fDoc, PreviewMovieRange(fDoc, 1, 2), nullptr, nullptr), PreviewMovie::Outcome::kOpened)
            << c.name;
        EXPECT_EQ(test::ReadVideoStreamFacts(preview.MoviePath().Buffer()).codec, AV_CODEC_ID_SVQ1) << c.name;

        int32_t value = 0;
        EXPECT_EQ(fApp.fUserSettings.FindInt("qtCodec", value), c.keys) << c.name;
        if (c.keys) {
            EXPECT_EQ(fApp.fUserSettings.GetInt("qtCodec"), static_cast<int32_t>(QtFourCharCode("png "))) << c.name;
            EXPECT_EQ(fApp.fUserSettings.GetInt("qtDepth"), 32) << c.name;
            EXPECT_EQ(fApp.fUserSettings.GetInt("qtQuality"), 4) << c.name;
        } else {
            EXPECT_FALSE(fApp.fUserSettings.FindInt("qtDepth", value)) << c.name;
            EXPECT_FALSE(fApp.fUserSettings.FindInt("qtQuality", value)) << c.name;
        }
        EXPECT_EQ(SavedQtSettingsHeld, c.remembered) << c.name;
        EXPECT_EQ(SavedQtSettings.codec, QtFourCharCode("rle ")) << c.name;
    }
}

TEST_F(PreviewMovieTest, NothingIsMadeWithoutQuickTimeOrARange)
{
    PreviewMovie preview;
    // A start of 5 after an end of 4 is an empty range, refused here while QuickTime is still
    // present; the second call has a good range but no QuickTime.
    EXPECT_EQ(preview.Make(fDoc, PreviewRange{ 5, 4 }, nullptr, nullptr), PreviewMovie::Outcome::kNotMade);
    test::ScopedQuickTime none(false);
    EXPECT_EQ(preview.Make(fDoc, PreviewRange{ 1, 12 }, nullptr, nullptr), PreviewMovie::Outcome::kNotMade);
    EXPECT_TRUE(OpenedPaths().empty());
    EXPECT_TRUE(preview.MoviePath().IsEmpty());
}

TEST_F(PreviewMovieTest, AMovieThatCannotBeWrittenWholeIsNeitherOpenedNorKept)
{
    // Room for the start of the file only, as on a full disk.
    test::FileSizeLimit limit(2048);
    PreviewMovie preview;
    // Recorder is not needed here: the failure comes from the file limit, and a null callback is
    // accepted. The partly written file has to be gone once Make returns.
    EXPECT_EQ(preview.Make(fDoc, PreviewMovieRange(fDoc, -1, -1), nullptr, nullptr), PreviewMovie::Outcome::kFailed);
    EXPECT_TRUE(OpenedPaths().empty());
    EXPECT_FALSE(fs::exists(preview.MoviePath().Buffer()));
}

} // namespace
