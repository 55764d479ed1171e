// The vector imports: which layer receives the artwork, how it is fitted and filed into the tree,
// and the results a caller can test, driven by stand-in readers that add known points.
#include "lib_kavo/document/kavodoc.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_colorvector.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Filled by RecordProgress in call order, so front() is the first report and back() the last. It
// outlives a test, which is why SetUp empties it.
std::vector<std::pair<bool, float>> gProgress;
std::vector<std::string> gReaderCalls;
// Set to false, the fakes still note their call but leave the mesh empty, which is how the tests
// reach IMPORT_NO_ARTWORK with a file that opens.
bool gReaderAddsArtwork = true;

void RecordProgress(bool done, float fraction)
{
    gProgress.emplace_back(done, fraction);
}

// A 40 x 20 rectangle from (10, 10), outlined and filled.
void AddRectangle(ShapeBuildOptions* options)
{
    // The expected positions below rest on these corners. The centre is (30, 20) and the longer
    // side is 40, so a fit into two units scales by 2 / 40 = 0.05. Point 0 is (10, 10) and point 2
    // the opposite corner (50, 30).
    K_Curve* curve = test::MakeCurve(*options->fMesh, {{10, 10}, {50, 10}, {50, 30}, {10, 30}}, true, K_Curve::PEAKED);
    test::ShapeOver(*options->fMesh, curve, true)->fMyStyle.fLineWidth = 0.5f;
}

// Stands in for the EPS reader through the VectorImporters hook, so its signature has to match
// that pointer. It leaves the stream alone and folds its other arguments into one string, so a
// test can compare them in a single check.
void FakeIllustrator(int32_t height, ShapeBuildOptions* options, QV_IoStream&, int32_t a, ProgressCallback progress,
                     int32_t b)
{
    // std::to_string writes a float with six decimals, so a scale of 1 is recorded as "1.000000".
    // The trailing word appears only when the callback is not null.
    gReaderCalls.push_back("eps " + std::to_string(height) + " " + std::to_string(a) + " " + std::to_string(b) + " "
                           + std::to_string(options->fScale) + (progress ? " progress" : ""));
    if (gReaderAddsArtwork)
        AddRectangle(options);
}

bool FakeSvg(QV_IoStream&, int64_t size, ShapeBuildOptions* options, ProgressCallback, QV_String&)
{
    gReaderCalls.push_back("svg " + std::to_string(size));
    if (gReaderAddsArtwork)
        AddRectangle(options);
    // Success is reported even when nothing was added, so IMPORT_NO_ARTWORK has to come from the
    // empty mesh and not from a failed read.
    return true;
}

class ImportTest : public ::testing::Test {
protected:
    // The hooks and the KavoGlobals switches are shared by the whole program. Each real reader is
    // saved before its fake takes the place; the other way round the fake would be saved and
    // TearDown would put it back.
    void SetUp() override
    {
        gProgress.clear();
        gReaderCalls.clear();
        gReaderAddsArtwork = true;
        fRealIllustratorReader = VectorImporters::ImportIllustratorFile;
        VectorImporters::ImportIllustratorFile = FakeIllustrator;
        fRealSvgReader = VectorImporters::ImportSvgFile;
        VectorImporters::ImportSvgFile = FakeSvg;
        VectorImporters::SetProgress = RecordProgress;
        // With centring off, a new layer is not aligned with the camera, except in the one test
        // that switches this on again.
        KavoGlobals::AutoCenterNewLayers = false;
        KavoGlobals::AutoScaleVectorImport = true;
        // The fakes read nothing from these files, but the files must exist to be opened, and the
        // SVG one must have at least eight bytes to reach its reader.
        test::WriteFile(Eps(), "%!PS-Adobe-3.0 EPSF-3.0\n");
        test::WriteFile(Svg(), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // A frame other than 0 keeps the key that shows a new layer apart from the one that hides
        // it at frame 0.
        doc.SetCurFrame(7);
    }
    void TearDown() override
    {
        VectorImporters::ImportIllustratorFile = fRealIllustratorReader;
        VectorImporters::ImportSvgFile = fRealSvgReader;
        VectorImporters::SetProgress = nullptr;
        KavoGlobals::AutoCenterNewLayers = true;
        KavoGlobals::AutoScaleVectorImport = true;
    }
    std::string Eps() const { return folder.Join("art work.eps"); }
    std::string Svg() const { return folder.Join("drawing.svg"); }
    // The numbers 1 and 2 differ so that swapped arguments would show in the string
    // FakeIllustrator records.
    int32_t ImportEps(bool newLayer, const rgb_color* fill = nullptr, bool normalise = false)
    {
        return doc.ImportEPS(Eps().c_str(), newLayer, fill, 1, normalise, RecordProgress, 2);
    }

    test::TempFolder folder{"velmo_import"};
    KavoDoc doc;
    decltype(VectorImporters::ImportSvgFile) fRealSvgReader = nullptr;
    decltype(VectorImporters::ImportIllustratorFile) fRealIllustratorReader = nullptr;
};

// Looks at the point's present position and at its animation value at frame 0, so a fit that moved
// just one of the two fails.
void ExpectPosition(K_Point* point, float x, float y)
{
    EXPECT_NEAR(point->fPos.x, x, 1e-5f);
    EXPECT_NEAR(point->fPos.y, y, 1e-5f);
    const QV_Vector2 keyed = point->fAnimPos.GetValue(0);
    EXPECT_NEAR(keyed.x, x, 1e-5f);
    EXPECT_NEAR(keyed.y, y, 1e-5f);
}

} // namespace

