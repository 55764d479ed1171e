// CanvasView: drawing, input routing and navigation of the canvas.
#include "app/canvas/canvasview.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "app/mainlayer/mainlayer.h"
#include "framework/core/application/modifierkeys.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_dc.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// A rotation of no more than this many radians counts as none, and the upright frame lines are
// then drawn without smoothing.
constexpr float kNoAngle = 0.000001f;
const rgb_color kFrameColor = {152, 152, 203, 255};
constexpr int32_t kInputDeviceMessage = -1014;
// The touch state of a finger that has left the surface. Such a finger gets no marker and no share
// in the centre, angle and scale of the gesture.
constexpr int32_t kLiftedFinger = 3;

// Builds the numbered keys of a touch message: "X_" and 0 give "X_0". A caller that takes c_str()
// of the result must use it within the same expression, because the string is a temporary.
std::string Indexed(const char* prefix, int32_t index)
{
    return prefix + std::to_string(index);
}

// Document records of the views are kept by id; 0 means a free slot.
int32_t NextViewID()
{
    // Counting starts at 1 and moves on for each view, so an id is not handed on when its view
    // goes away. The atomic keeps ids distinct if views are made on several threads.
    static std::atomic<int32_t> next{1};
    return next++;
}

// Half the width of the document's frame in world units, where half the height is 1: 1920 by 1080
// gives about 1.78. A null document or a height of zero counts as square, which also avoids the
// division by zero.
float Aspect(const KavoDoc* document)
{
    if (!document || document->Height() == 0)
        return 1.0f;
    return static_cast<float>(document->Width()) / static_cast<float>(document->Height());
}

// Multiplies the colour channels, dropping fractions, and keeps alpha: 255 at 0.9 becomes 229. The
// factor has to lie between 0 and 1, since a larger one could pass what a byte holds.
rgb_color Scaled(rgb_color color, float factor)
{
    color.r = static_cast<uint8_t>(color.r * factor);
    color.g = static_cast<uint8_t>(color.g * factor);
    color.b = static_cast<uint8_t>(color.b * factor);
    return color;
}

// Treats both signs alike, 2.5 to 3 and -2.5 to -3, so turning left and turning right snap at the
// same distance.
float RoundHalfAway(float value)
{
    return value < 0.0f ? -std::floor(-value + 0.5f) : std::floor(value + 0.5f);
}

} // namespace

CanvasView::CanvasView(KavoDoc* document, int32_t followFlags, bool showFocusFrame, int32_t left, int32_t top,
                       int32_t right, int32_t bottom)
    : KavoView(document, followFlags, showFocusFrame, left, top, right, bottom)
    , fQualityFlags(KavoGlobals::QualityFlags)
    , fViewID(NextViewID())
{
    // One record serves all mouse events of the view, so its view pointer is set just once, here.
    fMouseEvent.view = this;
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.fViewZoom = 0.9f;
    // The layer is looked up at each call, not kept, so the answer follows whatever layer holds
    // the view at that moment. No layer, or one that is not a MainLayer, counts as space not held.
    fSpaceHeld = [this]() {
        const auto* mainLayer = dynamic_cast<const MainLayer*>(FindLayer());
        return mainLayer && mainLayer->fSpaceDown;
    };
    fPlaying = [this]() {
        const auto* mainLayer = dynamic_cast<const MainLayer*>(FindLayer());
        return mainLayer && mainLayer->fPlaying;
    };
}

CanvasView::~CanvasView() = default;

// Makes this view's record the current one in the document. It has to come before any use of
// fCurView, as in SetOutsideViewAngles, or the values would land in another view's slot.
void CanvasView::SelectView()
{
    if (fDocument)
        fDocument->SetCurrentView(fViewID);
}

// A drag answers 1 even during playback, which alone answers 2; at rest it is 0. DrawMe turns
// level 1 into fast drawing and passes the level on to the layers.
int32_t CanvasView::InteractionLevel() const
{
    if (fToolDrag || fPanDrag || fZoomDrag || fRotateDrag)
        return 1;
    return fPlaying() ? 2 : 0;
}

// The conversion is wrapped in its own BeginDraw and EndDraw because mouse and touch handlers call
// it when no drawing is under way.
QV_Vector2 CanvasView::ToWorld(const QV_Point& pixel)
{
    fGraphics.BeginDraw();
    const QV_Vector2 world = fGraphics.ScreenToWorld(pixel);
    fGraphics.EndDraw();
    return world;
}

// Drawing

void CanvasView::DrawLayers()
{
    fGraphics.SetBezierTolerance(10.0f);
    KavoLayer* current = fDocument->fSelLayer;
    QV_PixelBuffer scratch;
    fScratchImage.GetPixelBuffer(scratch);
    // The pass value tells a layer where it stands relative to the current one. With A, B and C
    // from the bottom and B current, A is drawn with 0, B with 1 and C with 3. A current group is
    // itself still drawn with 0.
    int32_t pass = 0;
    for (int32_t i = 0; i < fDocument->CountLayers(); ++i) {
        KavoLayer* layer = fDocument->LayerByDepth(i);
        if (!layer)
            continue;
        if (layer == current && !layer->IsGroupType())
            pass = 1;
        if (layer->IsVisibleAtFrame(fDocument, false, false, -1))
            layer->Draw(fDocument, &fGraphics, scratch, &pass, current, &fInteractionLevel, nullptr);
        // This stands outside the visibility test, so the layers above a hidden current layer
        // still get 3.
        if (layer == current)
            pass = 3;
    }
}

