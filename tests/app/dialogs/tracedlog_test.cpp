// The Trace Image dialog: the source's size, the black-and-white preview and its sliders, the
// remembered values, and both tracers: the program started from its fixed place on files in a
// private folder of their own, ended when it overruns, and the built-in tracer whose shapes lie
// over the picture's own area. The program is a fixture that writes a fixed EPS, sleeps or
// writes nothing, or Debian's potrace where it is installed.
#include "app/dialogs/tracedlog.h"

#include "app/dialogs/genericprogress.h"
#include "app/dialogs/imagepreview.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/graphics/filters/imagemedian.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/app/modalanswer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/support/test_files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;

namespace fs = std::filesystem;

namespace {

constexpr int kPng = 3;
constexpr rgb_color kWhite { 255, 255, 255, 255 };
constexpr rgb_color kBlack { 0, 0, 0, 255 };

// B, G, R, A pixels of a 32-bit image.
rgb_color PixelOf(const QV_PixelBuffer& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.PixelAt(x, y);
    return { p[2], p[1], p[0], p[3] };
}

// The buffer is a view, so a const reference still lets the pixels behind it be written. The bytes
// go in as B, G, R, A, the reverse of what PixelOf reads.
void SetPixel(const QV_PixelBuffer& image, int32_t x, int32_t y, rgb_color color)
{
    uint8_t* p = image.PixelAt(x, y);
    p[0] = color.b, p[1] = color.g, p[2] = color.r, p[3] = color.a;
}

// The right and bottom edges are excluded, so 10, 0, 11, 21 paints column 10 alone, 21 pixels
// high. Nothing is clipped here: the rectangle has to lie within the buffer.
void FillRect(const QV_PixelBuffer& image, int32_t left, int32_t top, int32_t right, int32_t bottom, rgb_color color)
{
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            SetPixel(image, x, y, color);
}

// Compares alpha too, which suits checks that a pixel became opaque white. Use SameColor where the
// preview may have kept the source's alpha.
bool operator==(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Pixels of the colour, whatever their alpha.
int CountColor(const QV_BaseImage& image, rgb_color color)
{
    const QV_PixelBuffer pixels = BufferOf(image);
    int count = 0;
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            count += SameColor(PixelOf(pixels, x, y), color) ? 1 : 0;
    return count;
}

// Takes only width * 4 bytes of each row, so padding at the end of a row never enters a
// comparison. That also means the image must be 32-bit.
std::vector<uint8_t> Bytes(const QV_BaseImage& image)
{
    const QV_PixelBuffer pixels = BufferOf(image);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < pixels.height; ++y)
        bytes.insert(bytes.end(), pixels.Row(y), pixels.Row(y) + pixels.width * 4);
    return bytes;
}

// Starts inside out, so the first point measured replaces all four edges. With no points left
// stays above right, and any check on the edges fails.
struct Bounds {
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
};

// Measures fPos, the points' current positions, not the keys in fAnimPos; the built-in tracer's
// test compares the two separately.
Bounds PointBounds(K_Mesh& mesh)
{
    Bounds b;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        const QV_Vector2 p = mesh.GetPoint(i)->fPos;
        b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
    }
    return b;
}

// A line counts only once its newline is found: "a\nb\n" gives a and b, while "a\nb" gives a
// alone.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Each test gets a fresh document and private folders for the program, its pictures and its
// temporary files. What outlives a test, such as the remembered settings, the program folder and
// the installed reader, is set in SetUp or by the test and put back in TearDown.
class TraceDialog : public DialogTest {
protected:
    using Dialog = Hooked<TraceDlog>;

    void SetUp() override
    {
        DialogTest::SetUp();
        // The copy has to be taken before the next line resets the settings. Every test then
        // starts from the defaults, whatever an earlier one left remembered.
        fSaved = TraceDlog::Remembered();
        TraceDlog::Remembered() = TraceDlog::Settings();
        // The folder is empty at this point, so a dialog finds no external tracer unless the test
        // calls InstallTracer before making it.
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
        ClearRecordedAlerts();
        fDoc.SetShape(640, 480);
    }
    void TearDown() override
    {
        // A test that stops early may leave a panel up. Without one the pointer is null, and
        // deleting null does nothing.
        delete GenericProgress::Current();
        QV_App::OverrideProgramFolder("");
        TraceDlog::Remembered() = fSaved;
        // One test puts its own watching function in this global; left there, it would be called
        // in later tests as well.
        VectorImporters::ImportIllustratorFile = fReader;
        ClearRecordedAlerts();
        DialogTest::TearDown();
    }

