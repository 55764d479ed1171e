// TimelineWnd: rows, key cache, current frame, scrolling and zoom of the timeline palette.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layertypepictures.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayer.h"

// Shows the channels of the document's selected layer as rows over a frame ruler and keeps their
// keys in fCache. HandleMessage is the entry for commands: changes of layer or document lead to
// RebuildRows, which refills fRows and fCache, and editing, zoom and scroll codes go to their own
// methods. VisibleFrames, FrameAtX and RowAtY turn scroll position and zoom into frames and rows.
// SetCurrentFrame follows the document's frame, growing the cache and scrolling as needed, and
// redraws only a narrow band during playback. Repaint and Invalidate come last, after the state
// has changed.
int32_t TimelineWnd::PlaybackRangeStart = -1;
int32_t TimelineWnd::PlaybackRangeEnd = -1;

namespace {

// Bounds the message and key lists, which would otherwise grow for as long as the window lives.
// Record drops the oldest entry first.
constexpr size_t kMostRecorded = 64;

void Record(std::vector<int32_t>& list, int32_t value)
{
    if (list.size() >= kMostRecorded)
        list.erase(list.begin());
    list.push_back(value);
}

void Deliver(std::vector<int32_t>& sent, QV_Handler& handler, int32_t what)
{
    // Recorded before delivery, so messages the handler sends in turn are listed after this one.
    Record(sent, what);
    // The message lives on the stack and is handled before Deliver returns, so a handler must not
    // keep the pointer.
    QV_Message message(what);
    handler.HandleMessage(&message);
}

int32_t InterfaceAscent()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    // Without a font the ascent counts as 12, which makes the ruler 18 and the header 14 pixels
    // high.
    return font ? font->Ascent() : 12;
}

// The selected-item row that an overall channel command marks as well; 0 for none.
int32_t SelectedItemRow(int32_t id)
{
    // Only even ids in the two ranges, and 10090, have a partner row, which is the next id: 10030
    // gives 10031, while 10031 gives 0.
    if ((id >= 10030 && id <= 10044 && id % 2 == 0) || (id >= 10050 && id <= 10060 && id % 2 == 0)
        || id == 10090)
        return id + 1;
    return 0;
}

// The keyframe menu's interpolation items in menu order.
const struct {
    const char* label;
    int32_t code;
    // HandleMessage looks the mode up by code for the items that apply at once. Codes 7028 and
    // 7029 open dialogs instead.
    int32_t mode;
} kModeItems[] = {
    { "/Menus/Keyframe/Smooth=Smooth", 7024, INTERP_SMOOTH },
    { "/Menus/Keyframe/Linear=Linear", 7026, INTERP_LINEAR },
    { "/Menus/Keyframe/EaseInOut=Ease In/Out", 7025, INTERP_EASE },
    { "/Menus/Keyframe/EaseIn=Ease In", 7030, INTERP_EASE_IN },
    { "/Menus/Keyframe/EaseOut=Ease Out", 7031, INTERP_EASE_OUT },
    { "/Menus/Keyframe/Step=Step", 7027, INTERP_STEP },
    { "/Menus/Keyframe/Noisy=Noisy...", 7028, INTERP_NOISY },
    { "/Menus/Keyframe/Cycle=Cycle...", 7029, INTERP_CYCLE },
};

} // namespace

