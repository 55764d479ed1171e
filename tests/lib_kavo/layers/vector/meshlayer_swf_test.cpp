// Vector layers in SWF output: documents rendered through the render manager into a movie that
// is read back with the writer's test script: shapes, styles, edges, clips and display items.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "platform/swf/swf.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/swf_dump.h"
#include "tests/support/test_files.h"

namespace {

// The frame's centre, (320, 240), follows from these two sizes, yet it stands as plain numbers in
// OffCorner and in many expected positions below. Changing a size means reworking those numbers
// too.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// One layer unit is half the frame height; the layer origin lies at the frame's centre.
constexpr double kUnit = kHeight / 2.0;
// SWF stores coordinates and line widths in twentieths of a pixel, so integers from the dump are
// divided by this to get pixels, and expected widths are written as pixels times 20.
constexpr double kTwips = 20.0;

// One step of a shape's path in pixels: 'M' a pen move, 'L' a straight edge, 'Q' a quadratic.
struct Step {
    // The control point has meaning for 'Q' steps only; on the others it stays at (0, 0), so a
    // range check over the control points of mixed steps holds for 'M' and 'L' without testing
    // anything.
    char kind;
    double x, y;
    double controlX = 0.0, controlY = 0.0;
};

// The records of a shape tag as absolute steps.
std::vector<Step> StepsOf(const test::SwfDump& dump, const std::string& tag)
{
    std::vector<Step> steps;
    const std::string records = tag + ".Shapes.ShapeRecords";
    // A missing key counts as zero because SWF leaves out the delta of an axis that does not
    // change: a horizontal edge has no vertical delta. Reading the key without asking first would
    // fail on such edges.
    auto value = [&](const std::string& key) { return dump.Has(key) ? dump.Int(key) / kTwips : 0.0; };
    double x = 0.0, y = 0.0;
    for (int32_t i = 0; i < dump.Count(records); ++i) {
        const std::string record = records + "[" + std::to_string(i) + "]";
        const std::string name = dump.Get(record + ".name");
        if (name == "StyleChangeRecord") {
            // A style change record may switch styles without moving the pen, and then it adds no
            // step. Where it does move, the "delta" is measured from the shape's origin and not
            // from the pen, so x and y are assigned here while the edge records below add to them.
            if (dump.Has(record + ".StateMoveTo") && dump.Int(record + ".StateMoveTo") == 1) {
                x = value(record + ".MoveDeltaX");
                y = value(record + ".MoveDeltaY");
                steps.push_back(Step{'M', x, y});
            }
        } else if (name == "StraightEdgeRecord") {
            x += value(record + ".DeltaX");
            y += value(record + ".DeltaY");
            steps.push_back(Step{'L', x, y});
        } else if (name == "CurvedEdgeRecord") {
            // The control point is relative to the pen, and the anchor is relative to the control
            // point. From a pen at (100, 100), a control delta of (50, 0) and an anchor delta of
            // (25, 25) give the control (150, 100) and the end (175, 125).
            const double cx = x + value(record + ".ControlDeltaX");
            const double cy = y + value(record + ".ControlDeltaY");
            x = cx + value(record + ".AnchorDeltaX");
            y = cy + value(record + ".AnchorDeltaY");
            steps.push_back(Step{'Q', x, y, cx, cy});
        }
    }
    return steps;
}

int32_t Moves(const std::vector<Step>& steps)
{
    // One pen move means that the path was written as a single unbroken run, which is how the
    // tests tell chained edges from separately drawn ones.
    int32_t moves = 0;
    for (const Step& step : steps)
        moves += step.kind == 'M';
    return moves;
}

// Length of the straight steps (edges of straight segments come out as straight steps).
double DrawnLength(const std::vector<Step>& steps)
{
    double length = 0.0;
    // A step that is a pen move adds nothing, so the jump over a gap is not counted. A quadratic
    // would count as its chord only, which is why the tests that measure lengths use
    // straight-sided outlines. Empty lists and lists of one step give 0.
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].kind != 'M')
            length += std::hypot(steps[i].x - steps[i - 1].x, steps[i].y - steps[i - 1].y);
    }
    return length;
}

// Twice the signed area of each contour (a run from one pen move to the next), in screen
// coordinates with y down.
std::vector<double> ContourAreas(const std::vector<Step>& steps)
{
    std::vector<double> areas;
    // This is the shoelace sum. The square (0,0), (10,0), (10,10), (0,10), (0,0) adds 0 + 100 +
    // 100 + 0 = 200, twice its area, and positive because it runs clockwise on screen. The list
    // has to begin with a pen move, or there would be no entry to add to, and each contour has to
    // return to its start, since no closing edge is added.
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i - 1].kind == 'M')
            areas.push_back(0.0);
        if (steps[i].kind != 'M')
            areas.back() += steps[i - 1].x * steps[i].y - steps[i].x * steps[i - 1].y;
    }
    return areas;
}

// How far the step lies from the nearest of the layer points, in pixels; which one it is.
double OffCorner(const Step& step, const std::vector<QV_Vector2>& corners, int32_t* which = nullptr)
{
    // Layer points are taken to pixels with y turned over: (0.25, 0.25) becomes (380, 180). That
    // holds only for a layer without a transform or origin of its own whose shapes are written in
    // frame coordinates. On a tie the earlier corner wins; with no corners the result stays 1e9
    // and the index is left untouched.
    double nearest = 1e9;
    for (size_t k = 0; k < corners.size(); ++k) {
        const double d = std::hypot(step.x - (320.0 + corners[k].x * kUnit), step.y - (240.0 - corners[k].y * kUnit));
        if (d < nearest) {
            nearest = d;
            if (which)
                *which = static_cast<int32_t>(k);
        }
    }
    return nearest;
}

// A display item's matrix in plain numbers; absent parts are the identity's.
struct ItemMatrix {
    // In SWF terms a point goes to (x * scaleX + y * skew1 + x0, x * skew0 + y * scaleY + y0),
    // where (x0, y0) is the translation. So skew0 is what the x axis contributes to y, and skew1
    // what the y axis contributes to x.
    double scaleX = 1.0, skew0 = 0.0, skew1 = 0.0, scaleY = 1.0, x = 0.0, y = 0.0;
};

ItemMatrix MatrixOf(const test::SwfDump& dump, const std::string& matrix)
{
    ItemMatrix m;
    // Scales and skews are 16.16 fixed-point numbers, so 131072 reads as 2.0. The fallback applies
    // only to a key that is absent; a scale written as zero stays zero, which the zero-size test
    // depends on.
    auto fixed = [&](const char* key, double fallback) {
        return dump.Has(matrix + "." + key) ? dump.Int(matrix + "." + key) / 65536.0 : fallback;
    };
    m.scaleX = fixed("ScaleX", 1.0);
    m.scaleY = fixed("ScaleY", 1.0);
    m.skew0 = fixed("RotateSkew0", 0.0);
    m.skew1 = fixed("RotateSkew1", 0.0);
    // Translations are in twips and not in fixed point, so they do not go through the lambda
    // above.
    m.x = dump.Has(matrix + ".TranslateX") ? dump.Int(matrix + ".TranslateX") / kTwips : 0.0;
    m.y = dump.Has(matrix + ".TranslateY") ? dump.Int(matrix + ".TranslateY") / kTwips : 0.0;
    return m;
}

