// TimelineWnd: the Sequencer view, one lane per shown layer with bars where the layer plays.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "app/palettes/timelinedrawing.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// Saturates at the int32_t limits instead of wrapping, for frames computed in 64 bits with an
// offset.
int32_t ClampFrame(int64_t frame)
{
    return static_cast<int32_t>(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX));
}

// A frame rate that is zero, negative or not finite falls back to 24, so the result is always
// positive and finite. 25 fps gives 0.04.
float SecondsPerFrame(const KavoDoc& document)
{
    const float fps = document.Fps();
    return 1.0f / (std::isfinite(fps) && fps > 0.0f ? fps : 24.0f);
}

// A group's children from the last to the first: by drawing order when it orders them.
template <typename Visit>
void ForChildrenTopFirst(GroupLayer& group, Visit visit)
{
    // Drawing and hit testing both use this walk, so a change of order or of the visibility test
    // reaches both. A hidden child is passed over with its whole subtree.
    const bool ordered = group.IsLayerOrdered();
    for (int32_t i = group.CountLayers() - 1; i >= 0; --i) {
        KavoLayer* child = ordered ? group.LayerByDepth(i) : group.Layer(i);
        if (child && child->IsVisible())
            visit(*child);
    }
}

// The layer of the lane-th lane from this layer's own on, in drawing order; lane counts down
// the lanes passed.
KavoLayer* LayerOfLane(KavoLayer& layer, int32_t& lane)
{
    // The counter is shared by the whole recursion. For lane 2 in an expanded group with two
    // visible children, the group takes it to 1, the first child to 0, and the second child
    // matches.
    if (lane-- == 0)
        return &layer;
    KavoLayer* found = nullptr;
    // A collapsed group takes a single lane, and its children aren't searched.
    if (auto* group = layer.IsGroupType() ? dynamic_cast<GroupLayer*>(&layer) : nullptr; group && group->IsExpanded()) {
        ForChildrenTopFirst(*group, [&](KavoLayer& child) {
            // Once a layer is found the remaining children are not entered, so they can't replace
            // it.
            if (!found)
                found = LayerOfLane(child, lane);
        });
    }
    return found;
}

} // namespace

// Finds the layer under a vertical position by undoing the scroll and dividing by the lane height.
// The walk must match DrawSequencer, or a click would land on another layer than the one drawn
// there. Positions above the first lane or below the last give null.
KavoLayer* TimelineWnd::SequencerLayerAtY(int32_t y)
{
    const int64_t shifted = static_cast<int64_t>(y) + fVerticalScroll - FirstRowTop();
    if (!fDocument || shifted < 0)
        return nullptr;
    int32_t lane = static_cast<int32_t>(std::min<int64_t>(shifted / kLaneHeight, INT32_MAX));
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0; --i) {
        KavoLayer* layer = fDocument->Layer(i);
        if (!layer || !layer->IsVisible())
            continue;
        // When this layer doesn't contain the lane, the counter has already dropped by the number
        // of its lanes, so the search carries on with the next layer.
        if (KavoLayer* found = LayerOfLane(*layer, lane))
            return found;
    }
    return nullptr;
}

// Draws from the last document layer to the first and recounts the lanes on the way. Needs a
// document, which is not tested here.
void TimelineWnd::DrawSequencer(QV_Graphics& graphics, int32_t first, int32_t last)
{
    fLaneCount = 0;
    int32_t y = FirstRowTop() - fVerticalScroll;
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0; --i) {
        KavoLayer* layer = fDocument->Layer(i);
        if (layer && layer->IsVisible())
            DrawSequencerLayer(&graphics, *layer, y, first, last);
    }
}

// Runs the same walk as DrawSequencer with null graphics, so the count includes lanes scrolled out
// of view and follows the same rules for hidden layers and collapsed groups. The frame range of 0
// to 0 is never used, because nothing is drawn.
int32_t TimelineWnd::CountSequencerLanes()
{
    fLaneCount = 0;
    if (!fDocument)
        return 0;
    int32_t y = 0;
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0; --i) {
        KavoLayer* layer = fDocument->Layer(i);
        if (layer && layer->IsVisible())
            DrawSequencerLayer(nullptr, *layer, y, 0, 0);
    }
    return fLaneCount;
}