TimelineWnd::TimelineWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel(Localize("/Windows/Timeline/Title=Timeline"), mainWindow, "TimelineWnd", QV_Rect(32, 450, 287, 680))
{
    // The range is static and so shared by all instances. It is reset here, in the destructor and
    // when the document goes away, so that no range outlives its document.
    PlaybackRangeStart = PlaybackRangeEnd = -1;
    // These sizes must be known before the button bar and the scroll bars are laid out, since
    // their positions and lengths derive from them.
    fScrollBarSize = StandardScrollBarWidth();
    fButtonBarHeight = StandardWidgetHeight() + 2;
    const int32_t ascent = InterfaceAscent();
    fRulerHeight = ascent + ascent / 2;
    fHeaderHeight = ascent + 2;
    BuildButtonBar();

    const int32_t width = Width();
    const int32_t height = Height();
    // The floor of 16 keeps the bar's length positive when the window is very narrow.
    fHorizontalBar = new QV_ScrollBar(false, std::max(width - kRulerLeft - fScrollBarSize, 16), 7009,
                                      FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fHorizontalBar->MoveTo(kRulerLeft, height - fScrollBarSize);
    AddChild(fHorizontalBar);
    fVerticalBar = new QV_ScrollBar(true, std::max(height - fScrollBarSize - fButtonBarHeight, 16), 7010,
                                    FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fVerticalBar->MoveTo(width - fScrollBarSize, fButtonBarHeight);
    fVerticalBar->fArrowStep = kRowHeight;
    fVerticalBar->fPageStep = 3 * kRowHeight;
    AddChild(fVerticalBar);
    int32_t first = 0;
    int32_t last = 0;
    VisibleFrames(first, last);
    fHorizontalBar->fArrowStep = 1;
    // A page moves by a little less than the visible range, so some frames stay in view. With
    // frames 0 to 39 visible the step is 27.
    fHorizontalBar->fPageStep = std::max(last - first - 12, 1);

    // By interpolation mode: linear, smooth, ease, step, noisy, cycle, pose, ease in, ease out.
    const char* keys[9] = { "keyframe_linear", "keyframe",        "keyframe_ease",
                            "keyframe_step",   "keyframe_noisy",  "keyframe_cycle",
                            "keyframe_ref",    "keyframe_easein", "keyframe_easeout" };
    // The mode is used directly as the index, so the order of the names has to match the values of
    // the interpolation modes. The second picture of each pair is the "_sel" one.
    for (int32_t mode = 0; mode < 9; ++mode) {
        fKeyPictures[mode][0] = GetResourceImage(keys[mode]);
        fKeyPictures[mode][1] = GetResourceImage((QV_String(keys[mode]) + "_sel").Buffer());
    }
    palettes::LoadLayerTypePictures(fTypePictures);
    fMoverPicture = GetResourceImage("sequence_mover");

    fKeyframeMenu = new QV_Menu("Keyframes");
    fKeyframeMenu->SetTarget(this);
    fKeyframeMenu->AddItem(Localize("/Menus/Keyframe/AddKeyframe=Add Keyframe"), 0, 7023, 0);
    fKeyframeMenu->AddItem("", 0, 0, 0);
    for (const auto& item : kModeItems)
        fKeyframeMenu->AddItem(Localize(item.label), 0, item.code, 0);

    RebuildRows(false);
    SetDocument(document);
}

TimelineWnd::~TimelineWnd()
{
    // The strip may have another parent or none. When it is a child here it is taken out first, so
    // the child list does not keep a pointer to a deleted view.
    if (fStrip->Parent() == this)
        RemoveChild(fStrip);
    delete fStrip;
    delete fKeyframeMenu;
    PlaybackRangeStart = PlaybackRangeEnd = -1;
}

void TimelineWnd::CheckCommonInterpolation()
{
    // Each item is set anew, so a result that matches no item's mode clears all the check marks.
    const int32_t common = CommonInterpolation();
    for (const auto& item : kModeItems)
        fKeyframeMenu->SetChecked(item.code, item.mode == common);
}

void TimelineWnd::ToOwner(int32_t what)
{
    Record(fSent, what);
    QV_Message message(what);
    // The base class is called by name. Sending through the virtual HandleMessage would bring the
    // message back into this class's own switch and into fReceived.
    PalettePanel::HandleMessage(&message);
}

void TimelineWnd::ToHolder(int32_t what)
{
    if (QV_Layer* holder = FindLayer())
        Deliver(fSent, *holder, what);
    else
        ToOwner(what);
}

// Falls back step by step: the window if there is one, else the layer that holds the panel, else
// the base class handler.
void TimelineWnd::ToWindow(int32_t what)
{
    if (QV_Wnd* window = Window())
        Deliver(fSent, *window, what);
    else
        ToHolder(what);
}

void TimelineWnd::OpenKeyframeMenu(int32_t row, int32_t frame, int32_t x, int32_t y, bool onKey)
{
    // The menu's choice arrives later as a message without a position, so the cell is remembered
    // here for AddKeyframe on code 7023.
    fMenuRow = row;
    fMenuFrame = frame;
    // On a key of a lone flag or text channel only the stepping modes make sense.
    bool stepsOnly = false;
    KavoLayer* layer = CurrentLayer();
    // With onKey set, row must be a valid index into fRows, as it is not checked here.
    if (onKey && layer && fRows[row].subChannelCount == 1) {
        const AnimChannel* channel = layer->Channel(row, 0, fDocument);
        stepsOnly = channel && (channel->ChannelType() == CHANNEL_BOOL || channel->ChannelType() == CHANNEL_STRING);
    }
    fKeyframeMenu->SetEnabled(7023, true);
    for (const auto& item : kModeItems) {
        // Off a key, only Add Keyframe stays enabled. On a key of a lone flag or text channel,
        // Step (7027) and Cycle (7029) remain as well.
        fKeyframeMenu->SetEnabled(item.code, onKey && (!stepsOnly || item.code == 7027 || item.code == 7029));
        fKeyframeMenu->SetChecked(item.code, false);
    }
    if (onKey && !stepsOnly)
        CheckCommonInterpolation();
    if (QV_Wnd* window = Window()) {
        const QV_Point point = LocalToWindow(QV_Point(x, y));
        fKeyframeMenu->ShowAt(window, point.x, point.y);
    }
}

void TimelineWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    Record(fReceived, what);
    switch (what) {
    case 1006:
    case 1007:
        ++fUpdates;
        // Code 1007 keeps the selection and copy marks, 1006 drops them.
        RebuildRows(what == 1007);
        Repaint(false);
        Invalidate();
        return;
    case 1009:
        RefreshChannelSelection();
        return;
    case 1100:
    case 1107:
        JumpToKey(what == 1107);
        return;
    case 3140:
        CopySelectedKeys();
        return;
    case 3141:
        PasteKeys();
        return;
    case 3142:
        DeleteSelectedKeys();
        return;
    case 3206:
        SelectAllCells();
        return;
    case 3210:
    case 3216:
    case 3217:
        // The message is passed on as it came, so the main layer sees the same object with
        // whatever else it carries.
        if (fMainWindow && fMainWindow->mainLayer)
            fMainWindow->mainLayer->HandleMessage(message);
        return;
    case 7001:
        SetViewMode(fTabBar->Selected() == 1 ? VIEW_SEQUENCER : VIEW_CHANNELS);
        return;
    case 7009:
        Repaint(false);
        Invalidate();
        return;
    case 7010:
        // The vertical position is copied because RowAtY works from fVerticalScroll. The
        // horizontal one needs no copy, as VisibleFrames reads the bar itself.
        fVerticalScroll = fVerticalBar->fValue;
        Repaint(false);
        Invalidate();
        return;
    case 7021:
    case 7022:
        Zoom(what == 7022);
        return;
    case 7023:
        AddKeyframe(fMenuRow, fMenuFrame);
        return;
    case 7024:
    case 7025:
    case 7026:
    case 7027:
    case 7030:
    case 7031:
        for (const auto& item : kModeItems) {
            if (item.code == what)
                SetSelectedInterpolation(item.mode, -1.0f, -1.0f);
        }
        return;
    case 7028:
        RunNoiseDialog();
        return;
    case 7029:
        RunCycleDialog();
        return;
    default:
        PalettePanel::HandleMessage(message);
    }
}

void TimelineWnd::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    // The base class goes first because it may mark the event as handled, and then the frame must
    // not move as well.
    PalettePanel::MouseWheel(distance, x, y, modifiers, event);
    bool handled = false;
    if (!fDocument || (event && event->GetBool("HandledMouseWheel", handled) && handled) || distance == 0.0f)
        return;
    ToOwner(1103);
    const int32_t before = fDocument->CurFrame();
    // A positive distance goes one frame back and stops at 0, a negative one goes one frame on and
    // stops at INT32_MAX. The size of the distance does not matter.
    const int32_t frame = distance > 0.0f ? std::max(before - 1, 0) : (before < INT32_MAX ? before + 1 : before);
    if (QV_Layer* holder = FindLayer())
        holder->SetFocusView(nullptr);
    // At either limit code 1103 has been sent and the focus cleared, but no frame change is
    // announced.
    if (frame == before)
        return;
    fDocument->SetCurFrame(frame);
    ToOwner(1004);
    // Code 1000 follows only when frame 0 is entered or left: going from 1 to 0 sends both codes,
    // from 5 to 6 only 1004.
    if (frame == 0 || before == 0)
        ToOwner(1000);
}