// Draws the current layer and its outermost parent once more with pass value 2. DrawMe calls it
// after the tracing image and the grid, so that what this pass draws lies on top of them.
void CanvasView::DrawEditingPass()
{
    KavoLayer* current = fDocument->fSelLayer;
    if (!current)
        return;
    QV_PixelBuffer scratch;
    fScratchImage.GetPixelBuffer(scratch);
    KavoLayer* top = current;
    while (top->Parent())
        top = top->Parent();
    for (int32_t i = 0; i < fDocument->CountLayers(); ++i) {
        KavoLayer* layer = fDocument->Layer(i);
        // A current layer without a parent is its own top, so the loop meets it once and draws it
        // once. Visibility is not asked here.
        if (layer != current && layer != top)
            continue;
        int32_t editing = 2;
        layer->Draw(fDocument, &fGraphics, scratch, &editing, current, &fInteractionLevel, nullptr);
    }
}

void CanvasView::DrawStereoPair()
{
    // A copy, because SetTarget below replaces fGraphics.fTarget while the first eye's pixels are
    // still needed for merging and for the way back.
    const QV_PixelBuffer target = fGraphics.fTarget;
    fDocument->fStereoEye = 1;
    DrawLayers();
    // The second eye's image is kept between drawings and allocated again only when the size of
    // the target changes.
    if (fEyeImage.Width() != target.width || fEyeImage.Height() != target.height)
        fEyeImage.Allocate(target.width, target.height, 32);
    QV_PixelBuffer eye;
    fEyeImage.GetPixelBuffer(eye);
    fGraphics.SetTarget(&eye);
    fGraphics.Clear(rgb_color {0, 0, 0, 0});
    fGraphics.BeginDraw();
    fDocument->fStereoEye = 2;
    DrawLayers();
    // Red from the first eye, green and blue from the second (pixels are B, G, R, A).
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* left = target.Row(y);
        const uint8_t* right = eye.Row(y);
        for (int32_t x = 0; x < target.width * 4; x += 4) {
            // Red, at offset 2, stays as the first eye left it. With B, G, R of 10, 20, 30 from
            // the first eye and 40, 50, 60 from the second, the result is 40, 50, 30.
            left[x] = right[x];
            left[x + 1] = right[x + 1];
            left[x + 3] = 255;
        }
    }
    // Back to no particular eye, since the grid, the editing pass and the tool are drawn once,
    // over the merged picture.
    fDocument->fStereoEye = 0;
    fGraphics.SetTarget(&target);
    fGraphics.BeginDraw();
}

void CanvasView::DrawTracingImage()
{
    if (!fTracingOn || fTracingPath.Length() == 0)
        return;
    // Made with the first tracing picture: most views never show one.
    if (!fTracingLayer) {
        auto* tracing = new ImageLayer;
        tracing->SetImmuneToCamera(true);
        tracing->SetTracingImage(true);
        fTracingLayer.reset(tracing);
    }
    if (auto* image = dynamic_cast<ImageLayer*>(fTracingLayer.get())) {
        QV_PixelBuffer picture;
        image->Picture().GetPixelBuffer(picture);
        // A picture whose pixel size differs from the target's is dropped, which makes the test
        // below load it again. This happens when Render changes between the layer's image and the
        // 8-bit private one.
        if (picture.pixels && picture.bytesPerPixel != fGraphics.fTarget.bytesPerPixel)
            image->Picture().Free();
        // An empty picture is the signal to load: SetTracingImage frees the old picture and leaves
        // the rest to this place. As long as a file yields no picture, each drawing tries again.
        if (image->Picture().Width() <= 0) {
            image->SetDocument(fDocument);
            image->SetSourceImage(fTracingPath.Buffer());
            image->SetShape(-1.0f, 2.0f);
        }
    }
    // The test comes after loading, so IsTracingEnabled can find the picture even while the view
    // looks from outside.
    if (fDocument->IsOutsideViewEnabled())
        return;
    QV_PixelBuffer scratch;
    fScratchImage.GetPixelBuffer(scratch);
    const int32_t flags = fGraphics.fDrawing.fQualityFlags;
    // The extra flag bits hold for this one layer; the view's own flags come back right after it.
    fGraphics.fDrawing.fQualityFlags = flags | 0x30;
    // Level 0 goes with the tracing image even during a drag or playback, unlike the document's
    // layers, which get the real level.
    int32_t pass = 4, level = 0;
    fTracingLayer->Draw(fDocument, &fGraphics, scratch, &pass, nullptr, &level, nullptr);
    fGraphics.fDrawing.fQualityFlags = flags;
}

// The grid lies in the plane of the current layer, so without a current layer there is none. The
// test on the half height also guards the division below, as a height of 1 halves to 0.
void CanvasView::DrawGrid()
{
    KavoLayer* current = fDocument->fSelLayer;
    const int32_t halfHeight = fDocument->Height() / 2;
    if (!KavoGlobals::GridOn || !current || halfHeight <= 0)
        return;
    QV_Matrix matrix;
    current->GetFullTransform(fDocument->CurFrame(), matrix, fDocument);
    fGraphics.Push();
    fGraphics.ApplyMatrix(matrix);
    // A tenth darker than the background, so the lines stay faint on whatever colour the user
    // picked.
    rgb_color color = Scaled(KavoGlobals::BackCol, 0.9f);
    fGraphics.SetColor(color);
    const bool smoothing = fGraphics.fSmoothing;
    fGraphics.SetSmoothing(false);
    // Turns the grid size from document pixels into world units, where half the document's height
    // is 1: a size of 54 in a document 1080 high gives 0.1.
    fGraphics.DrawGroundGrid(static_cast<float>(KavoGlobals::GridSize) / static_cast<float>(halfHeight));
    fGraphics.SetSmoothing(smoothing);
    fGraphics.Pop();
}

