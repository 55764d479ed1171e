// The library's folder view: cell geometry, what a folder lists and in which order, the pictures
// and their fitting, presses and double clicks on the test clock, the open and import commands,
// the sound preview, the two preferences, the drawing, and the destructor.
#include "library/folderview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_soundfile.h"
#include "library/folderitem.h"
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// What the view asks of the main window, recorded.
struct RecordingHost : FolderView::Host {
    // The codes pile up for the whole test, as one host serves all the views a test makes; the
    // press count in the double click test relies on that.
    void SendToMainWindow(int32_t what) override { fSent.push_back(what); }
    bool MainWindowHasDocument() override { return fHasDocument; }
    QV_AudioPlayer* SoundPlayer() override { return fPlayer; }
    std::vector<int32_t> fSent;
    bool fHasDocument = false;
    QV_AudioPlayer* fPlayer = nullptr;
};

// The messages that climb to the layer, with their paths.
class MessageLayer : public QV_Layer {
public:
    void HandleMessage(QV_Message* message) override
    {
        // The path is stored as a std::string of its own, so the record stays valid after the
        // message is gone.
        QV_String path;
        message->GetStringCopy("path", path);
        fMessages.push_back({ message->fWhat, path.Buffer() });
    }
    std::vector<std::pair<int32_t, std::string>> fMessages;
};