// Each test fills the mesh of fLayer, renders one or more frame ranges into the same movie and
// reads that movie back with Dump. Changing the layer between two calls of Render gives later
// frames another state while the layer keeps the SWF objects it has built so far.
class MeshSwf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are filled before anything is rendered; one of the tests also reads its
        // expected alpha out of AlphaMulTable.
        BuildAlphaTables();
        fDoc.SetShape(kWidth, kHeight);
        ASSERT_EQ(0, fTarget.Allocate(kWidth, kHeight, 32));
        SWFMovie_setDimension(fMovie.get(), kWidth, kHeight);
        // Reset comes before the assignments, so that it cannot undo them. The settings hold plain
        // pointers to other members of the fixture.
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fSwfMovie = fMovie.get();
        fLayer = new MeshLayer;
        // The quotes in the name are there on purpose: the first test expects them to be gone from
        // the label inside the clip.
        fLayer->SetName("Outline \"A\"");
        fDoc.AddLayer(fLayer);
    }

    // Renders the frames into the movie as an export does.
    void Render(int32_t start, int32_t end)
    {
        // Both ends of the range are included: Render(0, 0) is one frame and Render(0, 1) is two.
        // Each call starts a new job on the same settings, and its frames follow those already in
        // the movie.
        fSettings.fStartFrame = start;
        fSettings.fEndFrame = end;
        fManager.SetSettings(&fSettings);
        int32_t steps = 0;
        // RenderFrame returns false once the job is done. The limit turns a job that never
        // finishes into a failed test instead of a hanging one; the test body then carries on with
        // whatever was written.
        while (fManager.RenderFrame()) {
            if (++steps > 10000) {
                ADD_FAILURE() << "the job never ends";
                return;
            }
        }
    }

    // The file name is the same for each call, so a test that dumps twice overwrites its first
    // movie, which has been parsed by then.
    test::SwfDump Dump() { return test::SaveAndParse(fMovie.get(), fFolder.Join("movie.swf")); }

    // A point gets a second key, so the layer is not flat and is written into the movie every
    // frame.
    void MakeAnimated()
    {
        // The second key repeats the current position, so nothing moves and the expected
        // coordinates stay those of the still shape; what counts is that there is a second key. A
        // point has to exist already, so this is called after the first curve has been made.
        K_Point* point = fLayer->fMesh.GetPoint(0);
        point->fAnimPos.SetValue(10, point->fAnimPos.Value());
    }

    K_Shape* AddSquare(float x, float y, float side, bool fill, float lineWidth)
    {
        // Positions and side are in layer units: a side of 0.5 is 120 pixels in this frame. The
        // line width is a share of the frame's height instead, so 0.02 stands for 9.6 pixels
        // before rounding.
        K_Curve* curve = test::Square(fLayer->fMesh, x, y, side);
        K_Shape* shape = test::ShapeOver(fLayer->fMesh, curve, fill);
        Style(shape, lineWidth);
        return shape;
    }

    static void Style(K_Shape* shape, float lineWidth)
    {
        // Fill and line differ in their colours and in their alphas, 200 against 255, so a test
        // can tell from one colour channel which of the two ended up in a tag.
        shape->fMyStyle.fDefineFillCol = true;
        shape->fMyStyle.fFillCol.SetValue(0, rgb_color{250, 100, 10, 200});
        shape->fMyStyle.fDefineLineCol = true;
        shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 255, 255});
        shape->fMyStyle.fDefineLineWidth = true;
        shape->fMyStyle.fLineWidth = lineWidth;
    }

    std::vector<std::string> Shapes(const test::SwfDump& dump) const
    {
        // The two tag kinds are collected one after the other, so a movie holding both would lose
        // its order between them. Tests that take the index for the frame, the edge or the case
        // rely on their shapes all being of one kind.
        std::vector<std::string> tags = dump.Tags("DefineShape3");
        for (const std::string& tag : dump.Tags("DefineShape4"))
            tags.push_back(tag);
        return tags;
    }

    test::TempFolder fFolder;
    // Members are destroyed in reverse order, so the movie outlives the document with its layer as
    // well as the settings that point to it, and the folder outlives them all.
    test::SwfMoviePtr fMovie{newSWFMovie()};
    KavoDoc fDoc;
    QV_BaseImage fTarget;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
    MeshLayer* fLayer = nullptr;
};

} // namespace

