// The main window's docked timeline on a vector layer of the window's document, and the mouse
// records the gesture tests send through the window: points come from the timeline's own frame
// and row geometry.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/kavownd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"
#include "tests/app/palettes/timelinefixture.h"

namespace timelinetest {


// The frames of a channel's keys (its active action's while one is active).
inline std::vector<int32_t> KeyFrames(const AnimChannel& channel)
{
    std::vector<int32_t> frames;
    for (int32_t id = 0; id < channel.CountKeys(); ++id)
        frames.push_back(channel.GetKeyWhen(id));
    return frames;
}

inline InterpSetting InterpAt(const AnimChannel& channel, int32_t frame)
{
    InterpSetting setting {};
    channel.GetKeyInterp(frame, setting);
    return setting;
}

// The layer: translation keyed at 0, 10, 12 and 20; scale keyed at 0, 13 (the reference keeps
// the value before it), a pose of "walk" (3 frames long) at 14 and a cycle of 4 frames back at
// 22; visibility on at 0 and 40.
struct GestureStage {
    explicit GestureStage(KavoWnd& mainWindow)
        : window(mainWindow)
        , timeline(*mainWindow.timelinePanel)
        , document(*mainWindow.document)
        , layer(new MeshLayer)
        , master(KavoGlobals::UseMasterAnimChannel)
    {
        KavoGlobals::UseMasterAnimChannel = false;
        layer->SetName("Keyed");
        document.AddLayer(layer);
        document.SetSelLayer(layer);
        for (int32_t frame : { 10, 12, 20 })
            layer->fTranslation.SetValue(frame, QV_Vector3(static_cast<float>(frame), 1.0f, 2.0f));
        layer->ActivatePose("walk", true);
        layer->fScale.SetValue(3, QV_Vector3(2.0f, 2.0f, 2.0f));
        layer->ActivatePose("", false);
        layer->fScale.InsertActionReference(14, "walk");
        layer->fScale.SetValue(22, QV_Vector3(3.0f, 3.0f, 3.0f));
        layer->fScale.SetKeyInterp(22, INTERP_CYCLE, 4.0f, -1.0f);
        layer->fVisibility.SetValue(0, true);
        layer->fVisibility.SetValue(40, true);
        document.SetCurFrame(0);
        Rebuild();
        undoLevel = document.fUndoLevel;
        saved = test::SavedText(*layer);
        translationRow = RowOf(timeline, 10000);
        scaleRow = RowOf(timeline, 10001);
        visibilityRow = RowOf(timeline, 10012);
    }
    ~GestureStage() { KavoGlobals::UseMasterAnimChannel = master; }
    // The rows again from the layer, and the view at its first frame.
    void Rebuild()
    {
        timeline.HorizontalBar()->SetValue(0);
        Post(timeline, 1006);
        timeline.fSent.clear();
    }

    int32_t X(int32_t frame) const { return timeline.FrameX(frame, timeline.HorizontalBar()->fValue); }
    // The middle of a shown row, in the palette's coordinates.
    int32_t Y(int32_t row) const
    {
        int32_t y = timeline.FirstRowTop() - timeline.VerticalBar()->fValue;
        for (int32_t i = 0; i < row; ++i) {
            if (timeline.IsRowShown(i))
                y += timeline.Row(i).separatorAfter ? 2 * TimelineWnd::kRowHeight : TimelineWnd::kRowHeight;
        }
        return y + 8;
    }
    int32_t RulerY() const { return timeline.ButtonBarHeight() + timeline.RulerHeight() / 2; }

    // Mouse records through the window, at palette points.
    void Press(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT, int32_t modifiers = 0)
    {
        const QV_Point at = timeline.LocalToWindow(QV_Point(x, y));
        QV_Message event(0);
        window.MouseDown(at.x, at.y, button, modifiers, &event);
    }
    void Move(int32_t x, int32_t y, int32_t modifiers = 0)
    {
        const QV_Point at = timeline.LocalToWindow(QV_Point(x, y));
        QV_Message event(0);
        window.MouseMoved(modifiers, &event, at.x, at.y);
    }
    void Release(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT, int32_t modifiers = 0)
    {
        const QV_Point at = timeline.LocalToWindow(QV_Point(x, y));
        QV_Message event(0);
        window.MouseReleased(at.x, at.y, button, modifiers, &event);
    }
    // A press on a key cell and its release, without a move.
    void Click(int32_t row, int32_t frame, int32_t modifiers = 0, int32_t button = MOUSE_BUTTON_LEFT)
    {
        Press(X(frame), Y(row), button, modifiers);
        Release(X(frame), Y(row), button, modifiers);
    }
    // Pressed on a key, moved frame by frame (or in one jump), released where it went.
    void Drag(int32_t row, int32_t from, int32_t to, bool stepwise = true, int32_t modifiers = 0)
    {
        Press(X(from), Y(row), MOUSE_BUTTON_LEFT, modifiers);
        if (stepwise) {
            for (int32_t f = from; f != to;)
                Move(X(f += to > from ? 1 : -1), Y(row), modifiers);
        } else {
            Move(X(to), Y(row), modifiers);
        }
        Release(X(to), Y(row), MOUSE_BUTTON_LEFT, modifiers);
    }

    bool Selected(int32_t row, int32_t frame) const { return timeline.Cache().Flags(row, frame) & KEY_SELECTED; }
    bool Exists(int32_t row, int32_t frame) const { return timeline.Cache().Flags(row, frame) & KEY_EXISTS; }

    // One more undo level than at the start, and undoing it gives the layer's text back.
    ::testing::AssertionResult UndoesToTheStart()
    {
        if (document.fUndoLevel != undoLevel + 1)
            return ::testing::AssertionFailure() << document.fUndoLevel - undoLevel << " new undo levels";
        document.Undo();
        if (test::SavedText(*layer) != saved)
            return ::testing::AssertionFailure() << "undo gave another layer";
        return ::testing::AssertionSuccess();
    }

    KavoWnd& window;
    TimelineWnd& timeline;
    KavoDoc& document;
    // The document owns it.
    MeshLayer* layer;
    bool master;
    int32_t undoLevel = 0;
    std::string saved;
    int32_t translationRow = -1;
    int32_t scaleRow = -1;
    int32_t visibilityRow = -1;
};

} // namespace timelinetest
