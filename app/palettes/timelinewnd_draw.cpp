// TimelineWnd: the palette's frame, the ruler, the key area with its grid and shading, the
// current-frame line and the row-icon column.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/palettes/timelinedrawing.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"

using timelinedraw::Mix;
using timelinedraw::Shade;

namespace {

const rgb_color kRed{ 255, 0, 0, 255 };
const rgb_color kStartGreen{ 0, 128, 0, 255 };
const rgb_color kEndRed{ 128, 0, 0, 255 };

void FillColumn(QV_Graphics& graphics, const rgb_color& color, int32_t x, int32_t top, int32_t bottom)
{
    graphics.SetColor(color);
    graphics.FillRect(x, top, x, bottom);
}

void FillRow(QV_Graphics& graphics, const rgb_color& color, int32_t left, int32_t right, int32_t y)
{
    graphics.SetColor(color);
    graphics.FillRect(left, y, right, y);
}

} // namespace

// With 8 pixels per frame and first visible frame 10, frame 10 lands on 36 and frame 12 on 52. The
// sum is made in 64 bits and clamped to a quarter of the int32 range, so that callers can still
// add or subtract widths without overflow.
int32_t TimelineWnd::FrameX(int32_t frame, int32_t first) const
{
    const int64_t x = kRulerLeft + (static_cast<int64_t>(frame) - first + 1) * fPixelsPerFrame;
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN / 4, INT32_MAX / 4));
}

// The background goes down first, then the children, then the timeline itself. Without a document
// Repaint returns at once, so the empty ruler is drawn here instead.
void TimelineWnd::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (graphics) {
        const int32_t bottom = Height() - 1;
        graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
        graphics->FillRect(0, 0, Width() - 1, bottom);
        FillColumn(*graphics, InterfaceColor(IC_WIDGET_OUTLINE), 27, 0, bottom);
        FillColumn(*graphics, InterfaceColor(IC_WIDGET_SHADOW), 26, 0, bottom);
        if (!fDocument) {
            const int32_t top = fButtonBarHeight;
            const int32_t rulerBottom = fButtonBarHeight + fRulerHeight - 1;
            graphics->DrawBevelBox(0.0f, true, InterfaceColor(IC_BUTTON_GRADIENT1), InterfaceColor(IC_BUTTON_GRADIENT2),
                                   kRulerLeft, top, KeyAreaRight(), rulerBottom);
            FillRow(*graphics, InterfaceColor(IC_WIDGET_SHADOW), kRulerLeft, KeyAreaRight(), top);
            FillRow(*graphics, InterfaceColor(IC_WIDGET_SHADOW), kRulerLeft, KeyAreaRight(), rulerBottom);
        }
    }
    PalettePanel::Render();
    if (fDocument) {
        UpdateScrollBars();
        Repaint(false);
    }
}

