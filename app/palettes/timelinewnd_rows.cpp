// TimelineWnd: the rows of the Channels view and their keys, drawn from the key cache.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "app/palettes/timelinedrawing.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

const rgb_color kRed{ 255, 0, 0, 255 };

// Draws nothing when the picture is null or its pixels can't be had; GetPixelBuffer reports
// success as 0.
void DrawPicture(QV_Graphics& graphics, const QV_BaseImage* picture, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    if (picture && picture->GetPixelBuffer(pixels) == 0)
        graphics.DrawImageAlpha(pixels, static_cast<float>(x), static_cast<float>(y), false);
}

// A line two pixels thick framed by the background above and below.
void DrawRowLine(QV_Graphics& graphics, const rgb_color& color, int32_t left, int32_t right, int32_t y)
{
    if (left > right)
        return;
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(left, y + 7, right, y + 7);
    graphics.FillRect(left, y + 10, right, y + 10);
    graphics.SetColor(color);
    graphics.FillRect(left, y + 8, right, y + 9);
}

} // namespace

// A mode outside 0 to 8 gets the smooth picture, which keeps the index inside the table. The
// second index is 1 for selected keys.
const QV_BaseImage* TimelineWnd::KeyIcon(int32_t mode, bool selected) const
{
    const int32_t index = mode >= 0 && mode <= 8 ? mode : INTERP_SMOOTH;
    return fKeyPictures[index][selected ? 1 : 0];
}

// Stacks the shown rows downward from the scrolled top. Hidden rows take no height, while rows
// scrolled out above are skipped but still move y, or the rows below them would slide up.
void TimelineWnd::DrawChannelRows(QV_Graphics& graphics, int32_t first, int32_t last)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    const int32_t right = KeyAreaRight();
    const int32_t bottom = KeyAreaBottom();
    int32_t y = FirstRowTop() - fVerticalScroll;
    for (int32_t row = 0; row < fRowCount && y <= bottom; ++row) {
        if (!IsRowShown(row))
            continue;
        const KavoLayerChannel& info = fRows[row];
        // A separator doubles the height, but line and keys stay in the upper half because they
        // are placed from y.
        const int32_t height = info.separatorAfter ? 2 * kRowHeight : kRowHeight;
        if (y + height < FirstRowTop()) {
            y += height;
            continue;
        }
        if (info.drawAsBar) {
            // The bar follows the row's first bool channel. Without one, the loop below doesn't
            // run and the row shows only its keys.
            AnimBool* flag = nullptr;
            for (int32_t sub = 0; sub < info.subChannelCount && !flag; ++sub) {
                AnimChannel* channel = layer->Channel(row, sub, fDocument);
                if (channel && channel->ChannelType() == CHANNEL_BOOL)
                    flag = static_cast<AnimBool*>(channel);
            }
            const rgb_color color = info.clickToggles ? rgb_color{ 152, 203, 102, 255 } : InterfaceColor(IC_WIDGET_SHADOW);
            // Frame sums are made in 64 bits and clamped afterwards, so a large offset can't
            // overflow.
            const int64_t offset = -static_cast<int64_t>(RowOffset(row));
            int32_t runStart = -1;
            // The pass at last + 1 always counts as off and closes a run still open at the edge.
            // With last 10 and the flag on from 4, the run ends at f = 11 and is drawn from 4 to
            // 10; if the flag goes off at 7, it is drawn from 4 to 7.
            for (int32_t f = std::max(first, 1); flag && f <= last + 1; ++f) {
                const bool on = f <= last
                    && flag->GetValue(static_cast<int32_t>(std::clamp<int64_t>(f + offset, INT32_MIN, INT32_MAX)));
                if (on && runStart < 0)
                    runStart = f;
                if (!on && runStart >= 0) {
                    DrawRowLine(graphics, color, FrameX(runStart, first), FrameX(std::min(f, last), first), y);
                    runStart = -1;
                }
            }
        } else {
            const rgb_color color = info.selectionBased ? rgb_color{ 223, 153, 153, 255 } : InterfaceColor(IC_WIDGET_SHADOW);
            DrawRowLine(graphics, color, std::max(FrameX(1, first), kRulerLeft), right, y);
        }
        // Keys come after the line so that they lie on top of it.
        for (int32_t f = std::max(first, 0); f <= last; ++f) {
            if (fCache.Flags(row, f) & KEY_EXISTS)
                DrawKey(graphics, row, f, FrameX(f, first), y + 8);
        }
        y += height;
    }
}

