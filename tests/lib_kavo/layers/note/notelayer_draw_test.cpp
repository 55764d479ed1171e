// The note box: its size from the interface font, its place at the layer's point (0, 0) in plain
// target pixels, the editing view's modes, the render item's two composited passes, and a note
// left out of renders while it is edit-only.
#include "lib_kavo/layers/note/notelayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

const rgb_color kFill = ColorOf(250, 200, 0);
const rgb_color kText = ColorOf(0, 0, 255);
const rgb_color kBackground = ColorOf(40, 40, 40);
const rgb_color kMarker = ColorOf(0, 255, 0);
const QV_PixelBuffer kNoScratch{};

rgb_color LookupColor(const char* key)
{
    if (std::strcmp(key, "ToolTipBackground") == 0)
        return kFill;
    if (std::strcmp(key, "Text") == 0)
        return kText;
    return ColorOf(255, 0, 255);
}

int gScriptCalls = 0;

int RunScriptFile(const char*)
{
    return 0;
}
int BindScript(const char*)
{
    return 0;
}
bool CallScript(const char*, KavoDoc*, KavoLayer*)
{
    ++gScriptCalls;
    return true;
}
const KavoLayerScriptHost kScriptHost = {RunScriptFile, BindScript, CallScript};

rgb_color PixelOf(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    const uint8_t* pixel = buffer.PixelAt(x, y);
    return rgb_color{pixel[2], pixel[1], pixel[0], pixel[3]};
}

bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Each channel within two steps of the expected value: blends round by their tables.
bool Near(const rgb_color& a, const rgb_color& b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2
           && std::abs(a.a - b.a) <= 2;
}

// Glyph edges are blended, so the text shows as shades of its blue over the fill.
bool TextShade(const rgb_color& color)
{
    return color.b > 150 && color.r < 100;
}

// The marker is drawn smoothed, so its pixels are shades of its green over the background.
bool MarkerShade(const rgb_color& color)
{
    return color.g > 100 && color.r < 30 && color.b < 30;
}

// The fill at alpha 128 over an opaque colour.
rgb_color HalfFillOver(const rgb_color& under)
{
    auto mix = [](int fill, int below) { return static_cast<uint8_t>(below + (fill - below) * 128 / 255); };
    return rgb_color{mix(kFill.r, under.r), mix(kFill.g, under.g), mix(kFill.b, under.b), 255};
}

std::string Describe(const rgb_color& color)
{
    return std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
           std::to_string(color.a);
}

// The smallest rectangle holding every pixel that is not the background; false when none is.
bool ChangedBounds(const QV_PixelBuffer& buffer, const rgb_color& background, QV_Rect& bounds)
{
    bool any = false;
    for (int32_t y = 0; y < buffer.height; ++y) {
        for (int32_t x = 0; x < buffer.width; ++x) {
            if (Same(PixelOf(buffer, x, y), background))
                continue;
            bounds = any ? QV_Rect(std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x),
                                   std::max(bounds.bottom, y))
                         : QV_Rect(x, y, x, y);
            any = true;
        }
    }
    return any;
}

// The fonts, the interface colours and an allowed layer script, which counts its calls.
class NoteDrawingBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        ASSERT_TRUE(CreateBuiltinFonts());
        fFont = InterfaceFont(FONT_ROLE_PLAIN);
        ASSERT_NE(fFont, nullptr);
        KavoGlobals::LookupInterfaceColor = LookupColor;
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedInactive = KavoGlobals::InacCol;
        KavoGlobals::QualityFlags = 0x7FE;
        KavoGlobals::InacCol = kMarker;
        KavoLayerScriptHost::Installed = &kScriptHost;
        KavoGlobals::AllowLayerScripts = true;
        test::WriteFile(fScript, "function LayerScript(moho) end\n");
        gScriptCalls = 0;
    }
    void TearDown() override
    {
        KavoLayerScriptHost::Installed = nullptr;
        KavoGlobals::AllowLayerScripts = false;
        KavoGlobals::LookupInterfaceColor = nullptr;
        KavoGlobals::QualityFlags = fSavedFlags;
        KavoGlobals::InacCol = fSavedInactive;
        DeleteFonts();
    }

    // A note of the document, out of the camera's reach, with the counting script, at the
    // document's frame.
    NoteLayer* AddNote(KavoDoc& doc, const char* text)
    {
        auto* note = new NoteLayer;
        doc.AddLayer(note);
        doc.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
        note->SetImmuneToCamera(true);
        note->SetNoteText(text);
        note->SetLayerScript(fScript.c_str());
        note->SetCurFrame(doc.fCurFrame);
        gScriptCalls = 0;
        return note;
    }

    // The box whose top-left is the pixel (x, y).
    QV_Rect ExpectedBox(int32_t x, int32_t y, const char* text) const
    {
        const int32_t h = fFont->LineHeight();
        const int32_t w = fFont->TextWidth(text);
        return QV_Rect(x, y, x + w + h + 1, y + h + (h + 1) / 2);
    }

    test::TempFolder fFolder{"velmo_notedraw"};
    std::string fScript = fFolder.Join("note.lua");
    QV_Font* fFont = nullptr;
    int32_t fSavedFlags = 0;
    rgb_color fSavedInactive;
};