TEST_F(MeshSwf, AFlatLayerIsBuiltOnceIntoAClipThatEachFramePlacesAfresh)
{
    // Reading the movie back takes a Python script, so tests that do so step aside before they
    // render anything.
    SKIP_WITHOUT_PYTHON();
    AddSquare(-0.25f, -0.25f, 0.5f, true, 0.02f);
    fLayer->fAlpha.SetValue(0, 0.5f);
    // The origin explains the bounds expected further down. The square spans -0.25 to 0.25 in x;
    // seen from an origin at 0.25 that is -0.5 to 0, or -120 to 0 pixels. Half the line adds 5 on
    // both sides, giving -125 to 5. In y it is 60 plus 5 either way.
    fLayer->origin = QV_Vector2(0.25f, 0.0f);
    Render(0, 0);
    // The pointer and the shape count are taken after the first job and compared again after the
    // second: a rebuilt clip would show up as another pointer or as a second shape.
    const SWFMovieClip clip = fLayer->fSWFClip;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(fLayer->fSWFShapes.CountItems(), 1);
    // Later frames follow the layer's new transform; nothing is built again.
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.25f, 0.0f));
    fLayer->fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));
    fLayer->fRotationZ.SetValue(0, 0.5f);
    Render(1, 1);
    EXPECT_EQ(fLayer->fSWFClip, clip);
    EXPECT_EQ(fLayer->fSWFShapes.CountItems(), 1);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    ASSERT_TRUE(dump.AllTagsDecoded());
    const std::vector<std::string> sprites = dump.Tags("DefineSprite");
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(sprites.size(), 1u);
    ASSERT_EQ(shapes.size(), 1u);
    const std::string control = sprites[0] + ".ControlTags";
    EXPECT_EQ(dump.Int(sprites[0] + ".FrameCount"), 1);
    ASSERT_EQ(dump.Tags("FrameLabel", control).size(), 1u);
    EXPECT_EQ(dump.Get(dump.Tags("FrameLabel", control)[0] + ".Name"), "Outline A");
    ASSERT_EQ(dump.Tags("PlaceObject2", control).size(), 1u);
    EXPECT_EQ(dump.Int(dump.Tags("PlaceObject2", control)[0] + ".CharacterId"), dump.Int(shapes[0] + ".ShapeId"));
    // Inside the clip the colours keep their alpha and the points lie around the origin.
    const std::string styles = shapes[0] + ".Shapes";
    EXPECT_EQ(dump.Int(styles + ".FillStyles.FillStyles[0].Color[3]"), 200);
    EXPECT_EQ(dump.Int(styles + ".LineStyles.LineStyles[0].Color[3]"), 255);
    // Half the 10-pixel line lies outside the edges.
    EXPECT_NEAR(dump.Int(shapes[0] + ".ShapeBounds.Xmin"), -125 * 20, 2);
    EXPECT_NEAR(dump.Int(shapes[0] + ".ShapeBounds.Xmax"), 5 * 20, 2);
    EXPECT_NEAR(dump.Int(shapes[0] + ".ShapeBounds.Ymin"), -65 * 20, 2);
    EXPECT_NEAR(dump.Int(shapes[0] + ".ShapeBounds.Ymax"), 65 * 20, 2);

    // Without a parent path, Tags lists the movie's own tags and does not go into sprites. The
    // clip's inner PlaceObject2 is therefore not among these, and two remain, one per frame.
    const std::vector<std::string> places = dump.Tags("PlaceObject2");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(dump.Tags("RemoveObject2").size(), 2u) << "each frame's item is removed after it";
    for (const std::string& place : places) {
        EXPECT_EQ(dump.Int(place + ".CharacterId"), dump.Int(sprites[0] + ".CharacterID"));
        // Colour transform factors are 8.8 fixed-point numbers in which 256 means 1, so an opacity
        // of 0.5 is 128. The opacity sits on the placed item, which is why the colours inside the
        // clip still have their full alpha.
        EXPECT_EQ(dump.Int(place + ".ColorTransform.AlphaMultTerm"), 128);
    }
    const ItemMatrix first = MatrixOf(dump, places[0] + ".Matrix");
    EXPECT_NEAR(first.scaleX, 1.0, 1e-3);
    EXPECT_NEAR(first.scaleY, 1.0, 1e-3);
    EXPECT_NEAR(first.skew0, 0.0, 1e-3);
    EXPECT_NEAR(first.x, 320.0 + 0.25 * kUnit, 0.05);
    EXPECT_NEAR(first.y, 240.0, 0.05);
    // Scaled (2, 3), turned half a radian counter-clockwise, moved with the layer.
    const ItemMatrix second = MatrixOf(dump, places[1] + ".Matrix");
    // In numbers the matrix is about 1.755, -0.959, 1.438 and 2.633. With y pointing down, a
    // counter-clockwise turn lifts the x axis towards smaller y, so skew0 is the negative one.
    // Each axis carries its own factor: 2 for the x axis and 3 for the y axis.
    EXPECT_NEAR(second.scaleX, 2.0 * std::cos(0.5), 1e-3);
    EXPECT_NEAR(second.skew0, -2.0 * std::sin(0.5), 1e-3);
    EXPECT_NEAR(second.skew1, 3.0 * std::sin(0.5), 1e-3);
    EXPECT_NEAR(second.scaleY, 3.0 * std::cos(0.5), 1e-3);
    // The layer turns and scales about its origin.
    EXPECT_NEAR(second.x, 320.0 + 0.75 * kUnit, 0.1);
    // The translation (0.5, 0.25) is added to the origin (0.25, 0), which puts the item at (500,
    // 180) pixels. Neither the scale nor the turn enters into this, because the clip's own zero
    // point is the layer's origin.
    EXPECT_NEAR(second.y, 240.0 - 0.25 * kUnit, 0.1);
}

// The fill keeps its side on screen: a mirrored layer turns its contours over in layer space,
// which the mirroring turns back. Holes run against the outer contour.
TEST_F(MeshSwf, AMirroredLayerWritesItsContoursTheOtherWayRoundAndItsClipScaledNegatively)
{
    SKIP_WITHOUT_PYTHON();
    // Both squares come from the same helper and so run the same way round in the mesh. The
    // opposite signs expected below must come from the writing, not from the input.
    K_Curve* outer = test::Square(fLayer->fMesh, -0.5f, -0.5f, 1.0f);
    K_Curve* hole = test::Square(fLayer->fMesh, -0.2f, -0.2f, 0.4f);
    K_Shape* shape = test::ShapeOver(fLayer->fMesh, outer, true);
    for (int32_t s = 0; s < 4; ++s)
        shape->AppendEdge(fLayer->fMesh.GetCurveID(hole), s, 0);
    Style(shape, 0.0f);
    shape->fHasOutline = false;
    // With a second key the layer writes a fresh shape for each frame, so the mirroring has to
    // show in the contours themselves. A flat layer would leave it to the matrix of the placed
    // clip.
    MakeAnimated();
    Render(0, 0);
    fLayer->fScale.SetValue(0, QV_Vector3(-1.0f, 1.0f, 1.0f));
    Render(1, 1);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        // Contour 0 is the outer square and contour 1 the hole. The expected sums are 115200 and
        // -18432 for both frames: if the writer did not turn the contours over for the mirrored
        // layer, both signs would flip in the second one.
        const std::vector<double> areas = ContourAreas(StepsOf(dump, shapes[i]));
        ASSERT_EQ(areas.size(), 2u) << i;
        // Twice the areas of the 240 and 96 pixel squares, less what rounding to twips adds.
        EXPECT_NEAR(areas[0], 2.0 * 240.0 * 240.0, 200.0) << (i ? "mirrored" : "plain");
        EXPECT_NEAR(areas[1], -2.0 * 96.0 * 96.0, 50.0) << (i ? "mirrored" : "plain");
    }

}

TEST_F(MeshSwf, AClipBuiltUnmirroredIsPlacedWithANegativeXScaleOnceTheLayerIsMirrored)
{
    SKIP_WITHOUT_PYTHON();
    AddSquare(-0.25f, -0.25f, 0.5f, true, 0.0f);
    Render(0, 0);
    ASSERT_NE(fLayer->fSWFClip, nullptr);
    // The key at time 0 is overwritten between the jobs and none is added, so the layer stays flat
    // and the clip from the first job is placed again. Three jobs of one frame each give three
    // items, and the index into them is the frame.
    fLayer->fScale.SetValue(0, QV_Vector3(-1.0f, 1.0f, 1.0f));
    Render(1, 1);
    fLayer->fScale.SetValue(0, QV_Vector3(-1.0f, -1.0f, 1.0f));
    Render(2, 2);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> places = dump.Tags("PlaceObject2");
    ASSERT_EQ(places.size(), 3u);
    const ItemMatrix mirrored = MatrixOf(dump, places[1] + ".Matrix");
    EXPECT_NEAR(mirrored.scaleX, -1.0, 1e-3);
    EXPECT_NEAR(mirrored.scaleY, 1.0, 1e-3);
    EXPECT_NEAR(mirrored.skew0, 0.0, 1e-3);
    EXPECT_NEAR(mirrored.skew1, 0.0, 1e-3);
    // Mirrored both ways is a half turn, not a mirror.
    const ItemMatrix turned = MatrixOf(dump, places[2] + ".Matrix");
    EXPECT_NEAR(turned.scaleX, -1.0, 1e-3);
    EXPECT_NEAR(turned.scaleY, -1.0, 1e-3);
}

