// The Video Upload dialog: the movie's name, the size and frame of its picture, the stand-in
// picture and a movie that cannot be opened.
#include "app/dialogs/videouploaddlog.h"

#include "app/application/kavoprefs.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/support/test_files.h"

#include <fstream>
#include <string>

namespace {

// Frame k is painted blue k * 20.
void WriteMovie(const std::string& path, int32_t width, int32_t height, int32_t frames)
{
    QV_AviWriter writer;
    // ASSERT macros only leave the function they stand in, so a failure here ends this helper and
    // records it, while the calling test goes on.
    ASSERT_EQ(writer.Open(path.c_str(), 12, frames, AviFrameFormat { width, height, 32 }, nullptr, true), 0);
    QV_BaseImage image;
    QV_PixelBuffer frame;
    ASSERT_EQ(image.Allocate(width, height, 32), 0);
    ASSERT_EQ(image.GetPixelBuffer(frame), 0);
    for (int32_t k = 0; k < frames; ++k) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* pixel = frame.PixelAt(x, y);
                // Bytes run blue, green, red, alpha. A byte holds k * 20 up to frame 12, which
                // gives 240; frame 13 would wrap to 4 and look like an early frame.
                pixel[0] = static_cast<uint8_t>(k * 20);
                pixel[1] = 100;
                pixel[2] = 50;
                pixel[3] = 255;
            }
        }
        ASSERT_TRUE(writer.AddFrame(frame));
    }
    // The movie is closed before the caller opens it by path for reading.
    ASSERT_TRUE(writer.Close());
}

// Refuses every image larger than the stand-in picture, as a full memory would.
class ShortOfMemory : public QV_BaseImage {
public:
    // Passes small sizes on to the real allocation and answers larger ones with a nonzero result,
    // the sign of failure here, since callers compare with 0.
    int Allocate(int width, int height, int depth) override
    {
        // The limit is on the area: 32 x 32 is 1024 pixels and passes, 33 x 32 is 1056 and is
        // refused.
        if (width * height > 32 * 32)
            return -1;
        return QV_BaseImage::Allocate(width, height, depth);
    }
};

class VideoUpload : public dialogtest::DialogTest {
protected:
    // The saved AVI options are global, so each test starts from default ones and TearDown puts
    // back what was there.
    void SetUp() override
    {
        DialogTest::SetUp();
        fSavedOptions = SavedAviOptions;
        fSavedHeld = SavedAviOptionsHeld;
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
    }
    void TearDown() override
    {
        SavedAviOptions = fSavedOptions;
        SavedAviOptionsHeld = fSavedHeld;
        // Set to empty rather than to its earlier value, because the path a test left here points
        // into its own folder.
        KavoPrefs::PreviousExportedMovie = "";
        DialogTest::TearDown();
    }
    AviCompressOptions fSavedOptions;
    bool fSavedHeld = false;
    test::TempFolder fFolder { "velmo_upload" };
};

} // namespace

TEST_F(VideoUpload, ThePictureFitsSixHundredFortyAndShowsTheFrameAQuarterIn)
{
    // The longer side is brought down to 640 and the other follows: 480 x 800 scales by 0.8 to 384
    // x 640. For 2000 x 2 the height would be 0.64, and 1 is expected. The frame is the count
    // divided by four, rounded down: 10 frames give 2, 3 give 0.
    struct Case {
        int32_t width, height, frames;
        int32_t shownWidth, shownHeight;
        int32_t frame;
    } cases[] = {
        { 1280, 720, 1, 640, 360, 0 },
        { 480, 800, 1, 384, 640, 0 },
        { 320, 240, 10, 320, 240, 2 },
        { 64, 48, 3, 64, 48, 0 },
        { 2000, 2, 1, 640, 1, 0 },
    };
    for (const Case& c : cases) {
        const std::string path = fFolder.Join("movie" + std::to_string(c.width) + ".avi");
        WriteMovie(path, c.width, c.height, c.frames);
        QV_BaseImage picture;
        ASSERT_TRUE(VideoUploadDlog::MakePicture(path.c_str(), picture)) << path;
        EXPECT_EQ(picture.Width(), c.shownWidth) << c.width << " x " << c.height;
        EXPECT_EQ(picture.Height(), c.shownHeight) << c.width << " x " << c.height;
        QV_PixelBuffer buffer;
        ASSERT_EQ(picture.GetPixelBuffer(buffer), 0);
        // Each frame is one flat colour, so scaling cannot change the centre pixel by mixing
        // neighbours. The tolerance of 6 is below the step of 20 between frames: frame 2 must lie
        // within 34 to 46, which frames 1 (20) and 3 (60) miss.
        const uint8_t* pixel = buffer.PixelAt(buffer.width / 2, buffer.height / 2);
        EXPECT_NEAR(pixel[0], c.frame * 20, 6) << c.width << " x " << c.height << ": the frame shown";
        EXPECT_NEAR(pixel[1], 100, 6);
    }
}

