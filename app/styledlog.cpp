// StyleDlog: the base of the shape effects' editor dialogs, with the live preview they share.
#include "app/styledlog.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace {

constexpr int32_t kCopyBufferSize = 256;
// The document version the copies are written at: the current one.
constexpr int32_t kCopyVersion = 32;
// Margin in pixels between the preview's edge and the sample, leaving room for an effect to spread
// outside the shape. In a 180-pixel preview the disc covers 32 to 147.
constexpr int32_t kSampleInset = 32;
constexpr float kFillWidth = 1e-6f;
// Also stands in for a document whose height is zero or negative.
constexpr int32_t kNewDocumentFrameHeight = 486;
// Pixel counts shown in fields stay far inside int32_t.
constexpr float kMaxShownPixels = 1e9f;

// The result is at least 1, so PixelsToLength can divide by it without a check.
float FrameHeight(const KavoDoc* document)
{
    const int32_t height = document ? document->Height() : kNewDocumentFrameHeight;
    return static_cast<float>(height > 0 ? height : kNewDocumentFrameHeight);
}

// Every pixel takes the colour, with the coverage (the red byte of the white-on-black sample)
// as its alpha.
void ColouriseCoverage(const QV_PixelBuffer& image, rgb_color color)
{
    // The top byte stays 0 for the coverage to fill. color.a is not used here: RenderPreview
    // applies the shape's alpha later, over the effect as well.
    const uint32_t rgb = (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | uint32_t(color.b);
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are found through rowBytes, which may exceed four bytes per pixel, and the offset
        // is computed in 64 bits.
        uint32_t* row = reinterpret_cast<uint32_t*>(image.pixels + int64_t(y) * image.rowBytes);
        // The shift lifts red into the alpha byte and the mask drops the rest: with a red colour,
        // the half-covered 0xFF808080 becomes 0x80000000 and then 0x80FF0000. A second pass would
        // read the new colour's red as coverage, so this runs once per drawn sample.
        for (int32_t x = 0; x < image.width; ++x)
            row[x] = ((row[x] << 8) & 0xFF000000u) | rgb;
    }
}

} // namespace

StyleDlog::StyleDlog(QV_Wnd* parentWindow, const char* title, KavoDoc* document, rgb_color shapeColor,
                     rgb_color backColor, float lineWidth, K_ShapeStyle* style)
    : QV_Dialog(title, parentWindow), fDoc(document), fShapeColor(shapeColor), fBackColor(backColor),
      fLineWidth(lineWidth), fStyle(style), fPreviewView(nullptr)
{
    fBackColor.a = 0;
}

StyleDlog::~StyleDlog()
{
    fPreviewImage.Free();
    fScratchImage.Free();
}

void StyleDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == MSG_STYLE_CHANGED || message->fWhat == MSG_STYLE_CHANGED_OTHER) {
        // Only to put out-of-range fields back to their bounds; editing goes on regardless.
        OnValidate();
        // Comes after OnValidate, so that the corrected bounds are what is stored, and before
        // RefreshPreview, which draws from the effect these values go into.
        UpdateWidgets(true);
        RefreshPreview();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void StyleDlog::RenderViews()
{
    // The base draws first, so that the frame and the preview end up on top of it.
    QV_Dialog::RenderViews();
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics)
        return;
    const QV_Rect preview = PreviewRect();
    // The frame lies wholly outside the preview: for a preview starting at x = 10 the outline is
    // at 8 and the shadow at 9.
    const int32_t left = preview.left - 2, top = preview.top - 2;
    const int32_t right = preview.right + 2, bottom = preview.bottom + 2;
    // Dark lines at the top and left with light ones at the bottom and right make the preview look
    // sunken.
    graphics->SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics->DrawHLine(left + 1, right - 1, top + 1);
    graphics->DrawVLine(top + 1, bottom - 1, left + 1);
    graphics->SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
    graphics->DrawHLine(left + 1, right - 1, bottom - 1);
    graphics->DrawVLine(top + 1, bottom - 1, right - 1);
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(left, top, right, bottom);
    RenderPreview();
}

// Builds a column holding a row (preview, gap, editor widgets) and, below it, the buttons. The
// work images come last; until they exist RenderPreview returns without drawing.
void StyleDlog::PrepareToShow()
{
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    QV_LayoutView* layout = new QV_LayoutView(follow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_CENTER, 8);
    layout->PushV(QV_View::ALIGN_LEFT, 8);
    fPreviewView = new QV_PadView(kPreviewSize, kPreviewSize);
    layout->AddChild(fPreviewView, QV_View::ALIGN_CENTER);
    // Closes the preview's own column, so the gap and the widgets go next to it in the row.
    layout->Pop();
    layout->AddChild(new QV_PadView(24, 8), QV_View::ALIGN_LEFT);
    AddControls(layout);
    // Closes the row. An AddControls override must pop every group it pushes, or this would close
    // one of its groups and the buttons would land inside the row.
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
    // 32 bits per pixel, because ColouriseCoverage treats each pixel as one uint32_t.
    fPreviewImage.Allocate(kPreviewSize, kPreviewSize, 32);
    fScratchImage.Allocate(kPreviewSize, kPreviewSize, 32);
}