// A 32-bit picture of one colour, or with a sharp vertical edge in its middle.
void WritePicture(const std::string& path, int32_t width, int32_t height, rgb_color color, bool edge = false)
{
    QV_BaseImage image;
    // ASSERT_ leaves this helper and not the calling test, which goes on with the failure
    // recorded.
    ASSERT_EQ(image.Allocate(width, height, 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    FillImage(pixels, color);
    // The right half turns white, columns 50 to 99 at a width of 100. A plain colour would look
    // the same after any blur or stretch, so the fitting tests need this edge.
    if (edge)
        FillImageRect(pixels, rgb_color { 255, 255, 255, 255 }, width / 2, 0, width - 1, height - 1);
    // A name ending in ".jpg" is saved as format 0, others as 3. The length is tested first
    // because size() - 4 would wrap around for a shorter path and make compare throw.
    const int format = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0 ? 0 : 3;
    ASSERT_EQ(SaveImageFile(image, path.c_str(), format, 90), 0) << path;
}

bool SamePixels(const QV_BaseImage& a, const QV_BaseImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    QV_PixelBuffer pa, pb;
    a.GetPixelBuffer(pa);
    b.GetPixelBuffer(pb);
    // Rows are compared one at a time, so bytes between the end of one row and the start of the
    // next do not count. Four bytes a pixel means both pictures have to be 32-bit.
    for (int32_t y = 0; y < pa.height; ++y)
        if (std::memcmp(pa.PixelAt(0, y), pb.PixelAt(0, y), static_cast<size_t>(pa.width) * 4) != 0)
            return false;
    return true;
}

// What the view should make of a picture larger than the icon: blurred with the radius (none
// for 0), then stretched to the size.
void Fitted(const std::string& path, int32_t radius, int32_t width, int32_t height, QV_BaseImage& out)
{
    QV_BaseImage picture;
    ASSERT_EQ(LoadImageFile(path.c_str(), picture, 0, false), 0);
    QV_PixelBuffer pixels, to;
    picture.GetPixelBuffer(pixels);
    // The blur runs on the full-size picture before the stretch, so the radius counts source
    // pixels. It changes the picture in place, which is fine for a copy just loaded from the file.
    if (radius > 0)
        BoxBlurImage(pixels, radius);
    ASSERT_EQ(out.Allocate(width, height, 32), 0);
    out.GetPixelBuffer(to);
    StretchCopyImage(pixels, to, 0, 0, width, height);
}

// Gives a test its own documents folder, resource pictures and a scrolling view inside a
// MessageLayer, which catches what the view sends up. A test first puts its files into the library
// with Touch or WritePicture, then calls Make, whose view lists them, and then drives the view
// with Click and the test clock.
class FolderViews : public clicktest::ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        // Has to be set before UserLibraryFolder is asked below, so that the library lies in the
        // temporary folder and not among the user's own documents.
        fDocs = std::make_unique<test::ScopedEnv>("XDG_DOCUMENTS_DIR", (fTemp.Path() + "/docs").c_str());
        const std::string resources = fTemp.Path() + "/program/Resources";
        fs::create_directories(resources);
        WritePicture(resources + "/FolderIcon.png", 40, 40, rgb_color { 0, 0, 200, 255 });
        // At 100 x 50 this is the one resource picture larger than an icon size of 64, so it needs
        // fitting there; the other three are small enough to be drawn as they are.
        WritePicture(resources + "/DocumentIcon.png", 100, 50, rgb_color { 200, 0, 0, 255 }, true);
        WritePicture(resources + "/AudioIcon.png", 30, 30, rgb_color { 0, 200, 0, 255 });
        WritePicture(resources + "/missing_img.png", 20, 20, rgb_color { 90, 90, 90, 255 });
        QV_App::OverrideProgramFolder((fTemp.Path() + "/program").c_str());
        // Drops pictures cached from another program folder, so that the next lookup reads the
        // files written above. TearDown does the same, or later tests would see these.
        ReleaseResourceImages();
        fRoot = UserLibraryFolder(fApp).Buffer();
        fLayer = new MessageLayer;
        viewtest::PlacedLayer(QV_Rect(0, 0, 199, 149), fLayer);
        fWindow->AddLayer(fLayer);
        fScroller = new QV_ScrollingView(400, 300, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        fLayer->AddView(fScroller);
        SetViewportWidth(400);
    }
    void TearDown() override
    {
        ReleaseResourceImages();
        QV_App::OverrideProgramFolder("");
        fDocs.reset();
        ClickWidgetTest::TearDown();
    }

    void SetViewportWidth(int32_t width)
    {
        const QV_Rect viewport = fScroller->ViewportBounds();
        // The scroller changes by the difference between the wanted and the present viewport
        // width; its bounds are inclusive, hence the + 1. With a viewport from 0 to 383 in a
        // scroller 400 wide, asking for 300 gives 400 + 300 - 384 = 316.
        fScroller->SetSize(fScroller->Width() + width - (viewport.right - viewport.left + 1), fScroller->Height());
    }

    // A new view in the scrolling view, shown in place of the last one.
    FolderView& Make()
    {
        if (fScroller->fContent) {
            QV_View* old = fScroller->fContent;
            // Cleared before the delete, so the scroller does not point to a dead view while the
            // destructor runs. A reference returned by an earlier Make is invalid from here on.
            fScroller->fContent = nullptr;
            delete old;
        }
        auto* view = new FolderView(fScroller, &fHost);
        fScroller->fContent = view;
        fScroller->fViewport->AddChild(view);
        view->Reflow();
        return *view;
    }

    std::string Setting(const char* key) const
    {
        QV_String text;
        // The marker tells a key that was not stored from one stored as an empty text.
        return fApp.fUserSettings.GetStringCopy(key, text) ? text.Buffer() : "<missing>";
    }

    std::string Lib(const std::string& name) const { return fRoot + "/" + name; }
    // One letter is no valid picture, movie or sound, so such files are useful where the name
    // alone decides.
    void Touch(const std::string& name) const { test::WriteFile(Lib(name), "x"); }

    static std::vector<std::string> Labels(const FolderView& view)
    {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < view.CountItems(); ++i)
            labels.push_back(FolderView::Label(view.Item(i)).Buffer());
        return labels;
    }

    // A press and a release at the centre of item i's cell.
    static void Click(FolderView& view, int32_t index)
    {
        // The remainder gives the column and the quotient the row: with four columns, item 4 sits
        // in column 0 of row 1. The clock does not move here, so two calls in a row form a double
        // click unless the test advances it.
        const int32_t x = FolderView::kMargin + (index % view.Columns()) * view.CellWidth() + view.CellWidth() / 2;
        const int32_t y = FolderView::kMargin + (index / view.Columns()) * view.CellHeight() + view.CellHeight() / 2;
        view.MouseDown(x, y, 1, 0, nullptr);
        view.MouseUp(x, y, 1, 0, nullptr);
    }

    test::TempFolder fTemp { "velmo_folderview" };
    std::unique_ptr<test::ScopedEnv> fDocs;
    std::string fRoot;
    RecordingHost fHost;
    MessageLayer* fLayer = nullptr;
    QV_ScrollingView* fScroller = nullptr;
};

} // namespace

