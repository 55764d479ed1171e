/*
 * Writes small QuickTime movies into a temporary folder and reads them back, to check codecs,
 * frame times, pixels, sound and error results. The compression dialog is replaced by a function
 * that logs what it was offered and answers from a script, so a test first sets that script, then
 * opens a writer, adds frames and closes it. The log, the remembered compression settings and the
 * chooser hook are globals; the fixture resets them around each test, because a remembered codec
 * would otherwise carry over into the next one. Pixel checks rely on painted frames whose colours
 * change with the frame number.
 */
#include "framework/media/moviefiles/qv_qtwriter.h"

#include "framework/core/application/qv_app.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "framework/media/moviefiles/qv_qtreader.h"
#include "platform/media/platform_sounddecoder.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Both the record of what the dialog was offered and the script for its reply. With neither flag
// set the proposal is accepted unchanged.
struct ChooserLog {
    int calls = 0;
    QtCompressionSettings proposed;
    bool cancel = false;
    bool replace = false;
    QtCompressionSettings answer;
};
ChooserLog gLog;

bool LoggingChooser(QtCompressionSettings& settings, QV_Wnd*)
{
    gLog.calls++;
    // Copied before any replacement, so proposed holds what the caller offered and not the
    // scripted answer.
    gLog.proposed = settings;
    // Cancel is tested first and therefore wins even when Choose has set a replacement; the
    // settings are then left untouched.
    if (gLog.cancel)
        return false;
    if (gLog.replace)
        settings = gLog.answer;
    return true;
}

class QV_QtWriterTest : public ::testing::Test {
protected:
    QV_QtWriterTest() : fQuickTime(true)
    {
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        gLog = ChooserLog();
        SetQtCompressionChooser(LoggingChooser);
        // The fixture's frame is a buffer taken from fImage, so the image has to live as long as
        // fFrame is in use. Tests that read back allocate the same 16 by 8 size.
        fImage.Allocate(16, 8, 32);
        fImage.GetPixelBuffer(fFrame);
    }
    ~QV_QtWriterTest() override
    {
        SetQtCompressionChooser(nullptr);
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
    }

    // Scripts the answer for the dialogs that follow; it opens nothing itself. The frame rate and
    // key frame rate of the answer stay at their defaults, and both quality fields get the same
    // value.
    void Choose(uint32_t codec, int32_t depth = 24, int32_t quality = kQtQualityHigh)
    {
        gLog.replace = true;
        gLog.answer.codec = codec;
        gLog.answer.depth = depth;
        gLog.answer.quality = quality;
        gLog.answer.temporalQuality = quality;
    }

    // Writes count frames of PaintFrame at fps; false when any step fails.
    bool WriteMovie(const std::string& path, float fps, int count, uint8_t alpha = 255)
    {
        QV_QtWriter writer;
        // Passing false for useSaved brings up the chooser on each call, which is how a preceding
        // Choose takes effect.
        if (writer.Open(fFrame, path.c_str(), fps, false) != 0)
            return false;
        for (int k = 0; k < count; ++k) {
            // The one shared buffer is repainted for each frame, so it has to be added before the
            // next paint overwrites it.
            test::PaintFrame(fFrame, k, alpha);
            if (!writer.AddFrame(fFrame))
                return false;
        }
        return writer.Close();
    }

    test::ScopedQuickTime fQuickTime;
    test::TempFolder fFolder;
    QV_PlatformImage fImage;
    QV_PixelBuffer fFrame;
};

} // namespace