// Built under a zero scale, the clip holds nothing to enlarge: its items keep a zero scale
// instead of dividing by the zero length.
TEST_F(MeshSwf, AClipBuiltAtZeroSizeIsPlacedAtZeroScale)
{
    SKIP_WITHOUT_PYTHON();
    AddSquare(-0.25f, -0.25f, 0.5f, true, 0.0f);
    fLayer->fScale.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
    Render(0, 0);
    // The placed scale is relative to the size at which the clip was built, which here would be 1
    // / 0. The expected answer is 0, so giving the layer its size back afterwards does not make
    // the existing clip visible.
    fLayer->fScale.SetValue(0, QV_Vector3(1.0f, 1.0f, 1.0f));
    Render(1, 1);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> places = dump.Tags("PlaceObject2");
    ASSERT_EQ(places.size(), 2u);
    const ItemMatrix placed = MatrixOf(dump, places[1] + ".Matrix");
    EXPECT_NEAR(placed.scaleX, 0.0, 1e-3);
    EXPECT_NEAR(placed.scaleY, 0.0, 1e-3);
}

TEST_F(MeshSwf, AClosedChainedOutlineIsOneShapeWithFillAndLineAndTheLayersOpacity)
{
    SKIP_WITHOUT_PYTHON();
    AddSquare(-0.25f, -0.25f, 0.5f, true, 0.02f);
    // A shape without edges writes nothing.
    fLayer->fMesh.AddShape(new K_Shape);
    fLayer->fAlpha.SetValue(0, 0.5f);
    MakeAnimated();
    // Two frames of an animated layer give two shapes and two fills. The shape without edges
    // leaves no trace in either count.
    Render(0, 1);
    EXPECT_EQ(fLayer->fSWFClip, nullptr);
    // Kept until the layer goes, as the movie refers to them until it is saved.
    EXPECT_EQ(fLayer->fSWFShapes.CountItems(), 2);
    EXPECT_EQ(fLayer->fSWFFills.CountItems(), 2);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 2u) << "one per frame";
    const std::string styles = shapes[0] + ".Shapes";
    ASSERT_EQ(dump.Int(styles + ".FillStyles.FillStyleCount"), 1);
    ASSERT_EQ(dump.Int(styles + ".LineStyles.LineStyleCount"), 1);
    EXPECT_EQ(dump.Int(styles + ".FillStyles.FillStyles[0].FillStyleType"), 0);
    EXPECT_EQ(dump.Int(styles + ".FillStyles.FillStyles[0].Color[0]"), 250);
    // There is no clip to carry the layer's opacity, so it is multiplied into the colours: 0.5
    // becomes 128 and scales the fill's alpha of 200. The expected value comes from the same
    // table, so its rounding matches; the opaque line ends up at 128 itself.
    EXPECT_EQ(dump.Int(styles + ".FillStyles.FillStyles[0].Color[3]"), AlphaMulTable[128][200]);
    EXPECT_EQ(dump.Int(styles + ".LineStyles.LineStyles[0].Color[3]"), 128);
    // 0.02 of a 480-pixel frame: 9.6 pixels, rounded.
    EXPECT_EQ(dump.Int(styles + ".LineStyles.LineStyles[0].Width"), 10 * 20);
    const std::vector<Step> steps = StepsOf(dump, shapes[0]);
    EXPECT_EQ(Moves(steps), 1);
    EXPECT_NEAR(DrawnLength(steps), 4 * 120.0, 0.5);
    // The path has to come back to its first point; together with the single pen move this shows
    // that the four edges were chained into one closed contour of 480 pixels.
    EXPECT_NEAR(steps.back().x, steps.front().x, 0.05);
    EXPECT_NEAR(steps.back().y, steps.front().y, 0.05);
    EXPECT_EQ(dump.Tags("PlaceObject2").size(), 2u);
    EXPECT_EQ(dump.Tags("RemoveObject2").size(), 2u);
    EXPECT_EQ(dump.Tags("DefineSprite").size(), 0u);
}

TEST_F(MeshSwf, ASwitchedOffSegmentIsFilledButNotStroked)
{
    SKIP_WITHOUT_PYTHON();
    K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, true, 0.02f);
    K_Curve* curve = fLayer->fMesh.GetCurve(shape->fEdgeCurveIDs[0]);
    curve->SetSegmentOn(1, false);
    Render(0, 0);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    // The fill needs the full contour while the line needs only three of its sides, so one tag
    // cannot serve both as it does for an untouched outline. The fill comes first and the stroke
    // after it.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(dump.Int(shapes[0] + ".Shapes.FillStyles.FillStyleCount"), 1);
    EXPECT_EQ(dump.Int(shapes[0] + ".Shapes.LineStyles.LineStyleCount"), 0);
    EXPECT_EQ(dump.Int(shapes[1] + ".Shapes.FillStyles.FillStyleCount"), 0);
    EXPECT_EQ(dump.Int(shapes[1] + ".Shapes.LineStyles.LineStyleCount"), 1);
    const std::vector<Step> fill = StepsOf(dump, shapes[0]);
    const std::vector<Step> stroke = StepsOf(dump, shapes[1]);
    EXPECT_EQ(Moves(fill), 1);
    EXPECT_NEAR(DrawnLength(fill), 4 * 120.0, 0.5);
    // One move starts the path and the other skips the missing side. The fill is 480 pixels long,
    // the stroke 360.
    EXPECT_EQ(Moves(stroke), 2) << "the pen moves over the gap";
    EXPECT_NEAR(DrawnLength(stroke), 3 * 120.0, 0.5);
    // Segment 1 is the right side (x = 0.25): no stroke runs along it.
    for (size_t i = 1; i < stroke.size(); ++i) {
        if (stroke[i].kind == 'M')
            continue;
        const bool onRight = std::fabs(stroke[i].x - 380.0) < 0.1 && std::fabs(stroke[i - 1].x - 380.0) < 0.1;
        EXPECT_FALSE(onRight) << i;
    }
}

// Edges naming segments their curve does not have (from a damaged file) draw nothing, and the
// rest of the shape is written as with a switched-off segment.
TEST_F(MeshSwf, EdgesOfSegmentsTheCurveDoesNotHaveAreLeftOut)
{
    SKIP_WITHOUT_PYTHON();
    K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, true, 0.02f);
    const int32_t curve = shape->fEdgeCurveIDs[0];
    // The square has segments 0 to 3, so 4 is the first number past the end and -1 the last one
    // before the start. The two extremes also catch arithmetic on the number, such as adding 1 to
    // INT32_MAX, done before the range is checked.
    for (int32_t segment : {INT32_MAX, 4, -1, INT32_MIN}) {
        // The edge is spread over three parallel arrays, which must keep the same length; pushing
        // to only one or two of them would shift the entries of later edges against each other.
        shape->fEdgeCurveIDs.push_back(curve);
        shape->fEdgeSegmentIDs.push_back(segment);
        shape->fEdgeFlags.push_back(0);
    }
    MakeAnimated();
    Render(0, 0);

    ASSERT_EQ(fLayer->fSWFShapes.CountItems(), 2) << "a fill and a stroke";
    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 2u);
    for (const std::string& tag : shapes)
        EXPECT_NEAR(DrawnLength(StepsOf(dump, tag)), 4 * 120.0, 0.5);
}

