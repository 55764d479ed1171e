// The export window: the copy it exports, the size of its frames, movies and SWF files
// rendered for real and read back, its worker's progress and pauses, closing, failures and
// opening the finished file. This program also runs under ThreadSanitizer (see dev.sh).
#include "app/exportwindows/animwnd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/application/kavoprefs.h"
#include "app/exportwindows/animview.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/widgets/labels/qv_progressbar.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_sleep.h"
#include "platform/windows/platform_events.h"
#include "tests/app/shell_fixture.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/swf_dump.h"
#include "tests/support/swf_fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr rgb_color kBack { 30, 40, 200, 255 };
constexpr rgb_color kSquare { 240, 200, 20, 255 };

// The worker's pauses: noted, and held while a test closes a gate.
struct Pauses {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> waits;
    bool gateClosed = false;

    static Pauses& Current()
    {
        static Pauses pauses;
        return pauses;
    }
    static void Note(int32_t milliseconds)
    {
        Pauses& self = Current();
        std::unique_lock<std::mutex> lock(self.mutex);
        self.waits.push_back(milliseconds);
        self.changed.notify_all();
        self.changed.wait(lock, [&] { return !self.gateClosed; });
    }
    std::vector<int32_t> Waits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }
    void SetGate(bool closed)
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = closed;
        changed.notify_all();
    }
    // Until the worker has paused count times.
    bool WaitForPauses(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return waits.size() >= count; });
    }
};

// What the compression chooser saw of the window's frame when it was asked.
struct ChooserView {
    bool asked = false;
    bool answer = true;
    uint32_t centre = 0;
    uint32_t corner = 0;
    int32_t preference = 0;
    int32_t compressor = -1;

    static ChooserView& Current()
    {
        static ChooserView view;
        return view;
    }
    static uint32_t PixelAt(const QV_BaseImage& image, int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        image.GetPixelBuffer(pixels);
        uint32_t value = 0;
        std::memcpy(&value, pixels.PixelAt(x, y), 4);
        return value;
    }
    static bool Choose(AviCompressOptions& options, QV_Wnd* parent)
    {
        ChooserView& self = Current();
        self.asked = true;
        self.preference = KavoGlobals::QualityFlags;
        if (auto* window = dynamic_cast<AnimWnd*>(parent)) {
            const QV_BaseImage& frame = window->FrameImage();
            self.centre = PixelAt(frame, frame.Width() / 2, frame.Height() / 2);
            self.corner = PixelAt(frame, 0, 0);
        }
        if (self.compressor >= 0)
            options.compressor = self.compressor;
        return self.answer;
    }
};

