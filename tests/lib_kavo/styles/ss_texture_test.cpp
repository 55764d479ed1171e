// The image texture: loading, the preview's tiling and stretching, the grid render through a
// layer and its bones, the record on a file stream and gathering.
#include "lib_kavo/styles/ss_texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/styles/texture_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

constexpr uint32_t kRed = test::kQuadRed;
constexpr uint32_t kGreen = test::kQuadGreen;
constexpr uint32_t kBlue = test::kQuadBlue;
constexpr uint32_t kYellow = test::kQuadYellow;
// Quadrant finds this grey too far from each of the four colours and returns 0, so At tells an
// undrawn pixel from a textured one.
constexpr uint32_t kGrey = 0xFF808080u;

using test::Quadrant;
using test::WriteQuadrants;

// A 256 x 256 target in frame units (128 pixels per unit, y up, origin at the centre) holding an
// opaque grey square from -0.5 to 0.5, pixels 64 to 191. With an 8-pixel texture a tile is
// 2 x 8 / (256 - 128) = 0.125 units, 16 pixels.
class SS_TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        texturePath = folder.Join("quads.png");
        ASSERT_TRUE(WriteQuadrants(texturePath));
        Reset(256);
    }

    // Replaces both images, so the graphics must be given the new target before the next draw. The
    // texture is left as it is, which lets a test render the same one again. A failed assertion in
    // here ends only this function, not the test that called it.
    void Reset(int32_t size)
    {
        target = std::make_unique<FilledImage>(size, size, 32);
        // The scratch image starts with leftover values rather than zeros, so a render that
        // counted on finding it clear would show up in the compared pixels.
        scratch = std::make_unique<FilledImage>(size, size, 32, test::ColorOf(9, 9, 9, 9));
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        graphics.fViewMode = VIEW_FRAME;
        graphics.BeginDraw();
        SetSquare(size / 4, size * 3 / 4 - 1);
    }

    // Takes inclusive pixel numbers and sets the grey pixels, bounds and rect from the same range.
    // It only adds grey, so a test that moves the shape has to clear the old square first.
    void SetSquare(int32_t first, int32_t last)
    {
        for (int32_t y = first; y <= last; ++y) {
            for (int32_t x = first; x <= last; ++x)
                target->SetRaw(x, y, kGrey);
        }
        const float half = static_cast<float>(target->buffer.height) / 2.0f;
        bounds = QV_BoundingBox();
        // The + 1 takes the last pixel to its outer edge, and y is turned over because rows count
        // downwards. For 64 to 191 with half = 128 this gives (64 - 128) / 128 = -0.5 and (191 + 1
        // - 128) / 128 = 0.5.
        bounds.Include(QV_Vector2((first - half) / half, (half - last - 1) / half));
        bounds.Include(QV_Vector2((last + 1 - half) / half, (half - first) / half));
        rect = QV_Rect(first, first, last, last);
    }

    // Each call replaces the previous texture, so a returned reference holds only until the next
    // call.
    SS_Texture& Texture(int32_t fillMode, const std::string& path)
    {
        texture = std::make_unique<SS_Texture>();
        texture->fFillMode = fillMode;
        texture->fPath = path.c_str();
        return *texture;
    }

    // A null layer selects the preview and a real one the grid render. Everything else comes from
    // the fixture at the moment of the call, so a test can change rect, bounds or the matrix
    // between Reset and here.
    void Render(KavoLayer* layer, KavoDoc* document = nullptr)
    {
        texture->Render(&graphics, &target->buffer, rect, bounds, &scratch->buffer, document, layer, 1.0f, nullptr,
                        true);
    }

    uint32_t At(int32_t x, int32_t y) const { return Quadrant(target->Raw(x, y)); }

    test::TempFolder folder{"texture"};
    std::string texturePath;
    std::unique_ptr<SS_Texture> texture;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    XGraphics graphics;
    // In frame units with y up, while rect below is in pixels. Tests that set only one of them
    // pull the two apart on purpose.
    QV_BoundingBox bounds;
    QV_Rect rect;
    // Not added to any parent here, so no bones act on the texture; the bone test uses BonyParent
    // instead.
    MeshLayer layer;
};

} // namespace