void CanvasView::DrawCameraGlyph()
{
    // The document's camera seen by this view's own camera: an arrow along its line of sight.
    QV_Matrix outside;
    fDocument->GetOutsideViewMatrix(outside);
    const int32_t frame = fDocument->CurFrame();
    const QV_Vector3 track = fDocument->fCameraTrack.GetValue(frame);
    const QV_Vector2 panTilt = fDocument->fCameraPanTilt.GetValue(frame);
    QV_Matrix camera;
    camera.Translate(track.x, track.y, track.z);
    camera.Rotate(1, panTilt.y + kPi / 2.0f);
    camera.Rotate(2, panTilt.x);
    fGraphics.Push();
    // The outside matrix goes on first and the camera's inside it, so the glyph is placed in the
    // document's space and then seen from outside. The other order would move the glyph with the
    // wrong axes.
    fGraphics.ApplyMatrix(outside);
    fGraphics.Push();
    fGraphics.ApplyMatrix(camera);
    fGraphics.SetColor(kFrameColor);
    fGraphics.SetPenWidth(3.0f);
    fGraphics.SetSmoothing(true);
    // The first three lines make a wedge with its point at -0.1 and a cross bar at 0.08. The other
    // three are the shaft, up to 0.3, and its arrow head.
    const float lines[6][4] = { { -0.1f, 0.0f, 0.1f, 0.1f },  { -0.1f, 0.0f, 0.1f, -0.1f }, { 0.08f, 0.08f, 0.08f, -0.08f },
                                { -0.1f, 0.0f, 0.3f, 0.0f },  { 0.3f, 0.0f, 0.25f, 0.05f },  { 0.3f, 0.0f, 0.25f, -0.05f } };
    for (const auto& line : lines)
        fGraphics.DrawLine(line[0], line[1], line[2], line[3]);
    fGraphics.SetPenWidth(1.0f);
    fGraphics.SetSmoothing(false);
    fGraphics.Pop();
    fGraphics.Pop();
}

// Works in two coordinate systems: the frames are drawn in world units through fGraphics and turn
// with the view, while the masking strips are filled in pixels through the overlay.
void CanvasView::DrawGuides(QV_Graphics& overlay)
{
    const float aspect = Aspect(fDocument);
    const bool rotated = std::fabs(Rotation()) > kNoAngle;
    auto frame = [this](float x, float y) {
        fGraphics.DrawLine(-x, y, x, y);
        fGraphics.DrawLine(-x, -y, x, -y);
        fGraphics.DrawLine(-x, y, -x, -y);
        fGraphics.DrawLine(x, y, x, -y);
    };
    if (KavoGlobals::NTSCSafe) {
        fGraphics.SetSmoothing(rotated);
        fGraphics.SetColor(KavoGlobals::InacCol);
        fGraphics.SetPenWidth(1.0f);
        // The two inner frames take 90 and 80 percent of the picture, so at an aspect of 1.5 they
        // reach 1.35 and 1.2 to each side.
        frame(0.9f * aspect, 0.9f);
        frame(0.8f * aspect, 0.8f);
        fGraphics.SetSmoothing(false);
    }
    if (KavoGlobals::HideOffscreen) {
        QV_Point leftEdge, rightEdge, topEdge, bottomEdge;
        fGraphics.WorldToScreen(QV_Vector2(-aspect, 0.0f), leftEdge);
        fGraphics.WorldToScreen(QV_Vector2(aspect, 0.0f), rightEdge);
        fGraphics.WorldToScreen(QV_Vector2(0.0f, 1.0f), topEdge);
        fGraphics.WorldToScreen(QV_Vector2(0.0f, -1.0f), bottomEdge);
        const int32_t w = overlay.Width(), h = overlay.Height();
        const int32_t left = leftEdge.x, right = rightEdge.x, top = topEdge.y, bottom = bottomEdge.y;
        overlay.SetColor(InterfaceColor(IC_TAB_BACKGROUND));
        // Left and right strips run the full height, and the top and bottom ones fill what is left
        // between them. World y points up and pixel y down, so the edge at y = 1 gives the upper
        // strip.
        overlay.FillRect(0, 0, left, h - 1);
        overlay.FillRect(right, 0, w - 1, h - 1);
        overlay.FillRect(left, 0, right, top);
        overlay.FillRect(left, bottom, right, h - 1);
    }
    // The frame comes after the strips, which would otherwise cover the outer part of its
    // three-pixel line.
    fGraphics.SetSmoothing(rotated);
    fGraphics.SetColor(kFrameColor);
    fGraphics.SetPenWidth(3.0f);
    frame(aspect, 1.0f);
    fGraphics.SetPenWidth(1.0f);
    fGraphics.SetSmoothing(false);
}

void CanvasView::DrawBorders(QV_Graphics& overlay)
{
    // The rectangle's right and bottom edges are part of it, hence the minus one: a target 100
    // wide has its last column at 99.
    const QV_Rect bounds(0, 0, overlay.Width() - 1, overlay.Height() - 1);
    auto twoPixels = [&overlay, &bounds]() {
        overlay.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        overlay.FrameRect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    };
    if (KavoGlobals::MarkZero && fDocument->CurFrame() == 0) {
        overlay.SetColor(220, 64, 64, 255);
        overlay.SetSmoothing(false);
        twoPixels();
    }
    if (IsFocused() && fShowFocusFrame) {
        // A target with fewer than four bytes per pixel gets a plain frame in a darkened
        // background colour instead of the soft shadow.
        if (overlay.fTarget.bytesPerPixel < 4) {
            overlay.SetColor(Scaled(KavoGlobals::BackCol, 0.7f));
            twoPixels();
        } else {
            DrawSoftShadowFrame(overlay.fTarget, bounds.left, bounds.top, bounds.right, bounds.bottom);
        }
    }
}

