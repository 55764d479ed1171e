// NoteLayer: the note box in the editing view and in rendered frames.
#include "lib_kavo/layers/note/notelayer.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kOverlayMode = 2;
constexpr int32_t kOnionAllMode = 8;
constexpr int32_t kOnionCurrentMode = 9;
constexpr int32_t kTextInset = 4;
// The box's fill shows half through in both the editing view and rendered frames.
constexpr uint8_t kFillAlpha = 128;
constexpr const char* kFillColor = "ToolTipBackground";
constexpr const char* kTextColor = "Text";

// A new matrix level that maps world units to target pixels one to one. Loading the identity
// (rather than applying the inverse of the level below) also holds for a layer scaled to zero,
// whose matrix has no inverse.
void UseTargetPixels(QV_Graphics& graphics)
{
    graphics.Push();
    graphics.fMatrices[graphics.fMatrixLevel].Identity();
    graphics.fAxisAligned = true;
}

// The part of the box on the context's target; false when none of it is.
bool VisiblePart(const QV_Graphics& graphics, const QV_Rect& box, QV_Rect& part)
{
    part = box;
    return graphics.HasTarget() && part.Intersect(QV_Rect(0, 0, graphics.Width() - 1, graphics.Height() - 1));
}

} // namespace

bool NoteLayer::MeasureBox(XGraphics& graphics, QV_Rect& box)
{
    QV_Font* font = graphics.fFont;
    if (!font)
        return false;
    // Behind the eye this gives (-10, -10), and the box is pinned there all the same.
    QV_Point pixel;
    graphics.WorldToScreen(QV_Vector2(0.0f, 0.0f), pixel);
    const int64_t lineHeight = font->LineHeight();
    const int64_t textWidth = font->TextWidth(fNoteText.Buffer());
    const int64_t right = int64_t(pixel.x) + textWidth + lineHeight + 1;
    const int64_t bottom = int64_t(pixel.y) + lineHeight + (lineHeight + 1) / 2;
    // Only a point far off the target comes near the end of the range.
    if (right > INT32_MAX || bottom > INT32_MAX)
        return false;
    box = QV_Rect(pixel.x, pixel.y, static_cast<int32_t>(right), static_cast<int32_t>(bottom));
    return true;
}

void NoteLayer::PlaceForDrawing(KavoDoc* doc, XGraphics& graphics)
{
    graphics.fFont = InterfaceFont(FONT_ROLE_PLAIN);
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics.ApplyMatrix(placement);
}

// The box is known to touch the target, so the inset corners stay well inside the range.
void NoteLayer::DrawFrameAndText(XGraphics& graphics, const QV_Rect& box)
{
    graphics.SetColor(KavoGlobals::InterfaceColorNamed(kTextColor));
    graphics.FrameRect(box.left, box.top, box.right, box.bottom);
    const QV_Rect inside(box.left + kTextInset, box.top + kTextInset, box.right - kTextInset,
                         box.bottom - kTextInset);
    graphics.DrawTextInRect(fNoteText.Buffer(), inside, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_TOP);
}

void NoteLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode,
                     KavoLayer* currentLayer, int32_t*, RenderSettings*)
{
    SyncCurFrame(doc);
    const int32_t mode = drawMode ? *drawMode : 0;
    if (mode == kOnionAllMode || mode == kOnionCurrentMode)
        return;
    RunLayerScript();
    if (!graphics)
        return;
    QV_Graphics::StateSaver saved(*graphics);
    PlaceForDrawing(doc, *graphics);
    if (mode == kOverlayMode) {
        if (currentLayer == this && IsSelectedForEditing(graphics->fDrawing.QualityFlags())) {
            const bool smoothing = graphics->fSmoothing;
            graphics->SetColor(KavoGlobals::InacCol);
            graphics->SetSmoothing(true);
            DrawOriginMarker(graphics, origin.x, origin.y);
            graphics->SetSmoothing(smoothing);
        }
        return;
    }
    QV_Rect box, part;
    if (!MeasureBox(*graphics, box) || !VisiblePart(*graphics, box, part))
        return;
    UseTargetPixels(*graphics);
    rgb_color fill = KavoGlobals::InterfaceColorNamed(kFillColor);
    fill.a = kFillAlpha;
    graphics->SetColor(fill);
    graphics->FillRect(box.left, box.top, box.right, box.bottom);
    DrawFrameAndText(*graphics, box);
    graphics->Pop();
}

int32_t NoteLayer::CountRenderItems()
{
    return 1;
}

// The box goes through the context's target, cleared for each pass, so that only the note's
// own pixels are composited: first the fill at half its alpha, then the frame and the text
// at full strength over it.
void NoteLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&,
                           int32_t item, RenderSettings* settings)
{
    SyncCurFrame(doc);
    if (item != 0 || !graphics || !graphics->HasTarget() || graphics->fTarget.depth != 32 || !pixels.pixels
        || pixels.depth != 32)
        return;
    const bool smoothing = graphics->fSmoothing;
    graphics->SetSmoothing(false);
    {
        QV_Graphics::StateSaver saved(*graphics);
        PlaceForDrawing(doc, *graphics);
        QV_Rect box, part;
        QV_PixelBuffer under;
        if (MeasureBox(*graphics, box) && VisiblePart(*graphics, box, part)
            && graphics->GetTargetBufferRect(part, under) == 0) {
            // The canvas has the margin on every side of a frame of the pixels' size.
            const bool sameSize = graphics->Width() == pixels.width && graphics->Height() == pixels.height;
            const int64_t offset = sameSize || !settings ? 0 : settings->fMargin;
            // Placed by the part actually on the target, so a box cut by its edge stays in place.
            const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(part.left - offset, INT32_MIN, INT32_MAX));
            const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(part.top - offset, INT32_MIN, INT32_MAX));
            UseTargetPixels(*graphics);
            const rgb_color clear = {0, 0, 0, 0};
            FillImage(graphics->fTarget, clear);
            graphics->SetColor(KavoGlobals::InterfaceColorNamed(kFillColor));
            graphics->FillRect(box.left, box.top, box.right, box.bottom);
            RemapImageAlpha(under, 0, 255, kFillAlpha);
            CompositeImage(under, pixels, x, y, true);
            FillImage(graphics->fTarget, clear);
            DrawFrameAndText(*graphics, box);
            CompositeImage(under, pixels, x, y, true);
        }
    }
    graphics->SetSmoothing(smoothing);
}