TEST_F(SS_TextureTest, NoPathOrAFileThatIsNoReadablePictureDrawsNothing)
{
    test::WriteFile(folder.Join("broken.png"), "not a picture at all");
    std::filesystem::create_directory(folder.Join("folder.png"));
    // The bad paths fail in different ways: no name, no file, wrong content, a directory, and a
    // device whose zeros never end, where reading up to the end of the file would not return.
    const std::string paths[] = {"", folder.Join("missing.png"), folder.Join("broken.png"), folder.Join("folder.png"),
                                 "/dev/zero"};
    FilledImage untouched(256, 256, 32);
    for (const std::string& path : paths) {
        for (int32_t mode : {0, 1}) {
            for (bool withLayer : {false, true}) {
                Reset(256);
                // The expected picture is built by hand for each pass and matches the square that
                // Reset draws, pixels 64 to 191.
                untouched.FillRaw(0);
                for (int32_t y = 64; y < 192; ++y) {
                    for (int32_t x = 64; x < 192; ++x)
                        untouched.SetRaw(x, y, kGrey);
                }
                Texture(mode, path);
                Render(withLayer ? &layer : nullptr);
                EXPECT_TRUE(target->SamePixels(untouched)) << "'" << path << "' mode " << mode << " " << withLayer;
                // Asking directly ties the unchanged pixels to a failed load, not to a texture
                // that loaded but did not show.
                EXPECT_FALSE(texture->LoadTexture()) << path;
            }
        }
    }
}

TEST_F(SS_TextureTest, BackslashesInThePathLoadTheSameFile)
{
    std::string backslashed = texturePath;
    // Turns every separator of the full path, those of the temporary folder included.
    for (char& c : backslashed) {
        if (c == '/')
            c = '\\';
    }
    Texture(0, texturePath);
    Render(&layer);
    // The copy has to be made before Reset, which replaces the target.
    FilledImage forward(256, 256, 32);
    CopyImageRect(target->buffer, forward.buffer, 0, 0);
    // Without this check two renders that both drew nothing would compare equal and pass.
    EXPECT_EQ(At(132, 124), kGreen);

    Reset(256);
    Texture(0, backslashed);
    Render(&layer);
    EXPECT_TRUE(target->SamePixels(forward));
}