// Draws from the positions that CompleteTouches wrote into fInputMessage. The message stays until
// the next one replaces it, so redraws with another cause show the markers too.
void CanvasView::DrawTouchMarkers(QV_Graphics& overlay)
{
    int32_t count = 0;
    if (!fInputMessage.FindInt("FingerCount", count) || count <= 0)
        return;
    rgb_color color = KavoGlobals::SelCol;
    color.a = 128;
    overlay.SetColor(color);
    overlay.SetSmoothing(true);
    overlay.SetBezierTolerance(2.0f);
    for (int32_t i = 0; i < count; ++i) {
        int32_t state = 0;
        fInputMessage.FindInt(Indexed("TouchState_", i).c_str(), state);
        const std::string name = Indexed("Mouse_", i);
        // The position key is missing for a finger whose coordinates did not arrive, and drawing
        // it anyway would put a marker in a made-up place.
        if (state == kLiftedFinger || !fInputMessage.HasKey(name.c_str()))
            continue;
        const QV_Point p = fInputMessage.GetPoint(name.c_str());
        overlay.FillOval(p.x - 16, p.y - 16, p.x + 16, p.y + 16);
    }
    overlay.SetSmoothing(false);
}

namespace {

// While a render thread draws the document the canvas keeps the picture it has.
bool DocumentRendering(const CanvasView& view)
{
    // A view that sits in no MainLayer counts as not rendering and draws as usual.
    const auto* layer = dynamic_cast<const MainLayer*>(view.FindLayer());
    return layer && layer->DocumentRendering();
}

} // namespace

// Builds the picture from bottom to top: layers, tracing image, grid, editing pass, tool, then
// camera glyph or guides, touch markers and borders. The order decides what covers what. Refresh
// at the end brings the result to the window, so callers change their state first and then just
// call this method.
void CanvasView::DrawMe()
{
    if (DocumentRendering(*this))
        return;
    ++fRedraws;
    if (!fDocument || !fGraphics.HasTarget())
        return;
    QV_Graphics overlay;
    // A second drawing object on the same pixels, used for everything measured in pixels. The pan,
    // zoom and rotation held by fGraphics do not reach it.
    overlay.SetTarget(&fGraphics.fTarget);
    overlay.BeginDraw();

    fInteractionLevel = InteractionLevel();
    const int32_t width = fGraphics.Width(), height = fGraphics.Height();
    // The layers receive this image as scratch space, so it has to match the target's size before
    // the first of them is drawn.
    if (fScratchImage.Width() != width || fScratchImage.Height() != height)
        fScratchImage.Allocate(width, height, 32);
    // The drawing's own switches, not the process-wide preference, carry the view's quality.
    SavedSwitches savedSwitches(fGraphics.fDrawing);
    fGraphics.fDrawing.fQualityFlags = fQualityFlags;
    fGraphics.fDrawing.fFastDrawing = fInteractionLevel == 1;

    // Stereo starts from transparent black, the same clear that DrawStereoPair gives the second
    // eye, so both halves are built on equal ground.
    fGraphics.Clear(fStereoOn && IsStereoEnabled() && !fDocument->IsOutsideViewEnabled() ? rgb_color {0, 0, 0, 0}
                                                                                        : KavoGlobals::BackCol);
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.BeginDraw();
    SelectView();
    const bool stereo = fStereoOn && !fDocument->IsOutsideViewEnabled() && IsStereoEnabled();
    if (stereo) {
        DrawStereoPair();
    } else {
        fDocument->fStereoEye = 0;
        DrawLayers();
    }
    DrawTracingImage();
    DrawGrid();
    DrawEditingPass();

    if (fDocument->fSelLayer && fTool) {
        const bool smoothing = fGraphics.fSmoothing;
        ScriptInterface scriptInterface(fDocument, this);
        fTool->DrawMe(&scriptInterface, this);
        fGraphics.SetSmoothing(smoothing);
    }
    fGraphics.SetSmoothing(false);
    // The guides describe the document's own camera frame. Seen from outside, the camera itself is
    // shown in their place.
    if (fDocument->IsOutsideViewEnabled())
        DrawCameraGlyph();
    else
        DrawGuides(overlay);
    DrawTouchMarkers(overlay);
    fGraphics.EndDraw();
    DrawBorders(overlay);
    Refresh();
}

// Chooses the target for the drawings that follow, then draws. While the document is being
// rendered the layer image counts as missing, so targets and pixels stay as they are and only the
// base class does its part.
void CanvasView::Render()
{
    const QV_PixelBuffer* layerImage = DocumentRendering(*this) ? nullptr : LayerImage();
    if (layerImage) {
        fGraphics.SetTarget(layerImage);
        fGraphics.SetColor(192, 192, 192, 255);
        fGraphics.FillRect(0, 0, layerImage->width - 1, layerImage->height - 1);
        // Dropping the private image first makes PaintsItself answer false, unless the flag just
        // below asks for a new one.
        fOwnImage.Free();
        // The screen is 32-bit; the private image serves only when the flags ask for it.
        if (KavoGlobals::QualityFlags & 1) {
            fOwnImage.Allocate(Width(), Height(), 8);
            QV_PixelBuffer own;
            fOwnImage.GetPixelBuffer(own);
            fGraphics.SetTarget(&own);
        }
        fGraphics.Clear(KavoGlobals::BackCol);
        // The first framing waits until here because the zoom is worked out from the target's
        // size. ResetView ends in DrawMe, so that branch needs no drawing of its own.
        if (fFirstRender) {
            fFirstRender = false;
            ResetView(2);
        } else {
            DrawMe();
        }
    }
    QV_View::Render();
}

// True while the private 8-bit image exists. Its pixels are not in the layer's image, so Refresh
// has to carry them to the window itself.
bool CanvasView::PaintsItself()
{
    return fOwnImage.Width() > 0 && fOwnImage.Height() > 0;
}

void CanvasView::Invalidate()
{
    Refresh();
}