void TimelineWnd::KeyDown(int32_t key, int32_t modifiers)
{
    PalettePanel::KeyDown(key, modifiers);
    Record(fKeys, key);
    QV_Layer* holder = FindLayer();
    // Return is reported only while some view of the holding layer has the focus, so it is ignored
    // after the mouse wheel has cleared it.
    if (key == KEY_RETURN && holder && holder->FocusView())
        ToOwner(1008);
}

KavoLayer* TimelineWnd::CurrentLayer() const
{
    return fDocument ? fDocument->fSelLayer : nullptr;
}

void TimelineWnd::SetDocument(KavoDoc* document)
{
    PalettePanel::SetDocument(document);
    fShownFrame = 0;
    Enable(document != nullptr);
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Enable(document != nullptr);
    // Enabled separately because the strip need not be among the children.
    fStrip->Enable(document != nullptr);
    if (!document) {
        PlaybackRangeStart = PlaybackRangeEnd = -1;
        Invalidate();
        return;
    }
    const int32_t frame = document->CurFrame();
    fShownFrame = frame;
    RebuildRows(false);
    // Forced to run fully, though the frame may equal the one shown.
    fShownFrame = frame == 0 ? -1 : 0;
    // SetCurrentFrame returns early for a frame already shown. Run in full, it grows the cache up
    // to the frame and scrolls it into view.
    SetCurrentFrame(false, frame);
    fShownFrame = frame;
    Invalidate();
}