TEST_F(SS_TextureTest, ThePreviewTilesFromTheCornerOrStretchesOverTheRectKeepingTheImagesAlpha)
{
    // Tiles of 8 pixels from (0, 0): quadrants of 4.
    Reset(40);
    FillImageRect(target->buffer, test::ColorOf(0, 0, 0, 0), 0, 0, 39, 39);
    // The shape covers 8 to 31 while rect is still 10 to 29 from Reset. The spots at 9 and 30
    // therefore also show that preview tiles are not confined to rect.
    FillImageRect(target->buffer, test::ColorOf(128, 128, 128, 255), 8, 8, 31, 31);
    Texture(0, texturePath);
    Render(nullptr);
    struct Spot {
        int32_t x, y;
        uint32_t colour;
    };
    // The remainder by 8 picks the quadrant: (14, 9) gives (6, 1), right and top, so green; (17,
    // 25) gives (1, 1), so red again two tiles across and three down.
    for (const Spot& spot : {Spot{9, 9, kRed}, Spot{14, 9, kGreen}, Spot{9, 14, kBlue}, Spot{30, 30, kYellow},
                             Spot{17, 25, kRed}}) {
        EXPECT_EQ(At(spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
    }
    EXPECT_EQ(target->Raw(2, 2) >> 24, 0u) << "outside the shape the alpha stays 0";

    // Stretched once over the rect (8..31): quadrants of 12 pixels.
    Reset(40);
    FillImageRect(target->buffer, test::ColorOf(0, 0, 0, 0), 0, 0, 39, 39);
    FillImageRect(target->buffer, test::ColorOf(128, 128, 128, 128), 8, 8, 31, 31);
    // Stretching goes by rect, so here it has to match the shape: 24 pixels wide, with red in 8 to
    // 19 and green in 20 to 31.
    rect = QV_Rect(8, 8, 31, 31);
    Texture(1, texturePath);
    Render(nullptr);
    for (const Spot& spot : {Spot{10, 10, kRed}, Spot{29, 10, kGreen}, Spot{10, 29, kBlue}, Spot{29, 29, kYellow}}) {
        const uint32_t pixel = target->Raw(spot.x, spot.y);
        // Quadrant counts alpha in its distance. An alpha of 128 alone would add 127, beyond its
        // limit of 48, so the pixel is made opaque before the colour is judged.
        EXPECT_EQ(Quadrant(pixel | 0xFF000000u), spot.colour) << spot.x << "," << spot.y;
        EXPECT_EQ(pixel >> 24, 128u) << "the image keeps its alpha";
    }
    EXPECT_EQ(target->Raw(4, 20), 0u) << "nothing outside the rect";
}

TEST_F(SS_TextureTest, TilesAreAnchoredToTheLayerNotTheShape)
{
    // Layer x = 0 and y = 0 fall on the middle of a tile: green lies just right of the centre
    // and above it, and the pattern repeats every 16 pixels.
    struct Spot {
        int32_t x, y;
        uint32_t colour;
    };
    // The middle tile spans pixels 120 to 135, with its quadrants meeting at 128. (148, 124) is
    // one tile right of (132, 124), and (116, 108) is one tile left and one up from it, so all
    // three are green.
    const Spot spots[] = {{132, 124, kGreen}, {123, 124, kRed}, {132, 132, kYellow},
                          {123, 132, kBlue},  {148, 124, kGreen}, {116, 108, kGreen}};
    Texture(0, texturePath);
    Render(&layer);
    for (const Spot& spot : spots)
        EXPECT_EQ(At(spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;

    // The shape moved and grown within its layer: the same pattern.
    Reset(256);
    // Removes the square Reset has just drawn, leaving only the moved one to carry the texture.
    target->FillRaw(0);
    SetSquare(90, 221);
    Render(&layer);
    for (const Spot& spot : spots) {
        if (spot.x >= 90 && spot.y >= 90) {
            EXPECT_EQ(At(spot.x, spot.y), spot.colour) << "moved shape " << spot.x << "," << spot.y;
        }
    }

    // The layer moved 8 pixels right (1/16 unit): the pattern moves with it.
    Reset(256);
    QV_Matrix moved;
    // 0.0625 x 128 = 8 pixels, half a tile, so pixel 132 now shows what 124 showed before: red
    // instead of green.
    moved.Translate(0.0625f, 0.0f, 0.0f);
    graphics.ApplyMatrix(moved);
    Render(&layer);
    EXPECT_EQ(At(132, 124), kRed);
    EXPECT_EQ(At(140, 124), kGreen);
    EXPECT_EQ(At(140, 132), kYellow);
}

TEST_F(SS_TextureTest, StretchingCoversTheBoundsGrownByFivePercent)
{
    // The bounds span 128 pixels; grown by 5 % the texture runs from about pixel 60.8 to 195.2.
    target->FillRaw(kGrey);
    rect = QV_Rect(0, 0, 255, 255);
    Texture(1, texturePath);
    Render(&layer);
    for (int32_t edge : {58, 197}) {
        EXPECT_EQ(target->Raw(edge, 128), kGrey) << edge;
        EXPECT_EQ(target->Raw(128, edge), kGrey) << edge;
    }
    // Pixels 62 and 193 lie outside the square of 64 to 191 but inside the grown span, so they are
    // coloured only if the growth is applied.
    EXPECT_EQ(At(62, 62), kRed);
    EXPECT_EQ(At(193, 62), kGreen);
    EXPECT_EQ(At(62, 193), kBlue);
    EXPECT_EQ(At(193, 193), kYellow);
}

TEST_F(SS_TextureTest, TheTextureNeverShowsOutsideTheShapesAlpha)
{
    for (int32_t mode : {0, 1}) {
        Reset(256);
        // A half-covered band and a hole inside the square.
        FillImageRect(target->buffer, test::ColorOf(128, 128, 128, 100), 64, 64, 191, 80);
        FillImageRect(target->buffer, test::ColorOf(0, 0, 0, 0), 120, 120, 135, 135);
        FilledImage before(256, 256, 32);
        CopyImageRect(target->buffer, before.buffer, 0, 0);
        Texture(mode, texturePath);
        Render(&layer);
        int32_t changed = 0;
        for (int32_t y = 0; y < 256; ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                const uint32_t was = before.Raw(x, y);
                const uint32_t now = target->Raw(x, y);
                ASSERT_EQ(now >> 24, was >> 24) << mode << " " << x << "," << y;
                // The next shape's pass clears only the rect, so nothing may be left beyond it.
                if (!(x >= 64 && x <= 191 && y >= 64 && y <= 191)) {
                    ASSERT_EQ(now, was) << "left outside the rect at " << x << "," << y;
                }
                changed += now != was;
            }
        }
        // Guards against passing because nothing was drawn. The square has 128 x 128 = 16384
        // pixels and the hole takes 256 of them, so well over half of the rest must change.
        EXPECT_GT(changed, 10000) << mode;
    }
}

TEST_F(SS_TextureTest, ATargetOfAtMost128PixelsHighGetsNoTilesButStillStretches)
{
    // The tile size divides by the height less 128, which is 0 for a height of 128 and -28 for
    // 100, so neither gives a usable tile.
    for (int32_t size : {128, 100}) {
        Reset(size);
        SetSquare(size / 4, size * 3 / 4);
        FilledImage before(size, size, 32);
        CopyImageRect(target->buffer, before.buffer, 0, 0);
        Texture(0, texturePath);
        Render(&layer);
        EXPECT_TRUE(target->SamePixels(before)) << size;
        // The tiled render left the target unchanged, so the same copy still serves as the
        // reference for the stretched one.
        Texture(1, texturePath);
        Render(&layer);
        EXPECT_FALSE(target->SamePixels(before)) << size;
    }
}

TEST_F(SS_TextureTest, CellsWithACornerBehindTheEyeAreLeftOutAndTheRestDrawn)
{
    target->FillRaw(kGrey);
    SetSquare(0, 255);
    Texture(1, texturePath);
    // Everything behind the eye: nothing drawn.
    QV_Matrix behind;
    // Element 15 is the constant part of w, so w is -1 at every grid point and no cell is left to
    // draw.
    behind[15] = -1.0f;
    // The matrix is pushed and popped so that it does not carry over into the second half, which
    // draws on the same, still grey target.
    graphics.Push();
    graphics.ApplyMatrix(behind);
    Render(&layer);
    EXPECT_EQ(target->CountPixels(kGrey), 256 * 256);
    graphics.Pop();

    // w = 1 + x / 4: grid points left of x = -4 lie behind the eye. With bounds reaching to
    // x = -5 the cells of the left fifth or so drop out, while the others draw.
    bounds = QV_BoundingBox();
    bounds.Include(QV_Vector2(-5.0f, -1.0f));
    bounds.Include(QV_Vector2(1.0f, 1.0f));
    QV_Matrix tilted;
    tilted[3] = 0.25f;
    graphics.Push();
    graphics.ApplyMatrix(tilted);
    Render(&layer);
    graphics.Pop();
    EXPECT_LT(target->CountPixels(kGrey), 256 * 256 / 2) << "the cells in front are drawn";
    // Some grey must stay on the right: the grown bounds end at x = 1.15, which lands at 1.15 /
    // 1.2875, about 0.89, short of the target's edge at 1.
    EXPECT_GT(target->CountPixels(kGrey), 0);
}

using test::BonyParent;

TEST_F(SS_TextureTest, TheParentsBonesBendTheTextureExceptAtRestWithoutABoneTool)
{
    // Stretched, the middle of the texture (red to green) lies at the square's centre, pixel 128,
    // blended over about a texel (17 pixels) each way;
    // bent, 32 pixels to the right, and the texture's left edge (pixel 61) with it.
    struct Case {
        int32_t frame;
        const char* tool;
        bool bent;
    };
    const Case cases[] = {{0, "", false},
                          {0, "QV_Select", false},
                          {0, "QV_ManipulateBones", true},
                          {0, "QV_OffsetBone", true},
                          {0, "QV_BoneStrength", true},
                          {7, "", true}};
    for (const Case& c : cases) {
        Reset(256);
        // Grey everywhere lets the texture show where the bones move it, since it appears only
        // where the target has alpha.
        target->FillRaw(kGrey);
        BonyParent bones;
        KavoDoc document;
        document.fCurFrame = c.frame;
        document.fCurrentTool.Set(c.tool);
        Texture(1, texturePath);
        Render(bones.layer, &document);
        // The bone stands 0.25 units from its rest place, and 0.25 x 128 = 32 pixels. The shifted
        // samples, 132 and 188, still lie inside the rect, which ends at 191.
        const int32_t shift = c.bent ? 32 : 0;
        EXPECT_EQ(At(100 + shift, 100), kRed) << c.frame << " '" << c.tool << "'";
        EXPECT_EQ(At(156 + shift, 100), kGreen) << c.frame << " '" << c.tool << "'";
        // Checks both directions at once: pixel 70 is textured while the left edge is at 61, and
        // must be bare grey once the edge has moved to 93.
        EXPECT_EQ(target->Raw(70, 100) == kGrey, c.bent) << c.frame << " '" << c.tool << "'";
    }
}

TEST_F(SS_TextureTest, TheRecordWritesThePathRelativeToTheDocumentWithSlashesAndReadsItBack)
{
    std::filesystem::create_directory(folder.Join("Images"));
    // A copy in a subfolder gives the relative path a separator, so the slash in the record is
    // tested as well.
    std::filesystem::copy_file(texturePath, folder.Join("Images/quads.png"));
    const std::string document = folder.Join("scene.kavo");
    {
        QV_FileStream out;
        ASSERT_EQ(out.Open(document.c_str(), false), 0);
        out.SetVersion(32);
        Texture(1, folder.Join("Images/quads.png"));
        texture->Save(out);
        // Closed before the file is read back as text below.
        out.Close();
    }
    EXPECT_EQ(test::ReadFile(document), "\"Images/quads.png\" 1 ");

    QV_FileStream in;
    ASSERT_EQ(in.Open(document.c_str(), true), 0);
    in.SetVersion(32);
    SS_Texture read;
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read.fFillMode, 1);
    // The record holds only a relative path, so a successful load shows that it was resolved
    // against the document's folder.
    EXPECT_TRUE(read.LoadTexture()) << read.fPath.Buffer();
}

TEST_F(SS_TextureTest, GatheringCopiesTheTextureIntoImagesAndPointsThePathThere)
{
    test::TempFolder gathered("gathered");
    KavoDoc document;
    // The style and effects are handed on and not deleted here. The effects are read again after
    // gathering, so the document has to stay in scope until the end.
    auto* style = new K_Style;
    auto* effect = new SS_Texture;
    effect->fPath = texturePath.c_str();
    style->fFillEffect1 = effect;
    auto* missing = new SS_Texture;
    missing->fPath = folder.Join("gone.png").c_str();
    style->fLineEffect = missing;
    document.AddStyle(style);
    document.GatherMedia(gathered.Path().c_str());

    EXPECT_EQ(effect->fPath, QV_String("Images/quads.png"));
    // Compares the files' whole contents, so a copy that was cut short or saved anew with other
    // bytes would fail.
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/quads.png")), test::ReadFile(texturePath));
    EXPECT_EQ(missing->fPath, QV_String(folder.Join("gone.png").c_str())) << "a file that cannot be copied keeps its path";
}
