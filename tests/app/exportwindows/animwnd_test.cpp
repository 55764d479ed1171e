// The export window: the copy it exports, the size of its frames, movies and SWF files
// rendered for real and read back, its worker's progress and pauses, closing, failures and
// opening the finished file. This program also runs under ThreadSanitizer (see dev.sh).
#include "app/exportwindows/animwnd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/application/kavoprefs.h"
#include "app/exportwindows/animview.h"
#include "app/exportwindows/outputformats.h"
#include "app/exportwindows/renderwnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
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
#include "tests/app/exportwindows/eventloop.h"
#include "tests/app/exportwindows/quitquestion.h"
#include "tests/app/exportwindows/moviesound.h"
#include "tests/app/shell_fixture.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/lib_kavo/render/random_sources.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/swf_dump.h"
#include "tests/support/swf_fixtures.h"

namespace fs = std::filesystem;

namespace {

// The one record of a kind that a hook, a plain function, reaches.
template <typename Record>
Record& The()
{
    // A function-local static gives one instance per Record type, built at the first call; C++
    // guarantees that this construction happens once even when a worker and the test thread get
    // here together. Later access to the fields is not covered by that, so records touched by
    // several threads carry their own mutex.
    static Record record;
    return record;
}

// Both colours are opaque, and they differ widely in each of red, green and blue, so a lossy movie
// frame can still be told to show one or the other.
constexpr rgb_color kBack { 30, 40, 200, 255 };
constexpr rgb_color kSquare { 240, 200, 20, 255 };

// The worker's pauses: noted, and held while a test closes a gate, for at most half a second
// of real time (a window that stops its worker waits for it meanwhile).
struct Pauses {
    // Guards waits and gateClosed while a worker may run. The fixture clears both without it, at
    // moments when no export is under way.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> waits;
    bool gateClosed = false;

    // Installed as the platform's sleep hook, so it runs on the thread that asked to sleep and
    // replaces the sleep. The wait is noted and announced before the thread is held, so
    // WaitForPauses can return while the worker still stands at the gate. With the gate open the
    // predicate is already true and the call returns at once, which makes the recorded 100 and
    // 1000 millisecond pauses cost no real time.
    static void Note(int32_t milliseconds)
    {
        Pauses& self = The<Pauses>();
        std::unique_lock<std::mutex> lock(self.mutex);
        self.waits.push_back(milliseconds);
        self.changed.notify_all();
        self.changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return !self.gateClosed; });
    }
    // Hands out a copy made under the lock, so a test can compare the list while a worker goes on
    // adding to it.
    std::vector<int32_t> Waits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }
    // Opening the gate has to notify, or a held worker would sleep on until its half second is
    // over. Closing it affects the pauses that come after; a test therefore closes it before it
    // creates the window, to catch the first one.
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
        // Counts the pauses since the list was last cleared, not since this call, so a leftover
        // entry would satisfy it at once. It gives false when a minute passes without enough
        // pauses.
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
    // A negative value leaves the options as the chooser received them; a test that needs a
    // certain compression stores an index of zero or more here.
    int32_t compressor = -1;

    // Copies four bytes as one number, so the image must have 32 bits per pixel and the point must
    // lie inside it. The result compares directly with what Packed makes.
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
        ChooserView& self = The<ChooserView>();
        self.asked = true;
        // Read at the moment of the call, so a test can tell whether the global flags were changed
        // while the start frame was drawn for the chooser.
        self.preference = KavoGlobals::QualityFlags;
        // A parent that is no AnimWnd leaves centre and corner at 0, which no opaque colour
        // equals.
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

// What the window opened its movie with; result 0 opens it for real.
struct MovieOpens {
    int result = 0;
    float fps = 0.0f;
    int32_t frames = 0;
    int32_t kind = -1;

    // Stands in for the window's own way of opening a movie. The arguments are noted first, so
    // they are known for a refused opening too; a nonzero result is then returned without touching
    // the writer, and nothing is created at the path.
    static int Open(QV_MovieWriter& writer, const QV_PlatformImage& image, const char* path, float fps,
                    int32_t frameCount, int32_t kind, QV_Wnd* parent)
    {
        MovieOpens& self = The<MovieOpens>();
        self.fps = fps;
        self.frames = frameCount;
        self.kind = kind;
        if (self.result != 0)
            return self.result;
        return writer.Open(image, path, fps, frameCount, kind, parent, false);
    }
};

// Builds the number that a 32-bit pixel gives when read whole, with full opacity: kSquare, 240,
// 200, 20, becomes 0xFFF0C814. The alpha of the argument is not used.
uint32_t Packed(const rgb_color& color)
{
    return 0xFF000000u | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

// Gives the resource lookup the plain function signature that the layer channel's icon hook takes.
const QV_BaseImage* TestIcon(const char* name)
{
    return GetResourceImage(name);
}

class ExportWindow : public test::KavoHome {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the folders made further down lie below fRoot.
        test::KavoHome::SetUp();
        fApp = std::make_unique<QV_App>();
        BuildAlphaTables();
        RegisterImageCodecs();
        // These globals outlive a test, so their values are saved before they are replaced and put
        // back in TearDown. QuickTime is switched on whatever the machine offers, so that the
        // QuickTime format code has a meaning in every test here.
        fSavedQuickTime = QuickTimeAvailable;
        QuickTimeAvailable = true;
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedIcons = KavoLayerChannel::LookupIcon;
        KavoLayerChannel::LookupIcon = TestIcon;
        The<Pauses>().waits.clear();
        The<Pauses>().gateClosed = false;
        // Whole records are assigned afresh, so an answer, a compressor or an opening result set
        // by one test does not reach the next.
        The<ChooserView>() = ChooserView();
        The<MovieOpens>() = MovieOpens();
        Platform::SetSleepHook(Pauses::Note);
        SetAviCompressorChooser(ChooserView::Choose);
        // A compression chosen in an earlier test would otherwise be carried over. With nothing
        // held, the AVI tests start from the default options and their window asks the chooser;
        // tests that need certain QuickTime settings fill them in and set the held flag
        // themselves.
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        KavoPrefs::PreviousExportedMovie = "";
        fs::create_directories(fRoot + "/out");
        // Sound layers show their picture; the test's own missing pictures stay missing.
        fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/audio_type.png", fRoot + "/program/Resources/audio_type.png",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // The order matters: the gate is opened first so that a held worker can finish, then the
        // windows go, then their pending events are handled. The hooks are removed after that,
        // when no window is left to call them, and the application object is released last before
        // the home folder.
        The<Pauses>().SetGate(false);
        // Index 0 is taken each time because a destroyed window leaves the list and the others
        // move up.
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
        DrainEvents();
        SetAviCompressorChooser(nullptr);
        AnimWnd::SetMovieOpener(nullptr);
        Platform::SetSleepHook(nullptr);
        KavoLayerChannel::LookupIcon = fSavedIcons;
        KavoGlobals::QualityFlags = fSavedFlags;
        QuickTimeAvailable = fSavedQuickTime;
        KavoPrefs::PreviousExportedMovie = "";
        fApp.reset();
        test::KavoHome::TearDown();
    }

    static void DrainEvents() { test::DrainEvents(); }
    static bool RunUntil(const std::function<bool()>& done) { return test::RunUntil(done); }
    static bool RunUntilClosed(QV_Wnd* window)
    {
        // The lambda passes the pointer on for lookup and does not dereference it. An exporting
        // window destroys itself at its end, so after this returns true the test must not use the
        // pointer again.
        return RunUntil([window] { return !QV_Wnd::IsLiveWindow(window); });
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
            // The outer two layers stay empty, so whatever the frame shows besides the background
            // comes from the middle layer.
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
        // Rectangle edges are inclusive: a document 64 wide gives 100 to 195, which is 96 pixels,
        // 32 more than the picture. The movie is opened within this constructor, so hooks, chooser
        // answers and the pause gate must be set before the call, and a failed opening already
        // shows when it returns.
        return new AnimWnd(settings, &doc, nullptr, QV_Rect(100, 100, 100 + doc.Width() + 31, 100 + doc.Height() + 31));
    }

    std::string Out(const char* name) const { return fRoot + "/out/" + name; }
    // Movie codes follow directly after those of the image formats, AVI first and QuickTime next.
    // The kind given to the movie opener is the code less that count, so 0 for AVI and 1 for
    // QuickTime.
    static int32_t AviCode() { return CountImageWriteFormats(); }
    static int32_t QuickTimeCode() { return CountImageWriteFormats() + 1; }
    static int32_t SwfCode() { return FlashFormat(); }

    // What the desktop's opener was given, one line per start.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> opened;
        // No log means that no program was started, which is an ordinary result here and not an
        // error.
        if (!fs::exists(RecorderLog()))
            return opened;
        std::istringstream lines(test::ReadFile(RecorderLog()));
        for (std::string line; std::getline(lines, line);) {
            // The nine characters dropped are the command name and its space; what remains is the
            // path as it was passed. Lines of other programs are skipped.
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
    static double SoundSeconds(const std::string& path) { return test::SoundSeconds(path); }
    // Compares blue, green and red separately and leaves out the top byte. The allowance is for
    // compressed movies, whose colours come back slightly changed; for example 240 read as 225
    // passes with the default of 24, while 240 read as 200 does not.
    static bool Near(uint32_t a, uint32_t b, int tolerance = 24)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
                return false;
        }
        return true;
    }

    // Created after the home folder is ready and released before it is taken down.
    std::unique_ptr<QV_App> fApp;
    // Points into the document filled last, which keeps the layer; it may be used while that
    // document exists.
    MeshLayer* fMoving = nullptr;
    bool fSavedQuickTime = false;
    int32_t fSavedFlags = 0;
    KavoLayerChannel::IconLookup fSavedIcons = nullptr;
};

} // namespace