void StyleDlog::OnClose(int32_t result)
{
    // Any other result leaves the edited effect as it was, since the changes so far went only into
    // the copy.
    if (result == MSG_OK)
        ApplyToStyle();
}

void StyleDlog::AddControls(QV_LayoutView* layout)
{
    if (fFieldRows.IsEmpty())
        return;
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    fFieldRows.AddControls(layout);
    layout->Pop();
}

void StyleDlog::UpdateWidgets(bool toValues)
{
    // EditFrame takes a reference, so a dialog without an effect has to stop here.
    if (fStyle && !fFieldRows.IsEmpty())
        fFieldRows.Transfer(toValues, EditFrame(*fStyle), fDoc);
}

bool StyleDlog::OnValidate()
{
    return fFieldRows.Validate();
}

// The base knows no edited effect; an editor that does not override this changes nothing on OK.
void StyleDlog::ApplyToStyle() {}

QV_Rect StyleDlog::PreviewRect() const
{
    // Edges are inclusive, so a right edge of -1 gives a width of 0, which RenderPreview rejects.
    return fPreviewView ? fPreviewView->WindowRect() : QV_Rect(0, 0, -1, -1);
}

void StyleDlog::RefreshPreview()
{
    // The back image must hold the new picture before the window is asked to show it. The frame
    // around it does not change and is left out of the invalidated area.
    RenderPreview();
    const QV_Rect preview = PreviewRect();
    InvalidateRect(preview.left, preview.top, preview.right, preview.bottom);
}

// Drawing order: the background into the back image, the sample's coverage into the preview
// image, the colour with the coverage as alpha, the effect on top of that in world units (one
// unit = half the preview's height, as a render at the document's own size), the shape's
// alpha over all of it, and the result blended onto the background.
void StyleDlog::RenderPreview()
{
    const QV_Rect area = PreviewRect();
    const int32_t width = area.right - area.left + 1;
    const int32_t height = area.bottom - area.top + 1;
    QV_PixelBuffer target, preview, scratch;
    // Outside the back image, or before the work images exist, there is nothing to draw on.
    if (width < 1 || height < 1 || fBackImage.GetPixelBufferRect(area, target) != 0 ||
        fPreviewImage.GetPixelBuffer(preview) != 0 || fScratchImage.GetPixelBuffer(scratch) != 0)
        return;

    XGraphics graphics;
    graphics.SetTarget(&target);
    FillImage(target, fBackColor);

    // The sample's half-size in units of half the preview. A stroke lies half on each side of its
    // outline, so the full size grows by one line width: a disc gives 116 / 180 = 0.64, a 10-pixel
    // ring 126 / 180 = 0.7.
    const float extent = (float(width - 2 * kSampleInset) + fLineWidth) / float(width);
    QV_BoundingBox bounds;
    bounds.fMin = QV_Vector3(-extent, -extent, 0.0f);
    bounds.fMax = QV_Vector3(extent, extent, 0.0f);

    graphics.SetTarget(&preview);
    graphics.SetAntialiasedShapes(true);
    // Black means no coverage: untouched pixels come out of ColouriseCoverage with alpha 0.
    FillImage(preview, rgb_color { 0, 0, 0, 255 });
    graphics.SetBezierTolerance(2.0f);
    graphics.SetSmoothing(true);
    graphics.SetColor(255, 255, 255, 255);
    DrawSample(graphics, width, height);
    ColouriseCoverage(preview, fShapeColor);

    if (fStyle) {
        // The effect works in world units, while the sample before it and the final blend after it
        // use pixels, so the mode is switched for this call and put back. BeginDraw follows each
        // change of mode.
        graphics.fViewMode = VIEW_FRAME;
        graphics.BeginDraw();
        fStyle->Render(&graphics, &preview, QV_Rect(0, 0, width - 1, height - 1), bounds, &scratch, fDoc, nullptr,
                       1.0f, nullptr, true);
        graphics.fViewMode = VIEW_PIXELS;
        graphics.BeginDraw();
    }

    // Done after the effect so that shape and effect fade together.
    RemapImageAlpha(preview, 0, 255, fShapeColor.a);
    graphics.SetTarget(&target);
    // target covers just the preview's part of the back image, so its origin is the preview's top
    // left corner.
    graphics.DrawImageAlpha(preview, 0.0f, 0.0f, false);
}

