// The canvas: its view transform, the conversion of pixels into layer points, what DrawMe puts
// into the pixels, the layer passes, the tool's mouse records and the navigation.
#include "app/canvas/canvasview.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "framework/gui/qv_wnd.h"
#include "scripting/kavo/kavoscript.h"
#include "tests/app/canvas/canvas_drawings.h"
#include "tests/scripting/kavo/kavoscripttest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// One entry for each Draw call, in the order of the calls. Tests join the entries into a string,
// so a wrong order, a missing layer or a wrong pass shows in a single comparison.
struct DrawCall {
    std::string layer;
    int32_t pass;
    int32_t level;
    int32_t quality;
    bool fast;
};

// A layer of any kind that notes each drawing it is asked for.
class RecordingLayer : public KavoLayer {
public:
    RecordingLayer(std::vector<DrawCall>* log, const char* name, int32_t type = LT_VECTOR)
        : fLog(log), fName(name), fType(type)
    {
    }
    int32_t LayerType() const override { return fType; }
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*,
              int32_t* editState, RenderSettings*) override
    {
        // The log is followed without a check, so it has to be set before the first drawing. One
        // test builds its layers with a null log and fills it in before adding them to the
        // document.
        fLog->push_back({ fName, *drawMode, *editState, graphics->fDrawing.QualityFlags(),
                          graphics->fDrawing.fFastDrawing });
    }

    std::vector<DrawCall>* fLog;
    std::string fName;
    // Kept as a plain field so that a test can turn a layer into another kind between two
    // drawings.
    int32_t fType;
};

// Saves the editor globals the canvas reads and puts them back.
struct SavedGlobals {
    // The initialisers copy the globals at the moment the object is built, which for a fixture
    // member is before SetUp changes them. GridOn and GridSize are not among them, so the grid
    // test saves those itself.
    rgb_color back = KavoGlobals::BackCol, inac = KavoGlobals::InacCol, sel = KavoGlobals::SelCol;
    bool ntsc = KavoGlobals::NTSCSafe, hide = KavoGlobals::HideOffscreen, zero = KavoGlobals::MarkZero;
    bool zoomBox = KavoGlobals::ZoomBox;
    int32_t quality = KavoGlobals::QualityFlags;
    ~SavedGlobals()
    {
        KavoGlobals::BackCol = back, KavoGlobals::InacCol = inac, KavoGlobals::SelCol = sel;
        KavoGlobals::NTSCSafe = ntsc, KavoGlobals::HideOffscreen = hide, KavoGlobals::MarkZero = zero;
        KavoGlobals::ZoomBox = zoomBox;
        KavoGlobals::QualityFlags = quality;
    }
};

// Tests call MakeView first, which gives the document its shape and points a new view at an image
// in memory. They then drive the view directly and read the outcome from pixels, from the view's
// fields or from the calls that a RecordingLayer noted.
class Canvas : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        // The optional guides start switched off, so that a test sees only the one it turns on.
        // The background has three different channel values, which makes swapped colour channels
        // show up.
        KavoGlobals::NTSCSafe = false;
        KavoGlobals::HideOffscreen = false;
        KavoGlobals::MarkZero = false;
        KavoGlobals::ZoomBox = false;
        KavoGlobals::BackCol = { 10, 20, 30, 255 };
    }

    // A canvas of width x height pixels over a document of the given shape, drawing into an
    // image of its own.
    CanvasView& MakeView(int32_t width, int32_t height, int32_t docWidth = 640, int32_t docHeight = 480)
    {
        fDoc.SetShape(docWidth, docHeight);
        // A second call in the same test replaces the view, and a reference returned by an earlier
        // call is then dead. The old view is gone before the image is allocated anew below.
        fView = std::make_unique<CanvasView>(&fDoc, QV_View::FOLLOW_LEFT, false, 0, 0, width - 1, height - 1);
        fTarget.Allocate(width, height, 32);
        fTarget.GetPixelBuffer(fPixels);
        fView->fGraphics.SetTarget(&fPixels);
        return *fView;
    }

    rgb_color Pixel(int32_t x, int32_t y) const
    {
        // Bytes lie as blue, green, red, alpha in the 32-bit image and are reordered here for
        // rgb_color.
        const uint8_t* p = fPixels.PixelAt(x, y);
        return rgb_color { p[2], p[1], p[0], p[3] };
    }

    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> bytes;
        // Copies row by row and takes only width * 4 bytes of each, so any bytes between the end
        // of one row and the start of the next stay out of the comparison.
        for (int32_t y = 0; y < fPixels.height; ++y)
            bytes.insert(bytes.end(), fPixels.Row(y), fPixels.Row(y) + fPixels.width * 4);
        return bytes;
    }

    // The canvas's navigation state after the calls, as text.
    static std::string Zoom(const CanvasView& view)
    {
        // Four decimals hide the rounding of float arithmetic, so a zoom can be compared as text:
        // 0.8 comes out as "0.8000".
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", view.Zoom());
        return text;
    }

    // Declared first, so it is built before the other members here and destroyed after them. The
    // globals come back only when the view and the document are gone.
    SavedGlobals fSaved;
    KavoDoc fDoc;
    std::unique_ptr<CanvasView> fView;
    QV_BaseImage fTarget;
    QV_PixelBuffer fPixels;
    std::vector<DrawCall> fDraws;
};