int32_t TimelineWnd::RowOffset(int32_t row) const
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || fRows[row].channelID >= kFirstCameraRow)
        return 0;
    // The sign is turned: with a layer offset of 10, a key at its own frame 25 appears at timeline
    // frame 15. Camera rows are not shifted.
    return -layer->TotalTimingOffset();
}

// Keys are added to what the row already holds, so the row must be cleared first, or ChannelKeys
// would count the same keys twice. Every sub-channel of the row goes into the same cells.
void TimelineWnd::CacheRow(int32_t row, KavoLayer& layer)
{
    const int32_t offset = RowOffset(row);
    for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
        if (AnimChannel* channel = layer.Channel(row, sub, fDocument))
            fCache.CacheChannelKeys(row, *channel, offset);
    }
}

void TimelineWnd::RefreshEndFrame()
{
    // An end frame below 1 means that none is set, and the whole duration is used. The document
    // must not be null here.
    fEndFrame = fDocument->EndFrame() < 1 ? fDocument->AnimDuration() : fDocument->EndFrame();
}

void TimelineWnd::RebuildRows(bool keepSelection)
{
    if (!fDocument)
        return;
    RefreshEndFrame();
    EnableStripButtons(CurrentLayer());
    if (!keepSelection)
        ShowActionInTitle(CurrentLayer());
    // All rows in use are cleared, not just fRowCount of them, because the layer shown before may
    // have had more rows.
    for (int32_t row = 0; row < fCache.RowsInUse(); ++row)
        fCache.ClearRow(row, keepSelection);
    fRowCount = 0;
    if (KavoLayer* layer = CurrentLayer()) {
        fRowCount = std::clamp(layer->NumChannels(), 0, TimelineKeyCache::kRows);
        // The result may be ignored, since rows that got no arrays read as empty and drop writes.
        fCache.UseRows(fRowCount);
        for (int32_t row = 0; row < fRowCount; ++row) {
            // Reset comes first so that nothing of the previous layer's row survives in fields
            // that GetChannelInfo does not set.
            fRows[row].Reset();
            layer->GetChannelInfo(row, fRows[row]);
            CacheRow(row, *layer);
        }
    }
    ComputeAudioEnvelope();
    // This has to follow the caching, which may have made the cache longer; the bar's maximum
    // depends on that length.
    UpdateScrollBars();
}

void TimelineWnd::RefreshChannelSelection()
{
    ++fChannelSelectionRefreshes;
    KavoLayer* layer = CurrentLayer();
    for (int32_t row = 0; row < fRowCount; ++row) {
        // Rows whose content does not depend on the selection keep their cached keys and marks.
        if (!fRows[row].selectionBased)
            continue;
        fCache.ClearRow(row, false);
        // Without a layer the selection-based rows simply stay empty.
        if (layer) {
            fRows[row].Reset();
            layer->GetChannelInfo(row, fRows[row]);
            CacheRow(row, *layer);
        }
    }
    Repaint(false);
    Invalidate();
}

