// Shapes made from the selection of a vector layer 480 pixels high: what is made or matched,
// where it lands in the stacking order, its style and keys, the line width and style of new
// shapes, and text handed to the import code's text-to-shapes hook.
#include "scripting/kavo/scriptinterface.h"

#include "framework/core/application/printscripterror.h"
#include "framework/graphics/shapes/qv_shapefiller.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/modules/qvmodule.h"
#include "scripting/qv_luacall.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/scripting/scripttestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two colours differ in red, green and blue, so a fill stored in the line channel or the other
// way round is noticed.
constexpr rgb_color kFill = {10, 20, 30, 255};
constexpr rgb_color kLine = {200, 100, 50, 255};

// Several of these globals are plain pointers that tests aim at their own local shapes and styles.
// Running this before and after a test keeps such a pointer from reaching the next one.
void ResetGlobals()
{
    KavoGlobals::NewShapeProperties = nullptr;
    KavoGlobals::EditedStyle = nullptr;
    KavoGlobals::FillCol = kFill;
    KavoGlobals::LineCol = kLine;
    OpenOutlineFlag = false;
    VectorImporters::TextToShapes = nullptr;
}

// One key of a colour channel as the tests compare it. Of the colour only alpha is kept, since
// alpha is what makes a shape invisible before its frame.
struct Key {
    int32_t frame;
    int32_t alpha;
    int32_t mode;
    float val1;
    float val2;
    // The floats are compared exactly, which works for stored constants such as -1 but would not
    // suit computed values.
    bool operator==(const Key& o) const
    {
        return frame == o.frame && alpha == o.alpha && mode == o.mode && val1 == o.val1 && val2 == o.val2;
    }
};

// Lets the test library print a key in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << "{" << k.frame << " a" << k.alpha << " m" << k.mode << " " << k.val1 << " " << k.val2 << "}";
}

// Frame and interpolation are read by key number, but the colour is read by frame. Since that is
// the key's own frame, the alpha is the stored one and not a value between two keys.
std::vector<Key> Keys(AnimColor& channel)
{
    std::vector<Key> keys;
    for (int32_t id = 0; id < channel.CountKeys(); ++id) {
        Key key{channel.GetKeyWhen(id), 0, 0, 0.0f, 0.0f};
        key.alpha = channel.GetValue(key.frame).AsColorStruct().a;
        channel.GetKeyInterpByID(id, &key.mode, &key.val1, &key.val2);
        keys.push_back(key);
    }
    return keys;
}

bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Each test starts with one empty vector layer that is current in a clean document. CreateShape
// works on the current layer's mesh, and its result is the index of the shape or -1.
class ScriptShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearRecordedScriptErrors();
        // Line widths here are fractions of the document height, so one pixel is 1 / 480.
        fDoc.SetShape(640, 480);
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer);
        // Adding and selecting the layer belong to the setup, so the mark is lowered and later
        // checks see what the test itself caused.
        fDoc.fDirty = false;
    }
    void TearDown() override
    {
        // No test here may leave a script error behind. The text after the check is evaluated only
        // on failure, so error 0 is read only when the count is not zero.
        EXPECT_EQ(RecordedScriptErrorCount(), 0) << RecordedScriptError(0).Buffer();
        ResetGlobals();
    }

    K_Mesh& Mesh() { return fLayer->fMesh; }
    // A closed triangle whose three points are selected.
    K_Curve* Triangle(float x = 0.0f, bool closed = true)
    {
        // The curve has three segments when closed and two when open. The x argument shifts it
        // sideways without changing its form.
        return test::MakeCurve(Mesh(), {{x, 0.0f}, {x + 0.5f, 0.0f}, {x + 0.25f, 0.4f}}, closed, K_Curve::PEAKED);
    }
    // Makes the given positions the whole selection of this curve. Points of other curves keep
    // their state and have to be deselected separately.
    static void Select(K_Curve* curve, std::initializer_list<int32_t> positions)
    {
        for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
            curve->GetPoint(i)->fSelected = false;
        for (int32_t p : positions)
            curve->GetPoint(p)->fSelected = true;
    }
    void SelectNone() { Mesh().SelectNone(); }
    // The index is also the stacking position, with 0 at the bottom.
    K_Shape* Shape(int32_t i) { return Mesh().GetShape(i); }

    kavotest::FakeShell fShell;
    KavoDoc fDoc;
    MeshLayer* fLayer = nullptr;
};

} // namespace