TEST_F(FolderViews, CellsFollowTheIconSizeAndColumnsTheViewportWidth)
{
    const int32_t ascent = InterfaceFont(FONT_ROLE_PLAIN)->Ascent();
    // The widths agree with the icon size plus 8, but at least 96: 32 and 64 stay at the minimum,
    // 88 + 8 just reaches it and 128 + 8 gives 136.
    const struct {
        int32_t size;
        int32_t cellWidth;
    } cases[] = { { 32, 96 }, { 64, 96 }, { 88, 96 }, { 128, 136 } };
    FolderView& view = Make();
    for (const auto& c : cases) {
        view.SetIconSize(c.size);
        EXPECT_EQ(view.IconSize(), c.size);
        EXPECT_EQ(view.CellWidth(), c.cellWidth) << c.size;
        EXPECT_EQ(view.CellHeight(), ascent + c.size + 8) << c.size;
    }
    view.SetIconSize(64);
    EXPECT_EQ(view.CountItems(), 0) << "the library starts empty";
    // Without items there is still the height of one row, plus a margin of 8 above and below.
    EXPECT_EQ(view.Height(), view.CellHeight() + 16);
    // The columns agree with the viewport width divided by the cell width of 96, rounded down, but
    // at least one: 300 gives 3, and 50 gives 1 instead of 0. The margins are not taken off first,
    // or 192 would hold one column.
    const struct {
        int32_t viewport;
        int32_t columns;
    } widths[] = { { 300, 3 }, { 50, 1 }, { 96, 1 }, { 192, 2 } };
    for (const auto& w : widths) {
        SetViewportWidth(w.viewport);
        // The new viewport width reaches the columns and the view's own width through Reflow.
        view.Reflow();
        EXPECT_EQ(view.Columns(), w.columns) << w.viewport;
        EXPECT_EQ(view.Width(), w.viewport);
    }
}

TEST_F(FolderViews, AFolderListsDocumentsAndMediaByNameAndJudgesEntriesByWhatTheyAre)
{
    for (const char* name : { "banana.velm", "Apple.velm", "cherry.velm", "Robot.velm", "notes.txt", "README",
                              "song.wav", "clip.mov" })
        Touch(name);
    // Robot.png shares its base name with Robot.velm, so it becomes that document's picture and
    // gets no entry. Sky.png has no such document and is listed itself.
    WritePicture(Lib("Robot.png"), 16, 16, rgb_color { 1, 2, 3, 255 });
    WritePicture(Lib("Sky.png"), 16, 16, rgb_color { 4, 5, 6, 255 });
    fs::create_directories(Lib("textures"));
    // The dot must not make this folder pass for a file with an extension. "textures", above, is a
    // folder the list leaves out.
    fs::create_directories(Lib("Set.2"));
    fs::create_directories(Lib("Props"));
    fs::create_directories(fTemp.Path() + "/outside");
    // A link to a folder is not listed either, though its target is a real folder.
    fs::create_directory_symlink(fTemp.Path() + "/outside", Lib("Away"));
    FolderView& view = Make();
    // The order ignores case, so "Apple" precedes "banana", and folders stand among the files
    // instead of ahead of them. notes.txt and README are missing because of their kind.
    EXPECT_EQ(Labels(view), (std::vector<std::string> { "Apple", "banana", "cherry", "clip", "Props", "Robot",
                                                        "Set.2", "Sky", "song" }));
    for (int32_t i = 0; i < view.CountItems(); ++i) {
        const std::string label = FolderView::Label(view.Item(i)).Buffer();
        EXPECT_EQ(view.Item(i).fFolder, label == "Props" || label == "Set.2") << label;
        if (label == "Robot") {
            EXPECT_EQ(view.Item(i).fIcon, &view.Item(i).fOwnImage) << "drawn with Robot.png";
            EXPECT_EQ(view.Item(i).fOwnImage.Width(), 16);
        }
    }
    EXPECT_EQ(view.Selected(), -1);
    view.SetFolder(fRoot.c_str());
    ASSERT_FALSE(fLayer->fMessages.empty());
    // 9301 reports the folder now shown, with its path.
    EXPECT_EQ(fLayer->fMessages.back(), (std::pair<int32_t, std::string> { 9301, fRoot }));
    // A folder that cannot be listed shows nothing and is still reported.
    view.SetFolder(Lib("gone").c_str());
    EXPECT_EQ(view.CountItems(), 0);
    EXPECT_EQ(fLayer->fMessages.back(), (std::pair<int32_t, std::string> { 9301, Lib("gone") }));
}