// Checks the stream and the copy separately. The document is first written directly with the
// export's own header to look at the text, then a window is made to see what it reads back from
// such a stream.
TEST_F(ExportWindow, TheCopyIsWrittenWithItsHeaderAtVersion32AndReadBackWithBakedPhysics)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 3);
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    QV_MemStream stream;
    ASSERT_TRUE(doc.WriteToMemory(stream, AnimWnd::kCopyHeader));
    EXPECT_EQ(stream.Version(), 32);
    // Writing leaves the position at the end, so the stream is rewound before its text is read
    // from the header on.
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
    // FillDocument made layers 0 to 2, so the group added after them has index 3 in the document
    // and must have kept it in the copy.
    auto* copiedGroup = dynamic_cast<GroupLayer*>(copy->Layer(3));
    ASSERT_NE(copiedGroup, nullptr);
    EXPECT_TRUE(copiedGroup->fUseBakedPhysics);
    EXPECT_FALSE(group->fUseBakedPhysics) << "the open document keeps its own";
    // Dispatching calls the window directly instead of queueing the message, so the window must be
    // gone as soon as the call returns, without any event loop running.
    QV_Message destroy(AnimWnd::kDestroyCommand);
    window->DispatchMessage(&destroy);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "6501 destroys the window";
}

TEST(ExportFrameSize, MoviesImagesAndSwfFramesFitTheirFormats)
{
    RegisterImageCodecs();
    // This test does without the fixture, so it registers the codecs and restores the QuickTime
    // flag itself.
    const bool quickTime = QuickTimeAvailable;
    QuickTimeAvailable = true;
    const int32_t avi = CountImageWriteFormats();
    // Expected sizes by hand: 641 goes up to the next multiple of 4, 644. Half of 1281 is 640.5,
    // cut to 640, which is a multiple already. 8000 by 3000 is halved on both sides to bring the
    // longer one to 4000. Images keep odd widths, and SWF frames pass through unchanged because
    // FitSwfFrame handles them.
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
        FitMovieFrame(c.format, c.halfSize, width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.what;
        EXPECT_EQ(height, c.fittedHeight) << c.what;
    }
    // The longer side is brought down to 1024 and the other follows in proportion: 1080 * 1024 /
    // 1920 is 576, and 600 * 1024 / 2000 is 307.2, cut to 307. A frame that already fits is not
    // enlarged.
    const struct {
        int32_t width, height, fittedWidth, fittedHeight;
    } swf[] = { { 1920, 1080, 1024, 576 }, { 1000, 1000, 1000, 1000 }, { 600, 2000, 307, 1024 } };
    for (const auto& c : swf) {
        int32_t width = c.width, height = c.height;
        FitSwfFrame(width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fittedHeight) << c.width << " x " << c.height;
    }
    QuickTimeAvailable = quickTime;
}

TEST_F(ExportWindow, ExtraSmoothImagesGoOffAboveAFrameSideOf2048)
{
    // The cases stand on both sides of the limit: a side of exactly 2048 keeps the setting, one
    // pixel more in either direction switches it off. The other side is kept at 8 so that the
    // single frame stays small.
    const struct {
        int32_t width, height;
        bool extraSmooth;
    } cases[] = { { 2048, 8, true }, { 2049, 8, false }, { 8, 2049, false } };
    for (const auto& c : cases) {
        KavoDoc doc;
        FillDocument(doc, c.width, c.height, 1);
        AnimWnd* window = Export(Settings(PngFormatIndex, 1, 1, "big.png"), doc);
        // The setting has to be read before the event loop runs, because the window and its
        // settings do not outlast the export.
        EXPECT_EQ(window->Settings()->fExtraSmoothImages, c.extraSmooth) << c.width << " x " << c.height;
        ASSERT_TRUE(RunUntilClosed(window));
    }
}

// A width of 66 is rounded up to 68. The window's image and the copied document must both have the
// new width, since a copy still at 66 would be drawn for another frame than the one written.
TEST_F(ExportWindow, AnAviExportRendersWidthsOfMultiplesOf4AndTheWriterGetsRateCountAndKind)
{
    KavoDoc doc;
    FillDocument(doc, 66, 48, 3);
    AnimWnd* window = Export(Settings(AviCode(), 1, 3, "wide.avi"), doc);
    EXPECT_EQ(window->FrameImage().Width(), 68);
    EXPECT_EQ(window->Copy()->Width(), 68);
    // The file is complete for reading once the window has closed; the checks below open it again
    // from disk.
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
    // Every AVI file begins with this RIFF signature, so the container is checked apart from what
    // the movie reader accepts.
    EXPECT_EQ(test::ReadFile(Out("wide.avi")).substr(0, 4), "RIFF");
    // The square starts in the left half and ends in the right, the right way up.
    EXPECT_TRUE(Near(MoviePixel(movie, 0, 17, 24), Packed(kSquare)));
    // Pixels 17 and 51 are a quarter and three quarters of 68, the centres of the square at the
    // first and last frame. The point 34, 2 lies near the top edge, above the square's path.
    EXPECT_TRUE(Near(MoviePixel(movie, 0, 51, 24), Packed(kBack)));
    EXPECT_TRUE(Near(MoviePixel(movie, 2, 51, 24), Packed(kSquare)));
    EXPECT_TRUE(Near(MoviePixel(movie, 2, 34, 2), Packed(kBack)));
}

// Every second frame is taken: 1, 3, 5 and so on to 99, which makes 50. The rate is halved with
// it, so the movie lasts as long as the 100 frames at 24 would.
TEST_F(ExportWindow, AtHalfFrameRateFrames1To100At24FramesPerSecondGiveA12FrameMovieOf50Frames)
{
    KavoDoc doc;
    FillDocument(doc, 32, 24, 100);
    RenderSettings* settings = Settings(AviCode(), 1, 100, "half.avi");
    settings->fHalfFrameRate = true;
    // The hook must be in place before the window exists, because the window opens its movie while
    // it is constructed. Its result stays 0 here, so a real file is written as well and can be
    // compared with the recorded arguments.
    AnimWnd::SetMovieOpener(MovieOpens::Open);
    ASSERT_TRUE(RunUntilClosed(Export(settings, doc)));
    EXPECT_EQ(The<MovieOpens>().fps, 12.0f);
    EXPECT_EQ(The<MovieOpens>().frames, 50);
    EXPECT_EQ(The<MovieOpens>().kind, 0);
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("half.avi"));
    EXPECT_EQ(facts.timeBaseDenominator, 12);
    EXPECT_EQ(facts.durations.size(), 50u);
}