// A curve leaves the square's corner and ends inside it at a point of no other curve.
TEST_F(MeshSwf, ADanglingCurveEndIsStrokedButLeftOutOfTheFill)
{
    SKIP_WITHOUT_PYTHON();
    K_Mesh& mesh = fLayer->fMesh;
    K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, true, 0.02f);
    K_Curve* square = mesh.GetCurve(shape->fEdgeCurveIDs[0]);
    K_Curve* branch = mesh.AddCurve();
    // The branch takes over the square's own point object, and it is this sharing that joins the
    // two curves; a new point at the same position would be a different point.
    branch->AddPoint(square->GetPoint(0), 0, 0);
    branch->AddPoint(mesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0), 1, 0);
    branch->AddPoint(mesh.NewPoint(QV_Vector2(0.1f, 0.2f), 0), 2, 0);
    for (int32_t i = 0; i < 3; ++i)
        branch->SetCurvature(i, K_Curve::PEAKED, 0);
    // Only the branch's first segment joins the shape, so its far end at (0, 0) is met by no other
    // edge. The branch's second segment must not add to any length below.
    shape->AppendEdge(mesh.GetCurveID(branch), 0, 0);
    Render(0, 0);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 2u);
    // This is about 84.9 pixels. The corners of the square are equally far from (0, 0), so the
    // number does not depend on which of them is point 0.
    const double branchLength = std::hypot(0.25, 0.25) * kUnit;
    EXPECT_NEAR(DrawnLength(StepsOf(dump, shapes[0])), 4 * 120.0, 0.5) << "fill";
    EXPECT_NEAR(DrawnLength(StepsOf(dump, shapes[1])), 4 * 120.0 + branchLength, 0.5) << "stroke";
}

TEST_F(MeshSwf, PointWidthsGiveTheMeanWidthOrOneShapePerEdgeWithVariableWidths)
{
    SKIP_WITHOUT_PYTHON();
    K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, false, 0.02f);
    K_Curve* curve = fLayer->fMesh.GetCurve(shape->fEdgeCurveIDs[0]);
    // Round the square the edges run 0.01 to 0.03, 0.03 to 0.03, 0.03 to 0.01 and 0.01 to 0.01.
    // Two of them change their width and two do not, which gives the two bands and two lines
    // counted at the end.
    const float widths[4] = {0.01f, 0.03f, 0.03f, 0.01f};
    std::vector<QV_Vector2> corners;
    for (int32_t i = 0; i < 4; ++i) {
        curve->GetPoint(i)->fWidth.SetValue(0, widths[i]);
        corners.push_back(curve->GetPoint(i)->fPos);
    }
    MakeAnimated();
    fSettings.fVariableLineWidths = false;
    Render(0, 0);
    fLayer->FreeSWFObjects();
    test::SwfDump constant = Dump();
    ASSERT_TRUE(constant.Ok()) << constant.Error();
    std::vector<std::string> shapes = Shapes(constant);
    ASSERT_EQ(shapes.size(), 1u);
    // The mean of 0.01 and 0.03 at 480 pixels: 9.6.
    EXPECT_EQ(constant.Int(shapes[0] + ".Shapes.LineStyles.LineStyles[0].Width"), 10 * 20);

    // The settings keep a plain pointer, so it has to be renewed together with the movie before
    // the next job runs; otherwise it would still point to the movie just given up.
    fMovie.reset(newSWFMovie());
    fSettings.fSwfMovie = fMovie.get();
    fSettings.fVariableLineWidths = true;
    Render(0, 0);
    test::SwfDump varied = Dump();
    ASSERT_TRUE(varied.Ok()) << varied.Error();
    shapes = Shapes(varied);
    ASSERT_EQ(shapes.size(), 4u) << "one per edge";
    int32_t bands = 0;
    std::vector<long> lines;
    for (const std::string& tag : shapes) {
        const std::string styles = tag + ".Shapes";
        // A band is an outline filled with the line's colour, so it has a fill style and no line
        // style. Blue tells the colours apart: 255 in the line, 10 in the shape's own fill.
        if (varied.Int(styles + ".FillStyles.FillStyleCount") == 1) {
            ++bands;
            EXPECT_EQ(varied.Int(styles + ".LineStyles.LineStyleCount"), 0);
            EXPECT_EQ(varied.Int(styles + ".FillStyles.FillStyles[0].Color[2]"), 255) << "the line colour";
            // The band starts half its start width (0.01 or 0.03 of 480 pixels) off a corner.
            int32_t corner = 0;
            // The width is a share of the full height and kUnit is half that height, so width
            // times kUnit is half the width in pixels: 2.4 for 0.01 and 7.2 for 0.03. The nearest
            // corner tells which of the two to expect.
            const double offset = OffCorner(StepsOf(varied, tag)[0], corners, &corner);
            EXPECT_NEAR(offset, widths[corner] * kUnit, 0.1);
        } else {
            lines.push_back(varied.Int(styles + ".LineStyles.LineStyles[0].Width"));
        }
    }
    EXPECT_EQ(bands, 2);
    // Edges of equal end widths stay lines: 14.4 and 4.8 pixels, rounded.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<long>{5 * 20, 14 * 20}));
}

TEST_F(MeshSwf, TheStrokeWidthIsTheFramesShareRoundedToAtLeastOnePixelAndNeedsAnOutline)
{
    SKIP_WITHOUT_PYTHON();
    // The widths work out as 0.02 * 480 = 9.6, rounded to 10 pixels or 200 twips; 0.0105 * 480 =
    // 5.04, rounded down to 5; and 0.0001 * 480 = 0.048, which would round to nothing and is
    // raised to 1 pixel. A point width of -1 leaves the shape's line width in force.
    struct Case {
        float lineWidth;
        bool outline;
        float pointWidth;
        int32_t lineStyles;
        long twips;
    };
    const Case cases[] = {
        {0.02f, true, -1.0f, 1, 200},
        {0.0105f, true, -1.0f, 1, 100},
        {0.0001f, true, -1.0f, 1, 20},
        {0.02f, false, -1.0f, 0, 0},
        // Point widths of their own do not make a line without an outline.
        {0.02f, false, 0.05f, 0, 0},
    };
    fSettings.fVariableLineWidths = true;
    // Each case adds a square of its own to the same mesh and all are rendered in one job, so the
    // shape tags come out in the order of the table. The fill makes sure that a case without a
    // line still writes its tag.
    for (const Case& c : cases) {
        K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, true, c.lineWidth);
        shape->fHasOutline = c.outline;
        fLayer->fMesh.GetCurve(shape->fEdgeCurveIDs[0])->GetPoint(0)->fWidth.SetValue(0, c.pointWidth);
    }
    MakeAnimated();
    Render(0, 0);
    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 5u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const std::string styles = shapes[i] + ".Shapes";
        EXPECT_EQ(dump.Int(styles + ".FillStyles.FillStyleCount"), 1) << i;
        ASSERT_EQ(dump.Int(styles + ".LineStyles.LineStyleCount"), cases[i].lineStyles) << i;
        if (cases[i].lineStyles > 0) {
            EXPECT_EQ(dump.Int(styles + ".LineStyles.LineStyles[0].Width"), cases[i].twips) << i;
        }
    }
}