TEST_F(VideoUpload, AMovieWithoutRoomForItsPictureShowsTheRedStandIn)
{
    const std::string path = fFolder.Join("big.avi");
    WriteMovie(path, 320, 240, 2);
    // One movie fits as it is and one has to be scaled down. Both need far more than 1024 pixels,
    // 320 x 240 and 640 x 360, so both are refused.
    for (int32_t width : { 320, 1280 }) {
        const std::string moviePath = width == 320 ? path : fFolder.Join("wide.avi");
        if (width != 320)
            WriteMovie(moviePath, 1280, 720, 1);
        ShortOfMemory picture;
        ASSERT_TRUE(VideoUploadDlog::MakePicture(moviePath.c_str(), picture));
        ASSERT_EQ(picture.Width(), 32) << width;
        ASSERT_EQ(picture.Height(), 32) << width;
        QV_PixelBuffer buffer;
        ASSERT_EQ(picture.GetPixelBuffer(buffer), 0);
        // Two opposite corners and a point inside show that the fill covers the whole picture.
        for (auto [x, y] : { std::pair<int32_t, int32_t> { 0, 0 }, { 31, 31 }, { 16, 5 } }) {
            const uint8_t* pixel = buffer.PixelAt(x, y);
            EXPECT_EQ(pixel[0], 0);
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[2], 255) << "red";
            EXPECT_EQ(pixel[3], 255);
        }
    }
}

TEST_F(VideoUpload, TheDialogShowsThePictureOnlyForAMovieItCanOpen)
{
    const std::string movie = fFolder.Join("clip one.avi");
    WriteMovie(movie, 160, 120, 4);
    const std::string notAMovie = fFolder.Join("notes.mov");
    std::ofstream(notAMovie) << "not a movie";
    for (const std::string& path : { movie, notAMovie, fFolder.Join("missing.avi") }) {
        // The constructor takes no path, so the movie has to be set here before the dialog is
        // built.
        KavoPrefs::PreviousExportedMovie = path.c_str();
        VideoUploadDlog dialog(nullptr, 3123);
        EXPECT_EQ(dialog.Command(), 3123);
        EXPECT_STREQ(dialog.fName.Buffer(), "VideoUploadDlog");
        // Skipping the folder and one separator leaves the bare file name, such as "clip one.avi",
        // which is all the label may show.
        EXPECT_EQ(std::string(dialog.FileNameLabel()->fText.Buffer()), path.substr(fFolder.Path().size() + 1));
        ASSERT_NE(dialog.fDefaultButton, nullptr);
        ASSERT_NE(dialog.fCancelButton, nullptr);
        if (path == movie) {
            ASSERT_NE(dialog.PictureView(), nullptr);
            EXPECT_EQ(dialog.Picture().Width(), 160);
            // Compared by address: the view draws the dialog's own picture, not a copy.
            EXPECT_EQ(dialog.PictureView()->fImage, &dialog.Picture());
        } else {
            EXPECT_EQ(dialog.PictureView(), nullptr) << path;
            EXPECT_EQ(dialog.Picture().Width(), -1) << path;
        }
    }
}