uint32_t Packed(const rgb_color& color)
{
    return 0xFF000000u | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

const QV_BaseImage* TestIcon(const char* name)
{
    return GetResourceImage(name);
}

class ExportWindow : public test::KavoHome {
protected:
    void SetUp() override
    {
        test::KavoHome::SetUp();
        fApp = std::make_unique<QV_App>();
        BuildAlphaTables();
        RegisterImageCodecs();
        fSavedQuickTime = QuickTimeAvailable;
        QuickTimeAvailable = true;
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedIcons = KavoLayerChannel::LookupIcon;
        KavoLayerChannel::LookupIcon = TestIcon;
        Pauses::Current().waits.clear();
        Pauses::Current().gateClosed = false;
        ChooserView::Current() = ChooserView();
        Platform::SetSleepHook(Pauses::Note);
        SetAviCompressorChooser(ChooserView::Choose);
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        KavoPrefs::PreviousExportedMovie = "";
        fs::create_directories(fRoot + "/out");
    }
    void TearDown() override
    {
        Pauses::Current().SetGate(false);
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
        DrainEvents();
        SetAviCompressorChooser(nullptr);
        Platform::SetSleepHook(nullptr);
        KavoLayerChannel::LookupIcon = fSavedIcons;
        KavoGlobals::QualityFlags = fSavedFlags;
        QuickTimeAvailable = fSavedQuickTime;
        KavoPrefs::PreviousExportedMovie = "";
        fApp.reset();
        test::KavoHome::TearDown();
    }

    static void DrainEvents()
    {
        for (int i = 0; i < 1000 && Platform::EventWaiting(); ++i)
            QV_App::ProcessEvent();
    }

    // Runs the loop until the window has gone (false when it is still there after a minute).
    static bool RunUntilClosed(QV_Wnd* window)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (QV_Wnd::IsLiveWindow(window)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (Platform::EventWaiting())
                QV_App::ProcessEvent();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DrainEvents();
        return true;
    }

    // A document of three vector layers; the square of the middle one moves from the left
    // half at the first frame to the right half at the last.
    void FillDocument(KavoDoc& doc, int32_t width, int32_t height, int32_t lastFrame)
    {
        doc.SetShape(width, height);
        doc.SetBackCol(kBack);
        doc.SetStartFrame(1);
        doc.SetEndFrame(lastFrame);
        doc.SetFps(24.0f);
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        for (int32_t i = 0; i < 3; ++i) {
            auto* layer = new MeshLayer;
            doc.AddLayer(layer);
            if (i != 1)
                continue;
            fMoving = layer;
            K_Shape* shape = test::ShapeOver(layer->fMesh, test::Square(layer->fMesh, -0.3f, -0.3f, 0.6f), true);
            shape->fMyStyle.fDefineFillCol = true;
            shape->fMyStyle.fFillCol.SetValue(0, kSquare);
            shape->fHasOutline = false;
            layer->fTranslation.SetValue(1, QV_Vector3(-aspect * 0.5f, 0.0f, 0.0f));
            layer->fTranslation.SetValue(lastFrame, QV_Vector3(aspect * 0.5f, 0.0f, 0.0f));
            layer->SetCurFrame(0);
        }
    }

    // Settings for frames first to last into the output file name.
    RenderSettings* Settings(int32_t format, int32_t first, int32_t last, const char* name)
    {
        auto* settings = new RenderSettings;
        settings->Reset();
        settings->fFormat = format;
        settings->fStartFrame = first;
        settings->fEndFrame = last;
        settings->fOutputPath = QV_Path(Out(name).c_str());
        return settings;
    }
    AnimWnd* Export(RenderSettings* settings, KavoDoc& doc)
    {
        return new AnimWnd(settings, &doc, nullptr, QV_Rect(100, 100, 100 + doc.Width() + 31, 100 + doc.Height() + 31));
    }

    std::string Out(const char* name) const { return fRoot + "/out/" + name; }
    static int32_t AviCode() { return CountImageWriteFormats(); }
    static int32_t QuickTimeCode() { return CountImageWriteFormats() + 1; }
    static int32_t SwfCode() { return CountImageWriteFormats() + 2; }

    // What the desktop's opener was given, one line per start.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> opened;
        if (!fs::exists(RecorderLog()))
            return opened;
        std::istringstream lines(test::ReadFile(RecorderLog()));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("xdg-open ", 0) == 0)
                opened.push_back(line.substr(9));
        }
        return opened;
    }

    // The colour at a point of frame n of a movie, as the movie reader gives it.
    static uint32_t MoviePixel(QV_Movie& movie, int32_t n, int32_t x, int32_t y)
    {
        QV_PlatformImage frame;
        if (frame.Allocate(movie.Width(), movie.Height(), 32) != 0)
            return 0;
        QV_PixelBuffer pixels;
        frame.GetPixelBuffer(pixels);
        if (!movie.ReadFrame(pixels, n))
            return 0;
        uint32_t value = 0;
        std::memcpy(&value, pixels.PixelAt(x, y), 4);
        return value | 0xFF000000u;
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance = 24)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
                return false;
        }
        return true;
    }

    std::unique_ptr<QV_App> fApp;
    MeshLayer* fMoving = nullptr;
    bool fSavedQuickTime = false;
    int32_t fSavedFlags = 0;
    KavoLayerChannel::IconLookup fSavedIcons = nullptr;
};

} // namespace

TEST_F(ExportWindow, TheCopyIsWrittenWithItsHeaderAtVersion32AndReadBackWithBakedPhysics)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 3);
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    QV_MemStream stream;
    ASSERT_TRUE(AnimWnd::WriteDocumentCopy(doc, stream));
    EXPECT_EQ(stream.Version(), 32);
    stream.Rewind();
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Read(&text[0], static_cast<int32_t>(text.size()));
    EXPECT_NE(text.find("temp file - render animation"), std::string::npos);
    EXPECT_NE(text.find("32"), std::string::npos);

    AnimWnd* window = Export(Settings(-1, 1, 3, "none.avi"), doc);
    KavoDoc* copy = window->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &doc);
    EXPECT_EQ(copy->CountLayers(), 4);
    EXPECT_EQ(copy->Width(), 64);
    auto* copiedGroup = dynamic_cast<GroupLayer*>(copy->Layer(3));
    ASSERT_NE(copiedGroup, nullptr);
    EXPECT_TRUE(copiedGroup->fUseBakedPhysics);
    EXPECT_FALSE(group->fUseBakedPhysics) << "the open document keeps its own";
    window->DestroyWindow();
}