TEST_F(FolderViews, PicturesAreFittedToTheIconSizeBlurredWhenMuchLarger)
{
    Touch("Thing.velm");
    WritePicture(Lib("Thing.png"), 256, 128, rgb_color { 0, 0, 0, 255 }, true);
    // The longer side shrinks to the icon size and the other keeps the proportion. 256 to 64 is a
    // factor of 4 and blurs with radius 3; 256 to 128 is a factor of 2 and blurs with radius 1.
    const struct {
        int32_t size;
        int32_t radius;
        int32_t width, height;
    } cases[] = { { 64, 3, 64, 32 }, { 128, 1, 128, 64 } };
    for (const auto& c : cases) {
        FolderView& view = Make();
        view.SetIconSize(c.size);
        ASSERT_EQ(view.CountItems(), 1);
        QV_BaseImage expected;
        // The expectation is built with the same filters, so the pixels have to match exactly, and
        // a different radius or a stretch before the blur would show at the edge.
        Fitted(Lib("Thing.png"), c.radius, c.width, c.height, expected);
        EXPECT_TRUE(SamePixels(view.Item(0).fOwnImage, expected)) << c.size;
        EXPECT_EQ(view.Item(0).fIcon, &view.Item(0).fOwnImage);
    }

    // A picture within the icon size is used as it is.
    fs::remove(Lib("Thing.png"));
    WritePicture(Lib("Thing.png"), 40, 30, rgb_color { 9, 8, 7, 255 }, true);
    // A new view, so that the replaced file is read again. At 40 x 30 it lies within 64 and must
    // not be scaled up.
    FolderView& small = Make();
    small.SetIconSize(64);
    QV_BaseImage asItIs;
    ASSERT_EQ(LoadImageFile(Lib("Thing.png").c_str(), asItIs, 0, false), 0);
    EXPECT_TRUE(SamePixels(small.Item(0).fOwnImage, asItIs));
}

TEST_F(FolderViews, ASharedPictureIsCopiedForFittingAndBlurredOnlyBelowSixtyFour)
{
    Touch("Plan.velm");
    const std::string document = fTemp.Path() + "/program/Resources/DocumentIcon.png";
    // The picture is 100 wide: 100 / 32 is just over 3 and gives radius 2, 100 / 48 is just over 2
    // and gives radius 1, and 100 / 64 is below 2 and gives no blur.
    const struct {
        int32_t size;
        int32_t radius;
        int32_t width, height;
    } cases[] = { { 32, 2, 32, 16 }, { 48, 1, 48, 24 }, { 64, 0, 64, 32 } };
    FolderView& view = Make();
    QV_BaseImage shared;
    ASSERT_EQ(LoadImageFile(document.c_str(), shared, 0, false), 0);
    for (const auto& c : cases) {
        // The same view goes through the sizes upwards, so fitting has to start from the full
        // picture again; enlarging the 32 pixel result to 48 would not match.
        view.SetIconSize(c.size);
        ASSERT_EQ(view.CountItems(), 1);
        QV_BaseImage expected;
        Fitted(document, c.radius, c.width, c.height, expected);
        EXPECT_TRUE(SamePixels(view.Item(0).fOwnImage, expected)) << c.size;
        // Blurring in place would spoil the picture for all other items that draw it, so it is
        // compared with the file after each size.
        EXPECT_TRUE(SamePixels(*GetResourceImage("DocumentIcon"), shared)) << "the shared picture stays";
    }
    // At 128 the shared picture fits and is drawn itself.
    view.SetIconSize(128);
    // Compares addresses, not pixels: the item has to point at the shared picture itself.
    EXPECT_EQ(view.Item(0).fIcon, GetResourceImage("DocumentIcon"));
    // The smaller sizes gave this item a fitted copy, so the check also shows that the copy was
    // dropped.
    EXPECT_LE(view.Item(0).fOwnImage.Width(), 0) << "no picture of its own";
}