TEST_F(ScriptShapesTest, TheSelectedSegmentsOfATriangleGiveAFillOnlyWhenTheyCloseIt)
{
    // For a row with result -1 the loop stops early, so its edges and fillAllowed values are not
    // looked at.
    struct Case {
        const char* name;
        bool closedCurve;
        std::initializer_list<int32_t> selected;
        bool filled;
        int32_t result;
        int32_t edges;
        bool fillAllowed;
    };
    // A segment counts when both its ends are selected: two of the closed triangle's points give
    // one segment, all three give three. A fill needs a closed run, so it fails for two points and
    // for the open triangle, while an outline takes either. fFillAllowed records whether the run
    // was closed, also for an outline.
    const Case cases[] = {
        {"whole closed triangle, filled", true, {0, 1, 2}, true, 0, 3, true},
        {"whole closed triangle, outline", true, {0, 1, 2}, false, 0, 3, true},
        {"two points, filled", true, {0, 1}, true, -1, 0, false},
        {"two points, outline", true, {0, 1}, false, 0, 1, false},
        {"open triangle, filled", false, {0, 1, 2}, true, -1, 0, false},
        {"open triangle, outline", false, {0, 1, 2}, false, 0, 2, false},
        {"nothing selected", true, {}, false, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mesh is emptied for each row, so the new curve is number 0 again, as the edge check
        // below expects.
        Mesh().Empty();
        Select(Triangle(0.0f, c.closedCurve), c.selected);
        ScriptInterface si(&fDoc, nullptr);
        EXPECT_EQ(si.CreateShape(c.filled), c.result);
        if (c.result < 0) {
            // A refused shape leaves nothing half made in the mesh.
            EXPECT_EQ(Mesh().GetNumShapes(), 0);
            continue;
        }
        ASSERT_EQ(Mesh().GetNumShapes(), 1);
        K_Shape* shape = Shape(0);
        EXPECT_EQ(shape->GetNumEdges(), c.edges);
        EXPECT_EQ(shape->fHasFill, c.filled);
        EXPECT_TRUE(shape->fHasOutline);
        EXPECT_EQ(shape->fFillAllowed, c.fillAllowed);
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
            EXPECT_EQ(shape->fEdgeCurveIDs[e], 0);
            EXPECT_EQ(shape->fEdgeSegmentIDs[e], e);
        }
        if (!c.closedCurve) {
            // Both segments touch an open end.
            EXPECT_EQ(shape->fEdgeFlags, (std::vector<uint8_t>{K_Shape::EDGE_LOOSE, K_Shape::EDGE_LOOSE}));
        } else {
            // The one segment of the two-point selection is not flagged either. The flag tells of
            // an open end of the curve, not of where the selection stops.
            EXPECT_EQ(shape->fEdgeFlags, std::vector<uint8_t>(c.edges, 0));
        }
    }
}

TEST_F(ScriptShapesTest, StaleLooseMarksAreWorkedOutAgainBeforeCounting)
{
    K_Curve* triangle = Triangle();
    // The mark is wrong for a closed curve. Believed as it stands, it would make the triangle look
    // open and cost it its fill.
    triangle->GetPoint(1)->fLoose = true;
    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.CreateShape(true), 0);
    EXPECT_FALSE(triangle->GetPoint(1)->fLoose);
    EXPECT_EQ(Shape(0)->fEdgeFlags, std::vector<uint8_t>(3, 0));
}

TEST_F(ScriptShapesTest, RepeatingAShapeRestylesAndSelectsTheFirstOne)
{
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    ASSERT_EQ(si.CreateShape(true), 0);
    // Deselected by hand, so that the check below can see the match select it again.
    Shape(0)->fSelected = false;
    // Open-end flags are not compared.
    Shape(0)->fEdgeFlags[1] = K_Shape::EDGE_LOOSE;
    KavoGlobals::FillCol = rgb_color{1, 2, 3, 255};
    // The same edges find the existing shape: its index comes back, the count stays at one, and
    // the new fill colour is written into it.
    EXPECT_EQ(si.CreateShape(true), 0);
    ASSERT_EQ(Mesh().GetNumShapes(), 1);
    EXPECT_TRUE(Shape(0)->fSelected);
    EXPECT_TRUE(SameColor(Shape(0)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), KavoGlobals::FillCol));
}