// A full repaint draws everything. A partial one after a step forwards clips the ruler to a band
// and moves the line; after a step backwards it redraws ruler and key area whole but leaves the
// row icons; with the frame unchanged it redraws just the ruler and the line.
void TimelineWnd::Repaint(bool partial)
{
    ++fRepaints;
    if (!fDocument)
        return;
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    QV_Graphics::StateSaver saver(*graphics);
    int32_t first = 0;
    int32_t last = 0;
    VisibleFrames(first, last);
    const bool band = partial && fShownFrame > fPreviousFrame;
    const bool keyArea = !partial || fShownFrame < fPreviousFrame;
    const int32_t rulerBottom = fButtonBarHeight + fRulerHeight - 1;
    QV_Rect allowed = Bounds();
    if (band) {
        // The current-frame marker reaches 4 pixels to either side of its column. At 1 or 2 pixels
        // per frame a margin of one frame would cut it, so 3 more are added.
        const int32_t widen = fPixelsPerFrame < 3 ? 3 : 0;
        // With 8 pixels per frame and first frame 0, a step from 10 to 11 gives a band from x 108
        // to 132. It starts 4 pixels above the ruler's last row because that is where the marker's
        // top row lies.
        allowed = QV_Rect(FrameX(fPreviousFrame, first) - fPixelsPerFrame - widen, rulerBottom - 4,
                          FrameX(fShownFrame, first) + fPixelsPerFrame + widen, KeyAreaBottom());
        graphics->SetClipRect(allowed.left, allowed.top, allowed.right, allowed.bottom);
    }
    DrawRuler(*graphics, first, last, allowed);
    if (keyArea) {
        // DrawRuler leaves its own clip in place, so it has to go before the key area is painted.
        graphics->ResetClipRect();
        DrawKeyArea(*graphics, first, last);
        graphics->SetClipRect(kRulerLeft, FirstRowTop(), KeyAreaRight(), KeyAreaBottom());
        if (fViewMode == VIEW_CHANNELS)
            DrawChannelRows(*graphics, first, last);
        else
            DrawSequencer(*graphics, first, last);
        graphics->ResetClipRect();
        // The rows have just been painted anew, so the column saved earlier is out of date and
        // must not be put back over them.
        fSavedColumnX = -1;
    }
    // The line goes over the rows, after its column was saved, so moving it puts the rows back.
    DrawCurrentLine(*graphics, first, last, band);
    if (!partial)
        DrawRowIcons(*graphics);
}