void CanvasView::Refresh()
{
    if (!PaintsItself()) {
        // The qualified call matters: the view's own Invalidate leads back to Refresh and would
        // recurse without end.
        QV_View::Invalidate();
        return;
    }
    QV_Wnd* window = Window();
    QV_Layer* layer = FindLayer();
    if (!window || !layer)
        return;
    QV_DC* dc = window->CreateDC(layer);
    if (!dc)
        return;
    const QV_Rect rect = RectToWindow(Bounds());
    dc->SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
    // The window's image is 32-bit: the private image's indices go through the palette.
    QV_PixelBuffer own, shown;
    fOwnImage.GetPixelBuffer(own);
    if (fShownImage.Width() != own.width || fShownImage.Height() != own.height)
        fShownImage.Allocate(own.width, own.height, 32);
    fShownImage.GetPixelBuffer(shown);
    const uint32_t* colors = DefaultPalette().Colors();
    // Each byte of the private image is an index into the palette's colours. Without a colour
    // table the loop does not run at all.
    for (int32_t y = 0; y < own.height && colors; ++y) {
        const uint8_t* from = own.Row(y);
        auto* to = reinterpret_cast<uint32_t*>(shown.Row(y));
        for (int32_t x = 0; x < own.width; ++x)
            to[x] = colors[from[x]];
    }
    dc->CopyPixels(shown, rect.left, rect.top);
    // The drawing context belongs to this method once CreateDC has returned it.
    delete dc;
}

// Switches

bool CanvasView::IsTracingEnabled()
{
    // Tells whether a picture is loaded, not whether it is shown: TurnTracingOn(false) leaves the
    // answer as it was, and after SetTracingImage it depends on the next successful load.
    auto* image = dynamic_cast<ImageLayer*>(fTracingLayer.get());
    return image && image->Picture().Width() > 0;
}

void CanvasView::SetTracingImage(const char* path)
{
    // The next drawing loads the new file.
    if (auto* image = dynamic_cast<ImageLayer*>(fTracingLayer.get()))
        image->Picture().Free();
    fTracingOn = true;
    // A null path is stored as an empty one, which DrawTracingImage takes as nothing to show.
    fTracingPath = path ? path : "";
    DrawMe();
}

void CanvasView::TurnTracingOn(bool on)
{
    fTracingOn = on;
    DrawMe();
}

bool CanvasView::IsStereoEnabled() const
{
    // With a separation this close to zero both eyes would see the same picture.
    return fDocument && fDocument->StereoSeparation() >= 0.000001f;
}

void CanvasView::TurnStereoOn(bool on)
{
    // Stereo cannot be switched on without a separation. DrawMe asks again each time, because the
    // separation can change later while the switch stays on.
    fStereoOn = on && IsStereoEnabled();
    DrawMe();
}

// Conversion and framing

QV_Vector2 CanvasView::Point2Vec(const QV_Point& point, const QV_Matrix* matrix)
{
    const QV_Vector2 world = ToWorld(point);
    QV_Matrix layerMatrix;
    if (matrix)
        layerMatrix = *matrix;
    else if (fDocument && fDocument->fSelLayer)
        fDocument->fSelLayer->GetFullTransform(fDocument->CurFrame(), layerMatrix, fDocument);
    // Without 3D the layer lies in the view's plane, so undoing its transform is enough.
    if (!fDocument || !fDocument->Allow3D()) {
        QV_Matrix inverse = layerMatrix;
        if (!inverse.Invert())
            return world;
        QV_Vector2 result = world;
        inverse.Transform(result);
        return result;
    }
    // Three nearby points of the layer, carried into the world, span its plane. The cross product
    // of the two edges from p0 is the plane's normal.
    QV_Vector3 p0(0.0f, 0.0f, 0.0f), p1(0.01f, 0.0f, 0.0f), p2(0.0f, 0.01f, 0.0f);
    layerMatrix.TransformHomo(p0);
    layerMatrix.TransformHomo(p1);
    layerMatrix.TransformHomo(p2);
    const QV_Vector3 a = p1 - p0, b = p2 - p0;
    QV_Vector3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (length > 0.0f)
        normal = QV_Vector3(normal.x / length, normal.y / length, normal.z / length);
    // A plane seen edge on has no point behind the pixel: keep the plane's own depth.
    float z = p0.z;
    if (std::fabs(normal.z) > 1e-6f)
        z = (normal.x * p0.x + normal.y * p0.y + normal.z * p0.z - normal.x * world.x - normal.y * world.y) / normal.z;
    QV_Matrix inverse = layerMatrix;
    if (!inverse.Invert())
        return world;
    QV_Vector4 q = {world.x, world.y, z, 1.0f};
    inverse.TransformVector4(q);
    // Keeps the division below from meeting zero; negative values are raised to the same small
    // number.
    if (q.w < 0.000001f)
        q.w = 0.000001f;
    return QV_Vector2(q.x / q.w, q.y / q.w);
}