TEST_F(ScriptShapesTest, OutlinesAreMatchedOnlyWhenAskedAndEdgesCompareByPosition)
{
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    ASSERT_EQ(si.CreateShape(false), 0);
    EXPECT_EQ(si.CreateShape(false), 1) << "an outline is no match by default";
    // The fifth argument asks for outlines to be matched too. Shapes 0 and 1 have the same edges
    // and the lower index wins; shape 1 ends up deselected.
    EXPECT_EQ(si.CreateShape(false, false, -1, true, true), 0);
    EXPECT_FALSE(Shape(1)->fSelected);

    // The same edges in another order are another shape.
    auto* reversed = new K_Shape;
    // The triangle's own order is 0, 1, 2. The search compares edge by edge, so this shape holds
    // the same segments and still does not match.
    for (int32_t s : {2, 1, 0})
        reversed->AppendEdge(0, s, 0);
    Mesh().AddShape(reversed);
    // Each deletion moves the rest down, so deleting index 0 twice removes both older shapes and
    // leaves the reversed one at 0.
    Mesh().DeleteShape(0);
    Mesh().DeleteShape(0);
    EXPECT_EQ(si.CreateShape(true), 1);
    EXPECT_EQ(Mesh().GetNumShapes(), 2);
}

TEST_F(ScriptShapesTest, AShapeMadeAfterTheLayerStartIsKeyedInvisibleFromThatStart)
{
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    // Frame 10 lies after the layer's start at 0. Both channels get a key with alpha 0 at frame 0
    // and one with alpha 255 at frame 10.
    ASSERT_EQ(si.CreateShape(true, false, 10), 0);
    std::vector<Key> fill = Keys(Shape(0)->fMyStyle.fFillCol);
    std::vector<Key> line = Keys(Shape(0)->fMyStyle.fLineCol);
    for (const std::vector<Key>* keys : {&fill, &line}) {
        ASSERT_EQ(keys->size(), 2u);
        EXPECT_EQ((*keys)[0], (Key{0, 0, 3, -1.0f, -1.0f}));
        EXPECT_EQ((*keys)[1].frame, 10);
        EXPECT_EQ((*keys)[1].alpha, 255);
    }
    EXPECT_TRUE(SameColor(Shape(0)->fMyStyle.fFillCol.GetValue(10).AsColorStruct(), kFill));
    EXPECT_TRUE(SameColor(Shape(0)->fMyStyle.fLineCol.GetValue(10).AsColorStruct(), kLine));

    // At the layer's start only the key at the frame is left.
    Mesh().DeleteShape(0);
    // The start and the shape's frame are the same here. An invisible key would fall on the
    // visible one, so it must not be left there.
    ASSERT_EQ(si.CreateShape(true, false, 0), 0);
    for (AnimColor* channel : {&Shape(0)->fMyStyle.fFillCol, &Shape(0)->fMyStyle.fLineCol}) {
        std::vector<Key> keys = Keys(*channel);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].frame, 0);
        EXPECT_EQ(keys[0].alpha, 255);
    }
}

TEST_F(ScriptShapesTest, AShapeDrawnAtFrameZeroOfALayerThatStartsEarlierKeepsItsVisibleKey)
{
    Triangle();
    fLayer->SetTimingOffset(-5);
    // The layer's frame is the document's frame plus the offset: 5 - 5 = 0. The layer starts at
    // document frame 0, which is -5 in its own frames.
    fDoc.fCurFrame = 5;
    ScriptInterface si(&fDoc, nullptr);
    ASSERT_EQ(si.CreateShape(true), 0);
    std::vector<Key> keys = Keys(Shape(0)->fMyStyle.fFillCol);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (Key{-5, 0, 3, -1.0f, -1.0f}));
    // Frame 0 is not the start of this layer, so the visible key has to survive beside the
    // invisible one at -5.
    EXPECT_EQ(keys[1].frame, 0);
    EXPECT_EQ(keys[1].alpha, 255);
}

TEST_F(ScriptShapesTest, AFillIsMadeOnlyOverAClosedOutline)
{
    // All of one square and two segments of another: six closed segments, one open run.
    test::Square(Mesh(), 0.0f, 0.0f, 0.2f);
    K_Curve* second = test::Square(Mesh(), 1.0f, 0.0f, 0.2f);
    // Three of four points give two segments. With the four of the first square that makes the six
    // edges counted at the end.
    Select(second, {0, 1, 2});
    ScriptInterface si(&fDoc, nullptr);
    // The closed square does not save the fill: one open run in the selection is enough to refuse
    // it.
    EXPECT_EQ(si.CreateShape(true), -1);
    EXPECT_EQ(Mesh().GetNumShapes(), 0);
    EXPECT_EQ(si.CreateShape(false), 0) << "an outline needs no closed run";

    // Without a layer to ask there is no outline check.
    Mesh().DeleteShape(0);
    // The direct call with a null layer goes ahead although the run is open, so the caller answers
    // for the outline.
    EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &Mesh(), false, 0, 480, 0, false, false, false), 0);
    EXPECT_EQ(Shape(0)->GetNumEdges(), 6);
}