// Paints from back to front: bevel, frame range, layer start and end, offset dots, playback range,
// current-frame marker, then ticks and numbers. The first fills rely on the clip the caller set;
// the later steps narrow it to the ruler within allowed, which is set again at the end.
void TimelineWnd::DrawRuler(QV_Graphics& graphics, int32_t first, int32_t last, const QV_Rect& allowed)
{
    const int32_t top = fButtonBarHeight;
    const int32_t bottom = fButtonBarHeight + fRulerHeight - 1;
    const int32_t right = KeyAreaRight();
    const rgb_color& shadow = InterfaceColor(IC_WIDGET_SHADOW);
    graphics.DrawBevelBox(0.0f, true, InterfaceColor(IC_BUTTON_GRADIENT1), InterfaceColor(IC_BUTTON_GRADIENT2),
                          kRulerLeft, top, right, bottom);
    FillRow(graphics, shadow, kRulerLeft, right, top);
    FillRow(graphics, shadow, kRulerLeft, right, bottom);

    const int32_t rangeStart = fDocument->StartFrame();
    // The range is drawn if it overlaps the visible frames at all; its ends are then cut to the
    // ruler's edges.
    if (rangeStart <= last && fEndFrame >= first) {
        rgb_color selection = InterfaceColor(IC_SELECTION);
        selection.a = 128;
        graphics.SetColor(selection);
        graphics.FillRect(std::max(FrameX(rangeStart, first), kRulerLeft), top + 1,
                          std::min(FrameX(fEndFrame, first), right), bottom - 1);
    }

    KavoLayer* layer = CurrentLayer();
    const int32_t offset = layer ? layer->TotalTimingOffset() : 0;
    // The ruler alone, inside whatever band a partial repaint allows.
    auto clip = [&](int32_t clipBottom) {
        QV_Rect rect(kRulerLeft, top, right, clipBottom);
        if (!rect.Intersect(allowed))
            return false;
        graphics.SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
        return true;
    };
    if (!clip(bottom))
        return;
    if (layer && !*layer->CurrentAction()) {
        const int32_t middle = (top + bottom) / 2;
        // Kept at 1 or more because the triangles below divide by it.
        const int32_t half = std::max((bottom - top - 2) / 2, 1);
        // Layer frames are shown shifted by minus the offset: with an offset of -10, layer frame 1
        // stands at timeline frame 11 and a duration of 48 ends at 58.
        const int32_t startX = FrameX(1 - offset, first);
        graphics.SetColor(kStartGreen);
        for (int32_t dy = -half; dy <= half; ++dy) {
            // The rows form a triangle with its tip to the right: in a ruler 20 pixels high half
            // is 8, so the reach is 20 in the middle, 10 four rows away and 0 at the edges. The
            // end mark mirrors it.
            const int32_t reach = fRulerHeight * (half - std::abs(dy)) / half;
            graphics.FillRect(startX, middle + dy, startX + reach, middle + dy);
        }
        const int32_t duration = layer->LayerDuration();
        if (duration > 0) {
            const int32_t endX = FrameX(duration - offset, first);
            graphics.SetColor(kEndRed);
            for (int32_t dy = -half; dy <= half; ++dy) {
                const int32_t reach = fRulerHeight * (half - std::abs(dy)) / half;
                graphics.FillRect(endX - reach, middle + dy, endX, middle + dy);
            }
        }
    }
    if (fDraggingOffset) {
        const int32_t every = (8 / fPixelsPerFrame) * 12;
        graphics.SetColor(kStartGreen);
        const float diameter = static_cast<float>(std::max(fRulerHeight - 10, 2));
        for (int32_t f = first; f <= last; ++f) {
            // Testing the layer's frame rather than the timeline's makes the dots travel with the
            // drag: at a step of 12 and an offset of 5 they stand on frames 7, 19 and so on.
            if ((static_cast<int64_t>(f) + offset) % every == 0)
                graphics.FillCircle(diameter / 2.0f, static_cast<float>(FrameX(f, first)), (top + bottom) / 2.0f);
        }
    }
    if (!clip(KeyAreaBottom()))
        return;
    const int32_t half = fPixelsPerFrame / 2;
    auto rangeColumn = [&](int32_t frame, const rgb_color& color) {
        // Leaves out the unset value -1, and frame 0 as well.
        if (frame <= 0 || frame < first || frame > last)
            return;
        const int32_t x = FrameX(frame, first);
        graphics.SetColor(color);
        // The column is exactly one frame wide, x - 4 to x + 3 at 8 pixels per frame, so
        // neighbouring columns meet without overlapping.
        graphics.FillRect(x - half, top + 1, x - half + fPixelsPerFrame - 1, bottom - 1);
    };
    rangeColumn(PlaybackRangeStart, rgb_color{ 0, 255, 0, 192 });
    rangeColumn(PlaybackRangeEnd, rgb_color{ 255, 0, 0, 192 });

    if (!clip(bottom))
        return;
    if (fShownFrame >= first && fShownFrame <= last) {
        const int32_t x = FrameX(fShownFrame, first);
        graphics.SetColor(kRed);
        // A triangle pointing down, 3 pixels wide at its lowest row and 9 at its highest.
        for (int32_t k = 1; k <= 4; ++k)
            graphics.FillRect(x - k, bottom - k, x + k, bottom - k);
    }

    // Numbers stand 48 pixels apart at 8, 4, 2 or 1 pixels per frame (every 6, 12, 24 or 48
    // frames), wider than their 32 pixel boxes. The integer division needs fPixelsPerFrame to be 1
    // to 8: above that the step is 0 and the modulo below divides by zero.
    const int32_t every = (8 / fPixelsPerFrame) * 6;
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    graphics.fFont = font;
    const rgb_color& outline = InterfaceColor(IC_WIDGET_OUTLINE);
    for (int32_t f = first; f <= last; ++f) {
        const int32_t x = FrameX(f, first);
        const bool numbered = f % every == 0;
        graphics.SetColor(outline);
        graphics.FillRect(x, bottom - (numbered ? 3 : 1), x, bottom - 1);
        if (!numbered || !font)
            continue;
        char text[24];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(f));
        graphics.SetColor(f == 0 ? kRed : InterfaceColor(IC_TEXT));
        graphics.DrawTextInRect(text, QV_Rect(x - 16, top + 1, x + 15, bottom - 4), QV_Graphics::TEXT_CENTERED,
                                QV_Graphics::TEXT_BOTTOM);
    }
    graphics.SetClipRect(allowed.left, allowed.top, allowed.right, allowed.bottom);
}