std::string Text(const rgb_color& c)
{
    // Written as red, green, blue, alpha in decimal, so that a failed comparison prints both
    // colours in readable form.
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST_F(Canvas, ANewViewHasItsTransformAndMapsWorldPointsInTheFramesUnits)
{
    CanvasView& view = MakeView(800, 600);
    EXPECT_FLOAT_EQ(view.Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(view.Pan().y, 0.0f);
    EXPECT_FLOAT_EQ(view.Zoom(), 0.9f);
    EXPECT_FLOAT_EQ(view.Rotation(), 0.0f);

    view.SetZoom(1.0f);
    XGraphics& graphics = *view.Graphics();
    // The graphics' transform is built from the view's pan, zoom and rotation when a drawing
    // begins, so the mapping is asked for only after BeginDraw.
    graphics.BeginDraw();
    QV_Point pixel;
    graphics.WorldToScreen(QV_Vector2(1.0f, 1.0f), pixel);
    // The world unit is half the view's height on both axes, 300 pixels here: x is 400 + 300 = 700
    // and y is 300 - 300 = 0.
    EXPECT_EQ(pixel.x, 700);
    EXPECT_EQ(pixel.y, 0);
    const QV_Matrix unrotated = graphics.CurrentTransform();
    view.SetRotation(0.0000005f);
    // A second BeginDraw builds the transform again with the tiny rotation. The elements are
    // compared exactly, with no tolerance, so the rotation has to be skipped and not merely have a
    // small effect.
    graphics.BeginDraw();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(graphics.CurrentTransform()[i], unrotated[i]) << "a rotation this small changes nothing";
    graphics.EndDraw();
}

TEST_F(Canvas, Point2VecInvertsTheLayerTransformAndFindsTheLayerPlaneIn3D)
{
    // Half the height is 100 pixels, so pixel (300, 50) lies 100 to the right of the centre (200,
    // 100) and 50 above it, which is (1, 0.5).
    CanvasView& view = MakeView(400, 200);
    view.SetZoom(1.0f);
    const QV_Point pixel(300, 50); // world (1, 0.5)
    QV_Matrix moved;
    // A layer point is scaled first and then moved. Going back from (1, 0.5) gives (1 - 0.5) / 2 =
    // 0.25 and (0.5 - 0.25) / 2 = 0.125.
    moved.Translate(0.5f, 0.25f, 0.0f);
    moved.Scale(2.0f, 2.0f, 1.0f);

    fDoc.SetAllow3D(false);
    QV_Vector2 flat = view.Point2Vec(pixel, &moved);
    EXPECT_NEAR(flat.x, 0.25f, 1e-5f);
    EXPECT_NEAR(flat.y, 0.125f, 1e-5f);
    // No current layer: the world point itself.
    QV_Vector2 world = view.Point2Vec(pixel);
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.5f, 1e-5f);

    // With 3D allowed the point is found where the line of sight through the pixel meets the
    // layer's plane. For a layer that faces the camera this has to agree with the flat result.
    fDoc.SetAllow3D(true);
    QV_Vector2 facing = view.Point2Vec(pixel, &moved);
    EXPECT_NEAR(facing.x, flat.x, 1e-5f) << "a layer facing the camera gives the same point";
    EXPECT_NEAR(facing.y, flat.y, 1e-5f);

    // Turned 60 degrees about y: the layer's x axis runs away from the viewer; the plane's point
    // behind world x = 1 lies at layer x = 1 / cos 60 = 2.
    QV_Matrix turned;
    turned.Rotate(1, kPi / 3.0f);
    QV_Vector2 onPlane = view.Point2Vec(pixel, &turned);
    EXPECT_NEAR(onPlane.x, 2.0f, 1e-4f);
    EXPECT_NEAR(onPlane.y, 0.5f, 1e-4f);

    // Seen edge on, and a matrix whose homogeneous result is 0: finite all the same.
    QV_Matrix edgeOn;
    edgeOn.Rotate(1, kPi / 2.0f);
    QV_Matrix flattened;
    flattened[15] = 0.0f;
    flattened[11] = 1.0f;
    // Neither matrix has one right answer, so no value is expected. What counts is that no
    // infinity or NaN gets out into the points that tools store.
    for (const QV_Matrix* matrix : { &edgeOn, &flattened }) {
        const QV_Vector2 result = view.Point2Vec(pixel, matrix);
        EXPECT_TRUE(std::isfinite(result.x) && std::isfinite(result.y)) << result.x << " " << result.y;
    }
}

TEST_F(Canvas, DrawMePaintsTheBackgroundTheCameraFrameAndTheGuides)
{
    // 720 x 540 on a 4:3 document at zoom 1: the frame spans the whole height and the x from
    // 90 to 630, so its edges lie on the target's rows 0 and 539.
    CanvasView& view = MakeView(720, 540, 640, 480);
    view.SetZoom(0.5f);
    view.DrawMe();
    // At zoom 0.5 the frame runs from x 180 to 540 and y 135 to 405.
    EXPECT_EQ(Text(Pixel(360, 270)), "10,20,30,255") << "the background";
    // Outside the camera frame the background still shows, because HideOffscreen is off until the
    // last part of this test.
    EXPECT_EQ(Text(Pixel(5, 5)), "10,20,30,255");
    EXPECT_EQ(Text(Pixel(360, 135)), "152,152,203,255") << "the frame's top edge";
    EXPECT_EQ(Text(Pixel(360, 136)), "152,152,203,255") << "pen 3";
    EXPECT_EQ(Text(Pixel(180, 270)), "152,152,203,255") << "the left edge";
    EXPECT_EQ(Text(Pixel(540, 270)), "152,152,203,255") << "the right edge";
    // Five rows below the top edge the background is back, so the frame is a line and not a filled
    // box.
    EXPECT_EQ(Text(Pixel(360, 140)), "10,20,30,255");

    KavoGlobals::NTSCSafe = true;
    KavoGlobals::InacCol = { 90, 91, 92, 255 };
    view.DrawMe();
    // 0.9 and 0.8 of the half height 135 above the centre row 270.
    EXPECT_EQ(Text(Pixel(360, 270 - 121)), "90,91,92,255") << "the outer safe frame";
    EXPECT_EQ(Text(Pixel(360, 270 - 108)), "90,91,92,255") << "the inner safe frame";
    // Row 115 above the centre lies between the two safe frames at 108 and 121 and stays empty,
    // which tells two lines from one filled band.
    EXPECT_EQ(Text(Pixel(360, 270 - 115)), "10,20,30,255");
    KavoGlobals::NTSCSafe = false;

    KavoGlobals::HideOffscreen = true;
    // InterfaceColor returns a reference to the colour in use, so the assignment gives the hidden
    // area a known grey for the next drawing.
    InterfaceColor(IC_TAB_BACKGROUND) = { 197, 197, 197, 255 };
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(5, 5)), "197,197,197,255") << "outside the frame";
    EXPECT_EQ(Text(Pixel(700, 270)), "197,197,197,255");
    // The frame ends at x 540 and y 405. The samples at x 700 and y 500 therefore lie beside and
    // below it, and (5, 5) beyond its corner.
    EXPECT_EQ(Text(Pixel(360, 500)), "197,197,197,255");
    EXPECT_EQ(Text(Pixel(360, 270)), "10,20,30,255") << "inside stays";
}

TEST_F(Canvas, TheFrameZeroBorderShowsOnlyAtFrameZeroAndTheFocusBorderOnlyOnAFocusedSplitView)
{
    KavoGlobals::MarkZero = true;
    CanvasView& view = MakeView(60, 40);
    // The small zoom draws the camera frame within a few pixels of the centre, so it cannot reach
    // the edge pixels sampled below.
    view.SetZoom(0.1f);
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(0, 20)), "220,64,64,255");
    EXPECT_EQ(Text(Pixel(1, 20)), "220,64,64,255") << "two pixels wide";
    // The third column is background again, which pins the border at exactly two pixels.
    EXPECT_EQ(Text(Pixel(2, 20)), "10,20,30,255");
    EXPECT_EQ(Text(Pixel(30, 39)), "220,64,64,255");
    // MarkZero is still on here, so it is the frame number alone that removes the border.
    fDoc.SetCurFrame(1);
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(0, 20)), "10,20,30,255") << "none at frame 1";
    KavoGlobals::MarkZero = false;

    // The single view shows no focus border; a view of a split layout does while focused.
    view.SetFocus(true);
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(0, 20)), "10,20,30,255");
    // The view has had the focus since the drawing before. The border needs both the focus and
    // this flag, and the last drawing below takes away only the focus.
    view.fShowFocusFrame = true;
    view.DrawMe();
    // On a 32-bit target a soft shadow along the edges.
    EXPECT_LT(Pixel(0, 20).b, 30) << Text(Pixel(0, 20));
    EXPECT_NE(Text(Pixel(0, 20)), "10,20,30,255");
    // The shadow is soft but stays near the edges: the centre of the view keeps the plain
    // background.
    EXPECT_EQ(Text(Pixel(30, 20)), "10,20,30,255");
    view.SetFocus(false);
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(0, 20)), "10,20,30,255");
}