TEST_F(MeshSwf, GradientFillsCarryTheirStopsTurnScaleAndAnchor)
{
    SKIP_WITHOUT_PYTHON();
    // The matrix angle is 90 degrees plus the turn. The anchor of a linear gradient lies 30 pixels
    // back from the offset centre (344, 240): straight up at (344, 210) when unturned, and to the
    // left at (314, 240) after a quarter turn counter-clockwise. A radial gradient sits on the
    // centre itself.
    struct Case {
        const char* what;
        int32_t kind;
        float turn;
        bool switchedOff;
        int32_t type;
        double degrees, scale, x, y;
    };
    // The square spans 120 pixels around (320, 240); offset (0.1, 0) is 24 pixels right.
    const double pi = 3.14159265358979;
    const Case cases[] = {
        {"linear", SS_Gradient2::KIND_LINEAR, 0.0f, false, 0x10, 90.0, 60 * 0.0006, 344.0, 210.0},
        {"linear turned", SS_Gradient2::KIND_LINEAR, float(pi / 2), false, 0x10, 180.0, 60 * 0.0006, 314.0, 240.0},
        {"radial", SS_Gradient2::KIND_RADIAL, 0.0f, false, 0x12, 90.0, 120 * 0.0006, 344.0, 240.0},
        // The separate fill pass takes the bounds at the current positions (moved 0.5 up).
        {"radial, separate", SS_Gradient2::KIND_RADIAL, 0.0f, true, 0x12, 90.0, 120 * 0.0006, 344.0, 120.0},
        {"reflected", SS_Gradient2::KIND_REFLECTED, 0.0f, false, 0x00, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        K_Shape* shape = AddSquare(-0.25f, -0.25f, 0.5f, true, 0.0f);
        shape->fHasOutline = false;
        shape->fEffectRotation.SetValue(0, c.turn);
        shape->fEffectOffset.SetValue(0, QV_Vector2(0.1f, 0.0f));
        auto* gradient = new SS_Gradient2;
        gradient->fKind = c.kind;
        // The first stop is blue at time 0 and red at time 1, so red in the movie shows that the
        // stop was read at the rendered frame. The stops' alpha of 10 is far from the fill's 200,
        // so taking the wrong one cannot go unnoticed.
        gradient->StopAt(0)->fColor.SetValue(0, rgb_color{0, 0, 255, 10});
        gradient->StopAt(0)->fColor.SetValue(1, rgb_color{255, 0, 0, 10});
        gradient->StopAt(1)->fColor.SetValue(0, rgb_color{0, 255, 0, 10});
        shape->fMyStyle.fFillEffect2 = gradient;
        K_Curve* curve = fLayer->fMesh.GetCurve(shape->fEdgeCurveIDs[0]);
        if (c.switchedOff)
            curve->SetSegmentOn(1, false);
        for (int32_t i = 0; i < 4; ++i) {
            K_Point* point = curve->GetPoint(i);
            // This moves the square up by half a unit, 120 pixels, by the rendered frame, and the
            // second key makes the layer animated without MakeAnimated. The separate radial case
            // therefore expects its anchor at y = 120, while the plain one keeps 240.
            point->fAnimPos.SetValue(1, point->fAnimPos.Value() + QV_Vector2(0.0f, 0.5f));
        }
    }
    Render(1, 1);
    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 5u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Case& c = cases[i];
        const std::string fill = shapes[i] + ".Shapes.FillStyles.FillStyles[0]";
        ASSERT_EQ(dump.Int(fill + ".FillStyleType"), c.type) << c.what;
        // A reflected gradient has no counterpart here and falls back to a solid fill in the
        // shape's own colour and alpha, so it has no stops or matrix to look at.
        if (c.type == 0) {
            EXPECT_EQ(dump.Int(fill + ".Color[0]"), 250) << c.what;
            EXPECT_EQ(dump.Int(fill + ".Color[3]"), 200) << c.what;
            continue;
        }
        const std::string records = fill + ".Gradient";
        ASSERT_EQ(dump.Int(records + ".NumGradients"), 2) << c.what;
        EXPECT_EQ(dump.Int(records + ".GradientRecords[0].Ratio"), 0);
        EXPECT_EQ(dump.Int(records + ".GradientRecords[0].Color[0]"), 255) << "the stop's colour at the frame";
        EXPECT_EQ(dump.Int(records + ".GradientRecords[0].Color[2]"), 0);
        EXPECT_EQ(dump.Int(records + ".GradientRecords[1].Ratio"), 255);
        EXPECT_EQ(dump.Int(records + ".GradientRecords[1].Color[1]"), 255);
        for (int32_t r = 0; r < 2; ++r) {
            EXPECT_EQ(dump.Int(records + ".GradientRecords[" + std::to_string(r) + "].Color[3]"), 200)
                << c.what << ": the shape's fill alpha, not the stop's";
        }
        const ItemMatrix m = MatrixOf(dump, fill + ".GradientMatrix");
        const double radians = c.degrees * pi / 180.0;
        EXPECT_NEAR(m.scaleX, c.scale * std::cos(radians), 2e-4) << c.what;
        EXPECT_NEAR(m.skew0, -c.scale * std::sin(radians), 2e-4) << c.what;
        EXPECT_NEAR(m.skew1, c.scale * std::sin(radians), 2e-4) << c.what;
        EXPECT_NEAR(m.x, c.x, 0.1) << c.what;
        EXPECT_NEAR(m.y, c.y, 0.1) << c.what;
    }
}