// Lays the ground that the rows are drawn on: background, hidden frames, sound level, then the
// second lines with their labels in the header strip. The clip keeps columns that start left of
// the first frame out of the icon column.
void TimelineWnd::DrawKeyArea(QV_Graphics& graphics, int32_t first, int32_t last)
{
    const int32_t top = fButtonBarHeight + fRulerHeight;
    const int32_t bottom = KeyAreaBottom();
    const int32_t right = KeyAreaRight();
    KavoLayer* layer = CurrentLayer();
    const bool editingAction = layer && *layer->CurrentAction();
    const rgb_color& background = InterfaceColor(IC_WINDOW_BACKGROUND);
    graphics.SetClipRect(kRulerLeft, top, right, bottom);
    graphics.SetColor(editingAction ? InterfaceColor(IC_TEXT_BACKGROUND) : background);
    graphics.FillRect(kRulerLeft, top, right, bottom);
    const int32_t half = fPixelsPerFrame / 2;
    if (fViewMode == VIEW_CHANNELS && layer) {
        const int32_t offset = layer->TotalTimingOffset();
        graphics.SetColor(Mix(background, 4.0f, kRed, 1.0f, 5.0f));
        // Runs of hidden frames are filled at once.
        int32_t runStart = -1;
        // Goes one frame past last, which never counts as hidden, so that a run reaching the edge
        // is closed too: with 7 to 9 hidden and last 9, the fill happens at f = 10.
        for (int32_t f = first; f <= last + 1; ++f) {
            const bool hidden = f <= last && !layer->fVisibility.GetValue(static_cast<int32_t>(
                                                 std::clamp<int64_t>(static_cast<int64_t>(f) + offset, INT32_MIN, INT32_MAX)));
            if (hidden && runStart < 0)
                runStart = f;
            if (!hidden && runStart >= 0) {
                graphics.FillRect(FrameX(runStart, first) - half, top, FrameX(f - 1, first) - half + fPixelsPerFrame - 1,
                                  bottom);
                runStart = -1;
            }
        }
        if (fHasAudioLevels) {
            graphics.SetColor(Mix(background, 1.0f, InterfaceColor(IC_DISABLED_TEXT), 1.0f, 2.0f));
            const int32_t middle = (top + bottom) / 2;
            // A level of 1 would fill the height. As the loudest frame is scaled to 1 / 1.1, its
            // bar stops short of the edges: 91 of 100 pixels on each side of the middle.
            const float halfHeight = (bottom - top + 1) / 2.0f;
            for (int32_t f = first; f <= last; ++f) {
                const float v = fCache.Level(f);
                if (!(v > 0.000001f))
                    continue;
                const int32_t reach = static_cast<int32_t>(std::lround(v * halfHeight));
                const int32_t x = FrameX(f, first) - half;
                graphics.FillRect(x, middle - reach, x + fPixelsPerFrame - 1, middle + reach);
            }
        }
    }

    // A rate read from a file may be no usable number; the grid then counts 24 frames a second.
    const float docFps = fDocument->Fps();
    // The lower bound keeps the rounded rate from being 0, which the loop below divides by and
    // steps with; the upper bound keeps it within int32_t.
    const float fps = std::isfinite(docFps) && docFps >= 1.0f && docFps <= 100000.0f ? docFps : 24.0f;
    const int32_t rate = static_cast<int32_t>(std::lround(fps));
    const rgb_color gridColor = Shade(InterfaceColor(IC_WIDGET_SHADOW), 0.65f);
    const rgb_color& fill = InterfaceColor(IC_WIDGET_FILL);
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    graphics.fFont = font;
    const int32_t rowsTop = FirstRowTop();
    // Starts at the first multiple of the rate not before the first visible frame: from 30 at rate
    // 24, (30 + 23) / 24 * 24 = 48. The counter has 64 bits so that the last step cannot overflow.
    for (int64_t s = (static_cast<int64_t>(std::max(first, 0)) + rate - 1) / rate * rate; s <= last; s += rate) {
        const int32_t x = FrameX(static_cast<int32_t>(s), first);
        FillColumn(graphics, gridColor, x, rowsTop, bottom);
        FillColumn(graphics, fill, x + 1, rowsTop, bottom);
        if (!font)
            continue;
        // Uses the exact rate, while the lines stand a rounded rate apart: at 29.97 they come
        // every 30 frames, and the one at frame 30000 reads 1001.
        const long seconds = std::lround(static_cast<double>(s) / fps);
        char text[48];
        // 3725 seconds read 01:02:05:00; the last field is fixed because labels show whole
        // seconds.
        if (KavoGlobals::UseSMPTE)
            std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:00", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        else
            std::snprintf(text, sizeof text, "%ld", seconds);
        graphics.SetColor(gridColor);
        graphics.DrawTextInRect(text, QV_Rect(x - 8, top, x + 7, rowsTop - 1), QV_Graphics::TEXT_CENTERED,
                                QV_Graphics::TEXT_CENTERED);
    }
    graphics.ResetClipRect();
}