TEST_F(QV_QtWriterTest, FramesLastWholeSixHundredthsOfASecond)
{
    struct Case {
        float fps;
        // The expected length is 600 divided by the rate, as a whole number: 600 / 24 = 25, 600 /
        // 12 = 50, and 600 / 29.97 = 20.02 becomes 20, the same as for 30.
        int32_t duration;
    } cases[] = { { 24.0f, 25 }, { 29.97f, 20 }, { 30.0f, 20 }, { 12.0f, 50 } };
    for (const Case& c : cases) {
        std::string path = fFolder.Join("rate.mov");
        QV_QtWriter writer;
        ASSERT_EQ(writer.Open(fFrame, path.c_str(), c.fps, true), 0) << c.fps;
        EXPECT_EQ(writer.FrameDuration(), c.duration) << c.fps;
        writer.AddFrame(fFrame);
        writer.AddFrame(fFrame);
        ASSERT_TRUE(writer.Close());
        test::VideoStreamFacts facts = test::ReadVideoStreamFacts(path);
        EXPECT_EQ(facts.timeBaseNumerator, 1);
        EXPECT_EQ(facts.timeBaseDenominator, 600);
        // Both frames are compared, so the last one, which has no successor to mark its end, must
        // carry the full length too.
        EXPECT_EQ(facts.durations, (std::vector<int64_t>{ c.duration, c.duration })) << c.fps;
        EXPECT_EQ(facts.title, "Created in Kavo");
    }
}

TEST_F(QV_QtWriterTest, AnimationKeepsEveryPixelWithItsAlpha)
{
    // 32 bits are chosen because the alpha value of 77 has to survive the round trip; Choose would
    // otherwise ask for 24.
    Choose(QtFourCharCode("rle "), 32);
    std::string path = fFolder.Join("animation.mov");
    ASSERT_TRUE(WriteMovie(path, 24, 5, 77));
    EXPECT_EQ(test::ReadVideoStreamFacts(path).codec, AV_CODEC_ID_QTRLE);

    QV_QtReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.fFrameCount, 5);
    EXPECT_FLOAT_EQ(reader.fFramesPerSecond, 24.0f);
    test::MovieTestImage image(16, 8, 32);
    const QV_PixelBuffer& target = image.buffer;
    ASSERT_TRUE(reader.ReadFrame(3, target));
    const uint8_t* pixel = target.PixelAt(15, 7);
    // The expected bytes follow the frame number k as 2k, 255 - 2k and a constant 90: frame 3
    // gives 6, 249 and 90. They are compared exactly, since this codec loses nothing.
    EXPECT_EQ(pixel[0], 6);
    EXPECT_EQ(pixel[1], 249);
    EXPECT_EQ(pixel[2], 90);
    EXPECT_EQ(pixel[3], 77);
    // Frame numbers wrap, and -1 reads the first frame.
    ASSERT_TRUE(reader.ReadFrame(-1, target));
    EXPECT_EQ(reader.fFrame, 0);
    EXPECT_EQ(target.PixelAt(0, 0)[0], 0);
    ASSERT_TRUE(reader.ReadFrame(7, target));
    // The movie has 5 frames, so 7 wraps to 7 - 5 = 2.
    EXPECT_EQ(reader.fFrame, 2);
}

TEST_F(QV_QtWriterTest, EachCodecIsWrittenWithItsEncoder)
{
    struct Case {
        const char* code;
        uint32_t fourCharCode;
        AVCodecID codec;
        // How far a channel may be off after decoding. PNG is lossless and gets 0; the other three
        // are lossy and get a margin.
        int tolerance;
    } cases[] = {
        { "jpeg", QtFourCharCode("jpeg"), AV_CODEC_ID_MJPEG, 8 },
        { "png", QtFourCharCode("png "), AV_CODEC_ID_PNG, 0 },
        { "avc1", QtFourCharCode("avc1"), AV_CODEC_ID_H264, 10 },
        { "mp4v", QtFourCharCode("mp4v"), AV_CODEC_ID_MPEG4, 10 },
    };
    for (const Case& c : cases) {
        const char* code = c.code;
        // The highest quality of the scale keeps the lossy codecs within their margins.
        Choose(c.fourCharCode, 24, kQtQualityMax);
        std::string path = fFolder.Join(std::string(code) + ".mov");
        ASSERT_TRUE(WriteMovie(path, 24, 3)) << code;
        EXPECT_EQ(test::ReadVideoStreamFacts(path).codec, c.codec) << code;
        QV_Movie movie;
        ASSERT_TRUE(movie.Open(path.c_str())) << code;
        test::MovieTestImage image(16, 8, 32);
        const QV_PixelBuffer& target = image.buffer;
        // QV_Movie takes the target first and the frame second, the reverse of QV_QtReader. Frame
        // 2 is the last of three, with expected channels 4, 251 and 90.
        ASSERT_TRUE(movie.ReadFrame(target, 2)) << code;
        EXPECT_NEAR(target.PixelAt(8, 4)[0], 4, c.tolerance) << code;
        EXPECT_NEAR(target.PixelAt(8, 4)[1], 251, c.tolerance) << code;
        EXPECT_NEAR(target.PixelAt(8, 4)[2], 90, c.tolerance) << code;
    }
}