TEST_F(ImportTest, EpsGoesIntoTheSelectedVectorLayerUnlessANewLayerIsAsked)
{
    auto* selected = new MeshLayer;
    doc.AddLayer(selected);
    doc.SetSelLayer(selected);
    const rgb_color red = {255, 0, 0, 255};
    EXPECT_EQ(ImportEps(false, &red), KavoDoc::IMPORT_OK);
    EXPECT_EQ(doc.CountLayers(), 1);
    ASSERT_EQ(selected->fMesh.GetNumShapes(), 1);
    // The colour given to the import ends up as the fill of the shape the reader added; a byte of
    // 255 reads back as 1.0.
    const QV_ColorVector fill = selected->fMesh.GetShape(0)->fMyStyle.fFillCol.GetValue(0);
    EXPECT_FLOAT_EQ(fill.r, 1.0f);
    EXPECT_FLOAT_EQ(fill.g, 0.0f);
    EXPECT_EQ(gReaderCalls, std::vector<std::string>{"eps 486 1 2 1.000000 progress"}) << "the values pass unchanged";
    EXPECT_EQ(gProgress.back(), std::make_pair(true, 1.0f));
    EXPECT_TRUE(doc.fDirty);

    // The same layer would be eligible again, so its unchanged shape count shows that the newLayer
    // argument overrides the selection.
    EXPECT_EQ(ImportEps(true), KavoDoc::IMPORT_OK);
    EXPECT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(selected->fMesh.GetNumShapes(), 1);
}

TEST_F(ImportTest, ANewLayerIsMadeHiddenUntilTheCurrentFrameAndFiledAfterTheSelectedLayer)
{
    struct Case {
        const char* what;
        bool inGroup;
    };
    for (const Case& c : {Case{"selected at top level", false}, Case{"selected inside a group", true}}) {
        // Hides the fixture's document on purpose: each case starts with an empty tree, so the
        // counts and indices below do not depend on the case before.
        KavoDoc doc;
        doc.SetCurFrame(7);
        auto* first = new ImageLayer;
        auto* last = new MeshLayer;
        GroupLayer* group = nullptr;
        if (c.inGroup) {
            group = new GroupLayer;
            doc.AddLayer(group);
            group->AddLayer(first);
            group->AddLayer(last);
        } else {
            doc.AddLayer(first);
            doc.AddLayer(last);
        }
        // An image layer cannot take vector artwork, so a new layer is needed although the call
        // below passes false for newLayer.
        doc.SetSelLayer(first);
        ASSERT_EQ(doc.ImportEPS(Eps().c_str(), false, nullptr, 0, false, nullptr, 0), KavoDoc::IMPORT_OK) << c.what;
        // The import selects the layer it made, which is how the test finds it. The cast gives
        // null if the selection is still the image layer.
        auto* made = dynamic_cast<MeshLayer*>(doc.fSelLayer);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_NE(made, static_cast<KavoLayer*>(last)) << "an image layer selected still gets a new layer";
        EXPECT_STREQ(made->Name(), "art work.eps");
        // Frame 6 still reads hidden and frame 7 visible, so the change falls exactly on the
        // document's current frame.
        EXPECT_FALSE(made->fVisibility.GetValue(0));
        EXPECT_FALSE(made->fVisibility.GetValue(6));
        EXPECT_TRUE(made->fVisibility.GetValue(7));
        // Both noise values are expected as fractions of the height 486: 6 / 486 is about 0.0123
        // and 48 / 486 about 0.0988.
        EXPECT_FLOAT_EQ(made->fNoiseAmp, 6.0f / 486);
        EXPECT_FLOAT_EQ(made->fNoiseScale, 48.0f / 486);
        EXPECT_EQ(made->qualityFlags & 2, 0) << "construction curves hidden";
        EXPECT_EQ(made->Document(), &doc);
        if (c.inGroup) {
            // Three children mean the layer went into the group and not to the top level. Index 1
            // puts it straight after the selected layer at 0, with the other one moved to 2.
            ASSERT_EQ(group->CountLayers(), 3);
            EXPECT_EQ(group->Layer(1), made) << c.what;
            EXPECT_EQ(made->Parent(), group);
        } else {
            ASSERT_EQ(doc.CountLayers(), 3);
            EXPECT_EQ(doc.Layer(1), made) << c.what;
        }
    }
}