bool TimelineWnd::IsRowShown(int32_t row) const
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || row < 0 || row >= fRowCount)
        return false;
    const KavoLayerChannel& info = fRows[row];
    // In master channel mode the row for all channels is the only one shown; otherwise that row is
    // hidden.
    if (KavoGlobals::UseMasterAnimChannel)
        return info.channelID == kAllChannelsRow;
    if (info.channelID == kAllChannelsRow || info.subChannelCount == 0)
        return false;
    if (info.channelID == kAudioLevelRow) {
        const AudioLayer* audio = dynamic_cast<const AudioLayer*>(layer);
        return audio && audio->LoadedSound();
    }
    if (info.channelID == kAudioJumpRow)
        return layer->LayerType() == LT_AUDIO;
    const int32_t keys = fCache.KeyCount(row);
    if (keys >= 2)
        return true;
    // One key: the row's only key, though an offset may have moved it before frame 0.
    if (keys == 0 && fCache.ChannelKeys(row) != 1)
        return false;
    // A lone key makes a row worth showing only if it is shifted or noisy. A key at the layer's
    // own frame 0 lies in cell -offset, so an offset of -5 looks in cell 5. Positive offsets are
    // settled by the first test, so the cell asked for is never negative.
    const int32_t offset = info.channelID >= kFirstCameraRow ? 0 : layer->TotalTimingOffset();
    return offset > 0 || fCache.Mode(row, -offset) == INTERP_NOISY;
}

void TimelineWnd::VisibleFrames(int32_t& first, int32_t& last)
{
    first = fHorizontalBar ? fHorizontalBar->fValue : 0;
    const int32_t areaWidth = std::max(KeyAreaRight() - kRulerLeft + 1, 0);
    // The last frame is inclusive: 200 pixels at 4 per frame, starting from frame 10, show frames
    // 10 to 59. An area without width gives a last frame just before the first.
    last = first + areaWidth / fPixelsPerFrame - 1;
    // Growing quietly here: the scroll bars that would follow are what asks.
    if (last >= fCache.Length())
        fCache.Grow(last + TimelineKeyCache::kGrowthStep);
}

int32_t TimelineWnd::FrameAtX(int32_t x)
{
    int32_t first = 0;
    int32_t last = 0;
    VisibleFrames(first, last);
    // Undoes the column formula of SetCurrentFrame. At 4 pixels per frame with frame 10 first, x
    // at kRulerLeft + 25 gives (25 - 5) / 4 + 10 = 15. Working in double lets the result be
    // rounded to the nearest frame and clamped before it becomes an integer.
    const double frame = static_cast<double>(x - (kRulerLeft + fPixelsPerFrame + 1)) / fPixelsPerFrame + first;
    return static_cast<int32_t>(std::clamp(std::round(frame), 0.0, static_cast<double>(kLastPickedFrame)));
}

int32_t TimelineWnd::RowAtY(int32_t y) const
{
    const int32_t shifted = y + fVerticalScroll;
    const int32_t top = FirstRowTop();
    if (shifted < top)
        return -1;
    // r starts as the slot on screen and is turned into a row index below. Each hidden row up to r
    // moves it one further, and each separator above it takes one slot back. With row 0 hidden and
    // a separator after row 1, slot 0 gives row 1, slot 1 is the separator and gives -1, and slot
    // 2 gives row 2.
    int32_t r = (shifted - top) / kRowHeight;
    for (int32_t i = 0; i < fRowCount; ++i) {
        if (!IsRowShown(i)) {
            if (i <= r)
                ++r;
        } else if (fRows[i].separatorAfter) {
            if (r == i + 1)
                return -1;
            if (i < r)
                --r;
        }
    }
    return r < fRowCount && IsRowShown(r) ? r : -1;
}

