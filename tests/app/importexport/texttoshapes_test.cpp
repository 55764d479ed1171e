// Text into shapes through the font list: letters, one shape or many, centring, lines, kerning,
// progress reports and the texts and fonts that give nothing.
#include "app/importexport/texttoshapes.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application/kavo.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/import/fontlist.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/support/font_files.h"
#include "tests/support/test_files.h"

namespace {

// The fonts must be installed on the machine at this place; if the file is missing, copy_file in
// SetUp throws and the test fails.
const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
// The font list compares names exactly, including case, as the case with "dejavu sans book" below
// shows.
const char kSans[] = "DejaVu Sans Book";
// Turns font units into mesh coordinates: 2048 font units become 0.5.
constexpr float kScale = 1.0f / 4096.0f;

// The progress callback is a plain function with no argument for the test's own data, so its
// reports are gathered in this one list. It outlives the single test; SetUp empties it.
std::vector<std::pair<bool, float>>& Reports()
{
    static std::vector<std::pair<bool, float>> reports;
    return reports;
}

void RecordProgress(bool done, float fraction)
{
    Reports().emplace_back(done, fraction);
}

class TextToShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartFreeType());
        fApp = std::make_unique<QV_App>();
        // The list is to find two fonts here: the single file and the one inside the collection.
        // The text file named x.ttf and the picture have to be passed over without harm.
        const std::string fonts = fFolder.Join("fonts");
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file(kDejaVuFolder + "DejaVuSans.ttf", fonts + "/DejaVuSans.ttf");
        test::WriteFile(fonts + "/pair.ttc", test::BuildCollection({test::ReadFile(kDejaVuFolder + "DejaVuSansMono.ttf")}));
        test::WriteFile(fonts + "/x.ttf", "text\n");
        test::WriteFile(fonts + "/grey4.png", test::ReadFile(std::string(VELMO_TEST_DATA) + "/images/grey4.png"));
        // Points the font search at the temporary folder, so the result does not depend on the
        // other fonts installed on the machine.
        fApp->fUserSettings.Set("FontDir", fonts.c_str());
        Reports().clear();
    }
    void TearDown() override
    {
        fApp.reset();
        StopFreeType();
        ReleaseSystemFonts();
    }

    // The mesh lives on the heap, so the address given to the build options stays the same when
    // the result is returned and moved.
    struct Result {
        std::unique_ptr<K_Mesh> mesh = std::make_unique<K_Mesh>();
    };
    Result Set(const char* text, bool oneShape, bool center = false, int32_t line = 0, bool fill = true,
               bool outline = false, const char* font = kSans)
    {
        Result result;
        ShapeBuildOptions options(0, result.mesh.get(), -1.0f);
        // The tests compare mesh points with the font's outline and with each other by index, so
        // the points have to stay as the outline gives them.
        options.fSimplify = false;
        TextToShapes(text, font, &options, 480, fill, outline, oneShape, center, line, RecordProgress);
        return result;
    }
    // The face's values in font units.
    static FT_Pos Advance(FT_Face face, char c)
    {
        // Without scaling FreeType reports font units, whatever size is set on the face. The call
        // replaces the glyph loaded in the face before.
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP);
        return face->glyph->advance.x;
    }

    test::TempFolder fFolder;
    std::unique_ptr<QV_App> fApp;
};

// Starts from the first point, so the mesh must hold at least one.
float LowestX(const K_Mesh& mesh)
{
    float x = mesh.GetPoint(0)->fPos.x;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        x = std::min(x, mesh.GetPoint(i)->fPos.x);
    return x;
}

// Needs at least one point too. Together with LowestX it gives the middle of the text, which the
// centring test works with.
float HighestX(const K_Mesh& mesh)
{
    float x = mesh.GetPoint(0)->fPos.x;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        x = std::max(x, mesh.GetPoint(i)->fPos.x);
    return x;
}