    // A picture of width x height, white, with the black square of its top-left quarter.
    std::string WritePicture(const char* name, int32_t width, int32_t height, bool square = true)
    {
        QV_BaseImage image;
        // The ASSERT macros return without a value, which a function returning a string can't do,
        // so the helper reports failures with EXPECT and carries on.
        EXPECT_EQ(image.Allocate(width, height, 32), 0);
        const QV_PixelBuffer pixels = BufferOf(image);
        FillImage(pixels, kWhite);
        // The halves are whole-number divisions: 200 x 100 gets a black block of 100 x 50 at the
        // origin, a quarter of the area. Without the square the picture is plain white and traces
        // into nothing.
        if (square)
            FillRect(pixels, 0, 0, width / 2, height / 2, kBlack);
        const std::string path = fFiles.Join(name);
        EXPECT_EQ(SaveImageFile(image, path.c_str(), kPng, 100), 0);
        return path;
    }
    // The document's current layer: an image layer named Photo showing the picture, 2 x 1.5
    // units, with a transform of its own.
    ImageLayer* AddImageLayer(const std::string& path, const char* name = "Photo")
    {
        auto* layer = new ImageLayer;
        // An empty path leaves the layer without a source image, the case of a layer that has no
        // picture to trace.
        if (!path.empty()) {
            EXPECT_EQ(layer->SetSourceImage(path.c_str()), 0);
        }
        layer->SetName(name);
        layer->SetShape(2.0f, 1.5f);
        // The values differ from one another so that a swapped or forgotten one shows in the
        // traced layer: three different rotations, unequal scales, and one flip on with the other
        // off.
        layer->fTranslation.SetValue(0, QV_Vector3(0.25f, -0.5f, 0.0f));
        layer->fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));
        layer->fRotationX.SetValue(0, 0.1f);
        layer->fRotationY.SetValue(0, 0.2f);
        layer->fRotationZ.SetValue(0, 0.5f);
        layer->fShear.SetValue(0, QV_Vector3(0.3f, 0.0f, 0.0f));
        layer->fFlipH.SetValue(0, true);
        layer->fFlipV.SetValue(0, false);
        layer->fBlur.SetValue(0, 0.05f);
        layer->fAlpha.SetValue(0, 0.75f);
        layer->SetBlendingMode(3);
        fDoc.AddLayer(layer);
        fDoc.SetSelLayer(layer);
        fDoc.SetCurFrame(0);
        // Cleared last, since the calls above may mark the document as changed. A dirty flag seen
        // after a trace then comes from the trace.
        fDoc.fDirty = false;
        return layer;
    }

    // Tools/potrace/potrace in the program's folder: a link to the fixture, which does as the
    // mode says, or to the real program.
    std::string InstallTracer(const char* mode, const char* program = VELMO_FIXTURE_TRACER)
    {
        fs::create_directories(fProgram.Join("Tools/potrace"));
        const std::string link = fProgram.Join("Tools/potrace/potrace");
        // Creating a link fails with an exception where one already exists, so a test that
        // installs twice must first remove the Tools folder.
        fs::create_symlink(program, link);
        // The fixture works with files named after the link: it reads its mode here, and tests
        // read .args, .folder and .bmp back from the same prefix.
        test::WriteFile(link + ".mode", mode);
        return link;
    }

    // Runs the dialog's OK as its window would: the values shown, the sliders set, then taken.
    void TraceWith(Dialog& dialog, int32_t threshold = 128, int32_t detail = 0, int32_t fatten = 0)
    {
        // Has to come before the sliders are set, because showing the stored values afterwards
        // would overwrite the test's own. The call with true then takes the sliders' positions
        // into the dialog, and OnClose does the tracing.
        dialog.UpdateWidgets(false);
        dialog.ThresholdSlider()->SetValue(threshold);
        dialog.DetailSlider()->SetValue(detail);
        dialog.FattenSlider()->SetValue(fatten);
        dialog.UpdateWidgets(true);
        dialog.OnClose(MSG_OK);
    }

    // The trace folders left in the program's temporary folder.
    std::vector<std::string> LeftOver() const
    {
        std::vector<std::string> left;
        const std::string folder = GetTempFolder().Buffer();
        // Iterating over a folder that doesn't exist throws, and a folder that was never made has
        // nothing left in it.
        if (!fs::exists(folder))
            return left;
        // Lists whatever lies directly in the folder, files as well as folders, so a stray file
        // counts as a leftover too.
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        return left;
    }

    bool HaveReader() const { return VectorImporters::ImportIllustratorFile != nullptr; }

    test::TempFolder fProgram { "velmo_program" };
    test::TempFolder fFiles { "velmo_trace" };
    test::TempFolder fTemp { "velmo_tmp" };
    // Must stay below fTemp, whose path it reads while the members are being built in order of
    // declaration. Destruction runs the other way, so this goes before the folder does.
    test::ScopedEnv fTmpDir { "TMPDIR", fTemp.Path().c_str() };
    KavoDoc fDoc;
    TraceDlog::Settings fSaved;
    // Read while the fixture is being built, before any test body can replace the reader, so
    // TearDown has the true one to put back.
    void (*fReader)(int32_t, ShapeBuildOptions*, QV_IoStream&, int32_t, ProgressCallback,
                    int32_t) = VectorImporters::ImportIllustratorFile;
};