void TimelineWnd::UpdateScrollBars()
{
    // Allows for calls made before the constructor has created both bars.
    if (!fHorizontalBar || !fVerticalBar)
        return;
    int32_t first = 0;
    int32_t last = 0;
    // Asked before the length is read, because it may grow the cache.
    VisibleFrames(first, last);
    // With 1024 cells and frames 0 to 49 visible the maximum is 975. Scrolled there, the last
    // visible frame is 1024, one past the cache, so VisibleFrames grows it and the timeline can be
    // scrolled on until the length cap.
    fHorizontalBar->SetMaximum(std::max(fCache.Length() - (last - first), 0));
    int32_t content = 0;
    int32_t room = Height();
    if (fViewMode == VIEW_CHANNELS) {
        // Here the fixed bars and headers are part of the content and are compared with the full
        // height. The sequencer branch instead measures only the room left below the ruler.
        content = (fRowCount + 2 + (fRowCount > 12 ? 1 : 0)) * kRowHeight + fHeaderHeight + fRulerHeight
            + fButtonBarHeight + fScrollBarSize;
    } else {
        content = CountSequencerLanes() * kLaneHeight + fHeaderHeight;
        room = KeyAreaBottom() - (fButtonBarHeight + fRulerHeight);
    }
    const int32_t excess = std::max(content - room, 0);
    fVerticalBar->Enable(fDocument != nullptr && excess > 0);
    fVerticalBar->SetMaximum(excess);
    // When the content has become shorter, the position is pulled back so that the view does not
    // stay below its end.
    if (excess < fVerticalScroll) {
        fVerticalBar->SetValue(excess);
        fVerticalScroll = excess;
    }
}

void TimelineWnd::ResizeKeyCache(int32_t length)
{
    // A failed growth keeps the old cache; cells beyond it read as empty.
    fCache.Grow(length);
    UpdateScrollBars();
}

void TimelineWnd::ScrollToFrame(int32_t frame, bool pageJump)
{
    if (!fDocument)
        return;
    // Any negative frame stands for the document's current one.
    if (frame < 0)
        frame = fDocument->CurFrame();
    int32_t first = 0;
    int32_t last = 0;
    VisibleFrames(first, last);
    // A frame left of the view goes to the left edge. One near or past the right edge is shown
    // with two frames to spare: with 0 to 49 visible and frame 60 wanted, a page jump starts at
    // 58, and otherwise the view starts at 13 and ends at 62.
    if (frame < first)
        fHorizontalBar->SetValue(frame);
    else if (frame >= last - 2)
        fHorizontalBar->SetValue(pageJump ? frame - 2 : frame + 2 - (last - first));
}

void TimelineWnd::SetCurrentFrame(bool playing, int32_t frame)
{
    fShownPlaying = playing;
    // Updated even when the call returns early, so after a repeated frame the previous and the
    // shown frame are equal.
    fPreviousFrame = fShownFrame;
    if (!fDocument || frame == fShownFrame)
        return;
    // The sum is made in 64 bits, since a frame near INT32_MAX plus the growth step would
    // overflow.
    if (frame >= fCache.Length())
        ResizeKeyCache(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(frame) + TimelineKeyCache::kGrowthStep,
                                                              TimelineKeyCache::kLargestLength)));
    // Set before the document is told, so a call that came back here with the same frame would
    // return at once.
    fShownFrame = frame;
    if (fDocument->CurFrame() != frame)
        fDocument->SetCurFrame(frame);
    const int32_t valueBefore = fHorizontalBar->fValue;
    ScrollToFrame(-1, playing);
    const bool scrolled = playing && fHorizontalBar->fValue > valueBefore;
    Repaint(playing && !scrolled);
    // The band below only covers a step forward in an unscrolled view. Any other change moves or
    // uncovers more than that, so everything is redrawn.
    if (!playing || frame < fPreviousFrame || scrolled) {
        fLastInvalidated = Bounds();
        Invalidate();
        return;
    }
    const int32_t first = fHorizontalBar->fValue;
    auto column = [&](int32_t f) {
        // Limited to half the integer range, which leaves room for widening the band without
        // overflow.
        return static_cast<int32_t>(std::clamp<int64_t>(
            kRulerLeft + (static_cast<int64_t>(f) - first + 1) * fPixelsPerFrame, INT32_MIN / 2, INT32_MAX / 2));
    };
    // At 1 or 2 pixels per frame a column is too narrow for what is drawn around it, so the band
    // gets 3 more pixels on each side.
    const int32_t widen = fPixelsPerFrame < 3 ? 3 : 0;
    // Runs from the previous frame's column, to erase the old position, to two columns past the
    // new one. From frame 14 to 15, with 10 first and 4 pixels per frame, that is kRulerLeft + 20
    // to kRulerLeft + 32.
    QV_Rect band(column(fPreviousFrame) - widen, fButtonBarHeight + fRulerHeight - 1 - 4,
                 column(frame + 2) + widen, KeyAreaBottom());
    fLastInvalidated = band;
    InvalidateRect(band);
}