TEST_F(TextToShapesTest, LettersBecomeOneShapeEachOrOneForTheWholeText)
{
    struct Case {
        bool oneShape, fill, outline;
        int32_t shapes;
    };
    // Fill and outline change only the flags of the shapes. The number of shapes depends on
    // oneShape alone: five letters give five shapes, or one for the whole text.
    for (const Case& c : {Case{false, true, false, 5}, Case{false, false, true, 5}, Case{true, true, true, 1},
                          Case{true, true, false, 1}}) {
        // Shows the three flags as digits: 010 is one shape per letter, filled, without an
        // outline.
        SCOPED_TRACE(std::to_string(c.oneShape) + std::to_string(c.fill) + std::to_string(c.outline));
        Result result = Set("Hello", c.oneShape, false, 0, c.fill, c.outline);
        K_Mesh& mesh = *result.mesh;
        // H, e (2), l, l, o (2).
        EXPECT_EQ(mesh.GetNumCurves(), 7);
        ASSERT_EQ(mesh.GetNumShapes(), c.shapes);
        for (int32_t s = 0; s < mesh.GetNumShapes(); ++s) {
            EXPECT_EQ(mesh.GetShape(s)->fHasFill, c.fill);
            EXPECT_EQ(mesh.GetShape(s)->fHasOutline, c.outline);
        }
        if (c.oneShape) {
            // The counters of the e and the o are holes of the one shape: every curve is in it.
            std::vector<bool> used(7, false);
            K_Shape* shape = mesh.GetShape(0);
            for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
                int32_t curve = -1, segment = -1;
                shape->GetEdge(e, curve, segment);
                used[static_cast<size_t>(curve)] = true;
            }
            EXPECT_EQ(std::count(used.begin(), used.end(), true), 7);
        }
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            ASSERT_TRUE(mesh.GetPoint(i)->fSelected) << "the new points are left selected";
    }
}

TEST_F(TextToShapesTest, CentringAndLinesMoveTheTextOnly)
{
    Result plain = Set("Hello", false);
    Result centred = Set("Hello", false, true);
    Result below = Set("Hello", false, false, 1);
    ASSERT_EQ(centred.mesh->GetNumPoints(), plain.mesh->GetNumPoints());
    ASSERT_EQ(below.mesh->GetNumPoints(), plain.mesh->GetNumPoints());
    // Centring goes by the outermost points and not by the advance widths: the leftmost and the
    // rightmost x end up equally far from 0.
    EXPECT_NEAR(LowestX(*centred.mesh), -HighestX(*centred.mesh), 1e-5f);
    // The allowance of 0.05 is about 205 font units, room for the space left of the H.
    EXPECT_NEAR(LowestX(*plain.mesh), 0.0f, 0.05f) << "the first glyph starts at x = 0";

    std::unique_ptr<QV_Font> font(FindFont(kSans));
    const float lineHeight = static_cast<float>(font->Face()->height) * kScale;
    // The middle of the uncentred text. Subtracting it from each x has to give the centred text,
    // while y stays the same.
    const float shift = (LowestX(*plain.mesh) + HighestX(*plain.mesh)) / 2.0f;
    for (int32_t i = 0; i < plain.mesh->GetNumPoints(); ++i) {
        const QV_Vector2 p = plain.mesh->GetPoint(i)->fPos;
        const QV_Vector2 c = centred.mesh->GetPoint(i)->fPos;
        const QV_Vector2 b = below.mesh->GetPoint(i)->fPos;
        ASSERT_FLOAT_EQ(c.y, p.y) << i;
        ASSERT_NEAR(c.x, p.x - shift, 1e-5f) << i;
        ASSERT_NEAR(b.y, p.y - lineHeight, 1e-5f) << i;
        ASSERT_FLOAT_EQ(b.x, p.x) << i;
        const QV_Vector2 keyed = centred.mesh->GetPoint(i)->fAnimPos.GetValue(0);
        ASSERT_FLOAT_EQ(keyed.x, c.x) << "the position is keyed at the frame";
    }
}

TEST_F(TextToShapesTest, KerningIsAddedInFontUnits)
{
    std::unique_ptr<QV_Font> font(FindFont(kSans));
    FT_Face face = font->Face();
    ASSERT_TRUE(FT_HAS_KERNING(face));
    FT_Vector kern{0, 0};
    // Unscaled kerning is in font units like the advance and the outline, so the three can be
    // added before the scale is applied.
    ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_UNSCALED,
                             &kern), 0);
    ASSERT_NE(kern.x, 0) << "DejaVu Sans kerns AV";
    const FT_Pos advance = Advance(face, 'A');
    // A face holds one glyph at a time. V is loaded only after the advance of A has been read, and
    // its outline has to be used before another load.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'V'), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP);
    // Only if the outline begins with a point on the curve is that point the first one of the
    // letter in the mesh; a control point would not be.
    ASSERT_TRUE(face->glyph->outline.tags[0] & FT_CURVE_TAG_ON);
    const FT_Pos firstX = face->glyph->outline.points[0].x;

    // The letters are added in text order, so the number of points in A is also the index of the
    // first point of V in "AV".
    const int32_t pointsOfA = Set("A", false).mesh->GetNumPoints();
    Result pair = Set("AV", false);
    ASSERT_GT(pair.mesh->GetNumPoints(), pointsOfA);
    // The x is the advance of A, the kerning and the glyph's own first x, scaled together. With
    // made-up values of 1400, -130 and 16 that would be 1286 / 4096, about 0.314.
    EXPECT_NEAR(pair.mesh->GetPoint(pointsOfA)->fPos.x, static_cast<float>(advance + kern.x + firstX) * kScale, 1e-6f);
}