// Edges given out of order and against the way round are chained head to tail, and their widths
// go with them.
TEST_F(MeshSwf, EdgesAreChainedHeadToTailWithTheirWidths)
{
    SKIP_WITHOUT_PYTHON();
    K_Mesh& mesh = fLayer->fMesh;
    // Both curves run from the left point to the right one and share those two points. A closed
    // round therefore has to take one of them backwards, and the edges are added alternately from
    // top and bottom so that neighbours in the list are not neighbours on the outline.
    K_Curve* top = test::MakeCurve(mesh, {{-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.0f}}, false, K_Curve::PEAKED);
    K_Curve* bottom = mesh.AddCurve();
    bottom->AddPoint(top->GetPoint(0), 0, 0);
    bottom->AddPoint(mesh.NewPoint(QV_Vector2(0.0f, -0.5f), 0), 1, 0);
    bottom->AddPoint(top->GetPoint(2), 2, 0);
    for (int32_t i = 0; i < 3; ++i)
        bottom->SetCurvature(i, K_Curve::PEAKED, 0);
    // The four widths differ, so each edge changes its width and becomes a band. Half of them in
    // pixels are 2.4, 4.8, 7.2 and 9.6: an edge turned round without its widths would start at the
    // wrong one by far more than the tolerance.
    const float widths[4] = {0.01f, 0.02f, 0.03f, 0.04f};
    top->GetPoint(0)->fWidth.SetValue(0, widths[0]);
    top->GetPoint(1)->fWidth.SetValue(0, widths[1]);
    top->GetPoint(2)->fWidth.SetValue(0, widths[2]);
    bottom->GetPoint(1)->fWidth.SetValue(0, widths[3]);
    auto* shape = new K_Shape;
    const int32_t topID = mesh.GetCurveID(top);
    const int32_t bottomID = mesh.GetCurveID(bottom);
    shape->AppendEdge(topID, 0, 0);
    shape->AppendEdge(bottomID, 0, 0);
    shape->AppendEdge(topID, 1, 0);
    shape->AppendEdge(bottomID, 1, 0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    mesh.AddShape(shape);
    Style(shape, 0.02f);
    MakeAnimated();
    fSettings.fVariableLineWidths = true;
    Render(0, 0);

    test::SwfDump dump = Dump();
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = Shapes(dump);
    ASSERT_EQ(shapes.size(), 5u) << "the fill, then a band per edge";
    const std::vector<Step> fill = StepsOf(dump, shapes[0]);
    EXPECT_EQ(Moves(fill), 1);
    EXPECT_NEAR(DrawnLength(fill), 4 * std::hypot(0.5, 0.5) * kUnit, 0.5);
    EXPECT_NEAR(fill.back().x, fill.front().x, 0.05);
    EXPECT_NEAR(fill.back().y, fill.front().y, 0.05);
    // Each band starts half its start width off its start point, whichever way it was turned.
    const std::vector<QV_Vector2> corners = {{-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.0f}, {0.0f, -0.5f}};
    for (size_t i = 1; i < shapes.size(); ++i) {
        const std::vector<Step> band = StepsOf(dump, shapes[i]);
        ASSERT_FALSE(band.empty());
        int32_t corner = 0;
        const double offset = OffCorner(band[0], corners, &corner);
        EXPECT_NEAR(offset, widths[corner] * kUnit, 0.1) << "band " << i << " at corner " << corner;
    }
}

// EmitSWFCubic and EmitSWFQuadratic on a context of their own: its matrix maps layer
// coordinates straight to pixels, or puts a camera behind some of them.
class SwfEmit : public ::testing::Test {
protected:
    void SetUp() override { UseTarget(640, 480); }

    // The target's size matters as well as its matrix, since points far outside are drawn towards
    // its centre. The identity makes layer coordinates pixels, and it also takes away a camera set
    // earlier.
    void UseTarget(int32_t width, int32_t height)
    {
        ASSERT_EQ(0, fImage.Allocate(width, height, 32));
        fImage.GetPixelBuffer(fBuffer);
        fGraphics.SetTarget(&fBuffer);
        fGraphics.fMatrices[fGraphics.fMatrixLevel].Identity();
    }

    // W = x + 1 and Z = 0.5: points left of x = -1 lie behind the eye, and W - Z changes sign
    // at x = -0.5.
    void UseCamera()
    {
        // Entries 3 and 15 give W = x + 1, entries 10 and 14 make Z the constant 0.5. At x = 3 the
        // division yields 3 / 4 = 0.75, and at x = -0.5, where W equals Z, it yields -1.
        QV_Matrix& m = fGraphics.fMatrices[fGraphics.fMatrixLevel];
        m.Identity();
        m[3] = 1.0f;
        m[15] = 1.0f;
        m[10] = 0.0f;
        m[14] = 0.5f;
    }

    SWFShape NewShape()
    {
        SWFShape shape = newSWFShape();
        SWFShape_setLine(shape, 1, 0, 0, 0, 255);
        // The fixture keeps the shape until the test ends, and the order of these calls is the
        // order in which Written returns the paths.
        fShapes.emplace_back(shape);
        return shape;
    }

    void Cubic(SWFShape shape, QV_Vector2 p0, QV_Vector2 c1, QV_Vector2 c2, QV_Vector2 p3)
    {
        // Whether the pen has been placed is remembered on the layer, not on the shape. Each new
        // shape needs the flag cleared so that its first piece starts with a pen move.
        fLayer.fSWFPenPlaced = false;
        MeshLayer::EmitSWFCubic(&fGraphics, &fLayer, shape, p0, c1, c2, p3, QV_Vector2(0.0f, 0.0f));
    }

    // The shapes in order, read back from a movie.
    std::vector<std::vector<Step>> Written()
    {
        test::SwfMoviePtr movie(newSWFMovie());
        // A shape into which nothing was drawn still gets its tag and comes back as an empty list,
        // so the indices stay in step with the calls of NewShape.
        for (const test::SwfShapePtr& shape : fShapes)
            SWFMovie_add(movie.get(), shape.get());
        SWFMovie_nextFrame(movie.get());
        test::SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("emit.swf"));
        // ASSERT macros return without a value and cannot be used in a function that returns one,
        // so a failed parse is recorded here and the caller's check of the count stops the test.
        EXPECT_TRUE(dump.Ok()) << dump.Error();
        std::vector<std::vector<Step>> steps;
        for (const std::string& tag : dump.Tags("DefineShape3"))
            steps.push_back(StepsOf(dump, tag));
        return steps;
    }

    test::TempFolder fFolder;
    QV_BaseImage fImage;
    QV_PixelBuffer fBuffer;
    XGraphics fGraphics;
    MeshLayer fLayer;
    std::vector<test::SwfShapePtr> fShapes;
};

TEST_F(SwfEmit, ACubicBecomesTwoQuadraticsThroughTheMeetingPointsOfTheirTangents)
{
    SKIP_WITHOUT_PYTHON();
    const QV_Vector2 q[4] = {{100, 100}, {200, 100}, {300, 200}, {300, 300}};
    Cubic(NewShape(), q[0], q[1], q[2], q[3]);
    const std::vector<std::vector<Step>> shapes = Written();
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Step>& cubic = shapes[0];
    ASSERT_EQ(cubic.size(), 3u);
    EXPECT_EQ(cubic[0].kind, 'M');
    EXPECT_NEAR(cubic[0].x, 100.0, 0.05);
    // The halves by de Casteljau at t = 1/2.
    const QV_Vector2 a = (q[0] + q[1]) * 0.5f, b = (q[1] + q[2]) * 0.5f, d = (q[2] + q[3]) * 0.5f;
    const QV_Vector2 ab = (a + b) * 0.5f, bd = (b + d) * 0.5f, h = (ab + bd) * 0.5f;
    // Where the line through s0 and s1 meets the line through s2 and s3.
    auto meet = [](QV_Vector2 s0, QV_Vector2 s1, QV_Vector2 s2, QV_Vector2 s3) {
        // The two lines are solved with cross products. Parallel lines would make the divisor
        // zero, which the points chosen here avoid.
        const double d1x = s1.x - s0.x, d1y = s1.y - s0.y, d2x = s3.x - s2.x, d2y = s3.y - s2.y;
        const double t = ((s2.x - s0.x) * d2y - (s2.y - s0.y) * d2x) / (d1x * d2y - d1y * d2x);
        return QV_Vector2(float(s0.x + t * d1x), float(s0.y + t * d1y));
    };
    // For these points the curve's middle is (237.5, 162.5). The first tangent runs along y = 100
    // and meets the middle's 45-degree tangent at (175, 100); the last runs along x = 300 and
    // meets it at (300, 225).
    const QV_Vector2 controls[2] = {meet(q[0], a, ab, h), meet(h, bd, d, q[3])};
    const QV_Vector2 anchors[2] = {h, q[3]};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(cubic[i + 1].kind, 'Q') << i;
        EXPECT_NEAR(cubic[i + 1].controlX, controls[i].x, 0.05) << i;
        EXPECT_NEAR(cubic[i + 1].controlY, controls[i].y, 0.05) << i;
        EXPECT_NEAR(cubic[i + 1].x, anchors[i].x, 0.05) << i;
        EXPECT_NEAR(cubic[i + 1].y, anchors[i].y, 0.05) << i;
    }
}

