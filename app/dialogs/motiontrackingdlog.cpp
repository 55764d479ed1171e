// MotionTrackingDlog: the dialog's menus and options. The keying itself lies in
// motiontrackingdlog_keys.cpp.
#include "app/dialogs/motiontrackingdlog.h"

#include <algorithm>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"

namespace {

// Lets the user pick a movie layer and one or two of its tracking points, and turns the checked
// menu items back into layers and points. UpdateWidgets(false) lists the movies and sends
// kMovieMessage, on which HandleMessage fills the point menus; other messages only refresh the
// angle and scale options before going on to the base class. Each item's code is a base plus an
// index, so fCandidates must keep the order of the movie menu. UpdateWidgets(true) hands over to
// Track.
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kPopupWidth = 160;

// The menu starts empty; FillCandidates and FillPointMenus put the items in later and may do so
// repeatedly.
QV_PopupMenu* Popup(const char* title)
{
    auto* popup = new QV_PopupMenu(kPopupWidth, true, kFollow);
    popup->SetMenu(new QV_Menu(title));
    return popup;
}

QV_StaticText* Label(const char* text)
{
    return new QV_StaticText(Localize(text));
}

// The layers beside the layer: its group's children, or the document's top-level layers.
const std::vector<KavoLayer*>* Siblings(KavoDoc* document, KavoLayer* layer)
{
    // A parent that is not a group gives null, not the top-level list, since the layer does not
    // lie there. The result points at the live list, so it must not be kept across changes to the
    // layers.
    if (auto* group = dynamic_cast<GroupLayer*>(layer->Parent()))
        return &group->fLayers;
    if (layer->Parent())
        return nullptr;
    return document ? &document->fLayers : nullptr;
}

} // namespace

// The layer is taken once, so a later change of selection does not alter whose siblings are
// listed. Without a document it is null and the movie list stays empty. A mode other than
// kBoneMode counts as layer mode.
MotionTrackingDlog::MotionTrackingDlog(KavoDoc* document, QV_Wnd* window, int32_t mode)
    : QV_Dialog(Localize("/Dialogs/MotionTracking/Title=Motion Tracking"), window)
    , fMode(mode == kBoneMode ? kBoneMode : kLayerMode)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
{
    fName = "MotionTrackingDlog";
    BuildViews();
}

MotionTrackingDlog::~MotionTrackingDlog() = default;

void MotionTrackingDlog::BuildViews()
{
    // The mode changes only the wording here; both modes get the same widgets.
    const bool bone = fMode == kBoneMode;
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->AddChild(Label(bone ? "/Dialogs/MotionTracking/TrackBoneMotion=Track Bone Motion"
                                     : "/Dialogs/MotionTracking/TrackLayerMotion=Track Layer Motion"),
                     QV_View::ALIGN_CENTER);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->PushV(QV_View::ALIGN_TOP, 8);
    layout->AddChild(Label("/Dialogs/MotionTracking/MovieLayerToTrack=Movie layer to track:"),
                     QV_View::ALIGN_RIGHT);
    layout->AddChild(Label(bone ? "/Dialogs/MotionTracking/BaseTrackingPoint=Base tracking point:"
                                     : "/Dialogs/MotionTracking/PrimaryTrackingPoint=Primary tracking point:"),
                     QV_View::ALIGN_RIGHT);
    layout->AddChild(Label(bone ? "/Dialogs/MotionTracking/TipTrackingPoint=Tip tracking point:"
                                     : "/Dialogs/MotionTracking/SecondaryTrackingPoint=Secondary tracking point:"),
                     QV_View::ALIGN_RIGHT);
    layout->Pop();
    // The popups go in the same order as the labels in the column before, as only their order
    // pairs them up. A new row needs an entry in both columns.
    layout->PushV(QV_View::ALIGN_TOP, 8);
    // The menu titles are not localised.
    fMoviePopup = Popup("Image Layers");
    fFirstPopup = Popup("Tracking Point");
    fSecondPopup = Popup("Tracking Point");
    for (QV_PopupMenu* popup : { fMoviePopup, fFirstPopup, fSecondPopup })
        layout->AddChild(popup, QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->Pop();

    layout->PushV(QV_View::ALIGN_RIGHT, 8);
    layout->AddChild(Label(bone ? "/Dialogs/MotionTracking/DualPointOptions=Dual point tracking options:"
                                     : "/Dialogs/MotionTracking/SecondPointOptions=Secondary point tracking options:"),
                     QV_View::ALIGN_LEFT);
    layout->Indent(32);
    fAngle = new QV_CheckBox(Localize("/Dialogs/MotionTracking/Angle=Angle"), 0, kFollow);
    fScale = new QV_CheckBox(Localize("/Dialogs/MotionTracking/Scale=Scale"), 0, kFollow);
    layout->AddChild(fAngle, QV_View::ALIGN_LEFT);
    layout->AddChild(fScale, QV_View::ALIGN_LEFT);
    layout->Unindent(32);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

ImageLayer* MotionTrackingDlog::Candidate(int32_t index) const
{
    // ChosenMovie passes the checked code less kMovieMessage without testing it, so an index out
    // of range has to end in null here.
    if (index < 0 || index >= fCandidates.CountItems())
        return nullptr;
    return static_cast<ImageLayer*>(fCandidates.ItemAt(index));
}

void MotionTrackingDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        Track();
        return;
    }
    // The list must be ready before the message goes out, because its handler looks up the checked
    // movie. The message is sent even with no candidates, so the point menus are reset as well.
    FillCandidates();
    SendWhat(kMovieMessage);
}