// The export starts at 3, halfway between the keys at 1 and 5, so a frame drawn for any end of the
// movement would show background in the centre. These pixels come from the window's image before
// compression, hence the exact comparison.
TEST_F(ExportWindow, TheChooserSeesTheStartFrameDrawnWhileThePreferenceStays)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 5);
    KavoGlobals::QualityFlags = 1662;
    // The square stands in the middle at frame 3.
    AnimWnd* window = Export(Settings(AviCode(), 3, 5, "start.avi"), doc);
    // The chooser was asked during construction, so the record is already filled before any event
    // is handled.
    const ChooserView& seen = The<ChooserView>();
    EXPECT_TRUE(seen.asked);
    EXPECT_EQ(seen.centre, Packed(kSquare));
    EXPECT_EQ(seen.corner, Packed(kBack));
    EXPECT_EQ(seen.preference, 1662) << "the start frame's flags are its own drawing's";
    EXPECT_EQ(window->Copy()->CurFrame(), 0) << "the copy returns to its frame";
    ASSERT_TRUE(RunUntilClosed(window));
}

TEST_F(ExportWindow, AQuickTimeExportWritesAMovOfTheRangeWithPngFrames)
{
    // A four-character code needs its full length, so the name is padded with a space. Lossless
    // frames also avoid depending on a particular video encoder's settings.
    SavedQtSettings.codec = QtFourCharCode("png ");
    SavedQtSettings.depth = 32;
    SavedQtSettingsHeld = true;
    KavoDoc doc;
    FillDocument(doc, 64, 48, 4);
    AnimWnd::SetMovieOpener(MovieOpens::Open);
    ASSERT_TRUE(RunUntilClosed(Export(Settings(QuickTimeCode(), 1, 4, "clip.mov"), doc)));
    EXPECT_EQ(The<MovieOpens>().fps, 24.0f);
    EXPECT_EQ(The<MovieOpens>().frames, 4);
    EXPECT_EQ(The<MovieOpens>().kind, 1) << "the QuickTime code less the image formats";
    // A MOV file starts with a four-byte size, so the type of its first block is found at offset
    // 4.
    EXPECT_EQ(test::ReadFile(Out("clip.mov")).substr(4, 4), "ftyp");
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("clip.mov"));
    EXPECT_EQ(facts.codec, AV_CODEC_ID_PNG);
    EXPECT_EQ(facts.durations.size(), 4u);
}

namespace {

// A particle layer whose editing view shows a share of its particles.
ParticleLayer* AddParticles(KavoDoc& doc)
{
    auto* particles = new ParticleLayer;
    doc.AddLayer(particles);
    particles->AddLayer(new MeshLayer);
    particles->SetNumParticles(30, 5);
    particles->FinalizeSettings();
    return particles;
}

ParticleLayer* CopiedParticles(AnimWnd& window)
{
    KavoDoc* copy = window.Copy();
    // Looks at the last layer, which is right as long as AddParticles was the last to add to the
    // document. A missing copy or a layer of another type gives null, and the caller asserts on
    // that.
    return copy ? dynamic_cast<ParticleLayer*>(copy->Layer(copy->CountLayers() - 1)) : nullptr;
}

} // namespace

// Run with and without reduced particles. A full export must raise the copy's preview count from 5
// to all 30, while the reduced one keeps 5. The frame is 1920 by 1080, brought down to 1024 by 576
// in both the image and the copy.
TEST_F(ExportWindow, AnSwfExportFitsItsFrameGivesParticlesTheirFullCountAndShowsOnlyTheBar)
{
    const struct {
        bool reduced;
        int32_t shownParticles;
    } cases[] = { { false, 30 }, { true, 5 } };
    for (const auto& c : cases) {
        KavoDoc doc;
        FillDocument(doc, 1920, 1080, 1);
        AddParticles(doc);
        RenderSettings* settings = Settings(SwfCode(), 1, 1, "wide.swf");
        settings->fReducedParticles = c.reduced;
        AnimWnd* window = Export(settings, doc);
        EXPECT_EQ(window->FrameImage().Width(), 1024);
        EXPECT_EQ(window->FrameImage().Height(), 576);
        EXPECT_EQ(window->Copy()->Width(), 1024);
        EXPECT_EQ(window->Copy()->Height(), 576);
        // The client rectangle's bottom is inclusive, so its height is one more. No room for a
        // picture is left under the bar, unlike for the other movie formats.
        EXPECT_EQ(window->ClientRect().bottom + 1, AnimWnd::kProgressBarHeight + 2);
        ParticleLayer* particles = CopiedParticles(*window);
        ASSERT_NE(particles, nullptr);
        EXPECT_EQ(particles->GetPreviewParticles(), c.shownParticles) << "reduced " << c.reduced;
        ASSERT_TRUE(RunUntilClosed(window));
    }
}