TEST(ExportFrameSize, MoviesImagesAndSwfFramesFitTheirFormats)
{
    RegisterImageCodecs();
    const bool quickTime = QuickTimeAvailable;
    QuickTimeAvailable = true;
    const int32_t avi = CountImageWriteFormats();
    const struct {
        const char* what;
        int32_t format;
        bool halfSize;
        int32_t width, height;
        int32_t fittedWidth, fittedHeight;
    } cases[] = {
        { "AVI widths become multiples of 4", avi, false, 641, 480, 644, 480 },
        { "AVI at half size", avi, true, 1281, 720, 640, 360 },
        { "QuickTime into 4000", avi + 1, false, 8000, 3000, 4000, 1500 },
        { "QuickTime, the taller side", avi + 1, false, 3000, 8000, 1500, 4000 },
        { "an image sequence keeps its width", 0, false, 641, 480, 641, 480 },
        { "SWF is fitted later", avi + 2, false, 1920, 1080, 1920, 1080 },
    };
    for (const auto& c : cases) {
        int32_t width = c.width, height = c.height;
        AnimWnd::FitMovieFrame(c.format, c.halfSize, width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.what;
        EXPECT_EQ(height, c.fittedHeight) << c.what;
    }
    const struct {
        int32_t width, height, fittedWidth, fittedHeight;
    } swf[] = { { 1920, 1080, 1024, 576 }, { 1000, 1000, 1000, 1000 }, { 600, 2000, 307, 1024 } };
    for (const auto& c : swf) {
        int32_t width = c.width, height = c.height;
        AnimWnd::FitSwfFrame(width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fittedHeight) << c.width << " x " << c.height;
    }
    QuickTimeAvailable = quickTime;
}

TEST_F(ExportWindow, ExtraSmoothImagesGoOffAboveAFrameSideOf2048)
{
    const struct {
        int32_t width, height;
        bool extraSmooth;
    } cases[] = { { 2048, 8, true }, { 2049, 8, false }, { 8, 2049, false } };
    for (const auto& c : cases) {
        KavoDoc doc;
        FillDocument(doc, c.width, c.height, 1);
        AnimWnd* window = Export(Settings(PngFormatIndex, 1, 1, "big.png"), doc);
        EXPECT_EQ(window->Settings()->fExtraSmoothImages, c.extraSmooth) << c.width << " x " << c.height;
        ASSERT_TRUE(RunUntilClosed(window));
    }
}

TEST_F(ExportWindow, AnAviExportRendersWidthsOfMultiplesOf4AndTheWriterGetsRateCountAndKind)
{
    KavoDoc doc;
    FillDocument(doc, 66, 48, 3);
    AnimWnd* window = Export(Settings(AviCode(), 1, 3, "wide.avi"), doc);
    EXPECT_EQ(window->FrameImage().Width(), 68);
    EXPECT_EQ(window->Copy()->Width(), 68);
    ASSERT_TRUE(RunUntilClosed(window));

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(Out("wide.avi").c_str()));
    EXPECT_EQ(movie.Width(), 68);
    EXPECT_EQ(movie.Height(), 48);
    EXPECT_EQ(movie.FrameCount(), 3);
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("wide.avi"));
    EXPECT_EQ(facts.timeBaseNumerator, 1);
    EXPECT_EQ(facts.timeBaseDenominator, 24);
    EXPECT_EQ(facts.codec, AV_CODEC_ID_MJPEG) << "the default compression";
    EXPECT_EQ(test::ReadFile(Out("wide.avi")).substr(0, 4), "RIFF");
    // The square starts in the left half and ends in the right, the right way up.
    EXPECT_TRUE(Near(MoviePixel(movie, 0, 17, 24), Packed(kSquare)));
    EXPECT_TRUE(Near(MoviePixel(movie, 0, 51, 24), Packed(kBack)));
    EXPECT_TRUE(Near(MoviePixel(movie, 2, 51, 24), Packed(kSquare)));
    EXPECT_TRUE(Near(MoviePixel(movie, 2, 34, 2), Packed(kBack)));
}

TEST_F(ExportWindow, AtHalfFrameRateFrames1To100At24FramesPerSecondGiveA12FrameMovieOf50Frames)
{
    KavoDoc doc;
    FillDocument(doc, 32, 24, 100);
    RenderSettings* settings = Settings(AviCode(), 1, 100, "half.avi");
    settings->fHalfFrameRate = true;
    ASSERT_TRUE(RunUntilClosed(Export(settings, doc)));
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("half.avi"));
    EXPECT_EQ(facts.timeBaseDenominator, 12);
    EXPECT_EQ(facts.durations.size(), 50u);
}

TEST_F(ExportWindow, TheChooserSeesTheStartFrameDrawnWhileThePreferenceStays)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 5);
    KavoGlobals::QualityFlags = 1662;
    // The square stands in the middle at frame 3.
    AnimWnd* window = Export(Settings(AviCode(), 3, 5, "start.avi"), doc);
    const ChooserView& seen = ChooserView::Current();
    EXPECT_TRUE(seen.asked);
    EXPECT_EQ(seen.centre, Packed(kSquare));
    EXPECT_EQ(seen.corner, Packed(kBack));
    EXPECT_EQ(seen.preference, 1662) << "the start frame's flags are its own drawing's";
    EXPECT_EQ(window->Copy()->CurFrame(), 0) << "the copy returns to its frame";
    ASSERT_TRUE(RunUntilClosed(window));
}

TEST_F(ExportWindow, AQuickTimeExportWritesAMovOfTheRangeWithPngFrames)
{
    SavedQtSettings.codec = QtFourCharCode("png ");
    SavedQtSettings.depth = 32;
    SavedQtSettingsHeld = true;
    KavoDoc doc;
    FillDocument(doc, 64, 48, 4);
    ASSERT_TRUE(RunUntilClosed(Export(Settings(QuickTimeCode(), 1, 4, "clip.mov"), doc)));
    EXPECT_EQ(test::ReadFile(Out("clip.mov")).substr(4, 4), "ftyp");
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("clip.mov"));
    EXPECT_EQ(facts.codec, AV_CODEC_ID_PNG);
    EXPECT_EQ(facts.durations.size(), 4u);
}