void MotionTrackingDlog::FillCandidates()
{
    // Setting the count to zero empties the list without touching the layers, which belong to the
    // document.
    fCandidates.fCount = 0;
    QV_Menu* movies = fMoviePopup->Menu();
    movies->RemoveAllItems();
    const std::vector<KavoLayer*>* siblings = fLayer ? Siblings(fDocument, fLayer) : nullptr;
    if (siblings) {
        for (KavoLayer* layer : *siblings) {
            // Fifty movies take the codes 8950 to 8999, the range HandleMessage accepts; further
            // ones are left out.
            if (fCandidates.CountItems() >= kMaxMovies)
                break;
            // The type test has to come before the static_cast below, which does no check of its
            // own.
            if (layer == fLayer || layer->LayerType() != LT_IMAGE)
                continue;
            auto* image = static_cast<ImageLayer*>(layer);
            if (!image->IsMovieLayer() || image->CountTrackingPoints() < 1)
                continue;
            // The count is read before the layer is added, so it equals the new entry's index: the
            // first movie gets 8950, the second 8951.
            movies->AddItem(image->Name(), 0, kMovieMessage + fCandidates.CountItems(), 0);
            fCandidates.Add(image);
        }
    }
    movies->SetChecked(kMovieMessage, true);
    fMoviePopup->Invalidate();
}

void MotionTrackingDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= kMovieMessage && what < kMovieMessage + kMaxMovies) {
        FillPointMenus();
        return;
    }
    // Runs for each message that is not a movie choice, so the point items need no test of their
    // own here.
    EnableOptions();
    QV_Dialog::HandleMessage(message);
}

void MotionTrackingDlog::FillPointMenus()
{
    ImageLayer* movie = ChosenMovie();
    // Forty points take the codes 8910 to 8949, just below kMovieMessage, so a point choice cannot
    // be mistaken for a movie choice. Without a movie no points are listed.
    const int32_t points = movie ? std::min(movie->CountTrackingPoints(), kMaxPoints) : 0;
    QV_Menu* menus[] = { fFirstPopup->Menu(), fSecondPopup->Menu() };
    for (int32_t m = 0; m < 2; ++m) {
        QV_Menu* menu = menus[m];
        menu->RemoveAllItems();
        // Layer mode cannot do without its first point, so only bone mode offers None there; the
        // second point is optional in both.
        if (m == 1 || fMode == kBoneMode)
            menu->AddItem(Localize("/Dialogs/MotionTracking/None=None"), 0, kNoneMessage, 0);
        for (int32_t j = 0; j < points; ++j)
            menu->AddItem(movie->GetTrackingPoint(j)->Name().Buffer(), 0, kPointMessage + j, 0);
    }
    // In bone mode too the first menu starts at the first point, not at None.
    menus[0]->SetChecked(kPointMessage, true);
    menus[1]->SetChecked(kNoneMessage, true);
    fFirstPopup->Invalidate();
    fSecondPopup->Invalidate();
    // Each new choice of movie puts the options back to angle on and scale off. They are disabled
    // because the second menu has just been set to None.
    fAngle->SetValue(true);
    fScale->SetValue(false);
    fAngle->Enable(false);
    fScale->Enable(false);
}

void MotionTrackingDlog::EnableOptions()
{
    // Angle and scale need two points. In bone mode a tip point with None as the base is a single
    // point, so the options are disabled there too.
    bool twoPoints = fSecondPopup->Menu()->FirstCheckedMsg() != kNoneMessage;
    if (fMode == kBoneMode && fFirstPopup->Menu()->FirstCheckedMsg() == kNoneMessage)
        twoPoints = false;
    fAngle->Enable(twoPoints);
    fScale->Enable(twoPoints);
}

ImageLayer* MotionTrackingDlog::ChosenMovie() const
{
    return Candidate(fMoviePopup->Menu()->FirstCheckedMsg() - kMovieMessage);
}

TrackingPoint* MotionTrackingDlog::ChosenPoint(ImageLayer* movie, const QV_Menu* menu) const
{
    // None has the code 8901, below kPointMessage, so the range test turns it into null. Code 8912
    // is point 2 of the movie, counting from 0.
    const int32_t code = menu->FirstCheckedMsg();
    if (!movie || code < kPointMessage || code >= kPointMessage + kMaxPoints)
        return nullptr;
    return movie->GetTrackingPoint(code - kPointMessage);
}

int32_t RunMotionTrackingDialog(KavoDoc* document, QV_Wnd* window, int32_t mode)
{
    auto* dialog = new MotionTrackingDlog(document, window, mode);
    return dialog->DoModal();
}
