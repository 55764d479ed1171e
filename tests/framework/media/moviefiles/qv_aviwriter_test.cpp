#include "framework/media/moviefiles/qv_aviwriter.h"

#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "framework/graphics/images/qv_palette.h"
#include "platform/media/platform_sounddecoder.h"
#include "platform/system/platform_tempfile.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Carries data both ways between a test and the chooser: answer, cancel and watchedFolder are set
// by the test, while calls, proposed and watchedNames are filled in when the chooser runs.
struct ChooserLog {
    int calls = 0;
    AviCompressOptions proposed;
    AviCompressOptions answer;
    bool cancel = false;
    // When set, the names in this folder while the chooser is open.
    std::string watchedFolder;
    std::vector<std::string> watchedNames;
};
// LoggingChooser is a free function and finds its state here. The fixture's constructor starts
// each test with a fresh log.
ChooserLog gLog;

// Records the call and the proposed options before it looks at cancel, so a cancelled dialog is
// counted too. On cancel it returns false and leaves the options as they came.
bool LoggingChooser(AviCompressOptions& options, QV_Wnd*)
{
    gLog.calls++;
    gLog.proposed = options;
    if (!gLog.watchedFolder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(gLog.watchedFolder))
            gLog.watchedNames.push_back(entry.path().filename().string());
    }
    if (gLog.cancel)
        return false;
    options = gLog.answer;
    return true;
}

// Without the reset of the saved options, a compressor chosen in one test would be what the next
// test's dialog proposes. The destructor takes the chooser out again, so nothing after the fixture
// calls into gLog.
class QV_AviWriterTest : public ::testing::Test {
protected:
    QV_AviWriterTest()
    {
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        gLog = ChooserLog();
        SetAviCompressorChooser(LoggingChooser);
    }
    ~QV_AviWriterTest() override
    {
        SetAviCompressorChooser(nullptr);
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
    }

    // Chooses the compressor of that encoder and format in the next dialog.
    void Choose(const char* encoder, const char* pixelFormat = "", int32_t quality = -1)
    {
        gLog.answer.compressor = FindAviCompressor(encoder, pixelFormat);
        gLog.answer.quality = quality;
        // FindAviCompressor is taken to give a negative index for an unknown pair. A fatal
        // assertion in a helper leaves only the helper; the calling test is marked as failed but
        // runs on.
        ASSERT_GE(gLog.answer.compressor, 0) << encoder;
    }

    // Writes frames 0 ... count - 1 of PaintFrame, each at its own colour.
    void WriteFrames(QV_AviWriter& writer, int32_t width, int32_t height, int count)
    {
        // One image serves all frames and is repainted each time, so AddFrame has to be done with
        // the pixels when it returns. The count must stay below 128 for PaintFrame's colours.
        test::MovieTestImage image(width, height, 32);
        const QV_PixelBuffer& frame = image.buffer;
        for (int k = 0; k < count; ++k) {
            test::PaintFrame(frame, k);
            ASSERT_TRUE(writer.AddFrame(frame)) << k;
        }
    }

    test::TempFolder fFolder;
};

// A WAV file laid out chunk by chunk, with a LIST chunk before the format.
std::string WaveFile(int channels, int rate, int bits, const std::string& data, bool extraChunks)
{
    // Bytes are put together by hand, low byte first, so the result does not depend on the
    // machine's byte order. le32 is two le16 halves, the low one first.
    auto le16 = [](int v) { return std::string{ static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255) }; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at 11025 Hz a byte rate of 44100.
    // Zero bits give 0 for both, which a test below uses as an unusable format.
    int align = channels * bits / 8;
    std::string format = le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    std::string body = "WAVE";
    // The size says 5 but six bytes follow: a RIFF chunk of odd length is padded to an even one
    // and the pad byte is not counted. A parser that ignores this looks for the next tag one byte
    // too early.
    if (extraChunks)
        body += "LIST" + le32(5) + "INFOx" + std::string(1, '\0');
    body += "fmt " + le32(static_cast<uint32_t>(format.size())) + format;
    if (extraChunks)
        body += "fact" + le32(4) + le32(0);
    body += "data" + le32(static_cast<uint32_t>(data.size())) + data;
    // The RIFF size counts from "WAVE" on, without the tag and the size field themselves.
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

} // namespace