// Whether the panel was up while the reader read, and what it said: the reader installed for
// the run is called through this.
std::vector<std::string> gPanelTitles;
// Must be set before ReaderWatchingThePanel is installed, which calls through it without a check
// for null.
void (*gRealReader)(int32_t, ShapeBuildOptions*, QV_IoStream&, int32_t, ProgressCallback, int32_t) = nullptr;
void ReaderWatchingThePanel(int32_t height, ShapeBuildOptions* options, QV_IoStream& stream, int32_t limitSamples,
                            ProgressCallback progress, int32_t allowLarge)
{
    GenericProgress* panel = GenericProgress::Current();
    // Adds an entry for every call, empty if no panel was up. The list therefore shows both how
    // often the reader ran and whether the panel was there.
    gPanelTitles.push_back(panel ? panel->Title().Buffer() : "");
    EXPECT_EQ(limitSamples, 1);
    EXPECT_EQ(allowLarge, 1);
    EXPECT_EQ(progress, panel ? GenericProgress::SetProgress : nullptr);
    gRealReader(height, options, stream, limitSamples, progress, allowLarge);
}

} // namespace

TEST_F(TraceDialog, ALargePictureIsScaledToFourHundredPixelsOnItsLongerSide)
{
    // The shorter side is cut down to a whole number: 300 x 900 gives 300 * 400 / 900 = 133.3, so
    // 133, and 601 x 400 gives 266.2, so 266. It never falls below one: 401 x 1 would give 0.99
    // but stays 1. Pictures of up to 400 pixels keep their size.
    const struct Case {
        int32_t width, height, sourceWidth, sourceHeight;
    } cases[] = {
        { 800, 600, 400, 300 }, { 300, 900, 133, 400 }, { 200, 100, 200, 100 },
        { 400, 400, 400, 400 }, { 401, 1, 400, 1 },    { 1, 2000, 1, 400 },
        { 500, 500, 400, 400 }, { 1000, 500, 400, 200 }, { 601, 400, 400, 266 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int32_t width = 0, height = 0;
        TraceDlog::SourceSize(c.width, c.height, width, height);
        EXPECT_EQ(width, c.sourceWidth);
        EXPECT_EQ(height, c.sourceHeight);
    }
    // Pictures, scaled or copied as they are.
    for (const Case& c : { cases[0], cases[1], cases[2] }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A name of its own each time: the image cache keeps pictures by their path.
        const std::string name = "size" + std::to_string(c.width) + ".png";
        ImageLayer* layer = AddImageLayer(WritePicture(name.c_str(), c.width, c.height));
        TraceDlog dialog(&fDoc, layer, nullptr);
        EXPECT_EQ(dialog.Source().Width(), c.sourceWidth);
        EXPECT_EQ(dialog.Source().Height(), c.sourceHeight);
        EXPECT_EQ(dialog.Result().Width(), c.sourceWidth);
        EXPECT_EQ(dialog.Result().Height(), c.sourceHeight);
        EXPECT_EQ(dialog.Preview()->Width(), c.sourceWidth);
        EXPECT_EQ(dialog.Preview()->Height(), c.sourceHeight);
    }
    ImageLayer* small = AddImageLayer(WritePicture("small.png", 200, 100));
    TraceDlog dialog(&fDoc, small, nullptr);
    // Comparing the bytes, not just the size, shows that a small picture isn't resampled on its
    // way into the dialog.
    EXPECT_EQ(Bytes(dialog.Source()), Bytes(small->Picture())) << "copied as it is";
}

TEST_F(TraceDialog, TheDialogHasItsTitleNameAndThreeSlidersThatEachRedrawThePreview)
{
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 80, 60));
    TraceDlog dialog(&fDoc, layer, nullptr);
    EXPECT_STREQ(dialog.fTitle.Buffer(), "Trace Image");
    EXPECT_STREQ(dialog.fName.Buffer(), "TraceDlog");
    const struct Case {
        QV_Slider* slider;
        int32_t highest;
        bool ticks;
    } cases[] = {
        { dialog.ThresholdSlider(), 255, false },
        { dialog.DetailSlider(), 8, false },
        { dialog.FattenSlider(), 4, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        EXPECT_EQ(c.slider->fMinimum, 0);
        EXPECT_EQ(c.slider->fMaximum, c.highest);
        EXPECT_EQ(c.slider->fTickMarks, c.ticks);
        // All three sliders send the same message, so one handler redraws the preview whichever of
        // them moved.
        EXPECT_EQ(c.slider->fMessage, TraceDlog::kSliderMessage);
        EXPECT_GE(c.slider->Width(), TraceDlog::kSliderWidth);
    }
    EXPECT_FALSE(dialog.HasExternalTracer()) << "no program in the program's folder";
}

