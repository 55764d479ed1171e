// TimelineWnd: the button bar (view tabs, key buttons, zoom), the sequencer strip and what it
// enables, and the floating window's title.
#include "app/palettes/timelinewnd.h"

#include "framework/core/text/localize.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

constexpr int32_t kTabsLeft = 30;
constexpr int32_t kGroupGap = 32;
constexpr int32_t kButtonGap = 4;
constexpr int32_t kZoomGap = 2;

struct ButtonSpec {
    const char* label;
    int32_t message;
};
const ButtonSpec kKeyButtons[3] = { { "/Windows/Timeline/Delete=Delete", 3142 },
                                    { "/Windows/Timeline/Copy=Copy", 3140 },
                                    { "/Windows/Timeline/Paste=Paste", 3141 } };
// The order is fixed: EnableStripButtons addresses these buttons by index, 0 for restarting, 1 for
// the level and 2 for tracking.
const ButtonSpec kStripButtons[3] = { { "/Windows/Timeline/RestartAudio=Restart Audio", 3216 },
                                      { "/Windows/Timeline/AudioLevel=Audio Level", 3217 },
                                      { "/Windows/Timeline/TrackLayerToVideo=Track Layer To Video...", 3210 } };

// A layer beside this one (same group, or the top level) that plays a movie and has a point
// to track.
bool HasTrackableSibling(KavoDoc& document, KavoLayer& layer)
{
    // The layer itself is turned into null here, so a movie layer with tracking points does not
    // count as its own sibling.
    auto trackable = [&](KavoLayer* other) {
        auto* image = other != &layer ? dynamic_cast<ImageLayer*>(other) : nullptr;
        return image && image->IsMovieLayer() && image->CountTrackingPoints() > 0;
    };
    // A layer inside a group gets its answer from that group's direct entries alone; nested groups
    // are not descended into, and the top level is not tried afterwards.
    if (auto* group = dynamic_cast<GroupLayer*>(layer.Parent())) {
        for (int32_t i = 0; i < group->CountLayers(); ++i) {
            if (trackable(group->Layer(i)))
                return true;
        }
        return false;
    }
    for (int32_t i = 0; i < document.CountLayers(); ++i) {
        if (trackable(document.Layer(i)))
            return true;
    }
    return false;
}

} // namespace

// Places the tabs, key buttons and strip from the left, each by the frame of the one before, and
// the zoom buttons from the right edge.
void TimelineWnd::BuildButtonBar()
{
    fTabBar = new QV_TabBar;
    fTabBar->AddTab(Localize("/Windows/Timeline/Channels=Channels"));
    fTabBar->AddTab(Localize("/Windows/Timeline/Sequencer=Sequencer"));
    fTabBar->fMessage = 7001;
    fTabBar->Layout();
    fTabBar->MoveTo(kTabsLeft, fButtonBarHeight - fTabBar->Height());
    AddChild(fTabBar);

    int32_t x = fTabBar->Frame().right + 1 + kGroupGap;
    for (int32_t i = 0; i < 3; ++i) {
        fEditButtons[i] = new QV_ShortButton(Localize(kKeyButtons[i].label), kKeyButtons[i].message);
        fEditButtons[i]->MoveTo(x, 1);
        AddChild(fEditButtons[i]);
        // Frame().right is the last pixel inside the button, hence the + 1: a button ending at 99
        // puts the next at 104, with 100 to 103 left free.
        x = fEditButtons[i]->Frame().right + 1 + kButtonGap;
    }

    // The strip is built and placed here but not yet added as a child; SetViewMode adds it for the
    // sequencer.
    fStrip = new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, kButtonGap, 0, 0);
    for (int32_t i = 0; i < 3; ++i) {
        fStripButtons[i] = new QV_ShortButton(Localize(kStripButtons[i].label), kStripButtons[i].message);
        fStrip->AddChild(fStripButtons[i], ALIGN_TOP);
    }
    fStrip->Layout();
    fStrip->MoveTo(fEditButtons[2]->Frame().right + 1 + kGroupGap, 1);

    const int32_t follow = FOLLOW_TOP | FOLLOW_RIGHT;
    fZoomIn = new QV_Button(GetResourceImage("zoom_in"), Localize("/Windows/Timeline/ZoomIn=Zoom In"), false, 7022,
                            follow);
    // With a width of 400 and buttons 20 wide, zoom in starts at 378 and zoom out at 356.
    fZoomIn->MoveTo(Width() - kZoomGap - fZoomIn->Width(), 1);
    AddChild(fZoomIn);
    fZoomOut = new QV_Button(GetResourceImage("zoom_out"), Localize("/Windows/Timeline/ZoomOut=Zoom Out"), false, 7021,
                             follow);
    fZoomOut->MoveTo(fZoomIn->Frame().left - kZoomGap - fZoomOut->Width(), 1);
    AddChild(fZoomOut);
}

void TimelineWnd::SetViewMode(ViewMode mode)
{
    // Taking the strip out first, whatever the mode, keeps a second switch to the sequencer from
    // adding it twice.
    if (fStrip->Parent() == this)
        RemoveChild(fStrip);
    fViewMode = mode;
    if (mode == VIEW_SEQUENCER) {
        AddChild(fStrip);
        fStrip->Enable(IsEnabled());
    }
    RebuildRows(false);
    Repaint(false);
    Invalidate();
}

// A null layer disables all three buttons, since each condition tests the layer before using it.
// fDocument must be set when a layer is passed, because the sibling search dereferences it.
void TimelineWnd::EnableStripButtons(KavoLayer* layer)
{
    const bool audio = layer && layer->IsAudioType();
    // Stricter than the level button: a layer that counts as audio but has another LayerType gets
    // the level button without this one.
    fStripButtons[0]->Enable(audio && layer->LayerType() == LT_AUDIO);
    fStripButtons[1]->Enable(audio);
    fStripButtons[2]->Enable(layer && HasTrackableSibling(*fDocument, *layer));
}

void TimelineWnd::ShowActionInTitle(KavoLayer* layer)
{
    QV_DockingWnd* window = FloatingWindow();
    if (!window)
        return;
    QV_String title(Localize("/Windows/Timeline/Title=Timeline"));
    // A current action named Walk gives "Timeline : Walk" with the default label; an empty name
    // leaves the bare title.
    if (layer && layer->CurrentAction()[0] != '\0') {
        title.Append(" : ");
        title.Append(layer->CurrentAction());
    }
    window->SetTitle(title.Buffer());
}