TEST_F(ExportWindow, AnSwfFileIsSavedCompressedWithItsFramesAndAnMp3LayerAsItsSound)
{
    // The dump of the SWF file needs a Python interpreter; without one the test is skipped, not
    // failed.
    SKIP_WITHOUT_PYTHON();
    const std::string sound = Out("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(sound, 44100, 2, 2.0));
    // Both ranges end at frame 6, so starting at 2 must give 5 frames. That tells a count of the
    // range from a count up to the last frame.
    const struct {
        const char* name;
        int32_t first;
        int32_t frames;
    } cases[] = { { "from1.swf", 1, 6 }, { "from2.swf", 2, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KavoDoc doc;
        FillDocument(doc, 64, 48, 6);
        auto* audio = new AudioLayer;
        doc.AddLayer(audio);
        ASSERT_EQ(audio->SetAudioFile(sound.c_str(), false), 0);
        AnimWnd* window = Export(Settings(SwfCode(), c.first, 6, c.name), doc);
        ASSERT_TRUE(RunUntilClosed(window));
        // These letters mark an SWF file whose body is compressed; an uncompressed one begins with
        // FWS.
        EXPECT_EQ(test::ReadFile(Out(c.name)).substr(0, 3), "CWS");
        test::SwfDump dump(Out(c.name));
        ASSERT_TRUE(dump.Ok()) << dump.Error();
        EXPECT_TRUE(dump.AllTagsDecoded());
        EXPECT_EQ(dump.Int("header.FrameCount"), c.frames);
        EXPECT_EQ(dump.Tags("SoundStreamHead2").size(), 1u);
        EXPECT_FALSE(dump.Tags("SoundStreamBlock").empty());
        EXPECT_EQ(Opened(), std::vector<std::string> { Out(c.name) });
        // The log gathers starts over the whole test, so it is removed for the next case to see
        // its own opening alone. Removing a file that is not there is no error for the standard
        // library.
        fs::remove(RecorderLog());
    }
}

TEST_F(ExportWindow, AMovieGetsTheSoundtrackOfItsRangeAndBecomesThePreviousExportedMovie)
{
    const std::string sound = Out("tone.wav");
    // Two channels share these values, so the file lasts one second. The exported range lasts a
    // sixth of that, which makes a soundtrack that was not cut to the range easy to notice.
    std::vector<float> samples(44100 * 2, 0.25f);
    ASSERT_TRUE(test::WriteSoundFile(sound, 44100, 2, samples));
    KavoDoc doc;
    FillDocument(doc, 64, 48, 6);
    auto* audio = new AudioLayer;
    doc.AddLayer(audio);
    ASSERT_EQ(audio->SetAudioFile(sound.c_str(), false), 0);
    ASSERT_TRUE(RunUntilClosed(Export(Settings(AviCode(), 2, 5, "sound.avi"), doc)));
    const test::VideoStreamFacts facts = test::ReadVideoStreamFacts(Out("sound.avi"));
    EXPECT_EQ(facts.streams, 2) << "pictures and sound";
    EXPECT_EQ(facts.durations.size(), 4u);
    // Frames 2 to 5 are four frames at 24 per second, about 0.167 seconds. The tolerance of 0.02
    // is less than half a frame, so one frame too many or too few would fail.
    EXPECT_NEAR(SoundSeconds(Out("sound.avi")), 4.0 / 24.0, 0.02) << "the sound of frames 2 to 5";
    EXPECT_STREQ(KavoPrefs::PreviousExportedMovie.Buffer(), Out("sound.avi").c_str());
    // Entries without an extension may stay in the temporary folder; a mixed sound file left
    // behind would show by its extension.
    for (const auto& entry : fs::directory_iterator(fRoot + "/tmp"))
        EXPECT_EQ(entry.path().extension(), "") << "the mix is removed: " << entry.path();
}

TEST_F(ExportWindow, OneBarSevenPixelsHighSitsAboveTheViewAndTheWindowRepaintsOncePerNewFrame)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 6);
    AnimWnd* window = Export(Settings(AviCode(), 1, 6, "bars.avi"), doc);
    const QV_Rect client = window->ClientRect();
    ASSERT_NE(window->ProgressBar(), nullptr);
    EXPECT_EQ(window->ProgressBar()->Frame(), QV_Rect(0, 0, client.right, AnimWnd::kProgressBarHeight - 1));
    // The bar ends at row kProgressBarHeight - 1 and the view begins at the next one, so the two
    // neither overlap nor leave a gap.
    EXPECT_EQ(window->View()->Frame(), QV_Rect(0, AnimWnd::kProgressBarHeight, client.right, client.bottom));
    // Kept open to be looked at once it is done.
    window->fRefuseClose = true;
    ASSERT_TRUE(RunUntil([window] { return window->IsDone(); }));
    // Frames 2 to 6 follow a finished frame; the last frame ends the export instead.
    EXPECT_EQ(window->Repaints(), 5);
    EXPECT_EQ(The<Pauses>().Waits(), std::vector<int32_t>(5, 100)) << "a pause after every repaint";
    // The fifth of six frames is four fifths of the way from 16 to 48, close to pixel 42. The
    // wider allowance is for a point that need not lie well inside the square.
    EXPECT_TRUE(Near(ChooserView::PixelAt(window->FrameImage(), 42, 24), Packed(kSquare), 40))
        << "the view shows the last frame handed over, the fifth";
    // The refusal has to be lifted before the window is destroyed by hand, as it was set to keep a
    // finished window alive for the checks above.
    window->fRefuseClose = false;
    window->DestroyWindow();
}

// The test thread takes the window's mutex while the worker is held in its first pause, then lets
// the worker go. Rendering must advance while the shown progress and the number of pauses stay
// where they were. The document has 40 frames so that plenty remain after the four steps waited
// for.
TEST_F(ExportWindow, WhileTheWindowsMutexIsHeldTheWorkerGoesOnRenderingAndSkipsTheUpdates)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 40);
    The<Pauses>().SetGate(true);
    AnimWnd* window = Export(Settings(AviCode(), 1, 40, "busy.avi"), doc);
    ASSERT_TRUE(The<Pauses>().WaitForPauses(1)) << "the first frame was shown";
    window->Lock();
    // Both values are read with the lock held and before the gate opens, so they are a fixed
    // starting point for the comparisons below.
    const float progress = window->ProgressBar()->fProgress;
    const int32_t steps = window->StepsRendered();
    The<Pauses>().SetGate(false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The rendered steps are polled with a standard library sleep, which does not pass through the
    // platform's hook and so adds nothing to the recorded pauses. The deadline ends the loop if
    // the worker is blocked, and the check after it then fails.
    while (window->StepsRendered() < steps + 4 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(window->StepsRendered(), steps + 4) << "the worker renders on";
    EXPECT_EQ(window->ProgressBar()->fProgress, progress) << "and leaves the bar alone";
    EXPECT_EQ(The<Pauses>().Waits().size(), 1u) << "no frame was shown meanwhile";
    // The lock must be given back before the event loop runs, or the worker could not show its
    // remaining frames. The larger number of pauses at the end proves that the updates resumed.
    window->ReleaseLock();
    ASSERT_TRUE(RunUntilClosed(window));
    EXPECT_GT(The<Pauses>().Waits().size(), 1u);
}

// The worker is stopped after its first frame while the fill and background of the open document
// are changed. The last frame of the movie must still show the old colours, because the worker
// draws from the window's copy.
TEST_F(ExportWindow, EditingTheOpenDocumentWhileTheWorkerRunsLeavesTheOutputAlone)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 8);
    The<Pauses>().SetGate(true);
    AnimWnd* window = Export(Settings(AviCode(), 1, 8, "edited.avi"), doc);
    ASSERT_TRUE(The<Pauses>().WaitForPauses(1));
    K_Shape* shape = fMoving->fMesh.GetShape(0);
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color { 255, 0, 0, 255 });
    doc.SetBackCol(rgb_color { 0, 255, 0, 255 });
    The<Pauses>().SetGate(false);
    ASSERT_TRUE(RunUntilClosed(window));
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(Out("edited.avi").c_str()));
    ASSERT_EQ(movie.FrameCount(), 8);
    // Frame index 7 is the last of eight, rendered after the edit. The square's centre is then at
    // pixel 48 and reaches about 7 pixels to each side, so 51 lies within it.
    EXPECT_TRUE(Near(MoviePixel(movie, 7, 51, 24), Packed(kSquare)));
    EXPECT_TRUE(Near(MoviePixel(movie, 7, 2, 2), Packed(kBack)));
}

TEST_F(ExportWindow, ACompletedExportClosesWithoutAQuestionAndOpensOnlyAMovieOfItsOwnKind)
{
    // Every case is written as an AVI whatever its name says, and the file must exist under
    // exactly that name. Whether it is opened depends on the extension: avi in either case matches
    // the format, while another movie type, a desktop entry or no extension does not.
    const struct {
        const char* name;
        bool opened;
    } cases[] = { { "done.avi", true }, { "DONE.AVI", true }, { "movie.desktop", false }, { "clip.swf", false },
                  { "noextension", false } };
    for (const auto& c : cases) {
        KavoDoc doc;
        FillDocument(doc, 32, 24, 3);
        AnimWnd* window = Export(Settings(AviCode(), 1, 3, c.name), doc);
        ASSERT_TRUE(RunUntilClosed(window)) << "it closes itself";
        EXPECT_TRUE(fs::exists(Out(c.name))) << c.name;
        EXPECT_TRUE(Alerts().shown.empty()) << c.name;
        EXPECT_EQ(Opened(), c.opened ? std::vector<std::string> { Out(c.name) } : std::vector<std::string> {})
            << c.name;
        fs::remove(RecorderLog());
    }
}