void StyleDlog::DrawSample(XGraphics& graphics, int32_t width, int32_t height)
{
    const int32_t right = width - kSampleInset - 1;
    const int32_t bottom = height - kSampleInset - 1;
    // A width of zero, or a negative one, also selects the disc.
    if (fLineWidth < kFillWidth) {
        graphics.FillOval(kSampleInset, kSampleInset, right, bottom);
        return;
    }
    // Four quarter arcs of the ellipse through the inset rectangle's edges.
    const float inset = float(kSampleInset);
    // 65 is twice the inset plus one, the distance between the inclusive edges, and must change
    // with kSampleInset. For 180 pixels: 115 / 2 + 32 = 89.5, midway between 32 and 147.
    const float centerX = float(width - 65) / 2.0f + inset;
    const float centerY = float(height - 65) / 2.0f + inset;
    // 9/32 of the full width is 9/16 of the half-axis, close to the 0.5523 with which a cubic
    // curve best approximates a quarter circle.
    const float controlX = float(width - 65) * 9.0f / 32.0f;
    const float controlY = float(height - 65) * 9.0f / 32.0f;
    const float xr = float(right), yb = float(bottom);
    // Each row is start, two control points and end. Neighbouring arcs share an end point and its
    // tangent, so the ring closes without kinks.
    const QV_Vector2 arcs[4][4] = {
        { { inset, centerY }, { inset, centerY - controlY }, { centerX - controlX, inset }, { centerX, inset } },
        { { centerX, inset }, { centerX + controlX, inset }, { xr, centerY - controlY }, { xr, centerY } },
        { { inset, centerY }, { inset, centerY + controlY }, { centerX - controlX, yb }, { centerX, yb } },
        { { centerX, yb }, { centerX + controlX, yb }, { xr, centerY + controlY }, { xr, centerY } },
    };
    for (const auto& arc : arcs)
        graphics.StrokeBezier(arc[0], arc[1], arc[2], arc[3], fLineWidth, fLineWidth, -1.0f, 2.0f);
}

// Going through Save and Load copies whatever the effect keeps in its record, with no copying code
// per effect. The destination must be able to read the source's record.
bool StyleDlog::CopyEffect(K_ShapeStyle& source, K_ShapeStyle& destination)
{
    QV_MemStream stream;
    if (stream.Open(kCopyBufferSize) != 0)
        return false;
    // Set before Save, so that writing and reading use the same version.
    stream.SetVersion(kCopyVersion);
    source.Save(stream);
    // Saving leaves the position behind the record; Load has to start at its beginning.
    stream.Seek(0);
    return destination.Load(stream);
}

void StyleDlog::SetChannelsToCurrentFrame(K_ShapeStyle& effect, KavoDoc* document)
{
    if (!document)
        return;
    const int32_t frame = document->fSelLayer ? document->fSelLayer->CurFrame() : document->fCurFrame;
    for (int32_t i = 0; i < effect.CountChannels(); ++i) {
        // A channel number may yield no channel; it is passed over.
        if (AnimChannel* channel = effect.Channel(i))
            channel->SetCurFrame(frame);
    }
}

int32_t StyleDlog::EditFrame(K_ShapeStyle& effect)
{
    // The first channel speaks for all of them, which holds once SetChannelsToCurrentFrame has put
    // them on one frame.
    AnimChannel* channel = effect.CountChannels() > 0 ? effect.Channel(0) : nullptr;
    return channel ? channel->GetCurFrame() : 0;
}

int32_t StyleDlog::LengthToPixels(float length, const KavoDoc* document)
{
    float pixels = length * FrameHeight(document);
    // Only NaN differs from itself; converting it to an integer would be undefined.
    if (pixels != pixels)
        return 0;
    // Clamped before the cast, because a float beyond int32_t's range, infinity included, has no
    // defined conversion.
    pixels = std::max(std::min(pixels, kMaxShownPixels), -kMaxShownPixels);
    // The cast cuts towards zero, so half a pixel is added away from zero first: 0.1 of 486 is
    // 48.6 and gives 49, -48.6 gives -49.
    return static_cast<int32_t>(pixels > 0.0f ? pixels + 0.5f : pixels - 0.5f);
}

// Undoes LengthToPixels only to the whole pixel: 0.1 at height 486 shows as 49, which comes back
// as about 0.1008.
float StyleDlog::PixelsToLength(float pixels, const KavoDoc* document) { return pixels / FrameHeight(document); }

bool StyleDlog::ValidateInt(QV_TextControl* field, int32_t minimum, int32_t maximum)
{
    if (!field)
        return true;
    const int32_t value = field->IntValue();
    // With a range of 0 to 100, a typed 150 becomes 100 and the answer is false; asking again then
    // gives true.
    if (value < minimum) {
        field->SetValue(minimum);
        return false;
    }
    if (value > maximum) {
        field->SetValue(maximum);
        return false;
    }
    return true;
}

void StyleDlog::AddLabel(QV_LayoutView* layout, const char* key)
{
    layout->AddChild(new QV_StaticText(Localize(key)), QV_View::ALIGN_LEFT);
}

QV_TextControl* StyleDlog::AddNumberField(QV_LayoutView* layout, int32_t kind)
{
    // The layout receives the field; the returned pointer lets the editor read and set it later.
    auto* field = new QV_TextControl(kFieldWidth, "", MSG_STYLE_CHANGED, kind);
    layout->AddChild(field, QV_View::ALIGN_LEFT);
    return field;
}