// The editing view on a 200 x 100 target of plain pixels, one world unit being 100 pixels from
// the pixel (20, 30).
class NoteEditingViewTest : public NoteDrawingBase {
protected:
    void SetUp() override
    {
        NoteDrawingBase::SetUp();
        fNote = AddNote(fDoc, "Hello");
    }

    void Draw(int32_t mode, KavoLayer* current)
    {
        fImage = std::make_unique<test::FilledImage>(200, 100, 32, kBackground);
        fGraphics = std::make_unique<XGraphics>();
        ASSERT_EQ(fGraphics->SetTarget(&fImage->buffer), 0);
        fGraphics->BeginDraw();
        fGraphics->Translate(20.0f, 30.0f);
        fGraphics->Scale(100.0f, 100.0f);
        const QV_Matrix before = fGraphics->CurrentTransform();
        int32_t drawMode = mode;
        fNote->Draw(&fDoc, fGraphics.get(), kNoScratch, &drawMode, current, nullptr, nullptr);
        EXPECT_EQ(drawMode, mode);
        EXPECT_EQ(fGraphics->fMatrixLevel, 0) << "the matrices are popped";
        EXPECT_EQ(std::memcmp(&before, &fGraphics->fMatrices[0], sizeof before), 0);
        EXPECT_EQ(fGraphics->fFont, nullptr) << "the context keeps its own font";
    }
    rgb_color At(int32_t x, int32_t y) const { return PixelOf(fImage->buffer, x, y); }

    // Frame on every side, half the fill inside, the background just outside.
    void ExpectBox(const QV_Rect& box)
    {
        for (int32_t y = box.top; y <= box.bottom; ++y) {
            EXPECT_TRUE(Same(At(box.left, y), kText)) << box.left << "," << y;
            EXPECT_TRUE(Same(At(box.right, y), kText)) << box.right << "," << y;
            EXPECT_TRUE(Same(At(box.left - 1, y), kBackground)) << box.left - 1 << "," << y;
            EXPECT_TRUE(Same(At(box.right + 1, y), kBackground)) << box.right + 1 << "," << y;
        }
        for (int32_t x = box.left; x <= box.right; ++x) {
            EXPECT_TRUE(Same(At(x, box.top), kText)) << x << "," << box.top;
            EXPECT_TRUE(Same(At(x, box.bottom), kText)) << x << "," << box.bottom;
            EXPECT_TRUE(Same(At(x, box.top - 1), kBackground)) << x << "," << box.top - 1;
            EXPECT_TRUE(Same(At(x, box.bottom + 1), kBackground)) << x << "," << box.bottom + 1;
        }
        // The text ends well before the right side.
        EXPECT_TRUE(Near(At(box.right - 2, box.bottom - 2), HalfFillOver(kBackground)))
            << Describe(At(box.right - 2, box.bottom - 2));
    }

    KavoDoc fDoc;
    NoteLayer* fNote = nullptr;
    std::unique_ptr<test::FilledImage> fImage;
    std::unique_ptr<XGraphics> fGraphics;
};

} // namespace