// The worker is held in its first pause so that the window is surely unfinished when it is asked
// to close. Answering 0 must leave everything running, answering 1 must stop the worker and still
// finish the file, with the frames written so far and a sound stream.
TEST_F(ExportWindow, ClosingMidExportAsksNoKeepsItRunningAndYesKeepsThePartialMovieWithItsSound)
{
    const std::string sound = Out("tone.wav");
    // The samples are shared by two channels and last two seconds, more than the 40 frames at 24
    // per second need.
    ASSERT_TRUE(test::WriteSoundFile(sound, 44100, 2, std::vector<float>(44100 * 4, 0.25f)));
    KavoDoc doc;
    FillDocument(doc, 64, 48, 40);
    auto* audio = new AudioLayer;
    doc.AddLayer(audio);
    ASSERT_EQ(audio->SetAudioFile(sound.c_str(), false), 0);
    The<Pauses>().SetGate(true);
    AnimWnd* window = Export(Settings(AviCode(), 1, 40, "partial.avi"), doc);
    ASSERT_TRUE(The<Pauses>().WaitForPauses(1));
    test::CloseAnswering(window, 0);
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window)) << "No";
    EXPECT_TRUE(window->IsRunning());
    ASSERT_NO_FATAL_FAILURE(test::ExpectQuitQuestion());

    test::CloseAnswering(window, 1);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "Yes";
    DrainEvents();
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(Out("partial.avi").c_str()));
    EXPECT_GE(movie.FrameCount(), 1);
    // Fewer than 40 frames shows that the export was really cut short; at least one shows that the
    // frame already written was kept.
    EXPECT_LT(movie.FrameCount(), 40);
    EXPECT_TRUE(Near(MoviePixel(movie, 0, 2, 2), Packed(kBack)));
    EXPECT_EQ(test::ReadVideoStreamFacts(Out("partial.avi")).streams, 2);
    EXPECT_TRUE(Opened().empty()) << "a stopped export is not opened";
    EXPECT_STREQ(KavoPrefs::PreviousExportedMovie.Buffer(), Out("partial.avi").c_str());
}