TEST_F(ImportTest, NormalisingFitsThePointsIntoTwoUnitsAroundTheOrigin)
{
    EXPECT_EQ(ImportEps(true, nullptr, true), KavoDoc::IMPORT_OK);
    auto* layer = dynamic_cast<MeshLayer*>(doc.fSelLayer);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->fMesh.GetNumPoints(), 4);
    // With centre (30, 20) and scale 0.05, (10, 10) becomes (-20 * 0.05, -10 * 0.05) = (-1, -0.5),
    // and (50, 30) becomes (1, 0.5). The shorter side keeps its proportion and does not fill the
    // two units.
    ExpectPosition(layer->fMesh.GetPoint(0), -1, -0.5f);
    ExpectPosition(layer->fMesh.GetPoint(2), 1, 0.5f);
    EXPECT_FALSE(layer->fMesh.GetPoint(0)->fSelected);
    EXPECT_FLOAT_EQ(layer->fMesh.GetShape(0)->fMyStyle.fLineWidth, 0.5f) << "EPS widths stay";
}

TEST_F(ImportTest, AutoCentringAlignsTheNewLayerWithTheCamera)
{
    KavoGlobals::AutoCenterNewLayers = true;
    // The camera is keyed at x = 3 and the frame set again afterwards, so the import runs with the
    // document brought to frame 7 after the camera has moved.
    doc.fCameraTrack.SetValue(0, QV_Vector3(3, 0, 1.7321f));
    doc.SetCurFrame(7);
    ASSERT_EQ(ImportEps(true), KavoDoc::IMPORT_OK);
    EXPECT_NEAR(doc.fSelLayer->fTranslation.GetValue(7).x, 3.0f, 1e-4f);
}

TEST_F(ImportTest, AFileWithoutArtworkOrThatDoesNotOpenLeavesTheDocumentAsItWas)
{
    gReaderAddsArtwork = false;
    EXPECT_EQ(ImportEps(true), KavoDoc::IMPORT_NO_ARTWORK);
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_FALSE(doc.fDirty);
    // Exactly one report is expected: done with 1.0, since the file was read and merely had
    // nothing in it. A file that does not open ends with 0.0 instead, as checked next.
    EXPECT_EQ(gProgress, (std::vector<std::pair<bool, float>>{{true, 1.0f}}));

    gProgress.clear();
    EXPECT_EQ(doc.ImportEPS(folder.Join("missing.eps").c_str(), true, nullptr, 0, false, RecordProgress, 0),
              KavoDoc::IMPORT_CANNOT_OPEN);
    EXPECT_EQ(gProgress, (std::vector<std::pair<bool, float>>{{true, 0.0f}}));
    EXPECT_EQ(doc.ImportSVG(folder.Join("missing.svg").c_str()), KavoDoc::IMPORT_CANNOT_OPEN);
    EXPECT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_NO_ARTWORK);
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_FALSE(doc.fDirty);

    // Without installed readers nothing is imported either.
    gReaderAddsArtwork = true;
    // A null hook must be noticed before it is called. The result equals that of an empty file
    // even though the fakes would add artwork again.
    VectorImporters::ImportIllustratorFile = nullptr;
    EXPECT_EQ(ImportEps(true), KavoDoc::IMPORT_NO_ARTWORK);
    EXPECT_EQ(doc.CountLayers(), 0);
}