TEST_F(QV_AviWriterTest, WritesAStreamAtWholeFramesPerSecondWithEveryFrameAKeyFrame)
{
    std::string path = fFolder.Join("movie.avi");
    Choose("mjpeg", "", 9500);
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 12, 6, AviFrameFormat{ 24, 16, 32 }, nullptr, false), 0);
    EXPECT_EQ(gLog.calls, 1);
    WriteFrames(writer, 24, 16, 6);
    EXPECT_EQ(writer.NextFrame(), 6);
    ASSERT_TRUE(writer.Close());

    std::string file = test::ReadFile(path);
    // An AVI stream's frame rate is rate / scale. These fields lie 20 and 24 bytes into the stream
    // header's body, and 12 / 1 is the exact whole rate.
    EXPECT_EQ(test::RiffField(file, "strh", 20), 1u) << "scale";
    EXPECT_EQ(test::RiffField(file, "strh", 24), 12u) << "rate";
    test::VideoStreamFacts facts = test::ReadVideoStreamFacts(path);
    EXPECT_EQ(facts.codec, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(facts.keyFrames, std::vector<bool>(6, true));

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    EXPECT_NE(movie.fAviReader, nullptr);
    EXPECT_EQ(movie.Width(), 24);
    EXPECT_EQ(movie.Height(), 16);
    EXPECT_EQ(movie.FrameCount(), 6);
    EXPECT_FLOAT_EQ(movie.FrameRate(), 12.0f);
    test::MovieTestImage image(24, 16, 32);
    const QV_PixelBuffer& target = image.buffer;
    // The order goes forwards and then back from 5 to 3, so frames must be reachable by number and
    // not only in sequence. Motion JPEG loses a little colour: FrameNumberOf absorbs small errors,
    // and red gets a tolerance of 6.
    for (int k : { 0, 5, 3 }) {
        ASSERT_TRUE(movie.ReadFrame(target, k));
        EXPECT_EQ(test::FrameNumberOf(target.PixelAt(11, 7)), k);
        EXPECT_NEAR(target.PixelAt(3, 3)[2], 90, 6);
    }
}

TEST_F(QV_AviWriterTest, TheMovieWriterRoundsTheFrameRate)
{
    std::string path = fFolder.Join("ntsc.avi");
    test::MovieTestImage frame(8, 8);
    QV_MovieWriter writer;
    ASSERT_EQ(writer.Open(frame.image, path.c_str(), 29.97f, 2, MOVIE_AVI, nullptr, false), 0);
    ASSERT_NE(writer.fAviWriter, nullptr);
    EXPECT_TRUE(writer.AddFrame(frame.buffer));
    // An empty path means there is no sound to add, which counts as success.
    EXPECT_TRUE(writer.AddAudioTrack(""));
    EXPECT_TRUE(writer.Close());
    std::string file = test::ReadFile(path);
    EXPECT_EQ(test::RiffField(file, "strh", 20), 1u);
    // 29.97 is rounded to 30 over a scale of 1, not stored as a fraction.
    EXPECT_EQ(test::RiffField(file, "strh", 24), 30u);
    EXPECT_EQ(writer.Open(frame.image, path.c_str(), 24, 2, 2, nullptr, true), -1) << "no such movie kind";
}