TEST_F(ExportWindow, AMovieThatCannotBeOpenedSaysWhyUnlessTheChoiceWasCancelledAndTheWindowClosesASecondLater)
{
    // A result other than 0 is returned by the opener hook; 0 lets the real opening run, which
    // fails by itself for the folder that does not exist. An empty list of texts means that no
    // alert may appear, as for both ways of cancelling. The last case cancels in the compression
    // chooser, not in the opener.
    const struct {
        const char* what;
        int result;
        std::string path;
        std::vector<std::string> texts;
        bool chosen = true;
    } cases[] = {
        { "an incompatible compression", -2, Out("odd.avi"),
          { "The compression method you chose does not appear to be compatible",
            "with Velmo Studio. Please choose another type of movie compression." } },
        { "a folder that is not there", 0, fRoot + "/gone/away.avi", { "The movie could not be written.", "away.avi" } },
        { "another failure", -1, Out("failed.avi"), { "The movie could not be written.", "failed.avi" } },
        { "a cancelled choice", -3, Out("cancelled.avi"), {} },
        { "the chooser cancelled", 0, Out("cancelled.avi"), {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every record is cleared for each case, since the counts below are exact and would
        // otherwise include the alert or the pause of the case before.
        Alerts() = test::ShellAlerts();
        The<Pauses>().waits.clear();
        The<MovieOpens>().result = c.result;
        The<ChooserView>().answer = c.chosen;
        AnimWnd::SetMovieOpener(MovieOpens::Open);
        KavoDoc doc;
        FillDocument(doc, 64, 48, 3);
        RenderSettings* settings = Settings(AviCode(), 1, 3, "unused");
        // Settings places a name in the out folder, so its placeholder is replaced here by the
        // full path of the case, which may lie elsewhere.
        settings->fOutputPath = QV_Path(c.path.c_str());
        AnimWnd* window = Export(settings, doc);
        // The hook can go at once, as the opening took place in the constructor. IsDone is
        // therefore already true before any event is handled, and the alert has been recorded too.
        AnimWnd::SetMovieOpener(nullptr);
        EXPECT_TRUE(window->IsDone());
        if (c.texts.empty()) {
            EXPECT_TRUE(Alerts().shown.empty());
        } else {
            ASSERT_EQ(Alerts().shown.size(), 1u);
            EXPECT_EQ(Alerts().shown[0].kind, ALERT_EXCLAMATION);
            EXPECT_EQ(Alerts().shown[0].message, c.texts[0]);
            EXPECT_EQ(Alerts().shown[0].detail, c.texts[1]);
            EXPECT_EQ(Alerts().shown[0].buttons, std::vector<std::string> { "OK" });
        }
        ASSERT_TRUE(RunUntilClosed(window));
        // A failed opening starts no rendering, so the single pause is the second before the
        // window closes. Any 100 millisecond pause in the list would mean that a frame was shown.
        EXPECT_EQ(The<Pauses>().Waits(), std::vector<int32_t> { 1000 });
        EXPECT_TRUE(Opened().empty());
        EXPECT_TRUE(KavoPrefs::PreviousExportedMovie.IsEmpty());
    }
}

// Uncompressed frames give a file size that can be worked out: 64 * 48 * 4 bytes is 12288 a frame,
// so the limit of 40000 is reached after about three of the twelve. Opening succeeds and the
// failure comes later, while frames are written.
TEST_F(ExportWindow, AMovieThatFailsToBeWrittenSaysSoAndIsNotOpened)
{
    The<ChooserView>().compressor = FindAviCompressor("rawvideo", "");
    ASSERT_GE(The<ChooserView>().compressor, 0);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 12);
    AnimWnd* window = nullptr;
    {
        // Twelve raw frames need about 150 KB.
        test::FileSizeLimit limit(40000);
        ASSERT_TRUE(limit.Active());
        window = Export(Settings(AviCode(), 1, 12, "full.avi"), doc);
        ASSERT_TRUE(RunUntilClosed(window));
    }
    // The last alert is examined because more than one may have been shown. The extra test keeps
    // back() from being called on an empty list after the expectation has failed.
    EXPECT_FALSE(Alerts().shown.empty());
    if (!Alerts().shown.empty()) {
        EXPECT_EQ(Alerts().shown.back().message, "The movie could not be written.");
        EXPECT_EQ(Alerts().shown.back().detail, "full.avi");
    }
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(KavoPrefs::PreviousExportedMovie.IsEmpty());
}

namespace {

// Notes with every alert the thread that showed it. The mutex is needed because a handler called
// from a worker, which is what the test wants to rule out, would write at the same time as the
// interface thread.
struct ThreadedAlerts {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> shown;

    static int Answer(const AlertRecord& alert, QV_Wnd*)
    {
        ThreadedAlerts& self = The<ThreadedAlerts>();
        std::lock_guard<std::mutex> lock(self.mutex);
        // The third text of the record is the part the test recognises the alert by.
        self.shown.emplace_back(alert.third.Buffer(), std::this_thread::get_id());
        return 0;
    }
};

} // namespace

// The picture is missing in all three frames, yet one alert may appear. It must come from the
// thread that runs the event loop, which is the test's own, and not from the worker that met the
// missing file.
TEST_F(ExportWindow, AMissingPictureTheWorkerAsksForIsAlertedOnceByTheInterfaceThread)
{
    The<ThreadedAlerts>().shown.clear();
    SetAlertHandler(ThreadedAlerts::Answer);
    KavoDoc doc;
    FillDocument(doc, 32, 24, 3);
    auto* image = new ImageLayer;
    doc.AddLayer(image);
    image->imagePath = QV_Path(Out("gone.png").c_str());
    AnimWnd* window = Export(Settings(PngFormatIndex, 1, 3, "frame.png"), doc);
    ASSERT_TRUE(RunUntilClosed(window));
    EXPECT_TRUE(fs::exists(Out("frame00003.png"))) << "the export completes";
    std::lock_guard<std::mutex> lock(The<ThreadedAlerts>().mutex);
    ASSERT_EQ(The<ThreadedAlerts>().shown.size(), 1u);
    EXPECT_EQ(The<ThreadedAlerts>().shown[0].first, "missing_img");
    EXPECT_EQ(The<ThreadedAlerts>().shown[0].second, std::this_thread::get_id());
}

TEST(AnimViewImage, ALargerImageStartsCentredAndDragsWithinItsEdgesASmallerOneStaysCentred)
{
    QV_BaseImage large, small;
    ASSERT_EQ(large.Allocate(100, 80, 32), 0);
    ASSERT_EQ(small.Allocate(20, 10, 32), 0);
    // The rectangle is inclusive, so the view is 40 by 30 and its centre lies at 19, 14.
    // Subtracting half the image gives the starting offsets -31 and -26.
    AnimView view(&large, QV_Rect(0, 0, 39, 29));
    EXPECT_EQ(view.fHorizontalOffset, 19 - 50);
    EXPECT_EQ(view.fVerticalOffset, 14 - 40);
    // Each drag goes on from where the last one ended: -31 and -26 move by 5 and 6 to -26 and -20.
    // The large move right and down stops at 0, the one back stops at -59 and -49.
    const struct {
        int32_t dx, dy;
        int32_t horizontal, vertical;
    } drags[] = { { 5, 6, -26, -20 }, { 500, 500, 0, 0 }, { -1000, -1000, 40 - 100 + 1, 30 - 80 + 1 } };
    for (const auto& drag : drags) {
        view.MouseDown(10, 10, 1, 0, nullptr);
        view.MouseMoved(10 + drag.dx, 10 + drag.dy, 0, nullptr);
        view.MouseUp(10 + drag.dx, 10 + drag.dy, 1, 0, nullptr);
        EXPECT_EQ(view.fHorizontalOffset, drag.horizontal) << drag.dx;
        EXPECT_EQ(view.fVerticalOffset, drag.vertical) << drag.dy;
    }
    // A stored offset of -3 must play no part in these results. The image of 20 by 10 starts at 9
    // in both directions, and one that is a single pixel wider than the view starts at -1.
    int32_t offset = -3;
    EXPECT_EQ(AnimView::ImageStart(40, small.Width(), offset), 19 - 10);
    EXPECT_EQ(AnimView::ImageStart(30, small.Height(), offset), 14 - 5);
    EXPECT_EQ(AnimView::ImageStart(40, 41, offset), 19 - 20) << "one pixel more is centred too";
}

namespace {

// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder)
{
    // Sorted by name, so two folders compare equal whatever order the file system lists them in.
    // Names and contents both count in a comparison. A missing folder gives an empty map, the same
    // as an empty one.
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    return files;
}

// Every frame of a movie in order, as the movie reader decodes it; the frames after the
// first that does not decode are left out.
std::vector<std::string> DecodedFrames(const std::string& path)
{
    // Any failure to open or allocate gives an empty list. A frame that cannot be decoded ends the
    // list early, so callers detect it by comparing the size with the movie's frame count.
    std::vector<std::string> frames;
    QV_Movie movie;
    QV_PlatformImage image;
    QV_PixelBuffer pixels;
    if (!movie.Open(path.c_str()) || image.Allocate(movie.Width(), movie.Height(), 32) != 0
        || image.GetPixelBuffer(pixels) != 0)
        return frames;
    for (int32_t n = 0; n < movie.FrameCount() && movie.ReadFrame(pixels, n); ++n) {
        std::string bytes;
        // Rows are copied one by one and without their padding, so the bytes depend on the pixels
        // alone and not on how the image is laid out in memory.
        for (int32_t y = 0; y < pixels.height; ++y)
            bytes.append(reinterpret_cast<const char*>(pixels.Row(y)), size_t(pixels.width) * 4);
        frames.push_back(bytes);
    }
    return frames;
}

// The export window's machine, put back after each test.
struct Machine {
    Machine(int32_t threads, int64_t memory) { SetExportMachine(threads, memory); }
    // Runs at the end of the scope, also when an assertion leaves the test early, so a pretended
    // thread count does not reach other tests.
    ~Machine() { SetExportMachine(0, 0); }
};

} // namespace

// Film grain, brush jitter, textures, crayon, hatching, particles and a patch draw random values
// in every frame: a frame's bytes follow from the document and the frame alone, whichever worker
// drew it and whatever it drew before.
// Each output is its own test: together they ran for minutes in one process.
class ExportWindowOutputs : public ExportWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportWindowOutputs, ThreeWorkersHoldTheBytesOfOneWorkersTwice)
{
    const struct {
        const char* label;
        int32_t format;
        const char* name;
    } outputs[] = { { "png", PngFormatIndex, "frame.png" },
                    { "layered", FORMAT_PSD, "frame.psd" },
                    { "avi", AviCode(), "movie.avi" },
                    { "mov", QuickTimeCode(), "movie.mov" } };
    // The parameter picks its row by label. Turning the label into a string compares the text;
    // comparing the two pointers would not.
    const auto* found = std::find_if(std::begin(outputs), std::end(outputs),
                                     [](const auto& output) { return std::string(output.label) == GetParam(); });
    ASSERT_NE(found, std::end(outputs));
    const auto& c = *found;
    // Both compressions are fixed, PNG for QuickTime and Motion JPEG for AVI, so a difference
    // between runs cannot come from a changed choice. Settings for the output not under test do no
    // harm.
    SavedQtSettings = QtCompressionSettings();
    SavedQtSettings.codec = QtFourCharCode("png ");
    SavedQtSettings.depth = 24;
    SavedQtSettingsHeld = true;
    The<ChooserView>().compressor = FindAviCompressor("mjpeg", "");
    test::SharedAssets assets;
    ASSERT_TRUE(assets.fReady);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 24);
    test::BuildRandomDocument(doc, assets, true, 24);
    doc.SetNoiseGrain(40);
    std::vector<std::map<std::string, std::string>> runs;
    // One thread of the machine is left over, so these give one, one and three workers. The two
    // runs with one worker show first that an export repeats itself at all; without that, a
    // difference with three workers would say nothing about the threads.
    const int32_t threads[] = { 2, 2, 4 };
    for (size_t run = 0; run < 3; ++run) {
        Machine machine(threads[run], 0);
        // Runs get separate folders but the same file names, because the names are part of the
        // comparison.
        const std::string folder = "run" + std::to_string(run);
        fs::create_directories(Out(folder.c_str()));
        AnimWnd* window = Export(Settings(c.format, 1, 24, (folder + "/" + c.name).c_str()), doc);
        EXPECT_EQ(window->Workers(), threads[run] - 1);
        ASSERT_TRUE(RunUntilClosed(window));
        runs.push_back(FilesIn(Out(folder.c_str())));
        fs::remove_all(Out(folder.c_str()));
    }
    // A movie is a single file, while the image outputs write one for each of the 24 frames.
    const size_t expected = IsMovieOutput(ExportOutputOf(c.format)) ? 1u : 24u;
    ASSERT_EQ(runs[0].size(), expected);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the full contents of the files.
    EXPECT_TRUE(runs[0] == runs[1]) << "one worker, twice";
    EXPECT_TRUE(runs[0] == runs[2]) << "three workers";
    EXPECT_FALSE(runs[0].begin()->second.empty());
    // For image outputs this shows that the random values really change with the frame. Without
    // it, files that all held the same picture would pass the comparisons above.
    std::set<std::string> distinct;
    for (const auto& [name, bytes] : runs[0])
        distinct.insert(bytes);
    EXPECT_EQ(distinct.size(), expected) << "every frame differs";
    EXPECT_TRUE(Alerts().shown.empty());
}