TEST_F(ScriptShapesTest, AFillUnderOutlinesGoesDirectlyBelowTheLowestOutlineOverItsEdges)
{
    K_Curve* square = test::Square(Mesh(), 1.0f, 0.0f, 0.2f);
    K_Curve* triangle = Triangle();
    // Deselecting the square leaves the triangle as the whole selection. The square's two shapes
    // only fill places 0 and 1 of the stack.
    Select(square, {});
    test::ShapeOver(Mesh(), square, true);
    test::ShapeOver(Mesh(), square, false);
    K_Shape* outline = test::ShapeOver(Mesh(), triangle, false);
    // Holds the triangle's edges too, but strokes none: passed over.
    K_Shape* plainFill = test::ShapeOver(Mesh(), triangle, true, {2, 1, 0});
    plainFill->fHasOutline = false;

    ScriptInterface si(&fDoc, nullptr);
    // The stack is square fill, square outline, triangle outline, plain fill. The new fill takes
    // index 2, the outline's place, and moves the upper two to 3 and 4.
    EXPECT_EQ(si.CreateShape(true, true), 2);
    ASSERT_EQ(Mesh().GetNumShapes(), 5);
    EXPECT_TRUE(Shape(2)->fHasFill);
    // The outline above already strokes these edges, so the fill draws no line of its own.
    EXPECT_FALSE(Shape(2)->fHasOutline);
    EXPECT_EQ(Shape(3), outline);
    EXPECT_EQ(Shape(4), plainFill);

    // An edge under no outline leaves the new fill on top, with its own outline.
    Mesh().DeleteShape(2);
    // Now one of the triangle's edges is under no outline. The condition asks for every edge, so
    // the new fill goes on top at index 4.
    outline->DeleteEdge(2);
    EXPECT_EQ(si.CreateShape(true, true), 4);
    EXPECT_TRUE(Shape(4)->fHasOutline);

    // Without the flag the fill stays on top.
    Mesh().DeleteShape(4);
    // The edge is put back, so the outline covers the whole triangle again and the missing
    // argument alone decides the next result.
    outline->AppendEdge(Mesh().GetCurveID(triangle), 2, 0);
    EXPECT_EQ(si.CreateShape(true), 4);
    EXPECT_TRUE(Shape(4)->fHasOutline);
}

TEST_F(ScriptShapesTest, WithTheShapeHitFlagAFillIsMatchedAgainstTheFirstShapeOnly)
{
    K_Curve* square = test::Square(Mesh(), 1.0f, 0.0f, 0.2f);
    K_Curve* triangle = Triangle();
    Select(square, {});
    test::ShapeOver(Mesh(), square, true);
    test::ShapeOver(Mesh(), triangle, true);

    OpenOutlineFlag = true;
    // The triangle's fill is at index 1, but with the flag up only index 0 is looked at, and that
    // is the square. The answer is -1 and no shape is made.
    EXPECT_EQ(CreateShapeFromSelection(true, fLayer, &Mesh(), false, 0, 480, 0, false, false, false), -1);
    EXPECT_EQ(Mesh().GetNumShapes(), 2) << "no match creates nothing";
    OpenOutlineFlag = false;
    // The same call with the flag down searches further and finds index 1.
    EXPECT_EQ(CreateShapeFromSelection(true, fLayer, &Mesh(), false, 0, 480, 0, false, false, false), 1);
    OpenOutlineFlag = true;
    EXPECT_EQ(CreateShapeFromSelection(false, fLayer, &Mesh(), false, 0, 480, 0, true, false, false), 1)
        << "an outline is compared with every shape";

    // Brings the triangle's fill to the bottom, where the search for the first shape can find it.
    Mesh().LowerShape(1, true);
    OpenOutlineFlag = true;
    EXPECT_EQ(CreateShapeFromSelection(true, fLayer, &Mesh(), false, 0, 480, 0, false, false, false), 0);
    // CreateShape lowers the flag before it starts.
    Mesh().DeleteShape(0);
    ScriptInterface si(&fDoc, nullptr);
    // The new shape at index 1 proves it: with the flag still up, this unmatched fill would have
    // ended in -1.
    EXPECT_EQ(si.CreateShape(true), 1);
    EXPECT_FALSE(OpenOutlineFlag);
}

TEST_F(ScriptShapesTest, ANewShapeTakesTheDefaultColoursAndAOnePixelLine)
{
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    ASSERT_EQ(si.CreateShape(true, false, 4), 0);
    K_Style& style = Shape(0)->fMyStyle;
    EXPECT_FLOAT_EQ(style.fLineWidth, 1.0f / 480.0f);
    // The colours are read at frame 4, where the shape was made. At frame 0 both channels hold the
    // invisible key.
    EXPECT_TRUE(SameColor(style.fFillCol.GetValue(4).AsColorStruct(), kFill));
    EXPECT_TRUE(SameColor(style.fLineCol.GetValue(4).AsColorStruct(), kLine));
    EXPECT_EQ(Shape(0)->fInheritedStyle, nullptr);
}