// Keeps the pixels under the line so that a step forwards during playback need not redraw the
// rows: the old column is put back, the new one saved, and only then is the line drawn over it.
void TimelineWnd::DrawCurrentLine(QV_Graphics& graphics, int32_t first, int32_t last, bool moving)
{
    const int32_t top = fButtonBarHeight + fRulerHeight;
    const int32_t bottom = KeyAreaBottom();
    QV_PixelBuffer target;
    // The column is kept in target pixels, which the view's translation maps to.
    auto column = [&](int32_t x, QV_PixelBuffer& out) {
        // Columns partly outside the target are refused, as are targets without 4 bytes per pixel,
        // since each pixel is copied as one uint32_t.
        const QV_Rect rect = graphics.PixelBox(x, top, x, bottom);
        return rect.left >= 0 && rect.left < graphics.Width() && rect.top >= 0 && rect.bottom < graphics.Height()
            && graphics.GetTargetBufferRect(rect, out) == 0 && out.bytesPerPixel == 4;
    };
    // The height must match the saved one, otherwise the copy would read past the end of
    // fSavedColumn.
    if (moving && fSavedColumnX >= 0 && column(fSavedColumnX, target)
        && static_cast<size_t>(target.height) == fSavedColumn.size()) {
        for (int32_t y = 0; y < target.height; ++y)
            std::memcpy(target.Row(y), &fSavedColumn[y], 4);
    }
    // Cleared before the returns below, so that a line out of view leaves no old column to be put
    // back later.
    fSavedColumnX = -1;
    if (fShownFrame < first || fShownFrame > last)
        return;
    const int32_t x = FrameX(fShownFrame, first);
    if (x > KeyAreaRight())
        return;
    if (column(x, target)) {
        fSavedColumn.resize(target.height);
        for (int32_t y = 0; y < target.height; ++y)
            std::memcpy(&fSavedColumn[y], target.Row(y), 4);
        fSavedColumnX = x;
    }
    graphics.ResetClipRect();
    FillColumn(graphics, kRed, x, top, bottom);
}

// Fills x 0 to 25, left of the two separator columns that Render draws at 26 and 27. In the
// Sequencer view the column is only cleared.
void TimelineWnd::DrawRowIcons(QV_Graphics& graphics)
{
    const int32_t top = FirstRowTop();
    const int32_t bottom = KeyAreaBottom();
    graphics.SetClipRect(0, top, 25, bottom);
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(0, top, 25, bottom);
    if (fViewMode == VIEW_CHANNELS) {
        // Starts above the clip when scrolled, so a partly scrolled row shows the rest of its
        // icon.
        int32_t y = top - fVerticalScroll;
        for (int32_t row = 0; row < fRowCount && y <= bottom; ++row) {
            if (!IsRowShown(row))
                continue;
            QV_PixelBuffer icon;
            if (fRows[row].icon && fRows[row].icon->GetPixelBuffer(icon) == 0)
                graphics.DrawImageAlpha(icon, 0.0f, static_cast<float>(y), false);
            // A row without a picture still takes its height, and a hidden one takes none. A
            // separator leaves a second, empty row height: 34 pixels instead of 17.
            y += fRows[row].separatorAfter ? 2 * kRowHeight : kRowHeight;
        }
    }
    graphics.ResetClipRect();
}