TEST_F(QV_QtWriterTest, TheFirstDialogProposesMpeg4At24BitsAndQualityStepThree)
{
    // The application object holds the user settings the choice is stored in, so it has to exist
    // before the movie is written.
    QV_App app;
    std::string path = fFolder.Join("first.mov");
    ASSERT_TRUE(WriteMovie(path, 24, 1));
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_EQ(gLog.proposed.codec, QtFourCharCode("mp4v"));
    EXPECT_EQ(gLog.proposed.depth, 24);
    EXPECT_EQ(gLog.proposed.quality, 768);
    // The rate is fixed point with 16 fraction bits, so 24 frames per second is 24 * 65536 =
    // 1572864.
    EXPECT_EQ(gLog.proposed.frameRate, 24 << 16);
    // The four characters are packed with the first in the highest byte: 0x6D703476 is 1836070006.
    EXPECT_EQ(app.fUserSettings.GetInt("qtCodec"), 1836070006) << "mp4v as a decimal number";
    EXPECT_EQ(app.fUserSettings.GetInt("qtDepth"), 24);
    // The settings keep the step from 0 to 5, not the quality value: 768 is stored as 3.
    EXPECT_EQ(app.fUserSettings.GetInt("qtQuality"), 3);
}

TEST_F(QV_QtWriterTest, ChoosingInAdvanceProposesStepTwoAndStoresTheChoice)
{
    QV_App app;
    Choose(QtFourCharCode("rle "), 32, kQtQualityLossless);
    ASSERT_TRUE(ChooseQuickTimeCompressor());
    // The log holds the offer made before the scripted answer replaced it, hence 512 here although
    // lossless was chosen.
    EXPECT_EQ(gLog.proposed.quality, 512);
    EXPECT_EQ(gLog.proposed.frameRate, 24 << 16);
    EXPECT_EQ(app.fUserSettings.GetInt("qtCodec"), static_cast<int32_t>(QtFourCharCode("rle ")));
    EXPECT_EQ(app.fUserSettings.GetInt("qtDepth"), 32);
    EXPECT_EQ(app.fUserSettings.GetInt("qtQuality"), 5);
    ASSERT_TRUE(SavedQtSettingsHeld);

    // The next dialog starts from the remembered settings; a writer with useSaved asks nothing.
    gLog.replace = false;
    ASSERT_TRUE(ChooseQuickTimeCompressor());
    EXPECT_EQ(gLog.proposed.codec, QtFourCharCode("rle "));
    EXPECT_EQ(gLog.proposed.quality, kQtQualityLossless);
    QV_QtWriter writer;
    ASSERT_EQ(writer.Open(fFrame, fFolder.Join("saved.mov").c_str(), 24, true), 0);
    // The two calls are the two advance choices; opening the writer with useSaved added none.
    EXPECT_EQ(gLog.calls, 2);

    gLog.cancel = true;
    EXPECT_FALSE(ChooseQuickTimeCompressor());
    test::ScopedQuickTime none(false);
    EXPECT_FALSE(ChooseQuickTimeCompressor());
}