TEST_F(NoteEditingViewTest, TheBoxIsPinnedAtThePointsPixelAndSizedByTheFont)
{
    Draw(0, nullptr);
    ExpectBox(ExpectedBox(20, 30, "Hello"));
    EXPECT_EQ(gScriptCalls, 1) << "the editing view runs the layer script";

    // The text is written inset by 4 from the box's left side (not centred), in "Text".
    const QV_Rect box = ExpectedBox(20, 30, "Hello");
    int32_t firstTextColumn = -1;
    for (int32_t x = box.left + 1; x < box.right && firstTextColumn < 0; ++x) {
        for (int32_t y = box.top + 1; y < box.bottom; ++y) {
            if (TextShade(At(x, y))) {
                firstTextColumn = x;
                break;
            }
        }
    }
    EXPECT_GE(firstTextColumn, box.left + 4);
    EXPECT_LE(firstTextColumn, box.left + 5);

    // The layer's place moves the box; its rotation and scale leave it upright and of one size.
    fNote->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.2f, 0.0f));
    fNote->fRotationZ.SetValue(0, 0.7f);
    fNote->fScale.SetValue(0, QV_Vector3(3.0f, 0.5f, 1.0f));
    Draw(1, fNote);
    ExpectBox(ExpectedBox(70, 50, "Hello"));
}

TEST_F(NoteEditingViewTest, AnEmptyNoteIsABoxOneLineHeightAndOnePixelWide)
{
    fNote->SetNoteText("");
    Draw(0, nullptr);
    const int32_t h = fFont->LineHeight();
    ASSERT_GT(h, 4);
    ExpectBox(QV_Rect(20, 30, 20 + h + 1, 30 + h + (h + 1) / 2));
}

TEST_F(NoteEditingViewTest, ALayerScaledToNothingStillShowsItsBoxInTargetPixels)
{
    fNote->fScale.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
    fNote->fTranslation.SetValue(0, QV_Vector3(0.3f, 0.1f, 0.0f));
    Draw(0, nullptr);
    ExpectBox(ExpectedBox(50, 40, "Hello"));
}

TEST_F(NoteEditingViewTest, EachModeDrawsTheBoxTheMarkerOrNothing)
{
    NoteLayer other;
    const struct {
        int32_t mode;
        bool current;
        bool box;
        bool marker;
        int scriptCalls;
    } cases[] = {
        {0, false, true, false, 1},  {4, false, true, false, 1}, {5, true, true, false, 1},
        {2, true, false, true, 1},   {2, false, false, false, 1},
        {8, true, false, false, 0},  {9, true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.current ? ", current" : ""));
        gScriptCalls = 0;
        Draw(c.mode, c.current ? static_cast<KavoLayer*>(fNote) : &other);
        EXPECT_EQ(gScriptCalls, c.scriptCalls);
        const QV_Rect box = ExpectedBox(20, 30, "Hello");
        EXPECT_EQ(Same(At(box.right, box.bottom), kText), c.box);
        EXPECT_EQ(Same(At(box.right - 2, box.bottom - 2), kBackground), !c.box);
        // The marker's arms reach 0.1 units (10 pixels) out from the origin.
        EXPECT_EQ(fImage->CountOthers(fImage->Pixel32(0, 0)) > 0, c.box || c.marker);
        EXPECT_EQ(MarkerShade(At(25, 30)) || MarkerShade(At(20, 35)), c.marker);
        EXPECT_FALSE(fGraphics->fSmoothing);
    }

    // Without the editing overlay the current note shows no marker either.
    KavoGlobals::QualityFlags = 0x7FC;
    Draw(2, fNote);
    EXPECT_EQ(fImage->CountOthers(fImage->Pixel32(0, 0)), 0);
}

TEST_F(NoteEditingViewTest, ANoteBehindTheEyeIsPinnedWhereSuchPointsGo)
{
    fImage = std::make_unique<test::FilledImage>(200, 100, 32, kBackground);
    fGraphics = std::make_unique<XGraphics>();
    ASSERT_EQ(fGraphics->SetTarget(&fImage->buffer), 0);
    fGraphics->BeginDraw();
    // A view whose w is negative for every point: all of them lie behind the eye.
    QV_Matrix behind;
    behind[15] = -1.0f;
    fGraphics->ApplyMatrix(behind);
    int32_t mode = 0;
    fNote->Draw(&fDoc, fGraphics.get(), kNoScratch, &mode, nullptr, nullptr, nullptr);

    const QV_Rect box = ExpectedBox(-10, -10, "Hello");
    ASSERT_GT(box.bottom, 1);
    EXPECT_TRUE(Same(At(box.right, 0), kText));
    EXPECT_TRUE(Same(At(box.right + 1, 0), kBackground));
    EXPECT_TRUE(Same(At(0, box.bottom), kText));
    EXPECT_TRUE(Same(At(0, box.bottom + 1), kBackground));
}