// The label becomes the end of the test's name, so one output can be chosen with a filter.
INSTANTIATE_TEST_SUITE_P(EachOutput, ExportWindowOutputs, ::testing::Values("png", "layered", "avi", "mov"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The render window and a PNG sequence without its background both draw onto a transparent
// image and keep it unpremultiplied, so the render window's picture and the decoded file of the
// same frame must agree pixel for pixel: the picture is compared as it is, not over a colour.
// The document is played to frame 7 frame by frame, as a user steps it, before the render.
TEST_F(ExportWindow, TheRenderWindowsFrameSevenIsFrameSevenOfTheSequence)
{
    Machine machine(4, 0);
    test::SharedAssets assets;
    ASSERT_TRUE(assets.fReady);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 24);
    test::BuildRandomDocument(doc, assets, true, 24);
    doc.SetNoiseGrain(40);
    fs::create_directories(Out("seq"));
    AnimWnd* window = Export(Settings(PngFormatIndex, 1, 24, "seq/frame.png"), doc);
    EXPECT_EQ(window->Workers(), 3);
    ASSERT_TRUE(RunUntilClosed(window));
    // Loaded before the open document is moved, so the reference picture is fixed when the render
    // window draws its own.
    QV_BaseImage sequence;
    ASSERT_EQ(LoadImageFile(Out("seq/frame00007.png").c_str(), sequence, 0, false), 0);

    for (int32_t frame = 1; frame <= 7; ++frame)
        doc.SetCurFrame(frame);
    auto* render = new RenderWnd(&doc, true, nullptr);
    EXPECT_EQ(render->RunModal(), -1006);
    ASSERT_TRUE(render->IsDone());
    // The picture belongs to the render window, which therefore stays alive after its modal run
    // and is destroyed after the last comparison.
    const QV_BaseImage& picture = render->Image();
    ASSERT_EQ(picture.Width(), sequence.Width());
    ASSERT_EQ(picture.Height(), sequence.Height());
    QV_PixelBuffer rendered, written;
    ASSERT_EQ(picture.GetPixelBuffer(rendered), 0);
    ASSERT_EQ(sequence.GetPixelBuffer(written), 0);
    // Counts differing rows instead of stopping at the first. Rows are compared one by one because
    // the two images may use different row lengths in memory.
    int32_t differing = 0;
    for (int32_t y = 0; y < rendered.height; ++y)
        differing += std::memcmp(rendered.Row(y), written.Row(y), size_t(rendered.width) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows that differ";
    render->DestroyWindow();
}

// Frames 1, 3, 5, 7, 9 and 11 are rendered, but the files are numbered 1 to 6 without gaps. With
// several workers the number must follow from the frame's place in the range and not from who
// finishes first, so one and three workers have to give the same names and bytes.
TEST_F(ExportWindow, AtHalfTheFrameRateThreeWorkersNumberTheFilesAsOneWorkerDoes)
{
    KavoDoc doc;
    FillDocument(doc, 32, 24, 11);
    std::vector<std::map<std::string, std::string>> runs;
    for (int32_t threads : { 2, 4 }) {
        Machine machine(threads, 0);
        RenderSettings* settings = Settings(PngFormatIndex, 1, 11, "half/shot.png");
        settings->fHalfFrameRate = true;
        fs::create_directories(Out("half"));
        AnimWnd* window = Export(settings, doc);
        ASSERT_TRUE(RunUntilClosed(window));
        runs.push_back(FilesIn(Out("half")));
        fs::remove_all(Out("half"));
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : runs[1])
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string> { "shot00001.png", "shot00002.png", "shot00003.png", "shot00004.png",
                                                 "shot00005.png", "shot00006.png" }));
    EXPECT_TRUE(runs[0] == runs[1]);
}

// All three workers may meet the missing folder at about the same time, but one alert may appear.
// The export is held after its first shown frame so that the folder vanishes while frames remain
// to be written.
TEST_F(ExportWindow, AFolderThatDisappearsStopsEveryWorkerAndIsToldOnce)
{
    Machine machine(4, 0);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 40);
    fs::create_directories(Out("gone"));
    The<Pauses>().SetGate(true);
    AnimWnd* window = Export(Settings(PngFormatIndex, 1, 40, "gone/shot.png"), doc);
    ASSERT_EQ(window->Workers(), 3);
    ASSERT_TRUE(The<Pauses>().WaitForPauses(1)) << "the first frame was shown";
    // Moved away whole while the workers write into it.
    fs::rename(Out("gone"), Out("moved"));
    The<Pauses>().SetGate(false);
    ASSERT_TRUE(RunUntilClosed(window));
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown.back().message, "The movie could not be written.");
    EXPECT_FALSE(fs::exists(Out("gone"))) << "no worker made the folder again";
    // Fewer files than frames shows that the workers stopped early instead of finishing the range.
    EXPECT_LT(FilesIn(Out("moved")).size(), 40u);
    EXPECT_TRUE(Opened().empty());
}

TEST_F(ExportWindow, AStoppedSequenceHoldsWholeFilesOnly)
{
    Machine machine(4, 0);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 40);
    fs::create_directories(Out("stopped"));
    // Holding the first pause lets the window be closed while frames are still outstanding, with
    // up to three workers in the middle of their own files.
    The<Pauses>().SetGate(true);
    AnimWnd* window = Export(Settings(PngFormatIndex, 1, 40, "stopped/shot.png"), doc);
    ASSERT_TRUE(The<Pauses>().WaitForPauses(1));
    test::CloseAnswering(window, 1);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "Yes";
    DrainEvents();
    const auto files = FilesIn(Out("stopped"));
    EXPECT_GE(files.size(), 1u);
    EXPECT_LT(files.size(), 40u);
    // Two things could betray a write that was cut off: a file with another extension, or a PNG
    // that does not load at its full size. Both are checked for every file left in the folder.
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(fs::path(name).extension(), ".png") << "no file half written under another name";
        QV_BaseImage image;
        EXPECT_EQ(LoadImageFile(Out(("stopped/" + name).c_str()).c_str(), image, 0, false), 0) << name;
        EXPECT_EQ(image.Width(), 64) << name;
    }
}

// Stopped once the first frame is in the movie, while the workers have more finished: the movie
// keeps the frames in order up to the first not finished, each decoding to the complete
// movie's frame of its number.
TEST_F(ExportWindow, AStoppedMovieHoldsAGapFreePrefixThatPlays)
{
    const struct {
        const char* label;
        int32_t format;
        const char* name;
        int32_t threads;
    } cases[] = { { "avi, one worker", AviCode(), "stopped.avi", 2 },
                  { "avi, three workers", AviCode(), "stopped.avi", 4 },
                  { "png in mov, one worker", QuickTimeCode(), "stopped.mov", 2 },
                  { "png in mov, three workers", QuickTimeCode(), "stopped.mov", 4 } };
    SavedQtSettings = QtCompressionSettings();
    SavedQtSettings.codec = QtFourCharCode("png ");
    SavedQtSettings.depth = 24;
    SavedQtSettingsHeld = true;
    KavoDoc doc;
    FillDocument(doc, 64, 48, 40);
    // The full movie is rendered once per format, by the first case that uses it. The case with
    // three workers is then compared with frames made by one, so it also checks that the number of
    // workers leaves no trace.
    std::map<int32_t, std::vector<std::string>> complete;
    for (const auto& c : cases) {
        Machine machine(c.threads, 0);
        if (!complete.count(c.format)) {
            AnimWnd* window = Export(Settings(c.format, 1, 40, c.name), doc);
            ASSERT_TRUE(RunUntilClosed(window)) << c.label;
            complete[c.format] = DecodedFrames(Out(c.name));
            ASSERT_EQ(complete[c.format].size(), 40u) << c.label;
            // Removed so that the stopped export below cannot be mistaken for the complete movie
            // under the same name.
            fs::remove(Out(c.name));
        }
        // The complete export has left its pauses in the list. If they stayed, WaitForPauses would
        // return at once, before the new export had written anything.
        The<Pauses>().waits.clear();
        The<Pauses>().SetGate(true);
        AnimWnd* window = Export(Settings(c.format, 1, 40, c.name), doc);
        EXPECT_EQ(window->Workers(), c.threads - 1) << c.label;
        ASSERT_TRUE(The<Pauses>().WaitForPauses(1)) << c.label << ": the first frame was written";
        test::CloseAnswering(window, 1);
        EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << c.label;
        The<Pauses>().SetGate(false);
        DrainEvents();
        QV_Movie movie;
        ASSERT_TRUE(movie.Open(Out(c.name).c_str())) << c.label;
        const int32_t count = movie.FrameCount();
        // Closed before the same file is opened again for decoding; the count stays in its own
        // variable.
        movie.Close();
        EXPECT_GE(count, 1) << c.label;
        EXPECT_LT(count, 40) << c.label;
        const std::vector<std::string> frames = DecodedFrames(Out(c.name));
        // The container's count and the number of decodable frames must agree. Then frame n has to
        // equal frame n of the complete movie, so a frame left out, repeated or out of order fails
        // at its place.
        ASSERT_EQ(static_cast<int32_t>(frames.size()), count) << c.label << ": every frame decodes";
        for (size_t n = 0; n < frames.size(); ++n)
            EXPECT_TRUE(frames[n] == complete[c.format][n]) << c.label << ": frame " << n;
        fs::remove(Out(c.name));
        Alerts().shown.clear();
    }
}