// What the QuickTime dialog lists: Animation first, every codec one the mov container takes,
// and 32 bits only for those that keep alpha.
TEST_F(QV_QtWriterTest, TheCodecListStartsWithAnimationAndKnowsWhichKeepAlpha)
{
    // The lines below dereference entries of the list, so a list that is too short must end the
    // test here.
    ASSERT_GE(CountQtCodecs(), 4);
    EXPECT_STREQ(QtCodecAt(0)->name, "Animation");
    EXPECT_EQ(QtCodecAt(-1), nullptr);
    EXPECT_EQ(QtCodecAt(CountQtCodecs()), nullptr);
    EXPECT_EQ(FindQtCodec(QtFourCharCode("zzzz")), -1);
    for (int32_t i = 0; i < CountQtCodecs(); ++i) {
        EXPECT_TRUE(Platform::ContainerTakesEncoder("mov", QtCodecAt(i)->encoder)) << QtCodecAt(i)->name;
        // Looking up each entry's code must lead back to its own index, which also proves that no
        // two entries share a code.
        EXPECT_EQ(FindQtCodec(QtCodecAt(i)->code), i);
    }
    const struct {
        // Four characters and the terminating zero; the blank in "rle " and "png " is part of the
        // code.
        char code[5];
        const char* name;
        bool alpha;
    } cases[] = { { "rle ", "Animation", true },
                  { "png ", "PNG", true },
                  { "jpeg", "Photo-JPEG", false },
                  { "avc1", "H.264", false },
                  { "mp4v", "MPEG-4 Video", false } };
    for (const auto& c : cases) {
        const int32_t index = FindQtCodec(QtFourCharCode(c.code));
        // An unknown code gives -1, for which QtCodecAt returns null, so the test must stop before
        // the entry is dereferenced.
        ASSERT_GE(index, 0) << c.name;
        EXPECT_STREQ(QtCodecAt(index)->name, c.name);
        EXPECT_EQ(QtCodecKeepsAlpha(*QtCodecAt(index)), c.alpha) << c.name;
    }
}

TEST_F(QV_QtWriterTest, SettingsKeysAreReadWhenNothingIsRemembered)
{
    QV_App app;
    app.fUserSettings.Set("qtCodec", static_cast<int32_t>(QtFourCharCode("png ")));
    app.fUserSettings.Set("qtDepth", 32);
    // Deliberately out of range: the quality passed to ReadQtSettingsKeys has to come back
    // instead, while codec and depth are still taken from the keys.
    app.fUserSettings.Set("qtQuality", 9);
    QtCompressionSettings settings = ReadQtSettingsKeys(kQtQualityNormal);
    EXPECT_EQ(settings.codec, QtFourCharCode("png "));
    EXPECT_EQ(settings.depth, 32);
    EXPECT_EQ(settings.quality, 512) << "a step outside 0 ... 5 keeps the default";
    app.fUserSettings.Set("qtQuality", 4);
    EXPECT_EQ(ReadQtSettingsKeys(kQtQualityNormal).quality, 1023);

    struct Step {
        int32_t quality;
        // The first six rows are the exact values of steps 0 to 5. The last two, 600 and -5, match
        // no step and both give 2.
        int32_t step;
    } steps[] = { { 0, 0 }, { 256, 1 }, { 512, 2 }, { 768, 3 }, { 1023, 4 }, { 1024, 5 }, { 600, 2 }, { -5, 2 } };
    for (const Step& s : steps)
        EXPECT_EQ(QtQualityStep(s.quality), s.step) << s.quality;
}

TEST_F(QV_QtWriterTest, HTwoSixtyFourKeepsNoTemporalQualityOrKeyFrameRate)
{
    // Choose fills in a temporal quality as well, so the zero expected below shows that it was
    // cleared after the dialog.
    Choose(QtFourCharCode("avc1"));
    ASSERT_TRUE(ChooseQuickTimeCompressor());
    EXPECT_EQ(SavedQtSettings.codec, QtFourCharCode("avc1"));
    EXPECT_EQ(SavedQtSettings.temporalQuality, 0);
    EXPECT_EQ(SavedQtSettings.keyFrameRate, 0);
}