TEST_F(ImportTest, AnSvgFileShorterThanEightBytesIsNotReadAndOnlyCompletesTheProgressPanel)
{
    // Six characters and a space make seven bytes, one below the limit; the second half of the
    // test adds another space and reaches the reader with eight.
    test::WriteFile(Svg(), "<svg/> ");
    EXPECT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_NO_ARTWORK);
    EXPECT_TRUE(gReaderCalls.empty());
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_FALSE(doc.fDirty);
    // ImportSVG is given no callback here, so this report arrives through the
    // VectorImporters::SetProgress hook that SetUp installed.
    EXPECT_EQ(gProgress, (std::vector<std::pair<bool, float>>{{true, 1.0f}}));

    test::WriteFile(Svg(), "<svg/>  ");
    EXPECT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_OK);
    EXPECT_EQ(gReaderCalls, std::vector<std::string>{"svg 8"});
}

TEST_F(ImportTest, SvgAlwaysMakesANewLayerAndScalesLineWidthsWithTheFit)
{
    auto* selected = new MeshLayer;
    doc.AddLayer(selected);
    doc.SetSelLayer(selected);
    ASSERT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_OK);
    // The selected vector layer would have taken an EPS import without newLayer; here it stays
    // empty.
    EXPECT_EQ(selected->fMesh.GetNumShapes(), 0);
    auto* layer = dynamic_cast<MeshLayer*>(doc.fSelLayer);
    ASSERT_NE(layer, selected);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(doc.Layer(1), layer);
    EXPECT_STREQ(layer->Name(), "drawing.svg");
    ExpectPosition(layer->fMesh.GetPoint(0), -1, -0.5f);
    // The artwork is 30 - 10 = 20 high, so the width becomes 0.5 * 486 / 20 = 12.15. This factor
    // is separate from the 0.05 that scales the points.
    EXPECT_FLOAT_EQ(layer->fMesh.GetShape(0)->fMyStyle.fLineWidth, 0.5f * 486 / 20) << "height over the artwork's";
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(gProgress.back(), std::make_pair(true, 1.0f));

    // Without the automatic fit, both the points and the line widths must come through as the
    // reader made them.
    KavoGlobals::AutoScaleVectorImport = false;
    ASSERT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_OK);
    auto* unscaled = dynamic_cast<MeshLayer*>(doc.fSelLayer);
    ASSERT_NE(unscaled, nullptr);
    ExpectPosition(unscaled->fMesh.GetPoint(0), 10, 10);
    EXPECT_FLOAT_EQ(unscaled->fMesh.GetShape(0)->fMyStyle.fLineWidth, 0.5f);
}

TEST_F(ImportTest, AnSvgFileThatIsNotWellFormedAddsNothingAndSaysWhy)
{
    // Puts the reader saved by SetUp back, since the fake accepts whatever it is given and could
    // not report a parse error.
    VectorImporters::ImportSvgFile = fRealSvgReader;
    ClearRecordedAlerts();
    test::WriteFile(Svg(), "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<rect width=\"1\" height>\n</svg>");
    EXPECT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_UNREADABLE);
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_FALSE(doc.fDirty);
    ASSERT_EQ(RecordedAlertCount(), 1);
    const AlertRecord alert = RecordedAlert(0);
    EXPECT_EQ(alert.kind, 1);
    EXPECT_STREQ(alert.message.Buffer(), "The file could not be read as SVG.");
    EXPECT_STREQ(alert.detail.Buffer(), "not well-formed (invalid token), line 2");
    ASSERT_FALSE(gProgress.empty());
    EXPECT_EQ(gProgress.back(), std::make_pair(true, 0.0f));
    EXPECT_EQ(gProgress.front(), std::make_pair(false, 0.0f)) << "the reader reported before it failed";

    // A readable file without artwork is told apart from it.
    ClearRecordedAlerts();
    // This one is well-formed and holds just a comment, so the result is IMPORT_NO_ARTWORK and no
    // alert may be raised.
    test::WriteFile(Svg(), "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- nothing --></svg>");
    EXPECT_EQ(doc.ImportSVG(Svg().c_str()), KavoDoc::IMPORT_NO_ARTWORK);
    EXPECT_EQ(RecordedAlertCount(), 0);
}