TEST_F(Canvas, LayersDrawBelowAtTheCurrentAndAboveWithTheirPassesAndTheEditingPassAfter)
{
    std::vector<DrawCall> log;
    CanvasView& view = MakeView(40, 30);
    auto* below = new RecordingLayer(&log, "below");
    auto* current = new RecordingLayer(&log, "current");
    auto* hidden = new RecordingLayer(&log, "hidden");
    auto* above = new RecordingLayer(&log, "above");
    // The hidden layer sits between two visible ones. Its name is missing from the expected
    // strings, so one that was drawn would show up at once.
    hidden->SetVisible(false);
    // A braced list needs one common element type for the loop, so each pointer is cast to the
    // base class.
    for (KavoLayer* layer : { static_cast<KavoLayer*>(below), static_cast<KavoLayer*>(current),
                              static_cast<KavoLayer*>(hidden), static_cast<KavoLayer*>(above) })
        fDoc.AddLayer(layer);
    fDoc.fSelLayer = current;
    // The global value differs from the view's 0x1c2, so the log shows which of the two reached
    // the layers.
    KavoGlobals::QualityFlags = 0x4;
    view.SetQualityFlags(0x1c2);
    view.DrawMe();
    std::string passes;
    for (const DrawCall& call : log) {
        passes += call.layer + ":" + std::to_string(call.pass) + " ";
        EXPECT_EQ(call.level, 0);
        EXPECT_EQ(call.quality, 0x1c2) << "the drawing carries the view's flags";
        EXPECT_FALSE(call.fast);
    }
    // Layers draw in document order, with pass 0 below the current one, 1 for the current one and
    // 3 above it. The current layer then comes round again with pass 2, after the layers above, so
    // that its editing marks are not covered by them.
    EXPECT_EQ(passes, "below:0 current:1 above:3 current:2 ");
    EXPECT_EQ(KavoGlobals::QualityFlags, 0x4) << "the preference is not touched";

    // A group kind as the current layer draws with pass 0; its child's editing pass goes to
    // the top-level group.
    log.clear();
    current->fType = LT_GROUP;
    view.DrawMe();
    passes.clear();
    for (const DrawCall& call : log)
        passes += call.layer + ":" + std::to_string(call.pass) + " ";
    EXPECT_EQ(passes, "below:0 current:0 above:3 current:2 ");

    log.clear();
    auto* child = new RecordingLayer(&log, "child");
    // Only the parent link is set, and the child is not added to the document. It therefore does
    // not draw itself, and the canvas has to climb the link to find the top-level layer.
    child->SetParent(current);
    fDoc.fSelLayer = child;
    view.DrawMe();
    passes.clear();
    for (const DrawCall& call : log)
        passes += call.layer + ":" + std::to_string(call.pass) + " ";
    // The layer above draws with 0 here and not 3, because none of the top-level layers is itself
    // the current one.
    EXPECT_EQ(passes, "below:0 current:0 above:0 current:2 ") << "the top-level ancestor draws the editing pass";
    // The document has to let go of the child before it is deleted. The child was not handed to
    // the document, so the test frees it.
    fDoc.fSelLayer = current;
    delete child;

    // While a drag runs, every layer is told to draw cheaply, and 3D layers fast.
    log.clear();
    // The flag is set by hand, which stands for a running drag without mouse events.
    // InteractionLevel takes it into account, and the level reaches the layers through the edit
    // state.
    view.fPanDrag = true;
    view.DrawMe();
    for (const DrawCall& call : log) {
        EXPECT_EQ(call.level, 1);
        EXPECT_TRUE(call.fast);
    }
    view.fPanDrag = false;
    log.clear();
    view.DrawMe();
    EXPECT_FALSE(log.front().fast) << "and no more after the release";
    EXPECT_EQ(log.front().level, 0);
    // While the animation plays, level 2.
    log.clear();
    // fPlaying is a callback that is asked while drawing. Playing has its own level 2 and, unlike
    // a drag, does not switch the fast 3D drawing on.
    view.fPlaying = []() { return true; };
    view.DrawMe();
    EXPECT_EQ(log.front().level, 2);
    EXPECT_FALSE(log.front().fast);
}

TEST_F(Canvas, TheWheelZoomsByAFifthPerNotchAndNeverBelowAHundredth)
{
    struct WheelCase {
        float distance;
        const char* zoom;
    } cases[] = { { 1.0f, "0.8000" }, { -1.0f, "1.2000" }, { 6.0f, "0.0100" } };
    for (const WheelCase& c : cases) {
        CanvasView& view = MakeView(80, 60);
        view.SetZoom(1.0f);
        const int32_t redraws = view.fRedraws;
        view.MouseWheel(c.distance, 0, 0, 0, nullptr);
        EXPECT_EQ(Zoom(view), c.zoom) << c.distance;
        EXPECT_EQ(view.fRedraws, redraws + 1);
    }
}