TEST_F(ScriptShapesTest, ANewShapeCopiesTheTemplateWithoutItsActions)
{
    K_Shape templateShape;
    templateShape.fMyStyle.fLineWidth = 0.02f;
    templateShape.fMyStyle.fDefineLineWidth = true;
    templateShape.fMyStyle.fFillCol.SetValue(0, rgb_color{255, 0, 0, 255});
    // One action is put on the style and one on the shape itself, so both places have to be
    // cleared.
    templateShape.fMyStyle.fFillCol.ActivateAction("wave");
    templateShape.fEffectScale.ActivateAction("grow");
    K_Style inherited;
    templateShape.fInheritedStyle = &inherited;
    KavoGlobals::NewShapeProperties = &templateShape;
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    ASSERT_EQ(si.CreateShape(true), 0);
    // The actions are taken off the template itself, not just left out of the copy, so CreateShape
    // changes the shape that NewShapeProperties points to.
    EXPECT_EQ(templateShape.fMyStyle.fFillCol.CountActions(), 0);
    EXPECT_EQ(templateShape.fEffectScale.CountActions(), 0);
    K_Shape* shape = Shape(0);
    EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 0.02f);
    EXPECT_TRUE(SameColor(shape->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), rgb_color{255, 0, 0, 255}));
    // The new shape points to the same style object as the template. The inherited style is
    // shared, not copied, and has to outlive the shape's use of it.
    EXPECT_EQ(shape->fInheritedStyle, &inherited);

    // Without the fill part the default fill colour stays.
    Mesh().DeleteShape(0);
    // The last argument turns off the fill part. The template's line width is still taken over.
    ASSERT_EQ(si.CreateShape(true, false, -1, true, false, true, false), 0);
    EXPECT_TRUE(SameColor(Shape(0)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), kFill));
    EXPECT_FLOAT_EQ(Shape(0)->fMyStyle.fLineWidth, 0.02f);
}

TEST_F(ScriptShapesTest, ThePalettesEditedStyleTakesTheFirstFreeOrOwnInheritedSlot)
{
    K_Style edited;
    edited.fName.Set("Edited");
    K_Style other;
    K_Style third;
    K_Shape templateShape;
    KavoGlobals::NewShapeProperties = &templateShape;
    KavoGlobals::EditedStyle = &edited;
    struct Case {
        const char* name;
        K_Style* first;
        K_Style* second;
        K_Style* expectedFirst;
        K_Style* expectedSecond;
    };
    // The first slot is used when it is empty or already holds the edited style, then the second
    // by the same test. If both hold other styles, the edited one is not attached and neither is
    // replaced.
    const Case cases[] = {
        {"both empty", nullptr, nullptr, &edited, nullptr},
        {"first holds it", &edited, nullptr, &edited, nullptr},
        {"first taken", &other, nullptr, &other, &edited},
        {"second holds it", &other, &edited, &other, &edited},
        {"both taken", &other, &third, &other, &third},
    };
    ScriptInterface si(&fDoc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        templateShape.fInheritedStyle = c.first;
        templateShape.fInheritedStyle2 = c.second;
        // Emptying the mesh makes the new shape number 0 and keeps the previous row's shape from
        // being matched and restyled.
        Mesh().Empty();
        Triangle();
        ASSERT_EQ(si.CreateShape(true), 0);
        EXPECT_EQ(Shape(0)->fInheritedStyle, c.expectedFirst);
        EXPECT_EQ(Shape(0)->fInheritedStyle2, c.expectedSecond);
    }
    EXPECT_STREQ(Shape(0)->fInheritedStyleName.Buffer(), "");
    templateShape.fInheritedStyle = nullptr;
    Mesh().Empty();
    Triangle();
    ASSERT_EQ(si.CreateShape(true), 0);
    // Attaching the style also stores its name in the shape, next to the pointer.
    EXPECT_STREQ(Shape(0)->fInheritedStyleName.Buffer(), "Edited") << "saved by name";
}

TEST_F(ScriptShapesTest, TheEditedStyleForgetsAStyleThatIsDestroyed)
{
    // Allocated by hand so that it can be destroyed in the middle of the test. Afterwards the
    // global is only compared with null and never followed.
    auto* style = new K_Style;
    KavoGlobals::EditedStyle = style;
    delete style;
    EXPECT_EQ(KavoGlobals::EditedStyle, nullptr);
}