// The workers read their copies at once from the one written stream (the thread sanitizer build
// runs this too): each copy is whole, the same as one read alone, and the stream is unchanged.
TEST_F(ExportWindow, CopiesReadAtOnceOnSeveralThreadsAreEachTheCopyReadAlone)
{
    test::SharedAssets assets;
    ASSERT_TRUE(assets.fReady);
    KavoDoc doc;
    FillDocument(doc, 64, 48, 24);
    test::BuildRandomDocument(doc, assets, true, 24);
    // Trust and path are set to values that differ from a new document's, so the checks at the end
    // show that every copy receives them.
    doc.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    doc.SetPath((fRoot + "/shot.kavo").c_str());
    ExportCopies copies;
    ASSERT_TRUE(copies.Write(doc, AnimWnd::kCopyHeader));
    const int64_t written = copies.StreamBytes();
    // Written back from the values on, past the header with the time of writing.
    const auto textOf = [](KavoDoc& copy) {
        // A document is compared through its written text. If the marker is missing, find gives
        // its largest value and min turns that into the length, so the result is empty instead of
        // an exception; the assertion on the expected text then catches it.
        QV_MemStream memory;
        EXPECT_TRUE(copy.WriteToMemory(memory, AnimWnd::kCopyHeader));
        const std::string text(memory.Bytes(), static_cast<size_t>(memory.Length()));
        return text.substr(std::min(text.find("### static values"), text.size()));
    };
    std::unique_ptr<KavoDoc> alone = copies.Read();
    ASSERT_NE(alone, nullptr);
    const std::string expected = textOf(*alone);
    ASSERT_FALSE(expected.empty()) << "the copy's values were written back";

    // Sized before the threads start, so the references they hold to its elements stay valid.
    // Every thread writes an element of its own, and they share nothing else but the copies they
    // read from.
    std::vector<std::unique_ptr<KavoDoc>> read(4);
    std::vector<std::thread> threads;
    for (auto& copy : read)
        threads.emplace_back([&copies, &copy] { copy = copies.Read(); });
    // All threads are joined before the first assertion, since leaving the test with one still
    // running would end the program.
    for (auto& thread : threads)
        thread.join();
    for (auto& copy : read) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ScriptTrust(), SCRIPT_TRUST_ALLOWED);
        EXPECT_STREQ(copy->Path().Buffer(), (fRoot + "/shot.kavo").c_str());
        EXPECT_TRUE(textOf(*copy) == expected);
    }
    EXPECT_EQ(copies.StreamBytes(), written);
}

TEST(ExportWorkers, TheMachineTheOutputScriptsFramesAndMemoryDecideTheCount)
{
    // A 64-bit constant, because products such as 16 times this value do not fit in 32 bits.
    constexpr int64_t kGiB = int64_t(1) << 30;
    // The smallest limit wins, but never less than one worker. Of 64 threads 63 remain, cut to
    // eight; one thread leaves none, raised to one. A quarter of 12 GiB holds three copies of 1
    // GiB, and not even one of 8 GiB, which still gives one worker. Memory of 0 sets no limit, so
    // 15 is cut to eight.
    const struct {
        const char* label;
        ExportOutput output;
        bool scripts;
        int32_t frames;
        int64_t copyBytes;
        int32_t threads;
        int64_t memory;
        int32_t workers;
    } cases[] = {
        { "threads less one", ExportOutput::kImages, false, 48, 1000, 4, 16 * kGiB, 3 },
        { "at most eight", ExportOutput::kAvi, false, 48, 1000, 64, 16 * kGiB, 8 },
        { "one thread", ExportOutput::kQuickTime, false, 48, 1000, 1, 16 * kGiB, 1 },
        { "at most the frames", ExportOutput::kLayeredFiles, false, 2, 1000, 16, 16 * kGiB, 2 },
        { "swf", ExportOutput::kSwf, false, 48, 1000, 16, 16 * kGiB, 1 },
        { "layer scripts", ExportOutput::kImages, true, 48, 1000, 16, 16 * kGiB, 1 },
        { "a quarter of the memory", ExportOutput::kImages, false, 48, kGiB, 16, 12 * kGiB, 3 },
        { "larger than the budget", ExportOutput::kImages, false, 48, 8 * kGiB, 16, 12 * kGiB, 1 },
        { "memory unknown", ExportOutput::kImages, false, 48, kGiB, 16, 0, 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportWorkerCount(c.output, c.scripts, c.frames, c.copyBytes, c.threads, c.memory), c.workers)
            << c.label;
}

TEST_F(ExportWindow, SwfAndADocumentLargerThanTheBudgetGetFewerWorkers)
{
    KavoDoc doc;
    FillDocument(doc, 64, 48, 6);
    {
        // The block puts the machine back before the next one is set up for the second half.
        Machine machine(16, 0);
        AnimWnd* window = Export(Settings(SwfCode(), 1, 6, "one.swf"), doc);
        EXPECT_EQ(window->Workers(), 1);
        ASSERT_TRUE(RunUntilClosed(window));
    }
    ExportCopies copies;
    ASSERT_TRUE(copies.Write(doc, AnimWnd::kCopyHeader));
    // The estimate is computed here in the same way as for the window, to find a memory size that
    // gives a known number of workers.
    const int64_t copy = EstimateCopyBytes(doc, copies.StreamBytes());
    EXPECT_EQ(copy, copies.StreamBytes() * kCopyBytesPerStreamByte) << "no pictures to decode";
    // Room for two copies in a quarter of the memory.
    Machine machine(16, 4 * (2 * copy + copy / 2));
    AnimWnd* window = Export(Settings(PngFormatIndex, 1, 6, "budget.png"), doc);
    EXPECT_EQ(window->Workers(), 2);
    ASSERT_TRUE(RunUntilClosed(window));
    EXPECT_EQ(FilesIn(Out("")).count("budget00006.png"), 1u);
}

TEST_F(ExportWindow, ADocumentWhoseLayerScriptsRunIsExportedByOneWorker)
{
    Machine machine(16, 0);
    const bool savedAllow = KavoGlobals::AllowLayerScripts;
    // One worker is expected when the preference is on and the document is trusted. In the other
    // two cases the scripts do not run, and the six frames are the limit, below the eight workers
    // that 16 threads would allow.
    const struct {
        const char* label;
        bool allowed;
        int32_t trust;
        int32_t workers;
    } cases[] = { { "trusted, preference on", true, SCRIPT_TRUST_ALLOWED, 1 },
                  { "preference off", false, SCRIPT_TRUST_ALLOWED, 6 },
                  { "refused", true, SCRIPT_TRUST_REFUSED, 6 } };
    for (const auto& c : cases) {
        KavoGlobals::AllowLayerScripts = c.allowed;
        KavoDoc doc;
        FillDocument(doc, 32, 24, 6);
        // The script file does not exist; having one set on a layer is enough to bring the count
        // down to one.
        doc.Layer(0)->SetLayerScript((fRoot + "/no_such_script.lua").c_str());
        doc.SetScriptTrust(c.trust);
        AnimWnd* window = Export(Settings(PngFormatIndex, 1, 6, "scripted.png"), doc);
        EXPECT_EQ(window->Workers(), c.workers) << c.label;
        ASSERT_TRUE(RunUntilClosed(window)) << c.label;
    }
    // The preference is a global that the fixture does not save, so the test puts it back itself.
    KavoGlobals::AllowLayerScripts = savedAllow;
}