TEST_F(QV_AviWriterTest, ACompressorThatRefuses32BitFramesGetsThemAt24Bits)
{
    std::string path = fFolder.Join("zlib.avi");
    Choose("zlib");
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 24, 3, AviFrameFormat{ 8, 6, 32 }, nullptr, false), 0);
    EXPECT_EQ(gLog.calls, 1) << "the retry does not ask again";
    QV_PixelBuffer conversion;
    // The conversion image shows which depth the compressor accepted: 24, after the 32-bit attempt
    // was refused.
    ASSERT_EQ(writer.ConversionImage().GetPixelBuffer(conversion), 0);
    EXPECT_EQ(conversion.depth, 24);
    WriteFrames(writer, 8, 6, 3);
    ASSERT_TRUE(writer.Close());

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    test::MovieTestImage image(8, 6, 32);
    const QV_PixelBuffer& target = image.buffer;
    ASSERT_TRUE(movie.ReadFrame(target, 2));
    const uint8_t* pixel = target.PixelAt(5, 4);
    // zlib loses nothing, so frame 2 comes back exactly: blue 2 * 2 = 4, green 255 - 4 = 251, red
    // 90. The file holds no alpha at 24 bits, and the read fills it with 255.
    EXPECT_EQ(pixel[0], 4);
    EXPECT_EQ(pixel[1], 251);
    EXPECT_EQ(pixel[2], 90);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(QV_AviWriterTest, ACompressorFor256ColoursGetsDitheredDefaultPaletteFrames)
{
    std::string path = fFolder.Join("palette.avi");
    Choose("rawvideo", "pal8");
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 10, 1, AviFrameFormat{ 4, 4, 32 }, nullptr, false), 0);
    QV_PixelBuffer conversion;
    ASSERT_EQ(writer.ConversionImage().GetPixelBuffer(conversion), 0);
    EXPECT_EQ(conversion.depth, 8);

    // A frame of one palette colour survives exactly.
    uint32_t color = DefaultPalette().Colors()[200];
    test::MovieTestImage image(4, 4, 32);
    const QV_PixelBuffer& frame = image.buffer;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* pixel = frame.PixelAt(x, y);
            pixel[0] = color & 255;
            pixel[1] = color >> 8 & 255;
            pixel[2] = color >> 16 & 255;
            // Starts at 0 so that the check after AddFrame can tell that the writer changed it.
            // AddFrame writes to the caller's own pixels here, which matters to anyone who still
            // needs the frame's alpha.
            pixel[3] = 0;
        }
    }
    ASSERT_TRUE(writer.AddFrame(frame));
    EXPECT_EQ(frame.PixelAt(0, 0)[3], 255) << "the frame's alpha is made solid for the conversion";
    ASSERT_TRUE(writer.Close());

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    test::MovieTestImage back(4, 4, 32);
    const QV_PixelBuffer& target = back.buffer;
    ASSERT_TRUE(movie.ReadFrame(target, 0));
    EXPECT_EQ(target.PixelAt(2, 1)[0], color & 255);
    EXPECT_EQ(target.PixelAt(2, 1)[1], color >> 8 & 255);
    EXPECT_EQ(target.PixelAt(2, 1)[2], color >> 16 & 255);
}