TEST_F(FolderViews, MoviesShowAFrameAQuarterInAndWhatCannotBeReadShowsTheMissingPicture)
{
    // These options are global, so the held flag is taken back once the movie is written and the
    // choice does not carry over to later tests.
    SavedAviOptions = AviCompressOptions();
    SavedAviOptions.compressor = FindAviCompressor("mjpeg", "");
    SavedAviOptionsHeld = true;
    {
        // The writer lives in its own block, so the file is complete and closed before the view
        // opens it.
        QV_AviWriter writer;
        ASSERT_EQ(writer.Open(Lib("walk.avi").c_str(), 12, 8, AviFrameFormat { 24, 16, 32 }, nullptr, true), 0);
        test::MovieTestImage image(24, 16, 32);
        for (int k = 0; k < 8; ++k) {
            test::PaintFrame(image.buffer, k);
            ASSERT_TRUE(writer.AddFrame(image.buffer));
        }
        ASSERT_TRUE(writer.Close());
    }
    SavedAviOptionsHeld = false;
    test::WriteFile(Lib("broken.mov"), "not a movie");
    test::WriteFile(Lib("broken.jpg"), "not a picture");
    ASSERT_TRUE(test::WriteSoundFile(Lib("beep.wav"), 44100, 1, std::vector<float>(441, 0.5f)));
    FolderView& view = Make();
    // The broken picture and the broken movie share one label, so their order is left open; both
    // have to show the missing picture.
    ASSERT_EQ(Labels(view), (std::vector<std::string> { "beep", "broken", "broken", "walk" }));
    // A sound that reads well still shows the general audio picture, which is 30 x 30 and needs no
    // fitting.
    EXPECT_EQ(view.Item(0).fIcon, GetResourceImage("AudioIcon"));
    EXPECT_EQ(view.Item(1).fIcon, GetResourceImage("missing_img"));
    EXPECT_EQ(view.Item(2).fIcon, GetResourceImage("missing_img"));
    const QV_BaseImage& frame = view.Item(3).fOwnImage;
    ASSERT_EQ(view.Item(3).fIcon, &frame);
    // The frame is smaller than the icon and so unscaled, which lets the pixel read below land
    // where PaintFrame put it.
    ASSERT_EQ(frame.Width(), 24);
    QV_PixelBuffer pixels;
    frame.GetPixelBuffer(pixels);
    // Frames were painted with the numbers 0 to 7, and a quarter of 8 frames is frame 2.
    EXPECT_EQ(test::FrameNumberOf(pixels.PixelAt(11, 7)), 2);
}

TEST_F(FolderViews, ADoubleClickIsASecondPressOnTheSameItemWithinHalfASecond)
{
    // Five items in four columns leave "e" alone in the second row, with empty places beside it
    // for the misses below.
    for (const char* name : { "a.velm", "b.velm", "c.velm", "d.velm", "e.velm" })
        Touch(name);
    FolderView& view = Make();
    ASSERT_EQ(view.Columns(), 4);
    // The log keeps growing, so the cases compare the count of open commands before and after a
    // press.
    const auto opened = [this] {
        size_t count = 0;
        for (const auto& message : fLayer->fMessages)
            count += message.first == 3111;
        return count;
    };
    const struct {
        const char* name;
        int32_t second;
        float wait;
        size_t opens;
    } cases[] = {
        { "0.4 s later", 0, 0.4f, 1 },
        { "0.6 s later", 0, 0.6f, 0 },
        { "another item", 1, 0.1f, 0 },
    };
    for (const auto& c : cases) {
        // The long pause parts this case from the last press of the case before, which would
        // otherwise make the next click a second press.
        windowtest::Advance(5.0f);
        Click(view, 0);
        // Taken after the first press, so the difference counts the second press alone.
        const size_t before = opened();
        windowtest::Advance(c.wait);
        Click(view, c.second);
        EXPECT_EQ(opened() - before, c.opens) << c.name;
        EXPECT_EQ(view.Selected(), c.second) << c.name;
        EXPECT_TRUE(view.Item(c.second).fSelected) << c.name;
    }

    // Presses in the margins, below the last item and right of the last column (which would
    // name an item of the next row) select nothing.
    const int32_t w = view.CellWidth(), h = view.CellHeight();
    // The first two points lie one pixel inside the left and top margins of 8. The third is column
    // 2 of row 1, place 4 + 2 = 6 with just five items. The fourth is column 4 of row 0, and 0 * 4
    // + 4 would wrongly give "e".
    const struct {
        int32_t x, y;
    } misses[] = { { 7, 20 }, { 20, 7 }, { 8 + 2 * w + 5, 8 + h + 5 }, { 8 + 4 * w + 2, 20 } };
    for (const auto& m : misses) {
        // Selects an item first, so that the miss has a selection to clear.
        Click(view, 1);
        view.MouseDown(m.x, m.y, 1, 0, nullptr);
        EXPECT_EQ(view.Selected(), -1) << m.x << "," << m.y;
        for (int32_t i = 0; i < view.CountItems(); ++i)
            EXPECT_FALSE(view.Item(i).fSelected);
    }
    const size_t presses = std::count(fHost.fSent.begin(), fHost.fSent.end(), 1103);
    EXPECT_EQ(presses, fHost.fSent.size()) << "only 1103";
    // Three cases with two clicks, then four misses with a click and a bare press, make 14. A
    // press that hits nothing is thus reported to the main window as well.
    EXPECT_EQ(presses, 3u * 2u + 4u * 2u);
}