TEST_F(ScriptShapesTest, CreateShapeWorksOnTheCurrentVectorLayerAndTellsTheMainWindow)
{
    Triangle();
    ScriptInterface si(&fDoc, nullptr);
    // The fourth argument being false keeps the window from being told. The document is marked all
    // the same, because the shape has been added.
    EXPECT_EQ(si.CreateShape(true, false, -1, false), 0);
    EXPECT_TRUE(fShell.fWindow.Codes().empty());
    EXPECT_TRUE(fDoc.fDirty);

    fDoc.fDirty = false;
    // The fifth argument leaves outlines out of the matching, but this is a fill, so the shape
    // from above is found and its index 0 returned.
    EXPECT_EQ(si.CreateShape(true, false, -1, true, false), 0) << "matched";
    EXPECT_EQ(fShell.fWindow.Codes(), (std::vector<int32_t>{1001}));
    EXPECT_TRUE(fDoc.fDirty) << "a match changes the style too";

    fDoc.fDirty = false;
    SelectNone();
    EXPECT_EQ(si.CreateShape(true), -1);
    // With no points selected the call fails before it changes anything, so the mark stays down.
    EXPECT_FALSE(fDoc.fDirty);

    // A negative frame is the layer's frame: the interface's frame moved by the timing offset.
    Mesh().SelectAll();
    // The old shape would be matched and keep its keys. It goes first, so that the keys below come
    // from a new shape.
    Mesh().DeleteShape(0);
    fLayer->SetTimingOffset(3);
    si.fFrame = 4;
    // Any negative number will do, so -7 is not used as a frame. The shape is keyed at 4 + 3 = 7,
    // and the layer's start, frame 0, becomes 3.
    ASSERT_EQ(si.CreateShape(true, false, -7), 0);
    std::vector<Key> keys = Keys(Shape(0)->fMyStyle.fFillCol);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].frame, 3);
    EXPECT_EQ(keys[0].alpha, 0);
    EXPECT_EQ(keys[1].frame, 7);

    auto* image = new ImageLayer;
    fDoc.AddLayer(image);
    fDoc.SetSelLayer(image);
    ScriptInterface onImage(&fDoc, nullptr);
    fShell.fWindow.fReceived.clear();
    // An image layer has no mesh to build on. The call gives -1 and the window hears nothing.
    EXPECT_EQ(onImage.CreateShape(true), -1);
    EXPECT_TRUE(fShell.fWindow.Codes().empty());
}