TEST_F(QV_AviWriterTest, TheChoiceIsRememberedAndACancelledChooserHasAResultOfItsOwnAndLeavesNoFile)
{
    std::string path = fFolder.Join("chosen.avi");
    Choose("huffyuv", "", 5000);
    {
        QV_AviWriter writer;
        ASSERT_EQ(writer.Open(path.c_str(), 24, 1, AviFrameFormat{ 8, 8, 32 }, nullptr, false), 0);
        EXPECT_EQ(gLog.proposed.compressor, 0) << "the first chooser starts from Motion JPEG";
        EXPECT_TRUE(SavedAviOptionsHeld);
        EXPECT_EQ(SavedAviOptions.compressor, FindAviCompressor("huffyuv", ""));
        EXPECT_EQ(SavedAviOptions.quality, 5000);
    }
    {
        QV_AviWriter writer;
        // The last argument asks for the saved options, so the chooser stays closed and the count
        // remains 1 from the first writer.
        ASSERT_EQ(writer.Open(path.c_str(), 24, 1, AviFrameFormat{ 8, 8, 32 }, nullptr, true), 0);
        EXPECT_EQ(gLog.calls, 1) << "saved options are used without asking";
        writer.Close();
        // No frame was added, yet the closed file already names the codec of its video stream.
        EXPECT_EQ(test::ReadVideoStreamFacts(path).codec, AV_CODEC_ID_HUFFYUV);
    }
    std::string cancelled = fFolder.Join("cancelled.avi");
    gLog.cancel = true;
    QV_AviWriter writer;
    // Cancelling has its own result, apart from MOVIE_OPEN_FAILED, so a caller can tell a change
    // of mind from an error.
    EXPECT_EQ(writer.Open(cancelled.c_str(), 24, 1, AviFrameFormat{ 8, 8, 32 }, nullptr, false), MOVIE_OPEN_CANCELLED);
    EXPECT_EQ(gLog.proposed.compressor, FindAviCompressor("huffyuv", "")) << "the chooser starts from the last choice";
    EXPECT_FALSE(test::ReadFile(cancelled).size());
    EXPECT_FALSE(writer.AddFrame(QV_PixelBuffer()));

    // The movie writer passes the cancel on; a folder that does not exist is a failure.
    test::MovieTestImage frame(8, 8, 32);
    QV_MovieWriter movie;
    EXPECT_EQ(movie.Open(frame.image, cancelled.c_str(), 24, 1, MOVIE_AVI, nullptr, false), MOVIE_OPEN_CANCELLED);
    gLog.cancel = false;
    EXPECT_EQ(movie.Open(frame.image, fFolder.Join("missing/x.avi").c_str(), 24, 1, MOVIE_AVI, nullptr, false),
              MOVIE_OPEN_FAILED);
    // Checks the whole folder: neither the cancelled opens nor the failed one may leave a file,
    // not even an empty one.
    EXPECT_EQ(fFolder.Entries(), std::vector<std::string>{ "chosen.avi" });
}

// The test movie goes to a new file of its own in the private temporary folder: a file or a
// link of the old fixed name in the user's folder is never touched.
TEST_F(QV_AviWriterTest, TestAviCompressorTriesTheChoiceInANewPrivateTemporaryFileAndRemovesOnlyThat)
{
    // Both variables must be set before the private folder is asked for, as its path is expected
    // below this test's tmp folder.
    test::ScopedEnv config("XDG_CONFIG_HOME", fFolder.Join("config").c_str());
    test::ScopedEnv temporary("TMPDIR", fFolder.Join("tmp").c_str());
    std::filesystem::create_directories(fFolder.Join("config/Quarnel"));
    std::filesystem::create_directories(fFolder.Join("tmp"));
    test::WriteFile(fFolder.Join("config/Quarnel/temp.avi"), "planted");
    test::WriteFile(fFolder.Join("precious"), "precious");
    std::filesystem::create_symlink(fFolder.Join("precious"), fFolder.Join("config/Quarnel/link.avi"));
    const std::string privateFolder = Platform::PrivateTempFolder(nullptr);
    // rfind with position 0 can only match at the start, so this is a test for a prefix.
    ASSERT_EQ(privateFolder.rfind(fFolder.Join("tmp/"), 0), 0u) << privateFolder;
    test::WriteFile(privateFolder + "/temp.avi", "planted");
    // The test movie is gone again when TestAviCompressor returns, so the chooser is the one place
    // from which its name can be seen. The file therefore has to exist before the dialog opens.
    gLog.watchedFolder = privateFolder;

    Choose("zlib");
    EXPECT_TRUE(TestAviCompressor(32, 24, nullptr));
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_TRUE(SavedAviOptionsHeld);
    EXPECT_EQ(SavedAviOptions.compressor, FindAviCompressor("zlib", ""));
    ASSERT_EQ(gLog.watchedNames.size(), 2u) << "the planted file and the test movie's own";
    // A directory iterator gives names in no fixed order. Sorted, "qv_temp_" comes before
    // "temp.avi".
    std::sort(gLog.watchedNames.begin(), gLog.watchedNames.end());
    EXPECT_EQ(gLog.watchedNames[0].rfind("qv_temp_", 0), 0u);
    // Only the length is compared, because the six characters between prefix and extension differ
    // from run to run.
    EXPECT_EQ(gLog.watchedNames[0].size(), std::string("qv_temp_123456.avi").size());
    EXPECT_EQ(gLog.watchedNames[1], "temp.avi");
    EXPECT_EQ(test::TempFolder::EntriesOf(privateFolder), std::vector<std::string>{ "temp.avi" })
        << "only the test movie went";
    EXPECT_EQ(test::ReadFile(privateFolder + "/temp.avi"), "planted");
    EXPECT_EQ(test::ReadFile(fFolder.Join("config/Quarnel/temp.avi")), "planted");
    EXPECT_EQ(test::ReadFile(fFolder.Join("precious")), "precious");

    gLog.cancel = true;
    EXPECT_FALSE(TestAviCompressor(32, 24, nullptr));
    EXPECT_FALSE(TestAviCompressor(0, 24, nullptr));
    EXPECT_EQ(test::TempFolder::EntriesOf(privateFolder), std::vector<std::string>{ "temp.avi" });
}