TEST_F(FolderViews, ADoubleClickOpensOrImportsAFileAndShowsAFolder)
{
    for (const char* name : { "doc.velm", "clip.mov", "pic.jpg", "song.wav" })
        Touch(name);
    fs::create_directories(Lib("Inner"));
    Touch("Inner/deep.velm");
    // With a document open, documents change from 3111 to 3126 and movies from 3111 to 3128.
    // Pictures keep 3127 and sounds 3133 in both states.
    const struct {
        const char* name;
        bool document;
        int32_t command;
    } cases[] = {
        { "doc.velm", false, 3111 }, { "doc.velm", true, 3126 },  { "clip.mov", false, 3111 },
        { "clip.mov", true, 3128 },  { "pic.jpg", false, 3127 },  { "pic.jpg", true, 3127 },
        { "song.wav", false, 3133 }, { "song.wav", true, 3133 },
    };
    for (const auto& c : cases) {
        FolderView& view = Make();
        fHost.fHasDocument = c.document;
        int32_t index = -1;
        // The item is found by its file name, since labels leave the extension out and the place
        // depends on the sorting.
        for (int32_t i = 0; i < view.CountItems(); ++i)
            if (view.Item(i).fPath.FileName() == c.name)
                index = i;
        ASSERT_GE(index, 0) << c.name;
        windowtest::Advance(5.0f);
        Click(view, index);
        windowtest::Advance(0.2f);
        Click(view, index);
        EXPECT_EQ(fLayer->fMessages.back(), (std::pair<int32_t, std::string> { c.command, Lib(c.name) }))
            << c.name << (c.document ? " with a document" : "");
    }
    FolderView& view = Make();
    // Sorted without regard to case the library reads clip, doc, Inner, pic, song, which puts the
    // folder at index 2.
    ASSERT_STREQ(FolderView::Label(view.Item(2)).Buffer(), "Inner");
    Click(view, 2);
    windowtest::Advance(0.2f);
    Click(view, 2);
    // The view moves into the folder itself: it lists what is inside, and the last message is the
    // folder report and not an open command.
    EXPECT_STREQ(view.CurrentFolder().Buffer(), Lib("Inner").c_str());
    EXPECT_EQ(Labels(view), std::vector<std::string> { "deep" });
    EXPECT_EQ(fLayer->fMessages.back(), (std::pair<int32_t, std::string> { 9301, Lib("Inner") }));
}