TEST_F(TraceDialog, ThePreviewFollowsThresholdDetailAndFatten)
{
    // 21 x 21: a one-pixel black line down column 10, grey 254 at (2, 2), a nearly transparent
    // black pixel at (3, 3) and a half transparent one at (4, 3), mid grey at (5, 5).
    QV_BaseImage picture;
    // Each odd pixel probes one rule: 254 is just below white, alpha 11 is just under the opacity
    // limit, alpha 128 is over it, and grey 128 equals the middle threshold.
    ASSERT_EQ(picture.Allocate(21, 21, 32), 0);
    const QV_PixelBuffer pixels = BufferOf(picture);
    FillImage(pixels, kWhite);
    FillRect(pixels, 10, 0, 11, 21, kBlack);
    SetPixel(pixels, 2, 2, { 254, 254, 254, 255 });
    SetPixel(pixels, 3, 3, { 0, 0, 0, 11 });
    SetPixel(pixels, 4, 3, { 0, 0, 0, 128 });
    SetPixel(pixels, 5, 5, { 128, 128, 128, 255 });
    const std::string path = fFiles.Join("lines.png");
    ASSERT_EQ(SaveImageFile(picture, path.c_str(), kPng, 100), 0);
    ImageLayer* layer = AddImageLayer(path);

    const struct Case {
        const char* what;
        int32_t threshold, detail, fatten;
        std::vector<std::pair<int, int>> black;
        // Threshold 255 blackens the line's 21 pixels and three of the single ones, 24 in all. At
        // 128 the grey of 128 isn't darker than the threshold, which leaves 21 + 1 = 22. Fatten 2
        // reaches two pixels each way: the line becomes 5 x 21 and the pixel at (4, 3) a separate
        // 5 x 5 block, 130 together.
        int blackCount;
    } cases[] = {
        { "threshold 0 is all white", 0, 0, 0, {}, 0 },
        { "threshold 255 blackens everything darker than white", 255, 0, 0, { { 2, 2 }, { 4, 3 }, { 5, 5 } }, 24 },
        { "the threshold itself is white", 128, 0, 0, { { 4, 3 } }, 22 },
        { "fatten 2 widens the line to five pixels", 128, 0, 2, { { 8, 10 }, { 12, 10 }, { 2, 1 }, { 6, 5 } }, 5 * 21 + 25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDlog dialog(&fDoc, layer, nullptr);
        dialog.UpdateWidgets(false);
        dialog.ThresholdSlider()->SetValue(c.threshold);
        dialog.FattenSlider()->SetValue(c.fatten);
        // The temporary message lives to the end of the full statement, so it is still valid
        // throughout the call.
        dialog.HandleMessage(std::make_unique<QV_Message>(TraceDlog::kSliderMessage).get());
        const QV_PixelBuffer result = BufferOf(dialog.Result());
        EXPECT_EQ(CountColor(dialog.Result(), kBlack), c.blackCount);
        // The two counts must add up to all 441 pixels; a grey left over anywhere would make the
        // sum fall short.
        EXPECT_EQ(CountColor(dialog.Result(), kBlack) + CountColor(dialog.Result(), kWhite), 21 * 21)
            << "black and white";
        for (const auto& at : c.black)
            EXPECT_TRUE(SameColor(PixelOf(result, at.first, at.second), kBlack)) << at.first << ", " << at.second;
        // Checked only without fattening: with fatten 2 the block around (4, 3) covers x 2 to 6
        // and y 1 to 5, and so blackens (3, 3) as well.
        if (c.fatten == 0) {
            EXPECT_TRUE(PixelOf(result, 3, 3) == kWhite) << "alpha 11 counts as opaque white";
        }
        EXPECT_EQ(PixelOf(result, 4, 3).a, 128) << "other pixels keep their alpha";
        if (c.fatten == 2) {
            EXPECT_TRUE(PixelOf(result, 7, 10) == kWhite);
            EXPECT_TRUE(PixelOf(result, 13, 10) == kWhite);
        }
    }

    // Detail 2: the median of radius 2 before the threshold.
    TraceDlog dialog(&fDoc, layer, nullptr);
    dialog.UpdateWidgets(false);
    dialog.DetailSlider()->SetValue(2);
    dialog.UpdatePreview();
    QV_BaseImage expected;
    ASSERT_EQ(expected.Allocate(21, 21, 32), 0);
    // Builds the expected picture by hand in the order the preview must follow: median first, then
    // pixels with alpha below 12 to opaque white, then the threshold. The 128 is the default,
    // which SetUp restored.
    MedianFilterImage(BufferOf(dialog.Source()), BufferOf(expected), 2);
    const QV_PixelBuffer wanted = BufferOf(expected);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x)
            if (wanted.PixelAt(x, y)[3] < 12)
                SetPixel(wanted, x, y, kWhite);
    ThresholdImage(wanted, 128);
    EXPECT_EQ(Bytes(dialog.Result()), Bytes(expected));
    // A radius of 2 looks at 5 x 5 = 25 pixels, of which the line fills at most 5. The middle
    // value is therefore white and the line vanishes.
    EXPECT_EQ(CountColor(dialog.Result(), kBlack), 0) << "a one-pixel line is below a five-pixel median";
}