TEST_F(QV_AviWriterTest, AWaveFileBecomesTheSoundTrackWhereverItsChunksLie)
{
    std::string path = fFolder.Join("sound.avi");
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 10, 5, AviFrameFormat{ 8, 8, 32 }, nullptr, false), 0);
    WriteFrames(writer, 8, 8, 5);
    std::string data;
    // The samples run from -15000 to 499 * 61 - 15000 = 15439, which fits 16 bits. Neighbours
    // differ, so swapped channels or a shifted start would show in the comparison. The 500 values
    // are 250 stereo frames.
    for (int i = 0; i < 500; ++i) {
        int16_t sample = static_cast<int16_t>(i * 61 - 15000);
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    std::string wave = fFolder.Join("track.wav");
    test::WriteFile(wave, WaveFile(2, 11025, 16, data, true));
    // The sound comes after all frames. Adding it ends the picture part, so a later AddFrame is
    // refused, while Close is still called and succeeds.
    ASSERT_TRUE(writer.AddAudioTrack(wave.c_str()));
    EXPECT_FALSE(writer.AddFrame(QV_PixelBuffer())) << "the frames are complete once the sound is in";
    EXPECT_TRUE(writer.Close());

    Platform::DecodedSound sound;
    ASSERT_TRUE(Platform::DecodeSoundFile(path.c_str(), 100000, sound));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.sampleRate, 11025);
    ASSERT_EQ(sound.frames, 250) << "1000 data bytes of 16-bit stereo";
    // The samples must come back byte for byte, so the sound is stored uncompressed and no bytes
    // of the neighbouring chunks slip in.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sound.samples), 1000), data);
    Platform::FreeDecodedSound(sound);
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    EXPECT_EQ(movie.FrameCount(), 5);
}

TEST_F(QV_AviWriterTest, SoundThatIsNoUsableWaveIsRefused)
{
    std::string path = fFolder.Join("movie.avi");
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 10, 2, AviFrameFormat{ 8, 8, 32 }, nullptr, false), 0);
    WriteFrames(writer, 8, 8, 2);
    std::string noBits = fFolder.Join("nobits.wav");
    test::WriteFile(noBits, WaveFile(1, 8000, 0, std::string(100, 'x'), false));
    std::string notWave = fFolder.Join("track.aiff");
    // The content is a proper WAVE file; only the name differs, so the refusal rests on the
    // extension.
    test::WriteFile(notWave, WaveFile(1, 8000, 16, std::string(100, 'x'), false));
    std::string broken = fFolder.Join("broken.wav");
    test::WriteFile(broken, "RIFF\x04\0\0\0WAVEfmt \x10\0\0\0\x01\0");
    for (const std::string& sound : { noBits, notWave, broken, fFolder.Join("missing.wav") })
        EXPECT_FALSE(writer.AddAudioTrack(sound.c_str())) << sound;
    test::MovieTestImage image(8, 8, 32);
    const QV_PixelBuffer& frame = image.buffer;
    EXPECT_TRUE(writer.AddFrame(frame)) << "a refused sound leaves the movie open";
    EXPECT_TRUE(writer.Close());
    // One stream means that the refused sounds did not leave an empty sound track behind.
    EXPECT_EQ(test::ReadVideoStreamFacts(path).streams, 1);
}

