// TimelineWnd: the keyframe menu's operations on the selected keys, and the two interpolation
// dialogs it opens.
#include "app/palettes/timelinewnd.h"

#include "app/dialogs/interpdlogs.h"
#include "app/mainwindow/kavownd.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"

// Walks the key cache and calls visit once for each channel of a selected cell, so one cell can
// cause several calls. The last argument is the frame in the channel's own time: with a row offset
// of -5, cell 10 becomes channel frame 15. The cache and the row table are read while the walk
// runs, so a visitor must not rebuild them.
template <typename Visit>
void TimelineWnd::ForSelectedKeys(KavoLayer& layer, Visit visit) const
{
    for (int32_t row = 0; row < fRowCount; ++row) {
        const int32_t shift = -RowOffset(row);
        for (int32_t cell = 0; cell < fCache.Length(); ++cell) {
            // Whole cells may be selected: a selected key also exists.
            const uint8_t flags = fCache.Flags(row, cell);
            if (!(flags & KEY_SELECTED) || !(flags & KEY_EXISTS))
                continue;
            for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
                if (AnimChannel* channel = layer.Channel(row, sub, fDocument))
                    visit(row, cell, *channel, cell + shift);
            }
        }
    }
}

// The document frame does not move in a key edit, so the layer goes to frame 0 and back to be set
// to that frame anew.
void TimelineWnd::ReplayLayer()
{
    if (KavoLayer* layer = CurrentLayer()) {
        const int32_t frame = fDocument->CurFrame();
        layer->SetCurFrame(0);
        layer->SetCurFrame(frame);
    }
}

// Shared last step of the edits here. The rows are rebuilt only after the channels have changed,
// and never inside ForSelectedKeys.
void TimelineWnd::AfterKeyEdit()
{
    ReplayLayer();
    RebuildRows(false);
    Repaint(false);
    Invalidate();
    ToHolder(1001);
    ToHolder(1000);
}

void TimelineWnd::SetSelectedInterpolation(int32_t mode, float first, float second)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    // Undo is prepared before the first key changes; later it would capture edited keys.
    PrepareUndo(*layer);
    const int32_t timing = layer->TotalTimingOffset();
    ForSelectedKeys(*layer, [&](int32_t row, int32_t cell, AnimChannel& channel, int32_t frame) {
        // An absolute cycle target is a document frame: layer rows keep it in their own time.
        float target = second;
        // With a timing offset of 5, document frame 10 is stored as 15. Zero and negative values
        // are not absolute frames and pass unchanged.
        if (mode == INTERP_CYCLE && second > 0.000001f && fRows[row].channelID < kFirstCameraRow)
            target = second + static_cast<float>(timing);
        channel.SetKeyInterp(frame, mode, first, target);
        fCache.SetMode(row, cell, static_cast<uint8_t>(mode));
    });
    AfterKeyEdit();
}

// Returns the mode shared by the selected keys, or -1 when they differ or none is selected.
// Without a layer the answer is INTERP_POSE, so callers can't take -1 as the only special result.
int32_t TimelineWnd::CommonInterpolation() const
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return INTERP_POSE;
    int32_t common = -1;
    bool found = false;
    bool mixed = false;
    ForSelectedKeys(*layer, [&](int32_t, int32_t, AnimChannel& channel, int32_t frame) {
        // The cache flags a key for the whole row, so a single channel may have none at this
        // frame; it then counts with the default mode.
        const int32_t mode = channel.HasKey(frame) ? channel.GetKeyInterpMode(frame) : KavoGlobals::DefaultInterp;
        if (!found) {
            common = mode;
            found = true;
        } else if (mode != common) {
            mixed = true;
        }
    });
    return found && !mixed ? common : -1;
}

// Both outputs get their defaults first, so every early return leaves usable values.
void TimelineWnd::AverageNoiseSettings(float& amplitude, float& scale) const
{
    amplitude = 0.1f;
    scale = 2.0f;
    KavoLayer* layer = CurrentLayer();
    if (!layer || CommonInterpolation() != INTERP_NOISY)
        return;
    double amplitudes = 0.0;
    double reciprocals = 0.0;
    int32_t count = 0;
    ForSelectedKeys(*layer, [&](int32_t, int32_t, AnimChannel& channel, int32_t frame) {
        if (!channel.HasKey(frame))
            return;
        InterpSetting setting {};
        channel.GetKeyInterp(frame, setting);
        if (setting.interpMode != INTERP_NOISY)
            return;
        amplitudes += setting.val1;
        reciprocals += setting.val2;
        ++count;
    });
    // The count stays 0 when the common mode came only from the default and no channel holds a
    // key; this also keeps both divisions below valid.
    if (count == 0 || reciprocals <= 0.0)
        return;
    amplitude = static_cast<float>(amplitudes / count);
    // This is the reciprocal of the mean of val2: values 0.5 and 0.25 give 2 / 0.75, about 2.67.
    scale = static_cast<float>(count / reciprocals);
}

// Puts a key on every channel of the row at a document frame. A bad row is turned away before undo
// is prepared, so it leaves no undo step.
void TimelineWnd::AddKeyframe(int32_t row, int32_t frame)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || row < 0 || row >= fRowCount)
        return;
    PrepareUndo(*layer);
    const int32_t channelFrame = frame - RowOffset(row);
    for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
        if (AnimChannel* channel = layer->Channel(row, sub, fDocument))
            channel->AddKey(channelFrame);
    }
    AfterKeyEdit();
}

// Opens with the averaged settings of the selected keys. Any result other than OK changes no key
// and prepares no undo.
void TimelineWnd::RunNoiseDialog()
{
    if (!CurrentLayer())
        return;
    float amplitude = 0.1f;
    float scale = 2.0f;
    AverageNoiseSettings(amplitude, scale);
    // The dialog belongs to its window once shown; it writes the values back on OK.
    if ((new NoiseDlog(fMainWindow, amplitude, scale))->DoModal() == MSG_OK)
        SetSelectedInterpolation(INTERP_NOISY, amplitude, scale);
}

void TimelineWnd::RunCycleDialog()
{
    if (!CurrentLayer())
        return;
    int32_t framesBack = -1;
    int32_t target = 1;
    if ((new CycleDlog(fMainWindow, framesBack, target))->DoModal() == MSG_OK)
        SetSelectedInterpolation(INTERP_CYCLE, static_cast<float>(framesBack), static_cast<float>(target));
}