// Draws one key in the first form that fits: cycle, then pose, then an ordinary key. A cell
// flagged as both cycle and pose is therefore drawn as a cycle.
void TimelineWnd::DrawKey(QV_Graphics& graphics, int32_t row, int32_t frame, int32_t x, int32_t y)
{
    const uint8_t flags = fCache.Flags(row, frame);
    const bool selected = (flags & KEY_SELECTED) != 0;
    if (flags & KEY_CYCLE) {
        int64_t target = fCache.Target(row, frame);
        // Targets of -10000 and below encode a frame in the channel's own time, which the row
        // offset turns into a cell. With an offset of -5, -10015 gives 15 - 5 = 10.
        if (target <= -10000)
            target = -(target + 10000) + RowOffset(row);
        // Key frame 20 with target 10 at 8 pixels per frame puts tx 80 pixels left of x. Clamping
        // to a quarter of the range leaves room for the small additions below.
        const int32_t tx = static_cast<int32_t>(
            std::clamp<int64_t>(x - (frame - target) * fPixelsPerFrame, INT32_MIN / 4, INT32_MAX / 4));
        // Jumps back are plain red; a target at or after the key gets red mixed with the
        // background.
        graphics.SetColor(target < frame ? kRed
                                         : timelinedraw::Mix(InterfaceColor(IC_WINDOW_BACKGROUND), 3.0f, kRed, 1.0f, 4.0f));
        graphics.FillRect(std::min(tx, x), y - 6, std::max(tx, x) + 1, y - 5);
        graphics.FillRect(x, y - 4, x + 1, y);
        graphics.FillRect(tx, y - 4, tx + 1, y + 1);
        // Three rows, widest at the top, form an arrowhead pointing down at the target.
        for (int32_t k = 0; k < 3; ++k)
            graphics.FillRect(tx - 1 - k, y - k, tx + 2 + k, y - k);
        DrawPicture(graphics, fKeyPictures[INTERP_CYCLE][selected ? 1 : 0], x - 3, y - 4);
        return;
    }
    if (flags & KEY_POSE) {
        const int32_t end = fCache.Target(row, frame);
        // For a pose the cached target is the end frame. An end before the key gives 0 frames, and
        // the box is then still drawn one frame wide. A key at 20 ending at 32 spans 12 frames, or
        // 96 pixels at 8 per frame.
        const int32_t frames = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(end) - frame, 0, 1000000));
        const int32_t xEnd = static_cast<int32_t>(
            std::min<int64_t>(x + static_cast<int64_t>(std::max(frames, 1)) * fPixelsPerFrame, INT32_MAX / 4));
        graphics.SetColor(255, 0, 0, 64);
        graphics.FillRect(x + 1, y - 5, xEnd - 1, y + 6);
        graphics.SetColor(kRed);
        graphics.FrameRect(x, y - 6, xEnd, y + 7);
        DrawPoseName(graphics, row, frame, QV_Rect(x + 1, y - 5, xEnd - 1, y + 6));
        // The wedge grows from 2 to 10 pixels in height away from xEnd, so it points right at the
        // end of the pose. It is left out when the pose has no length.
        if (frames > 0) {
            graphics.SetColor(kRed);
            for (int32_t k = 1; k <= 5; ++k)
                graphics.FillRect(xEnd - k, y - k + 1, xEnd - k, y + k);
        }
        DrawPicture(graphics, fKeyPictures[INTERP_POSE][selected ? 1 : 0], x - 3, y - 4);
        return;
    }
    // Below 8 pixels per frame the pictures would crowd each other, so an oval as wide as a frame
    // stands in. It shows the selection but not the mode.
    if (fPixelsPerFrame >= 8) {
        DrawPicture(graphics, KeyIcon(fCache.Mode(row, frame), selected), x - 3, y - 3);
        return;
    }
    const int32_t left = x - fPixelsPerFrame / 2 + 1;
    graphics.SetColor(selected ? kRed : rgb_color{ 154, 175, 194, 255 });
    graphics.FillOval(left, y - 3, left + fPixelsPerFrame, y + 5);
    graphics.SetColor(23, 47, 90, 255);
    graphics.SetSmoothing(true);
    graphics.FrameOval(left, y - 3, left + fPixelsPerFrame, y + 5);
    graphics.SetSmoothing(false);
}