TEST_F(QV_AviWriterTest, FramesThatDoNotReachAFullDiskAreReportedAndSoIsTheClose)
{
    std::string path = fFolder.Join("full.avi");
    Choose("rawvideo");
    QV_AviWriter writer;
    test::MovieTestImage image(64, 64, 32);
    // The results are kept outside the block and judged after the limit has ended.
    int written = 0;
    bool closed = true;
    {
        // Each uncompressed frame is 12 kB: the movie outgrows the limit within a few frames.
        test::FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.Active());
        ASSERT_EQ(writer.Open(path.c_str(), 12, 20, AviFrameFormat{ 64, 64, 32 }, nullptr, false), 0);
        for (int k = 0; k < 20; ++k) {
            test::PaintFrame(image.buffer, k);
            // 64 * 64 * 3 bytes are 12288, so the limit of 20000 has room for one frame but not
            // for two. The test asks only that some AddFrame reports the failure, not which one.
            written += writer.AddFrame(image.buffer) ? 1 : 0;
        }
        closed = writer.Close();
    }
    EXPECT_LT(written, 20);
    EXPECT_FALSE(closed);
}

TEST_F(QV_AviWriterTest, ASoundTrackThatCannotBeWrittenIsReportedAndTheMovieStaysAsItWas)
{
    // The same movie without sound, for what it looks like and how large it is.
    std::string plain = fFolder.Join("plain.avi");
    {
        QV_AviWriter writer;
        ASSERT_EQ(writer.Open(plain.c_str(), 10, 5, AviFrameFormat{ 8, 8, 32 }, nullptr, false), 0);
        WriteFrames(writer, 8, 8, 5);
        ASSERT_TRUE(writer.Close());
    }
    const std::string plainBytes = test::ReadFile(plain);
    std::string wave = fFolder.Join("track.wav");
    test::WriteFile(wave, WaveFile(1, 8000, 16, std::string(64000, '\x11'), false));

    std::string path = fFolder.Join("sound.avi");
    QV_AviWriter writer;
    // The last argument reuses the options saved by the first writer. Both movies then have the
    // same compressor and frames, which lets their bytes be compared.
    ASSERT_EQ(writer.Open(path.c_str(), 10, 5, AviFrameFormat{ 8, 8, 32 }, nullptr, true), 0);
    WriteFrames(writer, 8, 8, 5);
    bool added = true;
    {
        // Room for the finished frames, not for the movie rewritten with 64 kB of sound.
        test::FileSizeLimit limit(plainBytes.size() + 1000);
        ASSERT_TRUE(limit.Active());
        added = writer.AddAudioTrack(wave.c_str());
    }
    EXPECT_FALSE(added);
    // The failed sound must not spoil the movie: Close succeeds, and the file equals the one
    // written without sound, byte for byte.
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadFile(path), plainBytes);
    std::vector<std::string> entries = fFolder.Entries();
    std::sort(entries.begin(), entries.end());
    // The list also shows that no half-written copy of the movie stays in the folder after the
    // failure.
    EXPECT_EQ(entries, (std::vector<std::string>{ "plain.avi", "sound.avi", "track.wav" }));
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    EXPECT_EQ(movie.FrameCount(), 5);
}