TEST_F(TextToShapesTest, ProgressGoesCharacterByCharacterAndEndsDone)
{
    Set("Hello", false);
    // Five characters give steps of 1/5: a report at 0, one more for each character up to 1.0, and
    // a last one that sets done, seven in all.
    const std::vector<std::pair<bool, float>> expected = {
        {false, 0.0f}, {false, 0.2f}, {false, 0.4f}, {false, 0.6f}, {false, 0.8f}, {false, 1.0f}, {true, 1.0f}};
    ASSERT_EQ(Reports().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Reports()[i].first, expected[i].first) << i;
        EXPECT_FLOAT_EQ(Reports()[i].second, expected[i].second) << i;
    }
}

TEST_F(TextToShapesTest, BadTextsAndFontsGiveNothingAndStillEndTheProgress)
{
    struct Case {
        const char* name;
        const char* text;
        const char* font;
    };
    // In UTF-8 the byte C3 needs a continuation byte, which "(" is not, and E2 82 is a three-byte
    // sequence without its last byte. One bad place rejects the whole text: not even the letters
    // before it leave points.
    for (const Case& c : {Case{"not UTF-8", "He\xC3(llo", kSans}, Case{"cut UTF-8", "Hello\xE2\x82", kSans},
                          Case{"not listed", "Hello", "DejaVu Serif Book"}, Case{"case differs", "Hello", "dejavu sans book"},
                          Case{"no font name", "Hello", ""}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the last report checked below belongs to this call.
        Reports().clear();
        Result result = Set(c.text, false, false, 0, true, false, c.font);
        EXPECT_EQ(result.mesh->GetNumPoints(), 0);
        EXPECT_EQ(result.mesh->GetNumShapes(), 0);
        ASSERT_FALSE(Reports().empty());
        // Failing calls have to end with the done report as well, or a progress display would wait
        // for it forever.
        EXPECT_TRUE(Reports().back().first);
        EXPECT_FLOAT_EQ(Reports().back().second, 1.0f);
    }
}

TEST_F(TextToShapesTest, NewShapesLeaveTheMeshsOwnPointsAlone)
{
    K_Mesh mesh;
    // The two calls make one open curve of two points. The letter o adds an outer and an inner
    // curve, hence three curves at the end, and one shape.
    mesh.AddLonePoint(QV_Vector2(5, 5), 0);
    mesh.AppendPoint(QV_Vector2(6, 5), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    ShapeBuildOptions options(0, &mesh, -1.0f);
    // No progress function is given here: a null pointer is allowed and means that nothing is
    // reported.
    TextToShapes("o", kSans, &options, 480, true, true, false, true, 0, nullptr);
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 5.0f) << "centring moves only the new points";
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetNumCurves(), 3);
}

TEST_F(TextToShapesTest, TheInstalledHooksFindTheListedFonts)
{
    InstallModelHooks();
    EXPECT_EQ(VectorImporters::TextToShapes, &TextToShapes);
    QV_TextList names(1);
    ScriptInterface script(nullptr, nullptr);
    script.FillInFontList(names);
    // The sans font and the one from the collection; the two files that are no fonts add no name.
    ASSERT_EQ(names.CountItems(), 2);
    EXPECT_STREQ(names.ItemAt(0)->Buffer(), kSans) << "sorted by the list";

    KavoGlobals::FillCol = rgb_color{0, 0, 128, 255};
    QV_Layer layer;
    layer.Resize(100, 240);
    auto* preview = new QV_FontPreview(200, 60);
    preview->MoveTo(10, 20);
    layer.AddView(preview);
    preview->SetPreviewText("Agy");
    preview->SetFontName(kSans);
    // Drawn only after both the text and the font name are set, since the pixels are read straight
    // afterwards.
    preview->Refresh();
    QV_PixelBuffer back;
    layer.BackImage().GetPixelBuffer(back);
    int navy = 0;
    // The loops cover exactly the preview: placed at (10, 20) and 200 x 60 in size, it reaches x
    // 209 and y 79.
    for (int32_t y = 20; y < 80; ++y) {
        for (int32_t x = 10; x < 210; ++x) {
            const uint8_t* p = back.PixelAt(x, y);
            // The pixel bytes run blue, green, red, so the fill colour (0, 0, 128) is 128 in the
            // first byte. Blended edge pixels do not match and are not counted.
            navy += p[2] == 0 && p[1] == 0 && p[0] == 128;
        }
    }
    EXPECT_GT(navy, 50) << "the preview drew its text in the font the list found";
    // The hooks are static and outlive this test, so they are taken out again and later tests
    // start without them.
    QV_FontPreview::FindFont = nullptr;
    VectorImporters::TextToShapes = nullptr;
    ScriptInterface::SetFontLister(nullptr);
}

} // namespace