TEST_F(ScriptShapesTest, NewShapeLineWidthFollowsTheTemplatesStyles)
{
    ScriptInterface si(&fDoc, nullptr);
    // With neither a template nor an edited style, the width is one pixel: 1 / 480.
    EXPECT_FLOAT_EQ(si.NewShapeLineWidth(), 1.0f / 480.0f);
    // A document without height would give an endless line.
    fDoc.SetShape(640, 0);
    // The height is a divisor here, so zero is handled apart and gives 1.
    EXPECT_FLOAT_EQ(si.NewShapeLineWidth(), 1.0f);
    fDoc.SetShape(640, 480);

    K_Shape templateShape;
    K_Style first;
    K_Style second;
    K_Style edited;
    first.fLineWidth = 0.03f;
    second.fLineWidth = 0.04f;
    edited.fLineWidth = 0.05f;
    templateShape.fMyStyle.fLineWidth = 0.02f;
    KavoGlobals::NewShapeProperties = &templateShape;
    struct Case {
        const char* name;
        bool ownDefines;
        K_Style* first;
        bool firstDefines;
        K_Style* second;
        bool secondDefines;
        K_Style* edited;
        bool editedDefines;
        float expected;
    };
    // An own width that is marked as defined settles it. Otherwise the own width is the start, and
    // the first inherited, second inherited and edited style replace it in turn, each only if it
    // defines a width. With all three defining one, 0.03 gives way to 0.04 and that to 0.05.
    const Case cases[] = {
        {"own width only", false, nullptr, false, nullptr, false, nullptr, false, 0.02f},
        {"own defines it", true, &first, true, &second, true, &edited, true, 0.02f},
        {"first inherited", false, &first, true, nullptr, false, nullptr, false, 0.03f},
        {"second wins over first", false, &first, true, &second, true, nullptr, false, 0.04f},
        {"edited wins last", false, &first, true, &second, true, &edited, true, 0.05f},
        {"styles that define nothing", false, &first, false, &second, false, &edited, false, 0.02f},
        {"first defines, second not", false, &first, true, &second, false, nullptr, false, 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The styles are shared by all rows, so every pointer and flag is set anew and nothing
        // carries over from the row before.
        templateShape.fMyStyle.fDefineLineWidth = c.ownDefines;
        templateShape.fInheritedStyle = c.first;
        templateShape.fInheritedStyle2 = c.second;
        KavoGlobals::EditedStyle = c.edited;
        first.fDefineLineWidth = c.firstDefines;
        second.fDefineLineWidth = c.secondDefines;
        edited.fDefineLineWidth = c.editedDefines;
        EXPECT_FLOAT_EQ(si.NewShapeLineWidth(), c.expected);
    }
    KavoGlobals::EditedStyle = nullptr;
}

TEST_F(ScriptShapesTest, PickAndPushMoveTheStyleThroughTheEditedStyleElseTheTemplate)
{
    ScriptInterface si(&fDoc, nullptr);
    K_Shape shape;
    shape.fMyStyle.fLineWidth = 0.07f;
    shape.fMyStyle.fDefineLineWidth = true;
    shape.fMyStyle.fFillCol.SetValue(0, rgb_color{0, 255, 0, 255});
    K_Style edited;
    edited.fName.Set("Palette");
    KavoGlobals::EditedStyle = &edited;
    // Picking copies from the shape into the edited style, including the mark that says the line
    // width is defined.
    si.PickStyleProperties(&shape);
    EXPECT_FLOAT_EQ(edited.fLineWidth, 0.07f);
    EXPECT_TRUE(edited.fDefineLineWidth);
    EXPECT_TRUE(SameColor(edited.fFillCol.GetValue(0).AsColorStruct(), rgb_color{0, 255, 0, 255}));

    // Changed after the pick, so the push has something to carry back that the shape does not
    // already have.
    edited.fLineWidth = 0.09f;
    si.PushStyleProperties(&shape);
    EXPECT_FLOAT_EQ(shape.fMyStyle.fLineWidth, 0.09f);

    // Without an edited style, the template shape.
    KavoGlobals::EditedStyle = nullptr;
    K_Shape templateShape;
    KavoGlobals::NewShapeProperties = &templateShape;
    // The shape's width is 0.09 since the push above, and that is what reaches the template.
    si.PickStyleProperties(&shape);
    EXPECT_FLOAT_EQ(templateShape.fMyStyle.fLineWidth, 0.09f);
    templateShape.fMyStyle.fLineWidth = 0.11f;
    templateShape.fMyStyle.fLineCol.ActivateAction("blink");
    si.PushStyleProperties(&shape);
    EXPECT_FLOAT_EQ(shape.fMyStyle.fLineWidth, 0.11f);
    // As with CreateShape, using the template removes its actions, here the one on the line
    // colour.
    EXPECT_EQ(templateShape.fMyStyle.fLineCol.CountActions(), 0);

    // Nothing to pick from or push into.
    si.PickStyleProperties(nullptr);
    si.PushStyleProperties(nullptr);
    KavoGlobals::NewShapeProperties = nullptr;
    // With neither an edited style nor a template there is no source, and the shape keeps its
    // 0.11.
    si.PushStyleProperties(&shape);
    EXPECT_FLOAT_EQ(shape.fMyStyle.fLineWidth, 0.11f);
}

namespace {

// What the hook received in one call. The texts are copied into strings, because the hook gets
// bare character pointers that need not outlive the call.
struct TextCall {
    std::string text;
    std::string font;
    int32_t frame = 0;
    K_Mesh* mesh = nullptr;
    int32_t height = 0;
    std::vector<bool> flags;
    int32_t line = 0;
};
// The hook is a plain function pointer and cannot carry an object, so its calls are gathered here.
// The test clears the list before and after use.
std::vector<TextCall> gTextCalls;

// Matches the hook's signature, so it can be assigned directly. The frame and mesh come through
// the options object and are read out while the call lasts; the progress callback is ignored.
void RecordText(const char* text, const char* font, ShapeBuildOptions* options, int32_t height, bool fill,
                bool stroke, bool oneFill, bool centerH, int32_t line, ProgressCallback)
{
    gTextCalls.push_back({text, font, options->fFrame, options->fMesh, height, {fill, stroke, oneFill, centerH}, line});
}

} // namespace

TEST_F(ScriptShapesTest, InsertTextHandsTheTextToTheHookOnVectorLayersOnly)
{
    gTextCalls.clear();
    fLayer->SetTimingOffset(3);
    fDoc.fCurFrame = 4;
    ScriptInterface si(&fDoc, nullptr);
    si.InsertText("Hi", "Sans", true, false, true, false, 2);
    // With a null hook the call returns quietly. This also shows that the hook is looked up at
    // each call, since the same interface uses it once it is installed.
    EXPECT_TRUE(gTextCalls.empty()) << "no hook installed";

    VectorImporters::TextToShapes = RecordText;
    si.InsertText("Hi", "Sans", true, false, true, false, 2);
    ASSERT_EQ(gTextCalls.size(), 1u);
    const TextCall& call = gTextCalls[0];
    EXPECT_EQ(call.text, "Hi");
    EXPECT_EQ(call.font, "Sans");
    // The hook gets the layer's own frame: document frame 4 plus the offset 3.
    EXPECT_EQ(call.frame, 7);
    EXPECT_EQ(call.mesh, &Mesh());
    EXPECT_EQ(call.height, 480);
    EXPECT_EQ(call.flags, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(call.line, 2);

    auto* image = new ImageLayer;
    fDoc.AddLayer(image);
    fDoc.SetSelLayer(image);
    ScriptInterface onImage(&fDoc, nullptr);
    onImage.InsertText("Hi", "Sans", true, true, true, true, 0);
    // The count stays at one, so the hook is not called for an image layer although it is
    // installed.
    EXPECT_EQ(gTextCalls.size(), 1u);
    gTextCalls.clear();
}

namespace {

// Runs the same interface from a Lua script, to check that the calls and their default arguments
// also work through the bindings.
class ScriptShapesModuleTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        // The base class has to come first, because the modules are opened in its Lua state.
        // TearDown goes the other way and ends with the base.
        ScriptTest::SetUp();
        ResetGlobals();
        OpenQvModule(L());
        OpenKavoModule(L());
    }
    void TearDown() override
    {
        ResetGlobals();
        ScriptTest::TearDown();
    }
};

} // namespace