TEST_F(Canvas, ResetViewFramesTheCameraFrameAndNeverZoomsBelowAHundredth)
{
    CanvasView& view = MakeView(800, 600, 720, 534);
    view.SetRotation(1.0f);
    view.SetPan(QV_Vector2(3.0f, 4.0f));
    view.ResetView(2);
    // The document's 720 / 534 is slightly wider than the view's 4 / 3, so the width decides: 0.9
    // * 1.3333 / 1.3483 = 0.89. The frame then fills nine tenths of the view's width.
    EXPECT_NEAR(view.Zoom(), 0.9f * (800.0f / 600.0f) / (720.0f / 534.0f), 1e-5f);
    EXPECT_FLOAT_EQ(view.Rotation(), 0.0f);
    EXPECT_FLOAT_EQ(view.Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(view.Pan().y, 0.0f);

    // Without a current layer modes 0 and 1 frame the camera frame as well.
    for (int32_t mode : { 0, 1 }) {
        // Zoom is moved away before each mode, so a ResetView that did nothing could not pass with
        // the value left by the one before.
        view.SetZoom(5.0f);
        view.ResetView(mode);
        EXPECT_NEAR(view.Zoom(), 0.9f * (800.0f / 600.0f) / (720.0f / 534.0f), 1e-5f) << mode;
    }
    // A document ever so wide: the zoom stops at 0.01.
    CanvasView& wide = MakeView(800, 600, 100000, 1);
    wide.ResetView(2);
    // The formula alone would give about 0.000012 for this document. A view that small would show
    // nothing, so the lower limit has to hold here as it does for the wheel.
    EXPECT_FLOAT_EQ(wide.Zoom(), 0.01f);
}

TEST_F(Canvas, ZoomDragsScaleWithTheHorizontalMovementAndAZoomBoxFramesWhatItSpans)
{
    CanvasView& view = MakeView(200, 100);
    view.SetZoom(1.0f);
    // The drag covers 200 pixels, the full width, and takes the zoom from 1 to 4. The pointer also
    // moves 30 rows down, and the expected zoom is that of the horizontal distance alone.
    view.ZoomDown(QV_Point(0, 50));
    view.ZoomMoved(QV_Point(200, 80));
    EXPECT_EQ(Zoom(view), "4.0000") << "the whole width to the right";
    view.ZoomDown(QV_Point(150, 50));
    view.ZoomMoved(QV_Point(150 - 133, 50));
    // The second drag starts from the zoom of 4 that the first one left, and 133 pixels to the
    // left are enough to bring it to the lower limit.
    EXPECT_EQ(Zoom(view), "0.0100") << "two thirds of it to the left";

    KavoGlobals::ZoomBox = true;
    view.SetZoom(1.0f);
    // The whole canvas is drawn once so that there is a picture to compare with. The rubber band
    // is put straight on these pixels, without a new drawing.
    view.DrawMe();
    const std::vector<uint8_t> drawn = Pixels();
    view.ZoomDown(QV_Point(50, 25));
    view.ZoomMoved(QV_Point(70, 40));
    EXPECT_NE(Pixels(), drawn) << "the rubber band is drawn";
    view.ZoomMoved(QV_Point(50, 25));
    EXPECT_EQ(Pixels(), drawn) << "and erased by inverting it again";
    // The release point (99, 99) does not count: the box is the one of the last move, which went
    // back to the press point and has no size. The zoom then comes out as 10000 and not as
    // infinity.
    view.ZoomUp(QV_Point(99, 99));
    EXPECT_EQ(Zoom(view), "10000.0000");
    // Centred on the press point, world (-1, 0.5).
    EXPECT_NEAR(view.Pan().x, 1.0f, 1e-5f);
    EXPECT_NEAR(view.Pan().y, -0.5f, 1e-5f);
}

TEST_F(Canvas, RotatingWithShiftSnapsToEighthTurnsWhileTheSumKeepsGrowing)
{
    CanvasView& view = MakeView(200, 200);
    view.SetZoom(1.0f);
    view.fModifiers = CanvasView::kShift;
    view.RotateDown(QV_Point(200, 100)); // world (1, 0)
    // A tenth of a turn each step, counter-clockwise on the screen.
    float sum = 0.0f;
    for (int step = 1; step <= 3; ++step) {
        // The pointer walks a circle of 100 pixels about the view's centre and reaches 0.3, 0.6
        // and 0.9 radians. Divided by pi / 4 these are about 0.38, 0.76 and 1.15, so the view
        // stands at 0, then at pi / 4 twice.
        const float angle = 0.3f * static_cast<float>(step);
        const QV_Point point(100 + static_cast<int32_t>(std::lround(100 * std::cos(angle))),
                             100 - static_cast<int32_t>(std::lround(100 * std::sin(angle))));
        view.RotateMoved(point);
        // This slot holds the sum before snapping. If the snapped rotation were carried on
        // instead, each step of 0.3 would round back to 0 and the view would not turn at all.
        sum = view.fDragSaved[2];
        const float snapped = std::round(sum / (kPi / 4.0f)) * (kPi / 4.0f);
        EXPECT_NEAR(view.Rotation(), snapped, 1e-5f) << step;
    }
    // The points were rounded to whole pixels, so the summed angle is only near 0.9, and the
    // tolerance allows for that.
    EXPECT_NEAR(sum, 0.9f, 0.02f) << "the unsnapped sum";
    EXPECT_NEAR(view.Rotation(), kPi / 4.0f, 1e-5f);
}

TEST_F(Canvas, StereoStaysOffWithoutSeparationOrDocumentAndTracingSwitchesOnAndRedraws)
{
    CanvasView& view = MakeView(40, 30);
    // A separation this small counts as none. Switching stereo on is then refused, not remembered
    // for later: the test has to call TurnStereoOn again once there is a separation.
    fDoc.SetStereoSeparation(0.0000005f);
    view.TurnStereoOn(true);
    EXPECT_FALSE(view.IsStereoOn());
    fDoc.SetStereoSeparation(0.1f);
    view.TurnStereoOn(true);
    EXPECT_TRUE(view.IsStereoOn());
    view.fDocument = nullptr;
    // Stereo is on at this point, so the call has to switch it off and not merely leave it as it
    // was.
    view.TurnStereoOn(true);
    EXPECT_FALSE(view.IsStereoOn()) << "without a document";
    // The document goes back before SetTracingImage, which redraws the canvas at once.
    view.fDocument = &fDoc;

    const int32_t redraws = view.fRedraws;
    view.SetTracingImage("/pictures/sketch.png");
    EXPECT_TRUE(view.IsTracingOn());
    EXPECT_STREQ(view.fTracingPath.Buffer(), "/pictures/sketch.png");
    EXPECT_EQ(view.fRedraws, redraws + 1);
}

// A tool that notes every record it gets; NonDragMouseMove answers the global nonDrag.
const char* kRecordingTool =
    "Rec = {}\n"
    "log = {}\n"
    "nonDrag = false\n"
    "function Rec:NonDragMouseMove() return nonDrag end\n"
    "local function note(kind, ev)\n"
    "  log[#log + 1] = string.format('%s pt=%d,%d start=%d,%d vec=%.2f,%.2f startVec=%.2f,%.2f %s%s%s p=%.2f',\n"
    "    kind, ev.pt.x, ev.pt.y, ev.startPt.x, ev.startPt.y, ev.vec.x, ev.vec.y, ev.startVec.x, ev.startVec.y,\n"
    "    ev.shiftKey and 'S' or '-', ev.ctrlKey and 'C' or '-', ev.altKey and 'A' or '-', ev.penPressure)\n"
    "end\n"
    "function Rec:OnMouseDown(moho, ev) note('down', ev) end\n"
    "function Rec:OnMouseMoved(moho, ev) note('moved', ev) end\n"
    "function Rec:OnMouseUp(moho, ev) note('up', ev) end\n"
    "devices = 0\n"
    "handled = false\n"
    "function Rec:OnInputDeviceEvent(moho, ev)\n"
    "  devices = devices + 1\n"
    "  return handled\n"
    "end\n";

// Adds a script tool that writes a line into a Lua table for each mouse record it gets. Tests send
// mouse or device events to the view and then read those lines, which shows what a tool sees and,
// where there are none, that the event went to navigation.
class CanvasInput : public Canvas {
protected:
    void SetUp() override
    {
        Canvas::SetUp();
        // The script defines the table Rec, so it has to run before LoadInfo looks the tool up by
        // that name.
        Run(kRecordingTool);
        fTool = std::make_unique<ToolScript>(fState.get(), "/tools/rec.lua");
        // 0 means the tool was found. A failed ASSERT in SetUp keeps the test body from running
        // with a tool that is not there.
        ASSERT_EQ(fTool->LoadInfo("Rec"), 0);
    }
    void TearDown() override
    {
        // The view holds a plain pointer to the tool, and the tool was built on the base fixture's
        // Lua state. They are taken down in that order: view, tool, then the state.
        fView.reset();
        fTool.reset();
        Canvas::TearDown();
    }
    // The tool's notes since the last call, one a line.
    std::string Notes()
    {
        // The table is joined and emptied by the same piece of script, so a second call returns
        // only what came in between, or an empty string.
        Run("notes = table.concat(log, '\\n') log = {}");
        return GlobalText("notes");
    }

    std::unique_ptr<ToolScript> fTool;
};

TEST_F(CanvasInput, TheToolGetsPressMovesAndReleaseWithTheirPointsVectorsKeysAndPressure)
{
    // 200 x 100 at zoom 1: the pixel (150, 25) is the world point (1, 0.5).
    CanvasView& view = MakeView(200, 100);
    view.SetZoom(1.0f);
    view.SetTool(fTool.get());
    // Pressure comes from the message that travels with the event. The move and the release pass
    // null instead, and their records have to say 0.00.
    QV_Message pen;
    pen.Set("pressure", 0.5f);
    view.MouseDown(150, 25, 1, CanvasView::kShift, &pen);
    // The start point and its vector stay those of the press in each following record, while pt
    // and vec follow the pointer: (100, 50) is the centre, so its vector is (0, 0).
    view.MouseMoved(100, 50, CanvasView::kCtrl | CanvasView::kAlt, nullptr);
    view.MouseUp(50, 75, 1, 0, nullptr);
    EXPECT_EQ(Notes(), "down pt=150,25 start=150,25 vec=1.00,0.50 startVec=1.00,0.50 S-- p=0.50\n"
                       "moved pt=100,50 start=150,25 vec=0.00,0.00 startVec=1.00,0.50 -CA p=0.00\n"
                       "up pt=50,75 start=150,25 vec=-1.00,-0.50 startVec=1.00,0.50 --- p=0.00");

    // Without a button down a move reaches the tool only when it asks for such moves.
    view.MouseMoved(10, 10, 0, nullptr);
    EXPECT_EQ(Notes(), "");
    Run("nonDrag = true");
    // The tool is loaded again so that its changed answer to NonDragMouseMove is picked up.
    fTool->LoadInfo("Rec");
    view.MouseMoved(10, 10, 0, nullptr);
    // No button is down, but the start is still that of the last press. The pixel (10, 10) is 90
    // left of the centre and 40 above it, which at 50 pixels to the unit is (-1.8, 0.8).
    EXPECT_EQ(Notes(), "moved pt=10,10 start=150,25 vec=-1.80,0.80 startVec=1.00,0.50 --- p=0.00");
}

TEST_F(CanvasInput, NavigationPressesPanZoomOrRotateInsteadOfCallingTheTool)
{
    struct PressCase {
        const char* name;
        int32_t button;
        int32_t modifiers;
        // The space bar is not one of the modifier bits. The view asks the fSpaceHeld callback for
        // it at the press.
        bool space;
        const char* drag;
    } cases[] = {
        { "right button", 2, 0, false, "pan" },
        { "right with shift", 2, CanvasView::kShift, false, "zoom" },
        { "right with ctrl", 2, CanvasView::kCtrl, false, "rotate" },
        { "left with space", 1, 0, true, "pan" },
        { "left with space and shift", 1, CanvasView::kShift, true, "zoom" },
        { "left with space and ctrl", 1, CanvasView::kCtrl, true, "rotate" },
        { "left alone", 1, 0, false, "tool" },
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasView& view = MakeView(200, 100);
        view.SetTool(fTool.get());
        // The callback refers to the case itself. That holds because the table outlives the view:
        // each MakeView replaces the one from the round before.
        view.fSpaceHeld = [&c]() { return c.space; };
        view.MouseDown(100, 50, c.button, c.modifiers, nullptr);
        // Names the first drag flag found set, or "none" when the press started nothing.
        const std::string drag = view.fPanDrag ? "pan" : view.fZoomDrag ? "zoom" : view.fRotateDrag ? "rotate"
                                 : view.fToolDrag                        ? "tool"
                                                                         : "none";
        EXPECT_EQ(drag, c.drag);
        EXPECT_EQ(view.InteractionLevel(), 1) << "while the drag runs";
        view.MouseMoved(150, 50, c.modifiers, nullptr);
        view.MouseUp(150, 50, c.button, c.modifiers, nullptr);
        const std::string notes = Notes();
        // Notes exist exactly when the drag belongs to the tool. A navigation drag has to keep
        // press, moves and release from it, not the press alone.
        EXPECT_EQ(notes.empty(), std::string(c.drag) != "tool") << notes;
        EXPECT_EQ(view.InteractionLevel(), 0);
    }
    // A pan by a quarter of the width moves the world by half a unit (zoom 1, 100 high).
    CanvasView& view = MakeView(200, 100);
    view.SetZoom(1.0f);
    view.MouseDown(100, 50, 2, 0, nullptr);
    view.MouseMoved(150, 50, 0, nullptr);
    // 50 pixels are half of the view's height, which is one world unit at zoom 1, so the pan grows
    // by 1.0.
    EXPECT_NEAR(view.Pan().x, 1.0f, 1e-5f);
    view.MouseUp(150, 50, 2, 0, nullptr);
}

TEST_F(CanvasInput, AReleaseRedrawsAndTellsTheOtherViewsTheMainLayerAndTheWindowWhatChanged)
{
    std::vector<windowtest::Call> calls;
    QV_Wnd* window = MakeWindow();
    auto* layer = new windowtest::ProbeLayer(&calls, "main", QV_Rect(0, 0, 199, 99));
    window->AddLayer(layer);
    fDoc.SetShape(640, 480);
    // Messages to the layer and the window need a view that sits in them, so it is built here and
    // not through MakeView.
    auto* view = new CanvasView(&fDoc, QV_View::FOLLOW_LEFT, false, 0, 0, 199, 99);
    layer->AddView(view);
    view->SetTool(fTool.get());
    auto* first = new RecordingLayer(nullptr, "first");
    auto* second = new RecordingLayer(nullptr, "second");
    // The two layers were built with a null log. It is set before they join the document, since
    // the first drawing would write to it.
    first->fLog = second->fLog = &fDraws;
    fDoc.AddLayer(first);
    fDoc.AddLayer(second);
    fDoc.fSelLayer = first;

    // Returns the codes of the messages that the probe layer received, in order, and empties the
    // list. A call whose result is dropped therefore serves to start afresh.
    auto messages = [&calls]() {
        std::string text;
        for (const windowtest::Call& call : calls) {
            if (call.what == "message")
                text += std::to_string(call.x) + " ";
        }
        calls.clear();
        return text;
    };
    struct ReleaseCase {
        const char* name;
        int32_t button;
        bool changeLayer, changeFrame;
        const char* layerMessages;
        // A tool drag tells the layer 1002 and then 1000, with 1004 added when the frame changed.
        // A pan tells it nothing. A changed current layer goes to the window as one 1005,
        // whichever kind of drag it was.
        int32_t windowMessages;
    } cases[] = {
        { "a tool drag", 1, false, false, "1002 1000 ", 0 },
        { "a pan", 2, false, false, "", 0 },
        { "a tool drag that changes the frame", 1, false, true, "1002 1000 1004 ", 0 },
        { "a pan while the layer changes", 2, true, false, "", 1 },
        { "a tool drag that changes both", 1, true, true, "1002 1000 1004 ", 1 },
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Frame and layer are put back before the press and changed only after it, because the
        // release is to report what became different in between.
        fDoc.SetCurFrame(0);
        fDoc.fSelLayer = first;
        fApp.fWhats.clear();
        // Drops the messages left by the case before, so that the comparison below sees those of
        // this case only.
        messages();
        view->MouseDown(50, 50, c.button, 0, nullptr);
        if (c.changeLayer)
            fDoc.fSelLayer = second;
        if (c.changeFrame)
            fDoc.SetCurFrame(3);
        // Counted after the changes to the document, so the single redraw belongs to the release
        // itself.
        const int32_t redraws = view->fRedraws;
        view->MouseUp(60, 50, c.button, 0, nullptr);
        EXPECT_EQ(view->fRedraws, redraws + 1);
        EXPECT_EQ(messages(), c.layerMessages);
        int32_t changed = 0;
        for (int32_t what : fApp.fWhats)
            changed += what == 1005;
        EXPECT_EQ(changed, c.windowMessages);
        // Empties the tool's log, which is of no interest here, before the next case.
        Notes();
    }
}

TEST_F(CanvasInput, TheFirstRenderFramesTheDocumentAndThePrivateImageServesOnlyWithQualityBitZero)
{
    std::vector<windowtest::Call> calls;
    QV_Wnd* window = MakeWindow();
    auto* layer = new windowtest::ProbeLayer(&calls, "main", QV_Rect(0, 0, 199, 149));
    window->AddLayer(layer);
    fDoc.SetShape(720, 534);
    // The view takes 80 x 60 pixels at (10, 10) inside a larger layer, so a wrong offset or size
    // shows when pixels are looked up in the layer or the window.
    auto* view = new CanvasView(&fDoc, QV_View::FOLLOW_LEFT, false, 10, 10, 89, 69);
    layer->AddView(view);
    KavoGlobals::BackCol = { 255, 0, 0, 255 };

    KavoGlobals::QualityFlags = 0;
    // This zoom is set to be lost: the first render frames the document and overwrites it. The
    // same value set again below has to survive, as later renders do not frame.
    view->SetZoom(3.0f);
    layer->RenderViews();
    // The view's 80 / 60 is the same 4 / 3 as in the 800 x 600 case, so the result is 0.89 again.
    EXPECT_NEAR(view->Zoom(), 0.9f * (80.0f / 60.0f) / (720.0f / 534.0f), 1e-5f) << "framed by the first render";
    EXPECT_FALSE(view->PaintsItself());
    EXPECT_EQ(view->Graphics()->Width(), 80);
    EXPECT_EQ(view->Graphics()->fTarget.bytesPerPixel, 4) << "straight into the back image";
    QV_PixelBuffer back;
    layer->BackImage().GetPixelBuffer(back);
    // (11, 11) in the layer is (1, 1) in the view. The bytes are blue, green, red, so the red
    // background shows in byte 2.
    const uint8_t* corner = back.PixelAt(11, 11);
    EXPECT_EQ(corner[2], 255);
    EXPECT_EQ(corner[1], 0);

    // Later renders only draw.
    view->SetZoom(3.0f);
    const int32_t redraws = view->fRedraws;
    layer->RenderViews();
    EXPECT_FLOAT_EQ(view->Zoom(), 3.0f);
    EXPECT_EQ(view->fRedraws, redraws + 1);

    // Bit 0: an 8-bit image of the view's own, which Refresh copies to the window itself.
    KavoGlobals::QualityFlags = 1;
    // The background changes from red to blue, so the pixels found in the window can only come
    // from the new render.
    KavoGlobals::BackCol = { 0, 0, 255, 255 };
    layer->RenderViews();
    EXPECT_TRUE(view->PaintsItself());
    EXPECT_EQ(view->Graphics()->fTarget.bytesPerPixel, 1);
    EXPECT_EQ(view->fOwnImage.Width(), 80);
    // The window's pixels are read and not the layer's back image, because in this mode the view
    // copies its image there itself.
    QV_PixelBuffer client = window->ClientPixels();
    const QV_Point inView = view->LocalToWindow(QV_Point(1, 1));
    const uint8_t* shown = client.PixelAt(inView.x, inView.y);
    EXPECT_EQ(shown[0], 255) << "blue, through the palette";
    EXPECT_EQ(shown[2], 0);
    KavoGlobals::QualityFlags = 0;
    layer->RenderViews();
    EXPECT_FALSE(view->PaintsItself());
}

// A two-finger report of the touch driver on a view of the given size.
void Fingers(QV_Message& message, float x0, float y0, float x1, float y1, bool change)
{
    // The same message is often filled twice. Setting a key replaces its value, but keys that are
    // not named here, such as TouchState_1, stay as they were. Positions are fractions of the view
    // from 0 to 1.
    message.fWhat = -1014;
    message.Set("DeviceType", "Wacom Multitouch");
    message.Set("FingerCount", 2);
    message.Set("FingersTouching", 2);
    // A true value marks a change in the set of fingers, at which the view takes new baselines.
    // With false the positions are measured against those baselines.
    message.Set("FingerChange", change);
    message.Set("X_0", x0);
    message.Set("Y_0", y0);
    message.Set("X_1", x1);
    message.Set("Y_1", y1);
}

std::string PointText(const QV_Point& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

TEST_F(CanvasInput, MultiTouchMessagesOfOtherDevicesAreDroppedAndTouchesAreCompletedInPixels)
{
    // The odd size makes rounding show. 0.25 * 401 = 100.25 becomes 100, 0.75 * 401 = 300.75
    // becomes 301 and 0.5 * 301 = 150.5 becomes 151.
    CanvasView& view = MakeView(401, 301);
    view.SetZoom(1.0f);
    view.SetTool(fTool.get());
    {
        // A message that names no device is dropped like one that names a different device.
        // Neither may replace the view's stored input message or reach the tool.
        QV_Message none(-1014);
        none.Set("FingerCount", 2);
        view.HandleMessage(&none);
        QV_Message other(-1014);
        other.Set("DeviceType", "Pen Tablet");
        other.Set("FingerCount", 2);
        view.HandleMessage(&other);
        EXPECT_FALSE(view.fInputMessage.HasKey("FingerCount")) << "neither is taken";
        Run("result = devices");
        EXPECT_EQ(GlobalText("result"), "0") << "and no tool sees them";
    }
    QV_Message touch;
    Fingers(touch, 0.25f, 0.5f, 0.75f, 0.5f, true);
    view.HandleMessage(&touch);
    // Refers to the view's own stored message, which now holds the pixel points, vectors and
    // centre that the touch message came without.
    const QV_Message& done = view.fInputMessage;
    EXPECT_EQ(PointText(done.GetPoint("Mouse_0")), "100,151");
    EXPECT_EQ(PointText(done.GetPoint("Mouse_1")), "301,151");
    EXPECT_EQ(PointText(done.GetPoint("MultitouchCenterPoint")), "200,151");
    EXPECT_FLOAT_EQ(done.GetFloat("MultitouchAngle"), 0.0f);
    // The scale is half of the 201 pixels between the rounded points 100 and 301. The unrounded
    // positions would give 100.25.
    EXPECT_FLOAT_EQ(done.GetFloat("MultitouchScale"), 100.5f);
    QV_Vector2 vec, expected = view.Point2Vec(QV_Point(301, 151));
    vec = done.GetVector2("Vec_1");
    EXPECT_NEAR(vec.x, expected.x, 1e-6f);
    EXPECT_NEAR(vec.y, expected.y, 1e-6f);
    expected = view.Point2Vec(QV_Point(200, 151));
    vec = done.GetVector2("MultitouchCenterVector");
    EXPECT_NEAR(vec.x, expected.x, 1e-6f);
    EXPECT_NEAR(vec.y, expected.y, 1e-6f);
    Run("result = devices");
    EXPECT_EQ(GlobalText("result"), "1") << "the tool saw the completed message";

    // A lifted finger is left out of the centre; a finger without its place is left out
    // altogether instead of taking the previous finger's numbers.
    struct PartCase {
        const char* name;
        const char* centre;
        bool hasSecondPoint;
    } parts[] = { { "lifted", "100,151", true }, { "no X", "100,151", false } };
    for (const PartCase& c : parts) {
        SCOPED_TRACE(c.name);
        QV_Message partial;
        Fingers(partial, 0.25f, 0.5f, 0.75f, 0.5f, true);
        // Replaces the 2 that Fingers has set: one finger is left on the surface.
        partial.Set("FingersTouching", 1);
        if (std::string(c.name) == "lifted") {
            // State 3 marks a lifted finger. It still has a place, so Mouse_1 is filled in, but it
            // does not count for the centre.
            partial.Set("TouchState_1", 3);
        } else {
            // A message without X_1 is built from scratch and copied over the full one, since the
            // helper sets both fingers' positions.
            QV_Message copy(-1014);
            copy.Set("DeviceType", "Wacom Multitouch");
            copy.Set("FingerCount", 2);
            copy.Set("FingersTouching", 1);
            copy.Set("X_0", 0.25f);
            copy.Set("Y_0", 0.5f);
            copy.Set("Y_1", 0.5f);
            partial.CopyFrom(copy);
        }
        view.HandleMessage(&partial);
        EXPECT_EQ(PointText(view.fInputMessage.GetPoint("MultitouchCenterPoint")), c.centre);
        EXPECT_EQ(view.fInputMessage.HasKey("Mouse_1"), c.hasSecondPoint);
        // One finger has no distance to another, so the scale is 0 and has to be kept from serving
        // as a divisor.
        EXPECT_FLOAT_EQ(view.fInputMessage.GetFloat("MultitouchScale"), 0.0f);
    }
}

TEST_F(CanvasInput, TwoFingersZoomAndTurnTheViewFromTheirBaselinesUnlessTheToolTakesTheGesture)
{
    CanvasView& view = MakeView(400, 400);
    view.SetZoom(0.5f);
    view.SetRotation(0.25f);
    view.SetTool(fTool.get());
    QV_Message message;
    // 100 pixels apart about the centre, then 200 apart.
    Fingers(message, 0.375f, 0.5f, 0.625f, 0.5f, true);
    // The first report only records the baselines: fingers at x 150 and 250, 100 pixels apart,
    // with zoom 0.5 and rotation 0.25.
    view.HandleMessage(&message);
    Fingers(message, 0.25f, 0.5f, 0.75f, 0.5f, false);
    view.HandleMessage(&message);
    // The fingers now stand at 100 and 300. The distance of 200 over the baseline of 100 doubles
    // the zoom of 0.5.
    EXPECT_NEAR(view.Zoom(), 1.0f, 1e-5f) << "twice the baseline zoom";
    EXPECT_NEAR(view.Rotation(), 0.25f, 1e-5f);
    EXPECT_NEAR(view.Pan().x, 0.0f, 1e-5f) << "the centre stayed";
    // A quarter turn about the same centre.
    Fingers(message, 0.5f, 0.75f, 0.5f, 0.25f, false);
    view.HandleMessage(&message);
    // Finger 0 is now at the bottom and finger 1 at the top, so the line between them has turned
    // by a quarter, counter-clockwise on the screen. They are still 200 pixels apart, and the zoom
    // does not change.
    EXPECT_NEAR(view.Rotation(), 0.25f + kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(view.Zoom(), 1.0f, 1e-5f);

    // Fingers that met at the change leave the zoom alone, and finite.
    Fingers(message, 0.5f, 0.5f, 0.5f, 0.5f, true);
    // Both fingers lie on the same pixel, so the baseline distance is 0. The next report cannot
    // form a ratio with it and has to leave the zoom as it is.
    view.HandleMessage(&message);
    Fingers(message, 0.25f, 0.5f, 0.75f, 0.5f, false);
    view.HandleMessage(&message);
    EXPECT_NEAR(view.Zoom(), 1.0f, 1e-5f);

    // A tool that takes the gesture: only a redraw.
    Run("handled = true");
    Fingers(message, 0.375f, 0.5f, 0.625f, 0.5f, true);
    view.HandleMessage(&message);
    // The fingers go from 100 to 320 pixels apart. Without the tool's claim the zoom would rise to
    // 3.2, so the unchanged 1.0 shows that the view kept out of it.
    Fingers(message, 0.1f, 0.5f, 0.9f, 0.5f, false);
    const int32_t redraws = view.fRedraws;
    view.HandleMessage(&message);
    EXPECT_NEAR(view.Zoom(), 1.0f, 1e-5f);
    EXPECT_EQ(view.fRedraws, redraws + 1);
}

TEST_F(CanvasInput, TouchMarkersAreHalfSeeThroughDiscsInTheSelectionColour)
{
    KavoGlobals::SelCol = { 0, 255, 0, 255 };
    KavoGlobals::BackCol = { 0, 0, 0, 255 };
    CanvasView& view = MakeView(200, 100);
    // This keeps the camera frame within a few pixels of the centre (100, 50), clear of the
    // markers at x 50 and 150.
    view.SetZoom(0.1f);
    QV_Message message;
    Fingers(message, 0.25f, 0.5f, 0.75f, 0.5f, true);
    // Finger 1 counts as lifted, so it gets no marker although its position is known.
    message.Set("TouchState_1", 3);
    view.HandleMessage(&message);
    view.DrawMe();
    const rgb_color inside = Pixel(50 + 10, 50);
    // Half of the green 255 over black is about 128, and the tolerance leaves room for rounding in
    // the blend.
    EXPECT_NEAR(inside.g, 128, 2) << Text(inside);
    EXPECT_EQ(inside.r, 0);
    EXPECT_EQ(Text(Pixel(50 + 20, 50)), "0,0,0,255") << "radius 16";
    EXPECT_EQ(Text(Pixel(150, 50)), "0,0,0,255") << "no marker for the lifted finger";
}

TEST_F(Canvas, ResetViewFramesTheCurrentLayersPointsOrTheFrameAboutAnImageLayersOrigin)
{
    CanvasView& view = MakeView(800, 600, 800, 600);
    auto* vector = new MeshLayer;
    fDoc.AddLayer(vector);
    fDoc.fSelLayer = vector;
    // The layer's full transform holds the camera, a hair from identity.
    K_Mesh& mesh = vector->Mesh();
    // New points start out selected: mode 1 below frames two points after only the first one has
    // been switched off.
    mesh.NewPoint(QV_Vector2(-1.0f, -0.5f), 0);
    mesh.NewPoint(QV_Vector2(3.0f, 1.5f), 0);
    mesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0);
    // Points span 4 x 2 about (1, 0.5): the width decides, 0.9 x (4/3) / 2.
    view.ResetView(0);
    EXPECT_NEAR(view.Pan().x, -1.0f, 1e-4f);
    EXPECT_NEAR(view.Pan().y, -0.5f, 1e-4f);
    // The points span 2 units to either side of their centre, and the view shows 4 / 3 units to
    // either side at zoom 1, so the zoom is 0.9 * 1.3333 / 2 = 0.6.
    EXPECT_NEAR(view.Zoom(), 0.6f, 1e-4f);
    // Only the selected ones: two of them, (0, 0) and (3, 1.5).
    mesh.GetPoint(0)->fSelected = false;
    view.ResetView(1);
    // Points (0, 0) and (3, 1.5) have their middle at (1.5, 0.75), and the pan is its negative.
    EXPECT_NEAR(view.Pan().x, -1.5f, 1e-4f);
    EXPECT_NEAR(view.Pan().y, -0.75f, 1e-4f);
    // One selected point is too few: all points are framed.
    mesh.GetPoint(1)->fSelected = false;
    view.ResetView(1);
    EXPECT_NEAR(view.Pan().x, -1.0f, 1e-4f);
    EXPECT_NEAR(view.Zoom(), 0.6f, 1e-4f);

    auto* image = new ImageLayer;
    image->SetOrigin(QV_Vector2(0.5f, 0.25f));
    fDoc.AddLayer(image);
    fDoc.fSelLayer = image;
    view.ResetView(0);
    QV_Matrix matrix;
    // The expected centre is taken through the layer's full transform, camera included, and not
    // written as a number. ResetView has to frame the origin where it appears and not where the
    // layer stores it.
    image->GetFullTransform(0, matrix, &fDoc);
    QV_Vector2 origin(0.5f, 0.25f);
    matrix.Transform(origin);
    EXPECT_NEAR(view.Pan().x, -origin.x, 1e-5f) << "a frame-sized box about the origin";
    EXPECT_NEAR(view.Pan().y, -origin.y, 1e-5f);
    // Document and view are both 800 x 600, so neither side limits the other and the plain 0.9
    // remains.
    EXPECT_NEAR(view.Zoom(), 0.9f, 1e-5f);
}

// A layer that paints the whole target in its eye's colour.
class EyeLayer : public KavoLayer {
public:
    int32_t LayerType() const override { return LT_VECTOR; }
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        // The editing pass is left out, so the picture comes from the normal pass alone.
        if (*drawMode == 2)
            return;
        // Indexed by the document's eye: 0 when there is no stereo, then the first and the second
        // eye. All nine channel values differ, so each channel of the result shows which drawing
        // it came from.
        const rgb_color colors[3] = { { 1, 2, 3, 255 }, { 200, 100, 50, 255 }, { 10, 120, 230, 255 } };
        graphics->Clear(colors[doc->fStereoEye]);
    }
};

TEST_F(Canvas, StereoTakesRedFromTheFirstEyeAndGreenAndBlueFromTheSecondOnlyWithASeparation)
{
    CanvasView& view = MakeView(40, 30);
    // The camera frame shrinks to a dot at the centre, away from the sampled pixel (5, 5).
    view.SetZoom(0.01f);
    fDoc.AddLayer(new EyeLayer);
    // The separation has to be there first, because TurnStereoOn refuses to switch on without one.
    fDoc.SetStereoSeparation(0.1f);
    view.TurnStereoOn(true);
    view.DrawMe();
    // Red 200 comes from the first eye's colour, green 120 and blue 230 from the second's.
    EXPECT_EQ(Text(Pixel(5, 5)), "200,120,230,255");
    EXPECT_EQ(fDoc.fStereoEye, 0) << "the eye goes back to none";

    fDoc.SetStereoSeparation(0.0f);
    // Stereo is still switched on here. DrawMe looks at the separation again for itself and falls
    // back to a single drawing with eye 0.
    view.DrawMe();
    EXPECT_EQ(Text(Pixel(5, 5)), "1,2,3,255") << "drawn once, as without stereo";
}

TEST_F(Canvas, TheTracingImageDrawsOverTheLayersWithItsPassFlagsAndFullQuality)
{
    std::vector<DrawCall> log;
    CanvasView& view = MakeView(40, 30);
    auto* current = new RecordingLayer(&log, "current");
    fDoc.AddLayer(current);
    fDoc.fSelLayer = current;
    // A recording layer takes the place of the picture layer, so the tracing pass lands in the
    // same log as the others. The view owns it from here on.
    view.fTracingLayer = std::make_unique<RecordingLayer>(&log, "tracing");
    view.SetQualityFlags(0x102);
    // The running drag gives the document's layers level 1. The tracing image has to be drawn with
    // level 0 all the same, as the second entry shows.
    view.fPanDrag = true;
    // The call switches tracing on and redraws at once, so the log is filled without a DrawMe
    // here.
    view.SetTracingImage("/pictures/sketch.png");
    std::string passes;
    for (const DrawCall& call : log)
        passes += call.layer + ":" + std::to_string(call.pass) + ":" + std::to_string(call.level) + " ";
    EXPECT_EQ(passes, "current:1:1 tracing:4:0 current:2:1 ");
    ASSERT_EQ(log.size(), 3u);
    // 0x132 is the view's 0x102 with the bits 0x30 added. The pass after it has 0x102 again, so
    // the extra bits do not stay in the drawing's flags.
    EXPECT_EQ(log[1].quality, 0x132);
    EXPECT_EQ(log[2].quality, 0x102) << "the flags come back after";
    view.fPanDrag = false;

    log.clear();
    view.TurnTracingOn(false);
    ASSERT_EQ(log.size(), 2u) << "off: no tracing pass";
}

TEST_F(Canvas, ATracingPictureLoadsFromItsFileAndShowsOverTheBackground)
{
    const std::string path = std::string(VELMO_TEST_OUTPUT_DIR) + "/canvas_tracing.png";
    std::filesystem::create_directories(VELMO_TEST_OUTPUT_DIR);
    // Without the picture on disk the checks below would tell nothing, so the test stops here if
    // it cannot be written.
    ASSERT_TRUE(canvastest::WriteRedPicture(path));
    KavoGlobals::BackCol = { 0, 0, 0, 255 };
    CanvasView& view = MakeView(80, 60, 640, 480);
    EXPECT_FALSE(view.IsTracingEnabled());
    view.SetTracingImage(path.c_str());
    EXPECT_TRUE(view.IsTracingEnabled());
    // SetTracingImage has already drawn the canvas, so the pixel can be read directly. The red is
    // only required to be strong, since the picture need not cover the black background fully.
    const rgb_color middle = Pixel(40, 30);
    EXPECT_GT(middle.r, 100) << Text(middle);
    EXPECT_EQ(middle.g, 0);
    // A new file frees the old picture until the next drawing loads it.
    view.SetTracingImage("/no/such/picture.png");
    EXPECT_FALSE(view.IsTracingEnabled());
}

TEST_F(Canvas, InOutsideViewTheCanvasShowsTheDocumentsCameraInsteadOfTheFrame)
{
    CanvasView& view = MakeView(200, 150, 640, 480);
    fDoc.SetAllow3D(true);
    fDoc.AddLayer(new MeshLayer);
    // Entering the outside view has to reset this zoom to 1, since from then on the document's own
    // camera decides what is seen.
    view.SetZoom(3.0f);
    view.SetOutsideViewAngles(0.3f, -0.4f);
    EXPECT_TRUE(fDoc.IsOutsideViewEnabled());
    QV_Vector3 centre;
    float pitch = 0.0f, yaw = 0.0f, distance = 0.0f;
    fDoc.GetOutsideView(centre, pitch, yaw, distance);
    EXPECT_FLOAT_EQ(pitch, 0.3f);
    EXPECT_FLOAT_EQ(yaw, -0.4f);
    EXPECT_GT(distance, 0.0f);
    EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(view.Pan().x, 0.0f);

    // Counts pixels in the colour of the camera frame's lines. In the outside view they belong to
    // the drawn camera, so there must be more than a few of them but less than a quarter of the
    // picture, 7500 pixels.
    int32_t glyph = 0;
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            glyph += Text(Pixel(x, y)) == "152,152,203,255";
    EXPECT_GT(glyph, 10) << "the camera is drawn";
    EXPECT_LT(glyph, 200 * 150 / 4);
    // ResetView leaves the outside view: the frame is back.
    view.ResetView(2);
    EXPECT_FALSE(fDoc.IsOutsideViewEnabled());
}

TEST_F(CanvasInput, TheToolDrawsItsOverlayDuringDrawMeOnlyWithACurrentLayer)
{
    // DrawMe is added to the tool's table after the tool was loaded in SetUp, and the canvas still
    // finds it when it draws.
    Run("overlays = 0\nfunction Rec:DrawMe(moho, view) overlays = overlays + 1 end");
    CanvasView& view = MakeView(40, 30);
    view.SetTool(fTool.get());
    view.DrawMe();
    Run("result = overlays");
    // The tool is set, but its overlay works on the current layer. Without one it must not be
    // called.
    EXPECT_EQ(GlobalText("result"), "0");
    auto* layer = new RecordingLayer(&fDraws, "layer");
    fDoc.AddLayer(layer);
    fDoc.fSelLayer = layer;
    view.DrawMe();
    Run("result = overlays");
    EXPECT_EQ(GlobalText("result"), "1");
}

TEST_F(Canvas, TheGridShowsInTheCurrentLayersPlaneADarkerShadeOfTheBackground)
{
    // SavedGlobals does not cover the two grid settings, so they are kept here and put back at the
    // end.
    const bool gridOn = KavoGlobals::GridOn;
    const int32_t gridSize = KavoGlobals::GridSize;
    KavoGlobals::BackCol = { 100, 200, 50, 255 };
    CanvasView& view = MakeView(120, 90, 640, 480);
    auto* layer = new RecordingLayer(&fDraws, "layer");
    fDoc.AddLayer(layer);
    // The grid takes nine tenths of each background channel: 100, 200 and 50 become 90, 180 and
    // 45. Only pixels of exactly that colour are counted.
    auto countGrid = [this]() {
        int32_t count = 0;
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 120; ++x)
                count += Text(Pixel(x, y)) == "90,180,45,255";
        return count;
    };
    KavoGlobals::GridOn = true;
    KavoGlobals::GridSize = 40;
    view.DrawMe();
    EXPECT_EQ(countGrid(), 0) << "no current layer, no grid";
    fDoc.fSelLayer = layer;
    view.DrawMe();
    // Spacing and line pattern are left open. A count above 20 is enough to tell a drawn grid from
    // a few stray pixels.
    EXPECT_GT(countGrid(), 20);
    KavoGlobals::GridOn = false;
    view.DrawMe();
    EXPECT_EQ(countGrid(), 0);
    KavoGlobals::GridOn = gridOn;
    KavoGlobals::GridSize = gridSize;
}

} // namespace