// Writes the name of the action used by the first channel of the row that has a pose key here;
// later channels are not consulted.
void TimelineWnd::DrawPoseName(QV_Graphics& graphics, int32_t row, int32_t frame, const QV_Rect& box)
{
    KavoLayer* layer = CurrentLayer();
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    if (!layer || !font || box.right <= box.left)
        return;
    const int64_t channelFrame = static_cast<int64_t>(frame) - RowOffset(row);
    // An out-of-range frame gives up instead of being clamped, since a clamped frame could pick up
    // a different key.
    if (channelFrame < INT32_MIN || channelFrame > INT32_MAX)
        return;
    for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
        AnimChannel* channel = layer->Channel(row, sub, fDocument);
        if (!channel)
            continue;
        // Keys are read from the active action when there is one, but the action index is checked
        // against the channel itself and the layer.
        const AnimChannel* keys = channel->ActiveAction() ? channel->ActiveAction() : channel;
        InterpSetting setting{ KavoGlobals::DefaultInterp, 0.0f, 0.0f };
        if (keys->HasKey(static_cast<int32_t>(channelFrame)))
            keys->GetKeyInterp(static_cast<int32_t>(channelFrame), setting);
        if (setting.interpMode != INTERP_POSE)
            continue;
        // Val1 holds the action index as a float. Clamping before rounding keeps huge values
        // within int32_t, and -1 stays negative and is rejected below.
        const int32_t index = static_cast<int32_t>(std::lround(std::clamp(setting.val1, -1.0f, 1.0e6f)));
        // A missing action shows no name.
        if (index < 0 || index >= channel->CountActions() || index >= layer->CountActions() || !channel->ActionAt(index))
            return;
        const char* name = layer->ActionName(index);
        if (!name || !*name)
            return;
        const QV_Rect saved = graphics.fClipRect;
        const QV_Rect clip = graphics.PixelBox(box.left, box.top, box.right, box.bottom);
        QV_Rect inside = clip;
        // The box is intersected with the clip already in force, so the name can't spill outside
        // the area being painted.
        if (inside.Intersect(saved)) {
            QV_Graphics::StateSaver state(graphics);
            const QV_Rect origin = graphics.PixelBox(0, 0, 0, 0);
            // The intersection is in pixel coordinates; subtracting the origin turns it back into
            // the coordinates the drawing calls use. With an origin at 40, pixel 100 becomes 60.
            graphics.SetClipRect(inside.left - origin.left, inside.top - origin.top, inside.right - origin.left,
                                 inside.bottom - origin.top);
            graphics.fFont = font;
            graphics.SetColor(InterfaceColor(IC_TEXT));
            // The text starts about one frame in, past the key picture. Its rectangle reaches 200
            // beyond the box so that a narrow box doesn't limit the layout; the clip cuts off the
            // excess.
            graphics.DrawTextInRect(name, QV_Rect(box.left - 1 + fPixelsPerFrame, box.top, box.right + 200, box.bottom),
                                    QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
        }
        return;
    }
}