void TimelineWnd::JumpToKey(bool forward)
{
    if (!fDocument)
        return;
    const int32_t current = fDocument->CurFrame();
    int32_t found = -1;
    if (forward) {
        // Frames are the outer loop, so the nearest frame with a key in any row wins. The search
        // reads the cache, and hidden rows count too.
        for (int32_t frame = std::max(current + 1, 0); frame < fCache.Length() && found < 0; ++frame) {
            for (int32_t row = 0; row < fRowCount && found < 0; ++row) {
                if (fCache.Flags(row, frame) & KEY_EXISTS)
                    found = frame;
            }
        }
    } else {
        // A current frame past the cache starts the search at the last cell: frame 2000 with 1024
        // cells begins at 1023.
        for (int32_t frame = std::min(current, fCache.Length()) - 1; frame >= 0 && found < 0; --frame) {
            for (int32_t row = 0; row < fRowCount && found < 0; ++row) {
                if (fCache.Flags(row, frame) & KEY_EXISTS)
                    found = frame;
            }
        }
    }
    if (found < 0)
        return;
    fDocument->SetCurFrame(found);
    ToOwner(1004);
    ToOwner(1000);
}

void TimelineWnd::SelectAllCells()
{
    if (!fDocument)
        return;
    for (int32_t row = 0; row < fRowCount; ++row) {
        // The four camera rows are left out. In the others, cells without a key are selected too.
        if (fRows[row].channelID >= kFirstCameraRow && fRows[row].channelID <= kFirstCameraRow + 3)
            continue;
        for (int32_t frame = 0; frame < fCache.Length(); ++frame)
            fCache.SetFlags(row, frame, fCache.Flags(row, frame) | KEY_SELECTED);
    }
    Repaint(false);
    Invalidate();
}

void TimelineWnd::Zoom(bool in)
{
    // Only 1, 2, 4 and 8 pixels per frame result from doubling and halving between the limits. The
    // visible range changes with them, so the scroll bars must be updated.
    fPixelsPerFrame = in ? std::min(fPixelsPerFrame * 2, 8) : std::max(fPixelsPerFrame / 2, 1);
    UpdateScrollBars();
    Repaint(false);
    Invalidate();
}

void TimelineWnd::HandleChannelCommand(int32_t id)
{
    fLastChannelCommand = id;
    if (!fDocument)
        return;
    const int32_t frame = fDocument->CurFrame();
    for (int32_t row = 0; row < fRowCount; ++row) {
        for (int32_t cell = 0; cell < fCache.Length(); ++cell)
            fCache.SetFlags(row, cell, fCache.Flags(row, cell) & static_cast<uint8_t>(~KEY_SELECTED));
    }
    // If the growth fails, the range check in the loop below skips the marking.
    if (frame >= fCache.Length())
        ResizeKeyCache(frame + TimelineKeyCache::kGrowthStep);
    const int32_t itemRow = SelectedItemRow(id);
    bool itemMarked = false;
    for (int32_t row = 0; row < fRowCount; ++row) {
        const int32_t rowID = fRows[row].channelID;
        bool mark = rowID == id || rowID == kAllChannelsRow;
        // Only the first row with the partner id is marked, even if several rows carry it.
        if (itemRow != 0 && rowID == itemRow && !itemMarked) {
            mark = true;
            itemMarked = true;
        }
        if (!mark || frame < 0 || frame >= fCache.Length())
            continue;
        const uint8_t flags = fCache.Flags(row, frame);
        // Counted only when the cell was empty, so repeating a command at the same frame does not
        // raise the count again.
        if (!(flags & KEY_EXISTS))
            fCache.SetKeyCount(row, fCache.KeyCount(row) + 1);
        // The key is marked in the cache alone; the next RebuildRows takes the row from its
        // channels again.
        fCache.SetFlags(row, frame, flags | KEY_EXISTS);
    }
    Repaint(false);
    Invalidate();
}