TEST_F(QV_QtWriterTest, ACancelledDialogOrNoQuickTimeOpensNothingAndTheCancelHasAResultOfItsOwn)
{
    std::string path = fFolder.Join("cancelled.mov");
    gLog.cancel = true;
    QV_QtWriter writer;
    // Cancelling has its own result, apart from the -1 of a failed open, so a caller can tell a
    // user's decision from an error.
    EXPECT_EQ(writer.Open(fFrame, path.c_str(), 24, false), MOVIE_OPEN_CANCELLED);
    EXPECT_FALSE(writer.AddFrame(fFrame));
    {
        QV_MovieWriter movieWriter;
        EXPECT_EQ(movieWriter.Open(fImage, path.c_str(), 24, 1, MOVIE_QUICKTIME, nullptr, false), MOVIE_OPEN_CANCELLED);
    }
    gLog.cancel = false;
    {
        QV_MovieWriter movieWriter;
        // The dialog accepts again by now, so the failure comes from the folder "missing", which
        // does not exist.
        EXPECT_EQ(movieWriter.Open(fImage, fFolder.Join("missing/x.mov").c_str(), 24, 1, MOVIE_QUICKTIME, nullptr,
                                   false),
                  MOVIE_OPEN_FAILED);
    }
    {
        test::ScopedQuickTime none(false);
        EXPECT_EQ(writer.Open(fFrame, path.c_str(), 24, false), -1);
        QV_MovieWriter movieWriter;
        EXPECT_EQ(movieWriter.Open(fImage, path.c_str(), 24, 1, MOVIE_QUICKTIME, nullptr, true), -1);
    }
    // None of the refused attempts may leave a file behind, not even an empty one.
    EXPECT_TRUE(fFolder.Entries().empty());
    Choose(QtFourCharCode("zzzz"));
    EXPECT_EQ(writer.Open(fFrame, path.c_str(), 24, false), -1) << "a codec no encoder makes";
    EXPECT_TRUE(fFolder.Entries().empty());
}

TEST_F(QV_QtWriterTest, ASoundLongerThanTheMovieIsCutAndAShorterOneKept)
{
    std::string longSound = fFolder.Join("long.wav");
    std::string shortSound = fFolder.Join("short.wav");
    // Three seconds of mono, 24000 samples, of which the one-second movie keeps 8000. The stereo
    // sound below has 4000 values, which is 2000 frames or a quarter second, and is not padded.
    ASSERT_TRUE(test::WriteSoundFile(longSound, 8000, 1, std::vector<float>(8000 * 3, 0.5f)));
    ASSERT_TRUE(test::WriteSoundFile(shortSound, 8000, 2, std::vector<float>(2 * 2000, -0.5f)));
    struct Case {
        std::string sound;
        int64_t frames;
    } cases[] = { { longSound, 8000 }, { shortSound, 2000 } };
    for (const Case& c : cases) {
        // 24 frames at 24 per second: one second.
        std::string path = fFolder.Join("with sound.mov");
        QV_MovieWriter writer;
        ASSERT_EQ(writer.Open(fImage, path.c_str(), 24, 24, MOVIE_QUICKTIME, nullptr, true), 0);
        for (int k = 0; k < 24; ++k)
            ASSERT_TRUE(writer.AddFrame(fFrame));
        // The sound is added after the last frame and before Close.
        ASSERT_TRUE(writer.AddAudioTrack(c.sound.c_str())) << c.sound;
        ASSERT_TRUE(writer.Close());
        Platform::DecodedSound sound;
        ASSERT_TRUE(Platform::DecodeSoundFile(path.c_str(), 1000000, sound));
        EXPECT_EQ(sound.frames, c.frames) << c.sound;
        // The decoded samples have to be released by the caller in each pass.
        Platform::FreeDecodedSound(sound);
        EXPECT_EQ(test::ReadVideoStreamFacts(path).durations.size(), 24u);
    }
    QV_QtWriter writer;
    ASSERT_EQ(writer.Open(fFrame, fFolder.Join("x.mov").c_str(), 24, true), 0);
    EXPECT_FALSE(writer.AddAudioTrack(""));
    EXPECT_FALSE(writer.AddAudioTrack(fFolder.Join("missing.wav").c_str()));
}