TEST_F(TraceDialog, ANegativeFattenTakesTheLightestValueAndKeepsAlpha)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(9, 3, 32), 0);
    const QV_PixelBuffer pixels = BufferOf(image);
    FillImage(pixels, kBlack);
    // The one white pixel has an alpha of its own, so the test can tell colour spreading to the
    // neighbours from alpha spreading with it.
    SetPixel(pixels, 4, 1, { 255, 255, 255, 7 });
    TraceDlog::FattenLines(pixels, -1);
    // One step each way from column 4 gives columns 3 to 5. The filter works in place but must go
    // by the original values: reading pixels it had already changed would carry the white on to
    // column 6 and beyond.
    for (int32_t x = 0; x < 9; ++x)
        EXPECT_EQ(PixelOf(pixels, x, 0).r, x >= 3 && x <= 5 ? 255 : 0) << x;
    EXPECT_EQ(PixelOf(pixels, 4, 1).a, 7);
    EXPECT_EQ(PixelOf(pixels, 3, 1).a, 255);
}

TEST_F(TraceDialog, TheTracedBitmapIsOpaqueRgbWithNearlyTransparentPixelsWhite)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(3, 1, 32), 0);
    const QV_PixelBuffer pixels = BufferOf(image);
    // Alpha 11 and 12 lie on either side of the limit: the first turns white, the second keeps its
    // colour and becomes opaque. Three different channel values would also reveal a mix-up in
    // going from B, G, R to R, G, B.
    SetPixel(pixels, 0, 0, { 10, 20, 30, 11 });
    SetPixel(pixels, 1, 0, { 10, 20, 30, 12 });
    SetPixel(pixels, 2, 0, { 0, 0, 0, 255 });
    // Three pixels of four bytes, filled with ones so that a byte the function failed to write
    // would show.
    std::vector<uint8_t> rgba(12, 1);
    TraceDlog::PrepareTraceBitmap(pixels, rgba.data());
    EXPECT_EQ(rgba, (std::vector<uint8_t> { 255, 255, 255, 255, 10, 20, 30, 255, 0, 0, 0, 255 }));
}

TEST_F(TraceDialog, AShownPreviewIsRedrawnWhenASliderMoves)
{
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 40, 30));
    auto* dialog = new TraceDlog(&fDoc, layer, fWindow);
    dialog->ShowAsPopup(fWindow, 0, 0, false);
    ImagePreview* preview = dialog->Preview();
    const QV_PixelBuffer* shown = preview->LayerImage();
    ASSERT_NE(shown, nullptr);
    // The black square covers 20 x 15 of the 40 x 30 pixels, so (5, 5) lies inside it and (30, 20)
    // outside. The corner would be black too, but the frame is drawn over it.
    EXPECT_TRUE(PixelOf(*shown, 5, 5) == kBlack);
    EXPECT_TRUE(PixelOf(*shown, 30, 20) == kWhite);
    EXPECT_TRUE(PixelOf(*shown, 0, 0) == InterfaceColor(IC_WIDGET_OUTLINE)) << "framed";
    dialog->ThresholdSlider()->SetValue(0);
    dialog->HandleMessage(std::make_unique<QV_Message>(TraceDlog::kSliderMessage).get());
    // The layer image is fetched again, so the check doesn't depend on the redraw keeping the same
    // buffer.
    EXPECT_TRUE(PixelOf(*preview->LayerImage(), 5, 5) == kWhite);
    // The popup is closed before the dialog is deleted, so the window isn't left showing a dialog
    // that no longer exists.
    dialog->ClosePopup();
    delete dialog;
}