// Frames the view's contents: mode 2 takes the camera frame, mode 0 the whole current layer and
// mode 1 its selected points. It fills a box in world units, centres the view on it and picks the
// zoom that fits it.
void CanvasView::ResetView(int32_t mode)
{
    SelectView();
    if (fDocument)
        fDocument->SetOutsideView(false);
    // The rotation goes first, because the box is measured along the upright axes and would not
    // fit a turned view.
    SetRotation(0.0f);
    const float aspect = Aspect(fDocument);
    float minX = -aspect, maxX = aspect, minY = -1.0f, maxY = 1.0f;
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    // Without a current layer the camera frame is framed.
    if (mode < 2 && layer) {
        QV_Matrix matrix;
        layer->GetFullTransform(fDocument->CurFrame(), matrix, fDocument);
        if (layer->LayerType() == LT_VECTOR) {
            K_Mesh* mesh = &static_cast<MeshLayer*>(layer)->Mesh();
            if (mesh->GetNumPoints() >= 2) {
                // Mode 1 tries the selected points and falls back to all points when fewer than
                // two are selected. Mode 0 starts with all of them. If neither pass finds two
                // points, the box stays the camera frame.
                for (int32_t pass = mode; pass >= 0; --pass) {
                    float x0 = 1000000.0f, y0 = 1000000.0f, x1 = -1000000.0f, y1 = -1000000.0f;
                    int32_t used = 0;
                    for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
                        const K_Point* point = mesh->GetPoint(i);
                        if (pass == 1 && !point->fSelected)
                            continue;
                        QV_Vector2 p = point->fPos;
                        matrix.Transform(p);
                        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                        ++used;
                    }
                    if (used >= 2) {
                        minX = x0, maxX = x1, minY = y0, maxY = y1;
                        break;
                    }
                }
            }
        } else {
            QV_Vector2 origin = layer->Origin();
            matrix.Transform(origin);
            // A layer of another type is framed by a box the size of the camera frame around its
            // origin.
            minX = origin.x - aspect, maxX = origin.x + aspect, minY = origin.y - 1.0f, maxY = origin.y + 1.0f;
        }
    }
    // The pan is the box's centre with its sign turned: x from 1 to 3 gives -2, and below, 3 - 2
    // leaves a half width of 1.
    const QV_Vector2 pan(-(minX + maxX) / 2.0f, -(minY + maxY) / 2.0f);
    SetPan(pan);
    const float halfWidth = maxX + pan.x, halfHeight = maxY + pan.y;
    const float targetWidth = static_cast<float>(fGraphics.HasTarget() ? fGraphics.Width() : Width());
    const float targetHeight = static_cast<float>(fGraphics.HasTarget() ? fGraphics.Height() : Height());
    // Points on one vertical or horizontal line give a box without width or height, which would
    // divide by zero.
    if (halfWidth == 0.0f || halfHeight == 0.0f || targetHeight == 0.0f)
        SetZoom(0.9f);
    else
        SetZoom(std::max(kMinZoom, 0.9f * std::min((targetWidth / targetHeight) / halfWidth, 1.0f / halfHeight)));
    DrawMe();
}

void CanvasView::SetOutsideViewAngles(float pitch, float yaw)
{
    SelectView();
    if (!fDocument)
        return;
    fDocument->SetOutsideView(false);
    fDocument->SetOutsideView(true);
    SetPan(QV_Vector2(0.0f, 0.0f));
    SetZoom(1.0f);
    // Written once the outside view is on and SelectView has made fCurView this view's slot. Pan
    // and zoom were set to neutral values, so they add nothing to the angles.
    fDocument->fOutsideTilt[fDocument->fCurView] = pitch;
    fDocument->fOutsidePan[fDocument->fCurView] = yaw;
    DrawMe();
}

// Navigation

void CanvasView::PanDown(const QV_Point& point)
{
    fDragStart = fDragLast = point;
    // The first two saved values hold the pan and the third holds the zoom or the rotation,
    // depending on the drag. They serve touch gestures as well.
    fDragSaved[0] = Pan().x;
    fDragSaved[1] = Pan().y;
}

void CanvasView::PanMoved(const QV_Point& point)
{
    fDragLast = point;
    // Both points go through the same transform, so the present pan drops out of the difference.
    // Measuring from the start of the drag rather than step by step keeps rounding from adding up.
    const QV_Vector2 moved = ToWorld(point) - ToWorld(fDragStart);
    SetPan(QV_Vector2(fDragSaved[0] + moved.x, fDragSaved[1] + moved.y));
    DrawMe();
}

void CanvasView::ZoomDown(const QV_Point& point)
{
    fDragSaved[2] = Zoom();
    fDragStart = fDragLast = point;
}

void CanvasView::ZoomMoved(const QV_Point& point)
{
    if (KavoGlobals::ZoomBox) {
        // The outline is drawn at its old place to take it away, then at the new one. That is why
        // fDragLast may change only between the two calls.
        fGraphics.SelectionRect(fDragStart.x, fDragStart.y, fDragLast.x, fDragLast.y, false);
        fDragLast = point;
        fGraphics.SelectionRect(fDragStart.x, fDragStart.y, fDragLast.x, fDragLast.y, false);
        Refresh();
        return;
    }
    fDragLast = point;
    const float distance = static_cast<float>(point.x - fDragStart.x);
    const float width = static_cast<float>(fGraphics.HasTarget() ? fGraphics.Width() : Width());
    // Dragging right grows the zoom twice as fast as dragging left shrinks it. In a view 800 wide,
    // 200 pixels to the right give 1.75 and 200 to the left give 0.625, both times the zoom saved
    // at the press.
    const float factor = distance > 0.0f ? 1.0f + distance * 3.0f / width : 1.0f + distance * 1.5f / width;
    SetZoom(std::max(kMinZoom, fDragSaved[2] * factor));
    DrawMe();
}

void CanvasView::ZoomUp(const QV_Point&)
{
    // Outside box mode ZoomMoved has already set the zoom, so the release has nothing to add.
    if (!KavoGlobals::ZoomBox)
        return;
    const QV_Vector2 a = ToWorld(fDragStart), b = ToWorld(fDragLast);
    SetPan(QV_Vector2(-(a.x + b.x) / 2.0f, -(a.y + b.y) / 2.0f));
    const float size = std::hypot(b.x - a.x, b.y - a.y);
    // The box's diagonal is fitted to the two units that the view shows in height at zoom 1: a
    // diagonal of 0.5 gives 4. A click without a drag has size 0 and takes the largest box zoom.
    SetZoom(size > 0.0f ? std::clamp(2.0f / size, kMinZoom, kMaxBoxZoom) : kMaxBoxZoom);
}

void CanvasView::RotateDown(const QV_Point& point)
{
    fDragSaved[2] = Rotation();
    fDragStart = fDragLast = point;
}