TEST_F(QV_QtWriterTest, TheReaderTakesMpegFourAndMpegFiles)
{
    struct Case {
        const char* name;
        const char* container;
        const char* encoder;
    } cases[] = { { "clip.mp4", "mp4", "mpeg4" }, { "clip.mpg", "mpeg", "mpeg1video" }, { "clip.mov", "mov", "png" } };
    for (const Case& c : cases) {
        // These movies are made directly with the platform writer, so the reader also meets
        // containers other than mov.
        Platform::MovieWriterSetup setup;
        setup.container = c.container;
        setup.encoder = c.encoder;
        setup.width = 16;
        setup.height = 16;
        setup.timeScale = 25;
        setup.quality = 100;
        std::string path = fFolder.Join(c.name);
        ASSERT_TRUE(test::WritePlatformMovie(path, setup, 10)) << c.name;
        QV_Movie movie;
        ASSERT_TRUE(movie.Open(path.c_str())) << c.name;
        EXPECT_NE(movie.fQtReader, nullptr);
        EXPECT_EQ(movie.FrameCount(), 10) << c.name;
        EXPECT_FLOAT_EQ(movie.FrameRate(), 25.0f) << c.name;
        test::MovieTestImage image(16, 16, 32);
        const QV_PixelBuffer& target = image.buffer;
        // The order goes forward, back and then to the last frame, so reading cannot rely on
        // frames being asked for in sequence.
        for (int k : { 6, 2, 9 }) {
            ASSERT_TRUE(movie.ReadFrame(target, k)) << c.name << " " << k;
            // The painted colour is turned back into a frame number; one step of error is allowed
            // for the lossy encoders.
            EXPECT_NEAR(test::FrameNumberOf(target.PixelAt(8, 8)), k, 1) << c.name;
        }
    }
}

TEST_F(QV_QtWriterTest, FramesAreDitheredInto8And16BitTargetsAndLeftOutOfOthers)
{
    Choose(QtFourCharCode("png "));
    std::string path = fFolder.Join("depths.mov");
    ASSERT_TRUE(WriteMovie(path, 24, 2));
    QV_QtReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    for (int depth : { 8, 16, 24 }) {
        test::MovieTestImage image(16, 8, depth);
        const QV_PixelBuffer& target = image.buffer;
        // Depths 8 and 16 must be filled, while 24 has to be refused with false.
        EXPECT_EQ(reader.ReadFrame(1, target), depth != 24) << depth;
    }
    // Without QuickTime the same file, just read successfully, must not open.
    test::ScopedQuickTime none(false);
    QV_QtReader closed;
    EXPECT_FALSE(closed.Open(path.c_str()));
}

TEST_F(QV_QtWriterTest, FramesThatDoNotReachAFullDiskAreReportedAndSoIsTheClose)
{
    Choose(QtFourCharCode("raw "));
    // The fixture's 16 by 8 frame would be too small here: 150 frames of 384 bytes are 57600
    // bytes, which could all sit in the library's block. At 64 by 64 they come to 1843200 bytes.
    QV_PlatformImage image;
    QV_PixelBuffer frame;
    ASSERT_EQ(image.Allocate(64, 64, 32), 0);
    image.GetPixelBuffer(frame);
    std::string path = fFolder.Join("full.mov");
    QV_QtWriter writer;
    int written = 0;
    bool closed = true;
    {
        // Each uncompressed frame is 12 kB, and the movie library writes them out in blocks
        // of up to a megabyte: 150 frames outgrow the limit well before the end.
        test::FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.Active());
        ASSERT_EQ(writer.Open(frame, path.c_str(), 24, false), 0);
        for (int k = 0; k < 150; ++k) {
            test::PaintFrame(frame, k);
            written += writer.AddFrame(frame) ? 1 : 0;
        }
        // Closing happens while the limit still applies, because data held back until then must
        // fail to reach the disk as well.
        closed = writer.Close();
    }
    // No exact count is expected, since frames are accepted for as long as they only fill the
    // block in memory.
    EXPECT_LT(written, 150);
    EXPECT_FALSE(closed);
}