TEST_F(ScriptShapesModuleTest, ScriptsMakeShapesAndReadTheNewShapeLineWidth)
{
    kavotest::FakeShell shell;
    KavoDoc doc;
    doc.SetShape(640, 480);
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    // The points come back selected, so the script can make a shape without selecting anything.
    test::MakeCurve(layer->fMesh, {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.25f, 0.4f}}, true, K_Curve::PEAKED);
    K_Shape pick;
    pick.fMyStyle.fLineWidth = 0.25f;
    K_Shape templateShape;
    // 0.125 and 0.25 are exact in binary, so the width can be compared as the text "0.125" further
    // down.
    templateShape.fMyStyle.fLineWidth = 0.125f;
    templateShape.fMyStyle.fDefineLineWidth = true;
    KavoGlobals::NewShapeProperties = &templateShape;
    ScriptInterface si(&doc, nullptr);
    // The order matters: the width is read before PickStyleProperties overwrites the template. The
    // second CreateShape passes a negative frame, meaning the current one, and asks for no
    // message. InsertText has no hook here and must simply return.
    Run("function Handler(si, shape)\n"
        "  width = si:NewShapeLineWidth()\n"
        "  first = si:CreateShape(true)\n"
        "  again = si:CreateShape(true, false, -1000000, false)\n"
        "  si:PickStyleProperties(shape)\n"
        "  si:InsertText('a', 'b', true, true, false, false, 1)\n"
        "end\n");
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginFunctionCall("Handler"), 0);
    // Pushed in the order of the handler's parameters. The type name tells Lua which bindings to
    // use, so it has to be the registered one.
    call.PushUserType(&si, "ScriptInterface");
    call.PushUserType(&pick, "K_Shape");
    call.CallVoid();
    // A failing script would leave its message on the console. front() is evaluated only when
    // there is one.
    EXPECT_TRUE(scripttest::ConsoleTexts().empty()) << scripttest::ConsoleTexts().front();
    // Reads a global as text and pops it again, so the Lua stack is as high afterwards as before.
    // A variable the script never set gives "nil".
    auto global = [this](const char* name) {
        lua_getglobal(L(), name);
        std::string text = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "nil";
        lua_pop(L(), 1);
        return text;
    };
    EXPECT_EQ(global("width"), "0.125");
    EXPECT_EQ(global("first"), "0");
    EXPECT_EQ(global("again"), "0");
    // The template began at 0.125. With no edited style set, the pick wrote the picked shape's
    // 0.25 into it.
    EXPECT_FLOAT_EQ(templateShape.fMyStyle.fLineWidth, 0.25f);
    // The second call matched the first shape and returned 0 again, so there is still one shape,
    // and the one message comes from the first call.
    EXPECT_EQ(layer->fMesh.GetNumShapes(), 1);
    EXPECT_EQ(shell.fWindow.Codes(), (std::vector<int32_t>{1001}));
}