TEST_F(TraceDialog, TheSlidersStartAtTheDefaultsAndOkRemembersThemWhileCancelDoesNot)
{
    // A picture without the square, because OK really runs the trace here. With nothing black in
    // it no layer is made, and the document can be compared after every round.
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 40, 30, false));
    const std::string before = SavedText(fDoc);
    test::ModalAnswers answers;
    const struct Case {
        int32_t answer;
        TraceDlog::Settings set;
        // The rounds build on one another: what each shows is what the one before left remembered.
        // The cancelled 1, 1, 1 must therefore not turn up in the third round, which still opens
        // with 40, 3, 2.
        TraceDlog::Settings shown, remembered;
    } cases[] = {
        { MSG_OK, { 40, 3, 2 }, { 128, 0, 0 }, { 40, 3, 2 } },
        { MSG_CANCEL, { 1, 1, 1 }, { 40, 3, 2 }, { 40, 3, 2 } },
        { MSG_OK, { 7, 0, 4 }, { 40, 3, 2 }, { 7, 0, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TraceDlog::Settings shown;
        test::ModalAnswer& answer = answers.Answer<TraceDlog>(*fWindow, [&](TraceDlog& dialog) {
            // Reads the sliders before changing them, to catch the values the dialog opened with.
            shown = { dialog.ThresholdSlider()->fValue, dialog.DetailSlider()->fValue, dialog.FattenSlider()->fValue };
            dialog.ThresholdSlider()->SetValue(c.set.threshold);
            dialog.DetailSlider()->SetValue(c.set.detail);
            dialog.FattenSlider()->SetValue(c.set.fatten);
            return c.answer;
        });
        PostSafetyEnd(fWindow);
        // DoModal returns only once the dialog has its answer, so the answer has to be arranged
        // before this line.
        EXPECT_EQ((new TraceDlog(&fDoc, layer, fWindow))->DoModal(), c.answer);
        Drain();
        EXPECT_TRUE(answer.fShown);
        EXPECT_EQ(shown.threshold, c.shown.threshold);
        EXPECT_EQ(shown.detail, c.shown.detail);
        EXPECT_EQ(shown.fatten, c.shown.fatten);
        EXPECT_EQ(TraceDlog::Remembered().threshold, c.remembered.threshold);
        EXPECT_EQ(TraceDlog::Remembered().detail, c.remembered.detail);
        EXPECT_EQ(TraceDlog::Remembered().fatten, c.remembered.fatten);
        // A white picture traces into nothing, and Cancel traces nothing at all.
        EXPECT_TRUE(SavedText(fDoc) == before) << "the document is as it was";
        EXPECT_EQ(fDoc.fSelLayer, layer);
    }
}

TEST_F(TraceDialog, AnImageLayerWithoutAPictureGivesAnEmptyPreviewAndTracesNothing)
{
    ImageLayer* layer = AddImageLayer("");
    const std::string before = SavedText(fDoc);
    // Both ways of having no picture: a layer without a source image, and no layer at all.
    for (ImageLayer* traced : { layer, static_cast<ImageLayer*>(nullptr) }) {
        Dialog dialog(nullptr, &fDoc, traced, nullptr);
        TraceWith(dialog);
        // Accepts zero or less, as all that matters is that no pixels were allocated for the
        // result.
        EXPECT_LE(dialog.Result().Width(), 0);
        EXPECT_TRUE(SavedText(fDoc) == before) << "the document is as it was";
    }
    EXPECT_TRUE(LeftOver().empty());
}

TEST_F(TraceDialog, TheProgramIsStartedFromItsPlaceOnFilesOfAPrivateFolderThatGoesAfterwards)
{
    const std::string program = InstallTracer("eps");
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 800, 600));
    // The quotes are there to be dropped: the traced layer must be called Photo (Traced), without
    // them.
    layer->SetName("Ph\"o\"to");
    layer->SetSecondarySelection(true);
    // The watching function goes in only where there is a real reader to pass the call on to;
    // otherwise the dialog has to see that none is installed.
    gRealReader = VectorImporters::ImportIllustratorFile;
    if (gRealReader)
        VectorImporters::ImportIllustratorFile = ReaderWatchingThePanel;
    gPanelTitles.clear();
    std::vector<int32_t> sent;
    Dialog dialog(nullptr, &fDoc, layer, fWindow);
    dialog.fOnSend = [&sent](int32_t what) { sent.push_back(what); };
    ASSERT_TRUE(dialog.HasExternalTracer());
    TraceWith(dialog);

    const std::vector<std::string> arguments = Lines(test::ReadFile(program + ".args"));
    // Has to stop the test on failure, since the next line reads the seventh argument.
    ASSERT_EQ(arguments.size(), 8u);
    // The private folder's name isn't known beforehand, so it is taken from the output path the
    // program was given. The comparison that follows then proves that both files lie in that one
    // folder.
    const std::string folder = fs::path(arguments[6]).parent_path().string();
    EXPECT_EQ(arguments, (std::vector<std::string> { "-e", "-c", "-q", "-k", "0.5", "-o", folder + "/tracing_image.eps",
                                                     folder + "/tracing_image.bmp" }));
    EXPECT_EQ(fs::path(folder).parent_path().string(), GetTempFolder().Buffer());
    // The folder's mode as the program found it while running: read, write and enter for the
    // owner, nothing for anyone else.
    EXPECT_EQ(test::ReadFile(program + ".folder"), "700");
    EXPECT_FALSE(fs::exists(folder)) << "the folder went with both files";
    EXPECT_TRUE(LeftOver().empty());
    EXPECT_FALSE(layer->SecondarySelection());
    // The bitmap the program read is the preview.
    QV_BaseImage bitmap;
    // Reads the copy kept beside the link, as the bitmap the program was given has gone with its
    // folder.
    ASSERT_EQ(LoadImageFile((program + ".bmp").c_str(), bitmap, 0, false), 0);
    EXPECT_EQ(bitmap.Width(), 400);
    EXPECT_EQ(bitmap.Height(), 300);
    // The square scales to 200 x 150 = 30000 pixels. Halving the picture may shift its two inner
    // edges by a pixel, about 350 pixels in all, which the tolerance of 400 allows.
    EXPECT_NEAR(CountColor(bitmap, kBlack), 200 * 150, 400) << "the top-left quarter";
    EXPECT_EQ(CountColor(bitmap, kBlack) + CountColor(bitmap, kWhite), 400 * 300);

    // Skipping leaves the test here, so what needs no reader, such as the arguments, the clean-up
    // and the bitmap, is checked above.
    if (!HaveReader())
        GTEST_SKIP() << "no EPS reader is installed: the import is not shown";
    // Exactly one entry: the reader ran once, and the panel was up while it did.
    EXPECT_EQ(gPanelTitles, (std::vector<std::string> { "Tracing B&W Image" }));
    EXPECT_EQ(GenericProgress::Current(), nullptr) << "the import closed the panel";
    ASSERT_NE(fDoc.fSelLayer, layer);
    auto* traced = dynamic_cast<MeshLayer*>(fDoc.fSelLayer);
    ASSERT_NE(traced, nullptr);
    EXPECT_STREQ(traced->Name(), "Photo (Traced)");
    const Bounds b = PointBounds(traced->Mesh());
    // The longer side is brought to 2 units and the shape centred across, whatever size the EPS
    // had.
    EXPECT_NEAR(std::max(b.right - b.left, b.top - b.bottom), 2.0f, 1e-3f) << "normalised";
    EXPECT_NEAR(b.left + b.right, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(traced->fRotationZ.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(traced->fTranslation.GetValue(0).x, 0.25f);
    EXPECT_FLOAT_EQ(traced->fTranslation.GetValue(0).y, -0.5f);
    EXPECT_TRUE(traced->fFlipH.GetValue(0));
    EXPECT_FALSE(traced->fFlipV.GetValue(0));
    // The source layer's scale is 2 by 3, so a 1 here shows that it isn't copied, unlike on the
    // built-in route.
    EXPECT_FLOAT_EQ(traced->fScale.GetValue(0).x, 1.0f) << "the program's route keeps its own scale";
    // Compares the whole list, so each message must be sent once and in this order.
    EXPECT_EQ(sent, (std::vector<int32_t> { 1006, 1005 }));
    EXPECT_TRUE(fDoc.fDirty);
}

TEST_F(TraceDialog, ATracerThatWritesNothingOrOverrunsChangesNothing)
{
    const struct Case {
        const char* mode;
        bool timedOut;
    } cases[] = { { "none", false }, { "sleep", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string program = InstallTracer(c.mode);
        ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 40, 30));
        const std::string before = SavedText(fDoc);
        ClearRecordedAlerts();
        std::vector<int32_t> sent;
        Dialog dialog(nullptr, &fDoc, layer, fWindow);
        dialog.fOnSend = [&sent](int32_t what) { sent.push_back(what); };
        // Cuts the waiting short, so that the sleeping program is ended soon and the test stays
        // quick.
        dialog.SetTracerLimit(300);
        // While the program runs only repaints go through: a posted record waits.
        bool ranDuringTrace = false;
        bool tracing = true;
        // The record reads tracing when it runs, not when it is posted. Run during the trace it
        // would store true; run by Drain, after the flag is cleared, it stores false. Drain must
        // come before the end of the round, as the record refers to local variables.
        PostCall(fWindow, [&] { ranDuringTrace = tracing; });
        const auto start = std::chrono::steady_clock::now();
        TraceWith(dialog);
        tracing = false;
        Drain();
        EXPECT_FALSE(ranDuringTrace);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "never the whole minute";
        EXPECT_TRUE(SavedText(fDoc) == before) << "the document is as it was";
        EXPECT_EQ(fDoc.fSelLayer, layer);
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(LeftOver().empty());
        EXPECT_EQ(GenericProgress::Current(), nullptr) << "the panel is gone";
        // Stops the test on a wrong count, so that the first alert is read only if there is one.
        ASSERT_EQ(RecordedAlertCount(), c.timedOut ? 1 : 0);
        if (c.timedOut) {
            EXPECT_STREQ(RecordedAlert(0).message.Buffer(), "The tracing program did not finish in time.");
        }
        // Clears the way for the next round, as InstallTracer can't create a link that is already
        // there.
        fs::remove_all(fProgram.Join("Tools"));
    }
}

