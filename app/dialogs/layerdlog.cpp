// LayerDlog: the tab list by layer kind, and the order in which the pages fill, check and
// store, around one undo snapshot.
#include "app/dialogs/layerdlog.h"

#include "app/dialogs/layerdlogaudio.h"
#include "app/dialogs/layerdlogbones.h"
#include "app/dialogs/layerdlogdepthsort.h"
#include "app/dialogs/layerdloggeneral.h"
#include "app/dialogs/layerdlogimage.h"
#include "app/dialogs/layerdlogmasking.h"
#include "app/dialogs/layerdlogmotionblur.h"
#include "app/dialogs/layerdlognote.h"
#include "app/dialogs/layerdlogpatch.h"
#include "app/dialogs/layerdlogpage.h"
#include "app/dialogs/layerdlogshadows.h"
#include "app/dialogs/layerdlogswitch.h"
#include "app/dialogs/layerdlogvectors.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
// Line widths are shown in pixels of this height when the document has none.
constexpr float kDefaultFrameHeight = 240.0f;

// Indexed by Tab, so the entries must stay in the order of the enum; a tab inserted in the middle
// of one needs its label at the same place here. Each string is a Localize key followed by its
// default text.
const char* const kTabLabels[LayerDlog::TAB_COUNT] = {
    "/Dialogs/LayerSettings/General=General",     "/Dialogs/LayerSettings/Shadows=Shadows",
    "/Dialogs/LayerSettings/MotionBlur=Motion Blur", "/Dialogs/LayerSettings/Masking=Masking",
    "/Dialogs/LayerSettings/Vectors=Vectors",     "/Dialogs/LayerSettings/DepthSort=Depth Sort",
    "/Dialogs/LayerSettings/Bones=Bones",         "/Dialogs/LayerSettings/Image=Image",
    "/Dialogs/LayerSettings/Switch=Switch",       "/Dialogs/LayerSettings/Note=Note",
    "/Dialogs/LayerSettings/Audio=Audio",         "/Dialogs/LayerSettings/Patch=Patch",
};

// Each tab's page; the base page, without controls, only for a tab past the list.
std::unique_ptr<LayerDlogPage> MakePage(LayerDlog& dialog, LayerDlog::Tab tab)
{
    switch (tab) {
    case LayerDlog::TAB_GENERAL:
        return std::make_unique<LayerDlogGeneral>(dialog);
    case LayerDlog::TAB_IMAGE:
        return std::make_unique<LayerDlogImage>(dialog);
    case LayerDlog::TAB_SWITCH:
        return std::make_unique<LayerDlogSwitch>(dialog);
    case LayerDlog::TAB_NOTE:
        return std::make_unique<LayerDlogNote>(dialog);
    case LayerDlog::TAB_AUDIO:
        return std::make_unique<LayerDlogAudio>(dialog);
    case LayerDlog::TAB_PATCH:
        return std::make_unique<LayerDlogPatch>(dialog);
    case LayerDlog::TAB_SHADOWS:
        return std::make_unique<LayerDlogShadows>(dialog);
    case LayerDlog::TAB_MOTION_BLUR:
        return std::make_unique<LayerDlogMotionBlur>(dialog);
    case LayerDlog::TAB_MASKING:
        return std::make_unique<LayerDlogMasking>(dialog);
    case LayerDlog::TAB_VECTORS:
        return std::make_unique<LayerDlogVectors>(dialog);
    case LayerDlog::TAB_DEPTH_SORT:
        return std::make_unique<LayerDlogDepthSort>(dialog);
    case LayerDlog::TAB_BONES:
        return std::make_unique<LayerDlogBones>(dialog);
    default:
        return std::make_unique<LayerDlogPage>(dialog);
    }
}

bool InMaskingGroup(const KavoLayer& layer)
{
    // A layer without a parent gives a null pointer here, which the cast passes on, so a top-level
    // layer answers false.
    const auto* group = dynamic_cast<const GroupLayer*>(layer.Parent());
    return group && group->GetGroupMask() != 0;
}

} // namespace

// Decides from the layer's kind, its parent group and its sound which tabs apply. A bone layer,
// for example, gets General, Shadows, Motion Blur, Masking, Depth Sort and Bones; a switch layer
// gets both Bones and Switch.
bool LayerDlog::ShowsTab(const KavoLayer& layer, Tab tab)
{
    const int32_t type = layer.LayerType();
    switch (tab) {
    case TAB_GENERAL:
    case TAB_SHADOWS:
    case TAB_MOTION_BLUR:
        return true;
    case TAB_MASKING:
        return type == LT_GROUP || type == LT_BONE || InMaskingGroup(layer);
    case TAB_VECTORS:
        return type == LT_VECTOR;
    case TAB_DEPTH_SORT:
        return type == LT_GROUP || type == LT_BONE;
    case TAB_BONES:
        return type == LT_BONE || type == LT_SWITCH;
    case TAB_IMAGE:
        return type == LT_IMAGE;
    case TAB_SWITCH:
        return type == LT_SWITCH;
    case TAB_NOTE:
        return type == LT_NOTE;
    case TAB_AUDIO:
        // An image layer counts once its movie brought sound.
        return layer.IsAudioType();
    case TAB_PATCH:
        return type == LT_PATCH;
    // There is no default case, so a compiler that checks enum switches can point out a new tab
    // that has no rule here.
    case TAB_COUNT:
        break;
    }
    return false;
}