void CanvasView::RotateMoved(const QV_Point& point)
{
    // The world point in the middle of the view is the pan with its signs turned, and the view
    // rotates about it.
    const QV_Vector2 centre(-Pan().x, -Pan().y);
    const QV_Vector2 a = ToWorld(fDragLast) - centre, b = ToWorld(point) - centre;
    fDragLast = point;
    // The signed angle from a to b, from cross and dot product: from (1, 0) to (0, 1) it is a
    // quarter turn. Measuring step by step lets the sum pass a half turn without a jump.
    const float delta = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    // The sum is kept unsnapped. With Shift, 0.5 radians show as 0.785, yet small moves still
    // count and letting go of Shift returns to the true angle.
    fDragSaved[2] += delta;
    float rotation = fDragSaved[2];
    if (fModifiers & kShift)
        rotation = RoundHalfAway(rotation / (kPi / 4.0f)) * (kPi / 4.0f);
    SetRotation(rotation);
    DrawMe();
}

// Input

void CanvasView::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kInputDeviceMessage) {
        QV_View::HandleMessage(message);
        return;
    }
    const char* device = nullptr;
    if (!message->GetString("DeviceType", device) || std::string(device) != "Wacom Multitouch")
        return;
    // The copy lets CompleteTouches add its own keys, and it outlives the call for
    // DrawTouchMarkers.
    fInputMessage.CopyFrom(*message);
    CompleteTouches();
    if (fTool && fDocument && !fSpaceHeld()) {
        InputDeviceEvent record;
        record.view = this;
        record.inputData = &fInputMessage;
        const int keys = GetModifierKeys();
        record.shiftKey = (keys & kShift) != 0;
        record.ctrlKey = (keys & kCtrl) != 0;
        record.altKey = (keys & kAlt) != 0;
        ScriptInterface scriptInterface(fDocument, this);
        if (fTool->OnInputDeviceEvent(&scriptInterface, &record)) {
            DrawMe();
            return;
        }
    }
    NavigateByTouch();
}

// Adds what tools and navigation need to the raw message: each finger's pixel and layer position,
// then centre, angle and scale of the whole gesture. NavigateByTouch reads these results, so this
// has to run before it.
void CanvasView::CompleteTouches()
{
    QV_Message& touches = fInputMessage;
    int32_t count = 0, touching = 0;
    int64_t sumX = 0, sumY = 0;
    int32_t minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    QV_Point fingers[2];
    int32_t found = 0;
    if (touches.FindInt("FingerCount", count)) {
        touches.FindInt("FingersTouching", touching);
        const float width = static_cast<float>(Width()), height = static_cast<float>(Height());
        for (int32_t i = 0; i < count; ++i) {
            float x = 0.0f, y = 0.0f;
            // A finger without its place is left out rather than given another finger's.
            if (!touches.FindFloat(Indexed("X_", i).c_str(), x) || !touches.FindFloat(Indexed("Y_", i).c_str(), y))
                continue;
            // Coordinates arrive as fractions of the view: 0.25 in a view 800 wide is pixel 200.
            const QV_Point point(static_cast<int32_t>(RoundHalfAway(x * width)),
                                 static_cast<int32_t>(RoundHalfAway(y * height)));
            int32_t state = 0;
            touches.FindInt(Indexed("TouchState_", i).c_str(), state);
            touches.Set(Indexed("Mouse_", i).c_str(), point);
            touches.Set(Indexed("Vec_", i).c_str(), Point2Vec(point));
            // A lifted finger keeps its positions in the message for the tool but does not count
            // in the gesture.
            if (state == kLiftedFinger)
                continue;
            sumX += point.x, sumY += point.y;
            minX = std::min(minX, point.x), maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y), maxY = std::max(maxY, point.y);
            if (found < 2)
                fingers[found++] = point;
        }
    }
    QV_Point centre(0, 0);
    float angle = 0.0f, scale = 0.0f;
    if (touching > 0)
        centre = QV_Point(static_cast<int32_t>(sumX / touching), static_cast<int32_t>(sumY / touching));
    if (touching > 1 && found == 2) {
        // The y difference is taken the other way round because pixel y grows downwards. A second
        // finger straight above the first gives a positive quarter turn.
        angle = std::atan2(static_cast<float>(fingers[0].y - fingers[1].y), static_cast<float>(fingers[1].x - fingers[0].x));
        const int32_t sideX = maxX - minX, sideY = maxY - minY;
        // The smaller plus the larger side, halved, is the mean of the two: fingers spread over
        // 300 by 100 pixels give 200.
        scale = static_cast<float>(std::min(sideX, sideY) + std::max(sideX, sideY)) / 2.0f;
    }
    // The four results are written even when no finger touches, as zeros, so that nothing from an
    // earlier gesture is taken for current.
    touches.Set("MultitouchCenterPoint", centre);
    touches.Set("MultitouchCenterVector", Point2Vec(centre));
    touches.Set("MultitouchAngle", angle);
    touches.Set("MultitouchScale", scale);
}

void CanvasView::NavigateByTouch()
{
    bool fingerChange = false;
    fInputMessage.GetBool("FingerChange", fingerChange);
    int32_t touching = 0;
    fInputMessage.FindInt("FingersTouching", touching);
    const QV_Point centre = fInputMessage.GetPoint("MultitouchCenterPoint");
    const float angle = fInputMessage.GetFloat("MultitouchAngle");
    const float scale = fInputMessage.GetFloat("MultitouchScale");
    // When a finger is added or lifted, centre, angle and scale jump. Taking new starting values
    // at that moment, without moving the view, keeps the picture still.
    if (fingerChange) {
        fTouchAngle0 = angle;
        fTouchRotation0 = Rotation();
        fDragStart = centre;
        fTouchScale0 = scale;
        fTouchZoom0 = Zoom();
        fDragSaved[0] = Pan().x;
        fDragSaved[1] = Pan().y;
    } else if (touching > 0) {
        fDragLast = centre;
        const QV_Vector2 moved = ToWorld(fDragLast) - ToWorld(fDragStart);
        SetPan(QV_Vector2(fDragSaved[0] + moved.x, fDragSaved[1] + moved.y));
        if (touching > 1) {
            // Fingers that met at the last change give no spread to scale by.
            if (std::fabs(fTouchScale0) > 0.0001f)
                SetZoom(std::max(kMinZoom, scale / fTouchScale0 * fTouchZoom0));
            SetRotation(angle - fTouchAngle0 + fTouchRotation0);
        }
    }
    DrawMe();
}