TEST_F(TraceDialog, DebiansProgramTracesTheSquare)
{
    const std::string potrace = VELMO_POTRACE_PROGRAM;
    if (potrace.empty() || !fs::exists(potrace))
        GTEST_SKIP() << "potrace is not installed";
    InstallTracer("", potrace.c_str());
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 120, 80));
    Dialog dialog(nullptr, &fDoc, layer, fWindow);
    ASSERT_TRUE(dialog.HasExternalTracer());
    TraceWith(dialog);
    EXPECT_TRUE(LeftOver().empty());
    if (!HaveReader())
        GTEST_SKIP() << "no EPS reader is installed";
    auto* traced = dynamic_cast<MeshLayer*>(fDoc.fSelLayer);
    ASSERT_NE(traced, nullptr);
    EXPECT_STREQ(traced->Name(), "Photo (Traced)");
    // Asks only for a shape or more, so the test doesn't depend on how the installed program
    // divides up the outline.
    EXPECT_GE(traced->Mesh().GetNumShapes(), 1);
}

TEST_F(TraceDialog, TheBuiltInTracerLaysBlackShapesOverThePicturesOwnArea)
{
    ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 200, 100));
    layer->SetSecondarySelection(true);
    std::vector<int32_t> sent;
    Dialog dialog(nullptr, &fDoc, layer, fWindow);
    dialog.fOnSend = [&sent](int32_t what) { sent.push_back(what); };
    ASSERT_FALSE(dialog.HasExternalTracer());
    TraceWith(dialog);
    EXPECT_TRUE(LeftOver().empty()) << "the EPS file and its folder are gone";
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    if (!HaveReader())
        GTEST_SKIP() << "no EPS reader is installed";
    auto* traced = dynamic_cast<MeshLayer*>(fDoc.fSelLayer);
    ASSERT_NE(traced, nullptr);
    // The cast to the common base class makes the two pointers comparable.
    EXPECT_NE(static_cast<KavoLayer*>(traced), layer);
    EXPECT_STREQ(traced->Name(), "Photo (Traced)");
    EXPECT_FALSE(layer->SecondarySelection());
    K_Mesh& mesh = traced->Mesh();
    ASSERT_GE(mesh.GetNumShapes(), 1);
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        K_Shape* shape = mesh.GetShape(i);
        EXPECT_TRUE(shape->fHasFill);
        EXPECT_TRUE(shape->fMyStyle.fFillCol.Value() == kBlack);
    }
    // The square fills the top-left quarter of the layer's 2 x 1.5 units.
    const Bounds b = PointBounds(mesh);
    // The area is centred on the origin with y pointing up, from -1 to 1 across and -0.75 to 0.75
    // in height. The top-left quarter is thus -1 to 0 by 0 to 0.75, following the layer's shape
    // and not the picture's 2 to 1. One pixel is 0.01 by 0.015 units, within the tolerance.
    EXPECT_NEAR(b.left, -1.0f, 0.02f);
    EXPECT_NEAR(b.right, 0.0f, 0.02f);
    EXPECT_NEAR(b.bottom, 0.0f, 0.02f);
    EXPECT_NEAR(b.top, 0.75f, 0.02f);
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        // The key at frame 0 must agree with the current position, or the points would jump as
        // soon as that frame is evaluated.
        EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(0).x, point->fPos.x);
        EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(0).y, point->fPos.y);
    }
    // The whole transform, as keys at frame 0, and the blend mode.
    EXPECT_FLOAT_EQ(traced->fTranslation.GetValue(0).x, 0.25f);
    EXPECT_FLOAT_EQ(traced->fScale.GetValue(0).y, 3.0f);
    EXPECT_FLOAT_EQ(traced->fRotationX.GetValue(0), 0.1f);
    EXPECT_FLOAT_EQ(traced->fRotationY.GetValue(0), 0.2f);
    EXPECT_FLOAT_EQ(traced->fRotationZ.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(traced->fShear.GetValue(0).x, 0.3f);
    EXPECT_TRUE(traced->fFlipH.GetValue(0));
    EXPECT_TRUE(traced->fVisibility.GetValue(0));
    EXPECT_FLOAT_EQ(traced->fBlur.GetValue(0), 0.05f);
    EXPECT_FLOAT_EQ(traced->fAlpha.GetValue(0), 0.75f);
    EXPECT_EQ(traced->BlendingMode(), 3);
    EXPECT_EQ(sent, (std::vector<int32_t> { 1006, 1005 }));
}

TEST_F(TraceDialog, AnAllWhitePreviewMakesNoLayerOnEitherRoute)
{
    // The built-in route has to come first: once the program is installed it stays for the rest of
    // the test.
    for (bool external : { false, true }) {
        SCOPED_TRACE(external ? "the program" : "the built-in tracer");
        if (external)
            InstallTracer("", VELMO_POTRACE_PROGRAM[0] ? VELMO_POTRACE_PROGRAM : VELMO_FIXTURE_TRACER);
        ImageLayer* layer = AddImageLayer(WritePicture("photo.png", 40, 30));
        const std::string before = SavedText(fDoc);
        Dialog dialog(nullptr, &fDoc, layer, fWindow);
        EXPECT_EQ(dialog.HasExternalTracer(), external);
        // The picture has its black square, but no value is darker than a threshold of 0, so the
        // preview turns all white and neither tracer has anything to outline.
        TraceWith(dialog, 0);
        EXPECT_EQ(CountColor(dialog.Result(), kWhite), 40 * 30);
        EXPECT_EQ(fDoc.fSelLayer, layer);
        EXPECT_TRUE(SavedText(fDoc) == before) << "the document is as it was";
        EXPECT_TRUE(LeftOver().empty());
    }
}