TEST_F(FolderViews, PressingASoundPlaysItOnceThroughTheMainPlayer)
{
    // The fake backend takes the place of real output, so playback moves on just when the test
    // calls StreamCallback.
    test::ScopedFakeAudio audio;
    audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
    QV_AudioPlayer player;
    QV_SoundFile other;
    test::FillSound(other, 44100, 1, std::vector<float>(100, 0.1f));
    // A foreign voice already in the player; the first preview has to empty it out, so the count
    // below is 1 and not 2.
    player.AddVoice(&other, 0, 0);
    // 4410 samples at 44100 a second last 0.1 s, short enough for one callback to run past the
    // end.
    ASSERT_TRUE(test::WriteSoundFile(Lib("beep.wav"), 44100, 1, std::vector<float>(4410, 0.5f)));
    Touch("empty.wav");
    Touch("doc.velm");
    {
        // Without a player a press only selects.
        FolderView& view = Make();
        Click(view, 0);
        EXPECT_EQ(view.PreviewSound(), nullptr);
        EXPECT_EQ(view.Selected(), 0);
    }
    fHost.fPlayer = &player;
    FolderView& view = Make();
    ASSERT_EQ(Labels(view), (std::vector<std::string> { "beep", "doc", "empty" }));
    // The window may have timers already, so the checks count from this number.
    const int32_t timers = fWindow->CountTimers();
    Click(view, 0);
    ASSERT_NE(view.PreviewSound(), nullptr);
    ASSERT_EQ(player.CountVoices(), 1) << "the voices were emptied first";
    EXPECT_EQ(player.VoiceAt(0)->fSound, view.PreviewSound());
    EXPECT_DOUBLE_EQ(player.VoiceAt(0)->fStart, 0.0);
    EXPECT_FLOAT_EQ(player.VoiceAt(0)->fVolume, 1.0f);
    EXPECT_TRUE(player.PlaysRangeAhead());
    EXPECT_EQ(fWindow->CountTimers(), timers + 1);
    // A second press restarts it with one timer still.
    Click(view, 0);
    EXPECT_EQ(fWindow->CountTimers(), timers + 1);

    // The tick before the end changes nothing; after the end it frees the sound and the timer.
    windowtest::Advance(0.1f);
    // The clock has moved 0.1 s, the length of the sound, but no samples were pulled from the
    // player, so the preview has to stay.
    QV_Wnd::SendDueTicks();
    EXPECT_NE(view.PreviewSound(), nullptr);
    // Room for 8192 frames of two channels. That is more than the 4410 samples of the sound, so
    // this single callback reaches its end.
    std::vector<float> out(2 * 8192);
    QV_AudioPlayer::StreamCallback(nullptr, out.data(), 8192, &player);
    windowtest::Advance(0.1f);
    QV_Wnd::SendDueTicks();
    EXPECT_EQ(view.PreviewSound(), nullptr);
    EXPECT_EQ(player.CountVoices(), 0);
    EXPECT_EQ(fWindow->CountTimers(), timers);
    // Zero stands for no timer, so the view does not keep the number of one that is gone.
    EXPECT_EQ(view.PreviewTimer(), 0);

    // A sound without samples plays nothing; another file stops the player and keeps its voices.
    Click(view, 2);
    EXPECT_EQ(view.PreviewSound(), nullptr);
    // Sets up playback that is not a preview. Pressing the document has to stop it but leave the
    // voice in the player, unlike pressing a sound, which empties the voices.
    player.AddVoice(&other, 0, 0);
    player.PlayRange(0.0f, 1.0f, 1.0f);
    Click(view, 1);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CountVoices(), 1);

    // The destructor stops a preview in progress and frees its sound.
    Click(view, 0);
    ASSERT_NE(view.PreviewSound(), nullptr);
    // Make deletes the view that is previewing, which runs its destructor; the old reference must
    // not be used after this line.
    Make();
    EXPECT_EQ(player.CountVoices(), 0);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(fWindow->CountTimers(), timers);
}

TEST_F(FolderViews, TheIconSizeAndTheFolderAreKeptAndAStoredFolderMustLieInsideTheLibrary)
{
    fs::create_directories(Lib("Heroes"));
    {
        FolderView& view = Make();
        view.SetIconSize(96);
        // The setting is written as soon as the size changes, without waiting for the view to
        // close.
        EXPECT_EQ(Setting("LibraryIconSize"), "96");
        view.SetFolder(Lib("Heroes").c_str());
        EXPECT_EQ(Setting("LibraryCurrentFolder"), Lib("Heroes"));
    }
    // A second view with nothing set on it, so both values have to come from the stored settings.
    FolderView& again = Make();
    EXPECT_EQ(again.IconSize(), 96);
    EXPECT_STREQ(again.CurrentFolder().Buffer(), Lib("Heroes").c_str());

    // The sibling's path begins with the library's path as text, so a bare prefix comparison would
    // take it for a folder inside.
    const std::string sibling = fRoot + "Old";
    fs::create_directories(sibling);
    // A sibling, the temporary folder itself, a folder that does not exist and an empty text each
    // have to lead back to the library's root.
    for (const std::string& stored : { sibling, fTemp.Path(), Lib("missing"), std::string("") }) {
        fApp.fUserSettings.Set("LibraryCurrentFolder", stored.c_str());
        EXPECT_STREQ(Make().CurrentFolder().Buffer(), fRoot.c_str()) << stored;
    }
    // A number in range is kept, a text that is no number gives 64, and the rest is limited: 0
    // becomes 16 and 100000 becomes 512.
    const struct {
        const char* stored;
        int32_t size;
    } sizes[] = { { "40", 40 }, { "abc", 64 }, { "0", 16 }, { "100000", 512 } };
    for (const auto& s : sizes) {
        fApp.fUserSettings.Set("LibraryIconSize", s.stored);
        EXPECT_EQ(Make().IconSize(), s.size) << s.stored;
    }
}

