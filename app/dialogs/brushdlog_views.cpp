// BrushPicker and BrushPreview: the grid of brushes and the preview stroke of the brush dialog.
#include "app/dialogs/brushdlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/styles/k_brush.h"

namespace {

// Draws the dialog's two pictures of its brush and turns clicks in the grid into a choice. The
// views keep no settings of their own: both read fBrush from the dialog, and the preview also
// reads the Align box and the two fields. A click runs from MouseDown through ChooseBrush to the
// settings message, so the controls hold the new values before the preview is asked to draw. Both
// Render methods give up quietly when there is no surface to draw on.
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr rgb_color kWhite { 255, 255, 255, 255 };
constexpr rgb_color kBlack { 0, 0, 0, 255 };
constexpr uint8_t kSelectionAlpha = 128;
constexpr float kPreviewZoom = 0.9f;
// The stroke swells from nothing to this many pixels at the S's middle and back.
constexpr float kPreviewWidth = 24.0f;
// Both calls take the whole segment: the range reaches past its ends.
constexpr float kRangeFrom = -1.0f;
constexpr float kRangeTo = 2.0f;
constexpr uint32_t kPreviewSeed = 1;

// The cast is unchecked, so the list must hold K_Brush items. Callers pass cell - 1 with cell from
// 1 to the item count, which keeps the index inside the list.
K_Brush* BrushAt(int32_t index)
{
    return static_cast<K_Brush*>(BrushList().ItemAt(index));
}

} // namespace

BrushPicker::BrushPicker(BrushDlog* dialog) : QV_View(kFollow), fDialog(dialog) {}

BrushPicker::~BrushPicker() = default;

QV_Point BrushPicker::GridSize(int32_t brushCount)
{
    const int32_t cells = brushCount + 1;
    // Rounds up to whole rows: 9 brushes make 10 cells and one row, 320 x 32; a tenth brush makes
    // 11 cells and a second row, 320 x 64.
    const int32_t rows = (cells + kColumns - 1) / kColumns;
    return QV_Point(kColumns * kCellSize, rows * kCellSize);
}

void BrushPicker::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    // A click at (70, 40) gives 2 + 10 * 1 = cell 12, which is brush 11.
    const int32_t cell = x / kCellSize + kColumns * (y / kCellSize);
    // A cell equal to the count is still valid, because the no-brush cell shifts the brushes up by
    // one.
    if (cell < 0 || cell > BrushList().CountItems())
        return;
    K_Brush* brush = cell == 0 ? nullptr : BrushAt(cell - 1);
    // Set before Render, since DrawCell compares each brush with the dialog's to place the
    // highlight.
    fDialog->fBrush = brush;
    Render();
    Invalidate();
    fDialog->ChooseBrush(brush);
    QV_Message changed(BrushDlog::kSettingsChanged);
    fDialog->HandleMessage(&changed);
}

void BrushPicker::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    const int32_t count = BrushList().CountItems();
    for (int32_t cell = 0; cell <= count; ++cell)
        DrawCell(*graphics, cell, cell == 0 ? nullptr : BrushAt(cell - 1));
    // Each cell draws just its right and bottom edges, so neighbours share one line; the grid's
    // outer top and left edges are added here.
    graphics->SetColor(kBlack);
    graphics->FillRect(0, 0, Width() - 1, 0);
    graphics->FillRect(0, 0, 0, Height() - 1);
}

void BrushPicker::DrawCell(QV_Graphics& graphics, int32_t cell, const K_Brush* brush) const
{
    const int32_t left = (cell % kColumns) * kCellSize;
    const int32_t top = (cell / kColumns) * kCellSize;
    const int32_t right = left + kCellSize - 1;
    const int32_t bottom = top + kCellSize - 1;
    // A mask brush's picture fills the cell by itself. A colour brush is blended through its
    // alpha, and a missing picture leaves the cell bare, so both need the white ground first.
    const bool plainPicture = brush && !brush->fIsColor && brush->fImage.Width() > 0;
    if (!plainPicture) {
        graphics.SetColor(kWhite);
        graphics.FillRect(left, top, right, bottom);
    }
    if (!brush) {
        if (QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN)) {
            graphics.fFont = font;
            graphics.SetColor(kBlack);
            graphics.DrawTextInRect(Localize("/Dialogs/BrushPicker/None=None"), QV_Rect(left, top, right, bottom),
                                    QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
        }
    } else if (brush->fImage.Width() > 0) {
        const QV_PixelBuffer picture = BufferOf(brush->fImage);
        const float side = static_cast<float>(kCellSize);
        if (brush->fIsColor)
            graphics.DrawImageScaledAlpha(picture, float(left), float(top), side, side);
        else
            graphics.DrawImageScaled(picture, float(left), float(top), side, side);
    }
    // With no brush chosen both pointers are null, so the no-brush cell gets the highlight. It is
    // laid over the picture at about half strength, and before the edges so they stay black.
    if (brush == fDialog->fBrush) {
        rgb_color selection = InterfaceColor(IC_SELECTION);
        selection.a = kSelectionAlpha;
        graphics.SetColor(selection);
        graphics.FillRect(left, top, right, bottom);
    }
    graphics.SetColor(kBlack);
    graphics.FillRect(right, top, right, bottom);
    graphics.FillRect(left, bottom, right, bottom);
}