void CanvasView::FillRecord(int32_t x, int32_t y, int32_t modifiers, const QV_Message* event, bool press)
{
    fMouseEvent.pt = QV_Point(x, y);
    fMouseEvent.vec = Point2Vec(fMouseEvent.pt);
    // The starting point changes only on a press, so the moves and the release that follow still
    // report where the drag began.
    if (press) {
        fMouseEvent.startPt = fMouseEvent.pt;
        fMouseEvent.startVec = fMouseEvent.vec;
    }
    fMouseEvent.shiftKey = (modifiers & kShift) != 0;
    fMouseEvent.ctrlKey = (modifiers & kCtrl) != 0;
    fMouseEvent.altKey = (modifiers & kAlt) != 0;
    float pressure = 0.0f;
    // An event without a pressure value, or no event at all, reports 0.
    fMouseEvent.penPressure = event && event->FindFloat("pressure", pressure) ? pressure : 0.0f;
}

void CanvasView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // Kept for MouseUp, which compares them with the state after the drag to decide which change
    // messages to send.
    fSavedLayer = fDocument ? fDocument->fSelLayer : nullptr;
    fSavedFrame = fDocument ? fDocument->CurFrame() : 0;
    SelectView();
    fModifiers = modifiers;
    const QV_Point point(x, y);
    if (button == kRightButton || fSpaceHeld()) {
        // The first matching key wins, so Shift with Ctrl zooms. Snapping a rotation therefore
        // takes a Shift pressed after the Ctrl drag has begun, which RotateMoved sees through
        // fModifiers.
        if (modifiers & kShift) {
            fZoomDrag = true;
            ZoomDown(point);
        } else if (modifiers & kCtrl) {
            fRotateDrag = true;
            RotateDown(point);
        } else if (modifiers & kAlt) {
            SelectLayerAt(point);
        } else {
            fPanDrag = true;
            PanDown(point);
        }
        return;
    }
    // Set even without a tool or a document, so the matching release in MouseUp always finds a
    // drag to end.
    fToolDrag = true;
    if (fTool && fDocument) {
        FillRecord(x, y, modifiers, event, true);
        ScriptInterface scriptInterface(fDocument, this);
        fTool->OnMouseDown(&scriptInterface, &fMouseEvent);
    }
}

void CanvasView::SelectLayerAt(const QV_Point& point)
{
    if (!fDocument)
        return;
    KavoLayer* hit = PickGlobalLayer(point, 3);
    if (!hit)
        return;
    ScriptInterface scriptInterface(fDocument, this);
    // The secondary selection belongs to the old current layer, so it is cleared before the new
    // one is set.
    fDocument->ClearSecondarySelection();
    fDocument->SetSelLayer(hit);
    scriptInterface.ShowLayerInLayersPalette(hit);
    DrawMe();
    if (QV_Wnd* window = Window())
        window->SendWhat(1006);
}

void CanvasView::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    SelectView();
    fModifiers = modifiers;
    const QV_Point point(x, y);
    if (fPanDrag) {
        PanMoved(point);
    } else if (fZoomDrag) {
        ZoomMoved(point);
    } else if (fRotateDrag) {
        RotateMoved(point);
    } else if (fTool && fDocument && (fToolDrag || fTool->fNonDragMouseMove)) {
        FillRecord(x, y, modifiers, event, false);
        ScriptInterface scriptInterface(fDocument, this);
        fTool->OnMouseMoved(&scriptInterface, &fMouseEvent);
    }
}

void CanvasView::MouseUp(int32_t x, int32_t y, int32_t, int32_t modifiers, QV_Message* event)
{
    SelectView();
    fModifiers = modifiers;
    if (fPanDrag || fZoomDrag || fRotateDrag) {
        // ZoomUp finishes the box zoom, so it runs before the common DrawMe below shows the
        // result.
        if (fZoomDrag)
            ZoomUp(QV_Point(x, y));
        fPanDrag = fZoomDrag = fRotateDrag = false;
    } else if (fToolDrag) {
        // Cleared before the tool is called, so a drawing that the tool starts from here no longer
        // counts as part of the drag.
        fToolDrag = false;
        if (fTool && fDocument) {
            FillRecord(x, y, modifiers, event, false);
            {
                ScriptInterface scriptInterface(fDocument, this);
                fTool->OnMouseUp(&scriptInterface, &fMouseEvent);
            }
            // Sent after the inner block has ended and the script interface is gone.
            SendWhat(1002);
            SendWhat(1000);
        }
    }
    // With all drag flags down, this replaces the fast drawing of the drag by one at the view's
    // normal quality.
    DrawMe();
    if (!fDocument)
        return;
    // Also true after SelectLayerAt picked another layer on the press, since the old one was saved
    // before the pick.
    if (fDocument->fSelLayer != fSavedLayer) {
        if (QV_Wnd* window = Window())
            window->SendWhat(1005);
    }
    if (fDocument->CurFrame() != fSavedFrame) {
        if (QV_Layer* layer = FindLayer())
            layer->SendWhat(1004);
    }
}

void CanvasView::MouseWheel(float distance, int32_t, int32_t, int32_t, QV_Message*)
{
    // One step of 1 multiplies the zoom by 0.8 and one of -1 by 1.2. From 5 upwards the factor is
    // zero or negative, and the lower limit takes over.
    SetZoom(std::max(kMinZoom, Zoom() * (1.0f - 0.2f * distance)));
    DrawMe();
}