TEST_F(SwfEmit, AHalfIsStraightWhenItsControlPointFallsWithinAPixelOfAnEnd)
{
    SKIP_WITHOUT_PYTHON();
    struct Case {
        const char* what;
        QV_Vector2 q[4];
        char kind;
        QV_Vector2 control;
    };
    // In "curved" the line y = 0 meets the one through (20, 10) and (25, 20) at (15, 0). In the
    // two straight cases the meeting points are (0.5, 0), half a pixel from the start, and (19.25,
    // 0), about 0.8 from the end. In the last they meet at (40, 0), past the end at x = 30, so the
    // middle of (10, 0) and (20, -10) is used.
    const Case cases[] = {
        {"curved", {{0, 0}, {10, 0}, {20, 10}, {25, 20}}, 'Q', {15, 0}},
        {"control near the start", {{0, 0}, {5, 0}, {10.5f, 10}, {20.5f, 20}}, 'L', {0, 0}},
        {"control near the end", {{0, 0}, {10, 0}, {19.5f, 0.1f}, {20, 0.3f}}, 'L', {0, 0}},
        // The tangents meet beyond the end: the middle of the inner points instead.
        {"tangents meeting behind", {{0, 0}, {10, 0}, {20, -10}, {30, -5}}, 'Q', {15, -5}},
    };
    for (const Case& c : cases) {
        SWFShape shape = NewShape();
        // EmitSWFQuadratic draws from wherever the pen stands, so the test places it. That makes
        // two steps per shape: this move and the one edge.
        SWFShape_movePenTo(shape, c.q[0].x, c.q[0].y);
        MeshLayer::EmitSWFQuadratic(shape, c.q[0], c.q[1], c.q[2], c.q[3]);
    }
    const std::vector<std::vector<Step>> shapes = Written();
    ASSERT_EQ(shapes.size(), 4u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(shapes[i].size(), 2u) << c.what;
        EXPECT_EQ(shapes[i][1].kind, c.kind) << c.what;
        EXPECT_NEAR(shapes[i][1].x, c.q[3].x, 0.05) << c.what;
        EXPECT_NEAR(shapes[i][1].y, c.q[3].y, 0.05) << c.what;
        if (c.kind == 'Q') {
            EXPECT_NEAR(shapes[i][1].controlX, c.control.x, 0.05) << c.what;
            EXPECT_NEAR(shapes[i][1].controlY, c.control.y, 0.05) << c.what;
        }
    }
}

TEST_F(SwfEmit, PartsBehindTheCameraAreCutOffAndDegenerateEdgesWriteNothing)
{
    SKIP_WITHOUT_PYTHON();
    UseCamera();
    // The first cubic has its four points left of x = -1 and so lies behind the eye throughout.
    // The second runs evenly from x = -3 to 3 and crosses the cut on the way. The third starts and
    // ends at (2, 2) and counts as degenerate even though its inner points would make a loop.
    Cubic(NewShape(), {-3, 0}, {-2, 1}, {-2, -1}, {-4, 0});
    Cubic(NewShape(), {-3, 0}, {-1, 1}, {1, 1}, {3, 0});
    Cubic(NewShape(), {2, 2}, {5, 1}, {6, 3}, {2, 2});
    const std::vector<std::vector<Step>> shapes = Written();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_TRUE(shapes[0].empty()) << "wholly behind";
    EXPECT_TRUE(shapes[2].empty()) << "starts where it ends";

    const std::vector<Step>& cut = shapes[1];
    ASSERT_GE(cut.size(), 2u);
    ASSERT_LE(cut.size(), 16u) << "at most eight pieces";
    // Each piece that is kept brings its own pen move, so moves and lines alternate, and eight
    // pieces give at most sixteen steps.
    for (size_t i = 0; i < cut.size(); ++i)
        EXPECT_EQ(cut[i].kind, i % 2 == 0 ? 'M' : 'L') << i;
    // The cut lies where W - Z = 0, which x / W puts at -1; the cubic ends at (3 / 4, 0).
    EXPECT_NEAR(cut[1].x, -1.0, 0.05);
    EXPECT_NEAR(cut.back().x, 0.75, 0.05);
    EXPECT_NEAR(cut.back().y, 0.0, 0.05);
    // On the visible side x / (x + 1) grows with x, from -1 at the cut to 0.75 at the end, so a
    // step further left could only come from a part that should have been cut off.
    for (const Step& step : cut)
        EXPECT_GE(step.x, -1.05);
}

TEST_F(SwfEmit, FarPointsArePulledTowardsTheCentreAndEveryCoordinateIsKeptInRange)
{
    SKIP_WITHOUT_PYTHON();
    struct Case {
        const char* what;
        int32_t width, height;
        bool clip;
        QV_Vector2 start;
        bool exact;
        QV_Vector2 written;
    };
    // The pulling halves the distance to the centre until the point is within 2048, and a final
    // limit of 1638 applies to what remains. In the wide case the centre is (5000, 50): x stays at
    // 5000 and is cut to 1638, while y closes in on 50. Inside a clip there is no pulling, so y
    // keeps its 100 and only x is cut.
    const Case cases[] = {
        // 5000 -> 2660 -> 1490; y goes halfway to 240 twice.
        {"far right", 640, 480, false, {5000, 100}, true, {1490, 205}},
        // The centre itself lies beyond 2048: the halving would never end.
        {"wide output", 10000, 100, false, {5000, 100}, true, {1638, 50}},
        {"inside a clip", 640, 480, true, {5000, 100}, true, {1638, 100}},
        {"huge", 640, 480, false, {-1e30f, 1e30f}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        UseTarget(c.width, c.height);
        // The mere presence of a clip on the layer selects the other rule, so an empty one is
        // enough. It has to be gone again before the last case, which is meant to run without it.
        if (c.clip && !fLayer.fSWFClip)
            fLayer.fSWFClip = newSWFMovieClip();
        if (!c.clip && fLayer.fSWFClip)
            fLayer.FreeSWFObjects();
        Cubic(NewShape(), c.start, {100, 120}, {110, 120}, {100, 100});
    }
    const std::vector<std::vector<Step>> shapes = Written();
    ASSERT_EQ(shapes.size(), 4u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_FALSE(shapes[i].empty()) << c.what;
        // For the huge point just the range is checked, as its exact place depends on rounding at
        // magnitudes where the frame's size is lost in a float.
        if (c.exact) {
            EXPECT_NEAR(shapes[i][0].x, c.written.x, 0.5) << c.what;
            EXPECT_NEAR(shapes[i][0].y, c.written.y, 0.5) << c.what;
        }
        for (const Step& step : shapes[i]) {
            EXPECT_LE(std::fabs(step.x), 1638.0) << c.what;
            EXPECT_LE(std::fabs(step.y), 1638.0) << c.what;
            EXPECT_LE(std::fabs(step.controlX), 1638.0) << c.what;
            EXPECT_LE(std::fabs(step.controlY), 1638.0) << c.what;
        }
    }
}