BrushPreview::BrushPreview(BrushDlog* dialog) : QV_View(kFollow), fDialog(dialog) {}

BrushPreview::~BrushPreview() = default;

void BrushPreview::Render()
{
    const QV_PixelBuffer* image = LayerImage();
    // If the layer image is missing or refused, the target is cleared, so fGraphics does not go on
    // pointing at a buffer from an earlier drawing.
    if (!image || fGraphics.SetTarget(image) != 0) {
        fGraphics.SetTarget(nullptr);
        return;
    }
    DrawStroke();
}

void BrushPreview::DrawStroke()
{
    const K_Brush* brush = fDialog->fBrush;
    const bool color = brush && brush->fIsColor;
    QV_PixelBuffer texture;
    // A colour brush stamps its own picture, a mask brush its mask.
    if (brush)
        texture = BufferOf(color ? brush->fImage : brush->fMaskImage);
    fGraphics.SetTexture(brush ? &texture : nullptr);

    const QV_PixelBuffer target = fGraphics.fTarget;
    // The stroke is drawn white. For a mask brush or no brush the ground is black, and the
    // inversion below turns the result into black on white; a colour brush gets its white ground
    // directly, as inverting would change its colours.
    FillImage(target, color ? kWhite : kBlack);
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.fViewZoom = kPreviewZoom;
    fGraphics.BeginDraw();
    fGraphics.SetColor(kWhite);
    // Half the width in units of half the height: a 200 x 100 target gives 2, so the S runs from
    // -2 to 2 across and from -1 to 1 in height.
    const float a = static_cast<float>(target.width) / static_cast<float>(target.height);
    const QV_Vector2 first[4] = { { -a, 1.0f }, { -a, -1.0f }, { -a / 2.0f, -1.0f }, { 0.0f, 0.0f } };
    // The first curve turned half round the origin. Both have the direction (a / 2, 1) where they
    // meet, so the S has no kink there.
    const QV_Vector2 second[4] = { { 0.0f, 0.0f }, { a / 2.0f, 1.0f }, { a, 1.0f }, { a, -1.0f } };
    if (brush) {
        if (fGraphics.Texture().pixels) {
            const bool align = fDialog->fAlignBox->Value();
            const float jitter = fDialog->FieldJitter();
            const float spacing = fDialog->FieldSpacing();
            // Seeded once for both halves; the second goes on with the sequence the first has
            // begun.
            fGraphics.Random().Seed(kPreviewSeed);
            fGraphics.StampBrush(first, 0.0f, kPreviewWidth, align, jitter, spacing, kRangeFrom, kRangeTo);
            // Starts at the width the first half ended with, so the stroke is unbroken at the
            // middle.
            fGraphics.StampBrush(second, kPreviewWidth, 0.0f, align, jitter, spacing, kRangeFrom, kRangeTo);
        }
    } else {
        fGraphics.StrokeBezier(first[0], first[1], first[2], first[3], 0.0f, kPreviewWidth, kRangeFrom, kRangeTo);
        fGraphics.StrokeBezier(second[0], second[1], second[2], second[3], kPreviewWidth, 0.0f, kRangeFrom,
                               kRangeTo);
    }
    fGraphics.EndDraw();
    // The brush's pixels are not the preview's to keep.
    fGraphics.SetTexture(nullptr);
    if (!color)
        InvertImageColors(target);

    // The outline comes after the inversion, which would otherwise change its colour, and in pixel
    // units, so that it lies exactly on the border of the target.
    fGraphics.fViewMode = VIEW_PIXELS;
    fGraphics.fViewZoom = 1.0f;
    fGraphics.BeginDraw();
    fGraphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    fGraphics.FrameRect(0, 0, target.width - 1, target.height - 1);
    fGraphics.EndDraw();
}