// Draws one bar, filled with the selection colour for the current layer and bevelled for others. A
// right edge left of the left edge draws nothing, which callers rely on for empty spans.
void TimelineWnd::DrawLaneBar(QV_Graphics& graphics, bool current, int32_t left, int32_t top, int32_t right,
                              int32_t bottom)
{
    if (right < left)
        return;
    const float radius = static_cast<float>(FontScaleUnit());
    if (current) {
        graphics.SetColor(InterfaceColor(IC_SELECTION));
        graphics.FillRoundRect(radius, left, top, right, bottom);
        QV_PixelBuffer mover;
        // The width test also guarantees that the tiling loop below moves forward.
        if (fDraggingLane && fMoverPicture && fMoverPicture->GetPixelBuffer(mover) == 0 && mover.width > 0) {
            QV_Graphics::StateSaver state(graphics);
            const QV_Rect origin = graphics.PixelBox(0, 0, 0, 0);
            QV_Rect inside = graphics.PixelBox(left, top, right, bottom);
            if (inside.Intersect(graphics.fClipRect)) {
                graphics.SetClipRect(inside.left - origin.left, inside.top - origin.top, inside.right - origin.left,
                                     inside.bottom - origin.top);
                // Tiling starts at most one picture width left of the window: with left at -5000
                // and a 16 pixel picture it begins at -16, not thousands of pixels out of sight.
                const int32_t from = std::max(left, -mover.width);
                for (int32_t x = from; x <= std::min(right, Width()); x += mover.width)
                    graphics.DrawImageAlpha(mover, static_cast<float>(x), static_cast<float>(top), false);
            }
        }
    } else {
        const rgb_color& fill = InterfaceColor(IC_WIDGET_FILL);
        const rgb_color& shadow = InterfaceColor(IC_WIDGET_SHADOW);
        // Moves the fill away from the shadow by half their difference: fill 200 and shadow 150
        // give 225.
        auto lighter = [](uint8_t f, uint8_t s) { return timelinedraw::Channel(f + (f - s) / 2.0f); };
        const rgb_color light{ lighter(fill.r, shadow.r), lighter(fill.g, shadow.g), lighter(fill.b, shadow.b), 255 };
        graphics.DrawBevelBox(radius, true, fill, light, left, top, right, bottom);
    }
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRoundRect(radius, left, top, right, bottom);
}