TEST_F(NoteEditingViewTest, ANoteFarOffTheTargetDrawsNothingAndOverflowsNothing)
{
    fNote->fTranslation.SetValue(0, QV_Vector3(3.0e7f, 3.0e7f, 0.0f));
    Draw(0, nullptr);
    EXPECT_EQ(fImage->CountOthers(fImage->Pixel32(0, 0)), 0);
    fNote->fTranslation.SetValue(0, QV_Vector3(-3.0e7f, -3.0e7f, 0.0f));
    Draw(0, nullptr);
    EXPECT_EQ(fImage->CountOthers(fImage->Pixel32(0, 0)), 0);
}

namespace {

// The render item as the render manager calls it: the context's target is a canvas with a
// margin of 6 pixels around a 160 x 60 frame, the world's (0, 0) at its centre.
class NoteRenderItemTest : public NoteDrawingBase {
protected:
    static constexpr int32_t kMargin = 6;

    void SetUp() override
    {
        NoteDrawingBase::SetUp();
        fDoc.SetShape(160, 60);
        fNote = AddNote(fDoc, "Hi there");
        fFrame = std::make_unique<test::FilledImage>(160, 60, 32, kBackground);
        fCanvas = std::make_unique<test::FilledImage>(160 + 2 * kMargin, 60 + 2 * kMargin, 32, ColorOf(9, 9, 9));
        fLayerImage = std::make_unique<test::FilledImage>(160 + 2 * kMargin, 60 + 2 * kMargin, 32);
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fMargin = kMargin;
        ASSERT_EQ(fGraphics.SetTarget(&fCanvas->buffer), 0);
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.fViewZoom = 60.0f / (60.0f + 2 * kMargin);
        fGraphics.BeginDraw();
        fGraphics.SetSmoothing(true);
    }

    void Render(const QV_PixelBuffer& pixels)
    {
        fNote->RenderItem(&fDoc, &fGraphics, pixels, kNoScratch, 0, &fSettings);
        EXPECT_TRUE(fGraphics.fSmoothing) << "the smooth-line flag is put back";
        EXPECT_EQ(fGraphics.fMatrixLevel, 0);
        EXPECT_EQ(gScriptCalls, 0) << "rendering does not run the layer script";
    }

    KavoDoc fDoc;
    NoteLayer* fNote = nullptr;
    std::unique_ptr<test::FilledImage> fFrame;
    std::unique_ptr<test::FilledImage> fCanvas;
    std::unique_ptr<test::FilledImage> fLayerImage;
    RenderSettings fSettings;
    XGraphics fGraphics;
};

} // namespace

TEST_F(NoteRenderItemTest, TheFrameGetsTheHalfFilledBoxMovedByTheMargin)
{
    Render(fFrame->buffer);
    // The canvas centre (86, 36) is the frame's (80, 30).
    const QV_Rect box = ExpectedBox(80, 30, "Hi there");
    QV_Rect changed;
    ASSERT_TRUE(ChangedBounds(fFrame->buffer, kBackground, changed));
    EXPECT_EQ(changed, box);
    EXPECT_TRUE(Same(PixelOf(fFrame->buffer, box.left, box.top), kText)) << "the frame is drawn unsmoothed";
    EXPECT_TRUE(Same(PixelOf(fFrame->buffer, box.right, box.bottom), kText));
    EXPECT_TRUE(Same(PixelOf(fFrame->buffer, box.right, box.top + 3), kText));
    EXPECT_TRUE(Near(PixelOf(fFrame->buffer, box.right - 2, box.bottom - 2), HalfFillOver(kBackground)))
        << Describe(PixelOf(fFrame->buffer, box.right - 2, box.bottom - 2));
    int32_t textPixels = 0;
    for (int32_t y = box.top + 1; y < box.bottom; ++y) {
        for (int32_t x = box.left + 1; x < box.right; ++x)
            textPixels += TextShade(PixelOf(fFrame->buffer, x, y));
    }
    EXPECT_GT(textPixels, 10) << "the note is written over the fill at full strength";
}