LayerDlog::LayerDlog(QV_Wnd* window, KavoDoc* document, KavoLayer* layer)
    : QV_Dialog(Localize("/Dialogs/LayerSettings/Title=Layer Settings"), window)
    , fDocument(document)
    , fLayer(layer)
    , fTabView(new QV_TabView)
{
    fName = "LayerDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    layout->AddChild(fTabView, QV_View::ALIGN_FILL);
    AddOkCancelRow(layout);
    AddView(layout);
    // Without a document or a layer the dialog keeps an empty tab view: fTabs stays empty and the
    // pages stay null, so the loops over fTabs do nothing.
    if (!fDocument || !fLayer)
        return;
    // fPages is indexed by Tab, while fTabs lists the shown tabs by position in the tab view. An
    // image layer outside a masking group has TAB_IMAGE at position 3, after the three common
    // tabs. AddTab and push_back must stay paired, or the positions no longer match.
    for (int32_t i = 0; i < TAB_COUNT; ++i) {
        const auto tab = static_cast<Tab>(i);
        if (!ShowsTab(*fLayer, tab))
            continue;
        fPages[tab] = MakePage(*this, tab);
        fTabView->AddTab(Localize(kTabLabels[tab]), fPages[tab]->View());
        fTabs.push_back(tab);
    }
}

// Defaulted here, where the page classes are complete, as unique_ptr needs in order to delete
// them.
LayerDlog::~LayerDlog() = default;

LayerDlogGeneral* LayerDlog::General() const
{
    // The unchecked cast holds because MakePage puts a LayerDlogGeneral in this slot. The result
    // is null when the dialog was built without a document or layer.
    return static_cast<LayerDlogGeneral*>(fPages[TAB_GENERAL].get());
}

int32_t LayerDlog::LayerFrame() const
{
    if (!fDocument || !fLayer)
        return 0;
    // The document's current frame, shifted by the layer's total timing offset into the layer's
    // own time.
    return KavoLayer::OffsetFrame(fDocument->CurFrame(), fLayer->TotalTimingOffset());
}

int32_t LayerDlog::EffectsFrame() const
{
    // A layer without animated effects works on frame 0 wherever the document stands.
    return fLayer && fLayer->HasAnimatedLayerEffects() ? LayerFrame() : 0;
}

float LayerDlog::FrameHeight() const
{
    // The result is above zero even without a document, so it can be used as a divisor.
    return fDocument && fDocument->Height() > 0 ? static_cast<float>(fDocument->Height()) : kDefaultFrameHeight;
}

void LayerDlog::HandleMessage(QV_Message* message)
{
    // Pages are asked in tab order and the first to take the message ends the search; the base
    // dialog sees only what they all leave.
    for (Tab tab : fTabs) {
        if (fPages[tab]->HandleMessage(message))
            return;
    }
    QV_Dialog::HandleMessage(message);
}

void LayerDlog::UpdateWidgets(bool toValues)
{
    if (!fDocument || !fLayer)
        return;
    if (!toValues) {
        for (Tab tab : fTabs)
            fPages[tab]->Fill();
        // A note layer opens on its text.
        Tab first = TAB_GENERAL;
        for (size_t i = 0; i < fTabs.size(); ++i) {
            if (fTabs[i] == TAB_NOTE) {
                // The tab view is given the position i, not the Tab value, because hidden tabs
                // leave no gaps.
                fTabView->SelectTab(static_cast<int32_t>(i));
                first = TAB_NOTE;
            }
        }
        // The page exists whichever was chosen: General is shown for every layer, and Note was
        // just found in fTabs.
        QV_TextControl* focus = fPages[first]->FocusField();
        if (focus && focus->IsEnabled() && focus->AcceptsFocus()) {
            focus->SelectAll();
            SetFocusView(focus);
        }
        return;
    }
    // Every page prepares before the snapshot is taken, and the snapshot comes before the first
    // Store, so one undo step holds the settings from before all the pages' changes. Storing a
    // page earlier would put its new values into the snapshot.
    for (Tab tab : fTabs)
        fPages[tab]->PrepareStore();
    fDocument->PrepUndo(fLayer);
    for (Tab tab : fTabs)
        fPages[tab]->Store();
    fDocument->RebuildLayerList();
    fDocument->SetDirty();
    // The frame number stays the same; the call comes after the stores, so it works with the new
    // settings.
    fDocument->SetCurFrame(fDocument->CurFrame());
    SendWhat(1001);
    SendWhat(1006);
}

bool LayerDlog::OnValidate()
{
    bool valid = true;
    for (Tab tab : fTabs)
        valid = fPages[tab]->Validate() && valid;
    return valid;
}

void LayerDlog::OnClose(int32_t result)
{
    // Runs for any result, which each page receives, so a page can tell OK from Cancel.
    for (Tab tab : fTabs)
        fPages[tab]->Closed(result);
    SendWhat(1001);
}

void LayerDlog::ChooseFile(int32_t what, const char* title, const char* filterName, const char* pattern)
{
    // The dialog, not the page, is passed along with the code in what. HandleMessage offers
    // messages to the pages in tab order, so two pages must not use the same code.
    ShowOpenFileDialog(title, this, Window(), what, filterName, pattern);
}