TEST_F(FolderViews, CellsDrawTheSelectionThePictureCentredAndTheLabelFittedOrClipped)
{
    // A colour set here, so that the pixels of a selected cell can be told from the background.
    InterfaceColor(IC_SELECTION) = rgb_color { 250, 200, 0, 255 };
    Touch("Plan.velm");
    Touch("A very long name of a document indeed.velm");
    FolderView& view = Make();
    view.SetIconSize(64);
    ASSERT_EQ(Labels(view), (std::vector<std::string> { "A very long name of a document indeed", "Plan" }));
    Click(view, 1);
    QV_BaseImage image;
    // The picture is as large as the view, so a position in the view is the same position in the
    // pixels.
    ASSERT_EQ(image.Allocate(view.Width(), view.Height(), 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    QV_Graphics graphics;
    ASSERT_EQ(graphics.SetTarget(&pixels), 0);
    graphics.BeginDraw();
    view.Draw(graphics);
    graphics.EndDraw();
    const auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = pixels.PixelAt(x, y);
        // The bytes lie as blue, green, red, so they are turned round to compare with colours
        // written as red, green, blue.
        return std::vector<int> { p[2], p[1], p[0] };
    };
    const int32_t w = view.CellWidth();
    const std::vector<int> background = { 10, 10, 10 };
    const std::vector<int> selection = { 250, 200, 0 };
    // The point lies two pixels above the cell's bottom edge and below the label, so it shows the
    // plain cell ground.
    EXPECT_EQ(at(8 + w / 2, 8 + view.CellHeight() - 2), background) << "the first cell is not selected";
    EXPECT_EQ(at(8 + w + w / 2, 8 + view.CellHeight() - 2), selection) << "the second is";
    // The document picture (64 x 32 after fitting) is centred in its cell at the icon's middle.
    const int32_t left = 8 + w / 2 - 32, top = 8 + 32 - 16;
    // Two pixels in from the corner is still the red half, far from the white one. The tolerance
    // allows for small changes from stretching and drawing.
    const std::vector<int> red = at(left + 2, top + 2);
    EXPECT_NEAR(red[0], 200, 2);
    EXPECT_EQ(red[1] + red[2], 0);
    // Just left of the picture, and on the next line just above it, the ground has to show; a
    // picture placed or sized wrongly would cover one of them.
    EXPECT_EQ(at(left - 2, top + 2), background);
    EXPECT_EQ(at(left + 2, top - 2), background);
    // The long label starts at the cell's left inset and stays inside its rectangle; the short
    // one is centred.
    const int32_t ascent = InterfaceFont(FONT_ROLE_PLAIN)->Ascent();
    // Looks for one pixel of the exact label colour in a rectangle with inclusive edges. Smoothed
    // pixels at the rim of a letter are blends and do not count.
    const auto inked = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                if (at(x, y) == (std::vector<int> { 1, 2, 3 }))
                    return true;
        return false;
    };
    const int32_t labelTop = 8 + 64, labelBottom = 8 + 64 + ascent;
    EXPECT_TRUE(inked(8 + 4, 8 + 10, labelTop, labelBottom)) << "left-aligned";
    // The strip reaches three pixels to either side of the border between the cells, at x = 104,
    // where the long label would run on if it were not cut.
    EXPECT_FALSE(inked(8 + w - 3, 8 + w + 3, labelTop, labelBottom)) << "clipped at the cell";
    EXPECT_FALSE(inked(8 + w + 4, 8 + w + 20, labelTop, labelBottom)) << "the short label is centred";
    // The second cell starts at 104, so its middle is 152 and the short label has to leave ink
    // between 142 and 162.
    EXPECT_TRUE(inked(8 + w + w / 2 - 10, 8 + w + w / 2 + 10, labelTop, labelBottom));
}