TEST_F(NoteRenderItemTest, AWorkImageOfTheCanvasSizeTakesTheBoxWithItsCoverage)
{
    Render(fLayerImage->buffer);
    const QV_Rect box = ExpectedBox(86, 36, "Hi there");
    QV_Rect changed;
    ASSERT_TRUE(ChangedBounds(fLayerImage->buffer, ColorOf(0, 0, 0, 0), changed));
    EXPECT_EQ(changed, box);
    EXPECT_TRUE(Same(PixelOf(fLayerImage->buffer, box.left, box.bottom), kText));
    // The fill's alpha scaled by 128 / 255; blended over transparent black, its colour is
    // scaled alike until the layer's end of rendering makes it straight.
    const rgb_color inside = PixelOf(fLayerImage->buffer, box.right - 2, box.bottom - 2);
    EXPECT_TRUE(Near(inside, ColorOf(125, 100, 0, 128))) << Describe(inside);
}

TEST_F(NoteRenderItemTest, ABoxCutByTheCanvasEdgeStaysWhereItIsPinned)
{
    // Behind the eye the box is pinned at (-10, -10) of the canvas, so its top-left is cut off.
    QV_Matrix behind;
    behind[15] = -1.0f;
    fGraphics.ApplyMatrix(behind);
    Render(fLayerImage->buffer);
    const QV_Rect box = ExpectedBox(-10, -10, "Hi there");
    QV_Rect changed;
    ASSERT_TRUE(ChangedBounds(fLayerImage->buffer, ColorOf(0, 0, 0, 0), changed));
    EXPECT_EQ(changed, QV_Rect(0, 0, box.right, box.bottom));
    EXPECT_TRUE(Same(PixelOf(fLayerImage->buffer, box.right, 0), kText));
    EXPECT_TRUE(Same(PixelOf(fLayerImage->buffer, 0, box.bottom), kText));
}

TEST_F(NoteRenderItemTest, OnlyItemZeroDrawsAndAFarNoteDrawsNothing)
{
    fNote->RenderItem(&fDoc, &fGraphics, fFrame->buffer, kNoScratch, 1, &fSettings);
    QV_Rect changed;
    EXPECT_FALSE(ChangedBounds(fFrame->buffer, kBackground, changed));

    fNote->fTranslation.SetValue(0, QV_Vector3(-3.0e7f, 0.0f, 0.0f));
    Render(fFrame->buffer);
    EXPECT_FALSE(ChangedBounds(fFrame->buffer, kBackground, changed));
}

namespace {

// Whole frames through the render manager.
class NoteRenderJobTest : public test::RenderJobTest {
protected:
    void SetUp() override
    {
        test::RenderJobTest::SetUp();
        ASSERT_TRUE(CreateBuiltinFonts());
        KavoGlobals::LookupInterfaceColor = LookupColor;
        fDoc.SetShape(200, 60);
        ASSERT_EQ(0, fTarget.Allocate(200, 60, 32));
    }
    void TearDown() override
    {
        KavoGlobals::LookupInterfaceColor = nullptr;
        DeleteFonts();
        test::RenderJobTest::TearDown();
    }
};

} // namespace

TEST_F(NoteRenderJobTest, ANewNoteLeavesNoTraceAndOneThatMayRenderShowsItsBox)
{
    auto* note = new NoteLayer;
    fDoc.AddLayer(note);
    note->SetImmuneToCamera(true);
    Run();
    QV_Rect changed;
    EXPECT_FALSE(ChangedBounds(TargetBuffer(), fDoc.fBackColor, changed)) << "edit-only";

    note->SetEditOnly(false);
    Run();
    ASSERT_TRUE(ChangedBounds(TargetBuffer(), fDoc.fBackColor, changed));
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    const int32_t h = font->LineHeight();
    const int32_t w = font->TextWidth("Empty note.");
    EXPECT_EQ(changed, QV_Rect(100, 30, 100 + w + h + 1, 30 + h + (h + 1) / 2));
    EXPECT_TRUE(Same(Pixel(100, 30), kText));
}