// Handles one lane and then the lanes of an expanded group. Position and lane count advance even
// when nothing is drawn, because counting with null graphics and lanes out of view depend on it.
void TimelineWnd::DrawSequencerLayer(QV_Graphics* graphics, KavoLayer& layer, int32_t& y, int32_t first, int32_t last)
{
    const int32_t top = y;
    const int32_t bottom = y + kLaneHeight - 1;
    y += kLaneHeight;
    ++fLaneCount;
    const bool shows = graphics && bottom >= FirstRowTop() && top <= KeyAreaBottom();
    if (shows) {
        QV_Graphics& g = *graphics;
        const int64_t offset = layer.TotalTimingOffset();
        // The layer's own frame is the document frame plus the offset, so its frame 1 falls on 1 -
        // offset; an offset of -9 starts it at document frame 10.
        const int32_t start = ClampFrame(1 - offset);
        const int32_t xStart = FrameX(start, first);
        const int32_t duration = layer.LayerDuration();
        // A duration of zero or less counts as open-ended and gets a length far beyond the view.
        const int64_t length = duration > 0 ? duration : 1000000;
        // The offset cancels out, leaving length - 1 frames after the start: 48 frames at 8 pixels
        // each end 376 pixels right of xStart.
        const int32_t xEnd = static_cast<int32_t>(
            std::clamp<int64_t>(xStart + (length - offset - start) * fPixelsPerFrame, INT32_MIN / 4, INT32_MAX / 4));
        const bool current = &layer == CurrentLayer();
        const int32_t barTop = top + 1;
        const int32_t barBottom = bottom - 1;
        auto on = [&](int64_t channelFrame) { return layer.fVisibility.GetValue(ClampFrame(channelFrame)); };
        AudioLayer* audio = dynamic_cast<AudioLayer*>(&layer);
        QV_SoundFile* sound = audio ? audio->LoadedSound() : nullptr;
        const float secondsPerFrame = SecondsPerFrame(*fDocument);
        if (sound) {
            const float soundLength = sound->Duration();
            // A run may start at a negative frame, since up to 4 is subtracted at the left edge,
            // so -1 can't mark "no run" here.
            int32_t runStart = INT32_MIN;
            // The pass at last + 1 never plays and so closes an open run. Runs touching the edges
            // are stretched by 4 frames to push their rounded ends outwards: with first 10 and
            // last 50, sound throughout gives a bar from 6 to 54.
            for (int32_t f = first; f <= last + 1; ++f) {
                bool plays = false;
                if (f <= last) {
                    const float time = audio->FrameToAudioTime(f, secondsPerFrame);
                    // The small tolerance keeps the first frame when rounding puts its time just
                    // below zero. The layer must also be visible at that frame.
                    plays = time >= -0.000001f && time < soundLength && on(f + offset);
                }
                if (plays && runStart == INT32_MIN)
                    runStart = f == first ? f - 4 : f;
                if (!plays && runStart != INT32_MIN) {
                    DrawLaneBar(g, current, FrameX(runStart, first), barTop, FrameX(f > last ? last + 4 : f, first),
                                barBottom);
                    runStart = INT32_MIN;
                }
            }
        } else {
            AnimBool& visibility = layer.fVisibility;
            const int32_t keys = visibility.CountKeys();
            // Covers the stretch before the first visibility key, which the loop below can't draw:
            // visible at document frame 0 with the first key at 12 gives a bar from 0 to 12. A
            // first key before frame 0 makes an empty span, which DrawLaneBar ignores.
            if (duration == -1 && keys > 0 && on(offset) && visibility.GetKeyWhen(0) != offset)
                DrawLaneBar(g, current, FrameX(0, first), barTop, FrameX(ClampFrame(visibility.GetKeyWhen(0) - offset), first),
                            barBottom);
            for (int32_t i = 0; i < keys; ++i) {
                const int32_t when = visibility.GetKeyWhen(i);
                if (!visibility.GetValue(when))
                    continue;
                const int32_t left = FrameX(ClampFrame(when - offset), first);
                // An "on" key lasts until the next key, or until xEnd if it is the last. Keys on
                // at 1, off at 20 and on at 40 give bars from 1 to 20 and from 40 to xEnd.
                const int32_t right = i + 1 < keys ? FrameX(ClampFrame(visibility.GetKeyWhen(i + 1) - offset), first) : xEnd;
                if (right >= kRulerLeft && left <= KeyAreaRight())
                    DrawLaneBar(g, current, std::max(left, kRulerLeft - 16), barTop, std::min(right, KeyAreaRight() + 16),
                                barBottom);
            }
        }
        // Inside a switch layer, the spans where the switch's keys name this layer are filled on
        // top of its bars. Those keys are in the switch's time, hence the owner's offset and not
        // this layer's.
        if (layer.Parent() && layer.Parent()->LayerType() == LT_SWITCH) {
            if (auto* owner = dynamic_cast<SwitchLayer*>(layer.Parent())) {
                AnimString& names = owner->SwitchValues();
                const int64_t ownerOffset = owner->TotalTimingOffset();
                const int32_t count = names.CountKeys();
                const float radius = static_cast<float>(FontScaleUnit());
                const QV_String name(layer.Name());
                g.SetColor(InterfaceColor(IC_SELECTION));
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t when = names.GetKeyWhen(i);
                    if (names.GetValue(when) != name)
                        continue;
                    int64_t from = when - ownerOffset;
                    const int64_t next = i + 1 < count ? names.GetKeyWhen(i + 1) - ownerOffset : INT64_MAX;
                    // A span that begins before frame 1 is cut to start there, and dropped if it
                    // ends by then: -5 to 10 becomes 1 to 10.
                    if (from < 1) {
                        if (next <= 1)
                            continue;
                        from = 1;
                    }
                    const int32_t right = next == INT64_MAX ? xEnd : FrameX(ClampFrame(next), first);
                    g.FillRoundRect(radius, std::max(FrameX(ClampFrame(from), first), kRulerLeft - 16), top + 2,
                                    std::min(right, KeyAreaRight() + 16), bottom - 2);
                }
            }
        }
        if (sound && layer.LayerType() == LT_AUDIO) {
            const float speed = audio->PlaybackRate();
            // The loudest sound reaches slightly less than half the lane height up and down from
            // the middle, so the waveform stays inside its lane.
            const float scale = (kLaneHeight / 2.1f) / audio->MaxAmplitude();
            const int32_t middle = (top + bottom) / 2;
            const int32_t half = fPixelsPerFrame / 2;
            g.SetColor(timelinedraw::Mix(InterfaceColor(IC_WINDOW_BACKGROUND), 1.0f, InterfaceColor(IC_DISABLED_TEXT), 1.0f,
                                         2.0f));
            for (int32_t f = first; f <= last; ++f) {
                const float time = speed * audio->FrameToAudioTime(f, secondsPerFrame);
                // The level is taken over the stretch of sound one frame covers: at 24 fps and a
                // rate of 2, that is 1/12 of a second.
                const float rms = audio->GetRMSAmplitude(time, speed * secondsPerFrame);
                // The cap is applied before rounding, so an extreme ratio can't produce a huge
                // column. Frames that round to 0 draw nothing.
                const int32_t h = static_cast<int32_t>(std::lround(std::min(rms * scale, 1000.0f)));
                if (h > 0) {
                    const int32_t x = FrameX(f, first) - half;
                    g.FillRect(x, middle - h, x + fPixelsPerFrame - 1, middle + h);
                }
            }
        }
        const int32_t radius = FontScaleUnit();
        if (duration == -1 && offset != 0) {
            g.SetColor(0, 128, 0, 255);
            // Marks the layer's own frame 0, one frame left of its start, when an open-ended layer
            // is shifted in time.
            const int32_t x = xStart - fPixelsPerFrame;
            g.FillRect(x - 2, top + radius, x + 2, bottom - radius);
        }
        const int32_t type = layer.LayerType();
        // The label follows the layer's start but stays in view when the start has scrolled off to
        // the left.
        int32_t textX = std::max(xStart + 8, fPixelsPerFrame);
        QV_PixelBuffer picture;
        // Types 1 to 10 map to pictures 0 to 9. Without a picture the name simply starts further
        // left.
        if (type >= 1 && type <= 10 && fTypePictures[type - 1] && fTypePictures[type - 1]->GetPixelBuffer(picture) == 0) {
            g.DrawImageAlpha(picture, static_cast<float>(textX), static_cast<float>(top + (kLaneHeight - picture.height) / 2),
                             false);
            textX += picture.width;
        }
        // The font is chosen before the name is measured below, because bold text needs a wider
        // rectangle.
        QV_Font* font = InterfaceFont(current ? FONT_ROLE_BOLD : FONT_ROLE_PLAIN);
        if (font) {
            g.fFont = font;
            if (current)
                g.SetColor(InterfaceColor(IC_SELECTED_TEXT));
            else if (layer.IsRenderOnly() || layer.IsEditOnly())
                g.SetColor(InterfaceColor(IC_DISABLED_TEXT));
            else
                g.SetColor(InterfaceColor(IC_TEXT));
            g.DrawTextInRect(layer.Name(), QV_Rect(textX + 8, top, textX + 8 + font->TextWidth(layer.Name()) + 4, bottom),
                             QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
        }
    }
    // Stands outside the visibility test, since children can be in view when their group's own
    // lane is not, and they must be counted either way. Each child continues from the y left by
    // the one before.
    if (layer.IsGroupType()) {
        if (auto* group = dynamic_cast<GroupLayer*>(&layer); group && group->IsExpanded())
            ForChildrenTopFirst(*group, [&](KavoLayer& child) { DrawSequencerLayer(graphics, child, y, first, last); });
    }
}
