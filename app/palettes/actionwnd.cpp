// ActionWnd: the actions window: its placement, its layer, and the commands of its buttons,
// list and context menu on the current layer's actions.
#include "app/palettes/actionwnd.h"

#include <algorithm>

#include "app/dialogs/newactiondlog.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/actionwndlayer.h"
#include "app/palettes/actionwndlist.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Turns message codes from the buttons, list and context menu into edits of the actions of the
// document's selected layer. HandleMessage finds that layer and passes it to the command. New,
// insert, delete and rename call PrepareChange, change the layer, then send codes to this window
// or towards the main window. The constructor stores the document before Show, because the first
// Show runs Startup, which builds the buttons and list and hands them that document. Button states
// depend on the layer, the current frame and the selected row, and code 5206 recomputes them from
// all three.
constexpr int32_t kClientWidth = 128;
constexpr int32_t kClientHeight = 256;
constexpr size_t kMostRecorded = 64;

const struct {
    const char* label;
    int32_t message;
} kMenuItems[] = {
    { "/Windows/Actions/MakeActive=Make Active", 5205 },
    { "/Windows/Actions/InsertReference=Insert Reference", 5202 },
    { "/Windows/Actions/InsertCopy=Insert Copy", 5203 },
    { "/Windows/Actions/Rename=Rename...", 5208 },
    { "/Windows/Actions/Delete=Delete", 5204 },
};

} // namespace

// The base is told not to show the window: during its constructor a virtual call would not reach
// ActionWnd::Startup, and the buttons and list would not be built. Show therefore comes last, when
// the menu and document are set.
ActionWnd::ActionWnd(KavoDoc* document, KavoWnd* mainWindow)
    : OwnedWnd(5, mainWindow, Localize("/Windows/Actions/Title=Actions"),
               QV_Rect(0, 0, kClientWidth - 1, kClientHeight - 1), false)
{
    fLocationKeyName.Set("ActionWnd");
    fShapeKeyName.Set("ActionWnd");
    PlaceInitially();
    SetDocument(document);
    fMenu = new QV_Menu("Action Options");
    fMenu->SetTarget(this);
    for (const auto& item : kMenuItems)
        fMenu->AddItem(Localize(item.label), 0, item.message, 0);
    Show();
}

ActionWnd::~ActionWnd()
{
    // Only the menu is deleted here; fLayer was handed to the window with AddLayer.
    delete fMenu;
}

void ActionWnd::PlaceInitially()
{
    SetClientSize(kClientWidth, kClientHeight);
    const QV_Rect usable = GetScreenRect();
    MoveTo(usable.right - 368, usable.bottom - 288);
}

void ActionWnd::Startup()
{
    OwnedWnd::Startup();
    const QV_Rect client = ClientRect();
    // Rectangles include their right and bottom edges, hence the + 1: a client area from 0 to 127
    // is 128 wide.
    fLayer = new ActionLayer(client.right - client.left + 1, client.bottom - client.top + 1);
    AddLayer(fLayer);
    // The call in the constructor came before the list existed, so it is repeated to fill the rows
    // and set the buttons.
    SetDocument(fDocument);
}

void ActionWnd::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    OwnedWnd::MinMaxSize(minimum, maximum);
    // Delete is the last button of the row, so its right edge plus one is the width that shows all
    // four. Before Startup there is no button to measure and the initial width stands in.
    minimum.x = fLayer ? fLayer->Button(ActionLayer::DELETE_ACTION)->Frame().right + 1 : kClientWidth;
    minimum.y = 200;
    maximum = QV_Point(8192, 8192);
}

ActionList* ActionWnd::List() const
{
    return fLayer ? fLayer->List() : nullptr;
}

void ActionWnd::SetDocument(KavoDoc* document)
{
    OwnedWnd::SetDocument(document);
    // Before Startup the document is only stored.
    if (!fLayer)
        return;
    fLayer->List()->SetDocument(document);
    fLayer->List()->RefreshRows();
    if (document) {
        ToSelf(5206);
        return;
    }
    for (int32_t i = 0; i < ActionLayer::BUTTON_COUNT; ++i)
        fLayer->Button(i)->Enable(false);
}

void ActionWnd::SetDocument(KavoDoc* document, KavoWnd*)
{
    SetDocument(document);
}

KavoLayer* ActionWnd::CurrentLayer() const
{
    return fDocument ? fDocument->fSelLayer : nullptr;
}

void ActionWnd::ToOwner(int32_t what)
{
    // Dropping the oldest code before adding one keeps the record at 64 entries.
    if (fSent.size() >= kMostRecorded)
        fSent.erase(fSent.begin());
    fSent.push_back(what);
    QV_Message message(what);
    // The qualified call skips this window's own switch, whose default case would otherwise lead
    // straight back here without end.
    OwnedWnd::HandleMessage(&message);
}

void ActionWnd::ToSelf(int32_t what)
{
    QV_Message message(what);
    HandleMessage(&message);
}

// Uses fDocument unchecked, because a caller's layer comes from CurrentLayer, which is null
// without a document. Commands call this after their last early return, so a cancelled dialog or
// an unsuitable row neither marks the document changed nor adds an undo level.
void ActionWnd::PrepareChange(KavoLayer& layer)
{
    fDocument->SetDirty();
    fDocument->PrepUndo(&layer);
}

void ActionWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    KavoLayer* layer = CurrentLayer();
    // A command needs both a selected layer and a built list; without them its code is swallowed
    // and not passed on.
    const bool ready = layer && List();
    switch (what) {
    case 1006:
        ++fUpdates;
        if (ActionList* list = List())
            list->RefreshRows();
        ToSelf(5206);
        return;
    case 5201:
        if (ready)
            NewAction(*layer);
        return;
    case 5202:
    case 5203:
        if (ready)
            InsertAction(*layer, what == 5202);
        return;
    case 5204:
        if (ready)
            DeleteAction(*layer);
        return;
    case 5205:
        if (ready)
            MakeActive(*layer);
        return;
    case 5206:
        if (fDocument)
            UpdateButtons();
        return;
    case 5207:
        if (fDocument)
            ShowContextMenu();
        return;
    case 5208:
        if (ready)
            RenameAction(*layer);
        return;
    default:
        ToOwner(what);
    }
}

void ActionWnd::NewAction(KavoLayer& layer)
{
    // The New button goes dark at the same limit; this check also covers a 5201 that arrives by
    // another way.
    if (layer.CountActions() >= kMostActions)
        return;
    QV_String name(Localize("/Windows/Actions/Action=Action"));
    name.Append(" ");
    // Proposes the next number: a layer with two actions gets "Action 3".
    name.AppendInt(layer.CountActions() + 1);
    int32_t key = 0;
    // The dialog belongs to its window once shown; it writes the values back on OK.
    if ((new NewActionDlog(name, key, this))->DoModal() != MSG_OK)
        return;
    PrepareChange(layer);
    layer.ActivatePose(name.Buffer(), true);
    // The key is stored by the action's index, which is known only once the action exists. An
    // index outside the keyed slots leaves the key unstored.
    const int32_t index = layer.GetPoseID(name.Buffer());
    if (index >= 0 && index < ActionList::kKeyedActions)
        layer.actionKeys[index] = key;
    fDocument->SetCurFrame(1);
    // Rebuilds the rows, which selects the new action if it is now the layer's current one.
    ToSelf(1006);
    ToOwner(1001);
    ToOwner(1000);
    ToOwner(1006);
}

void ActionWnd::InsertAction(KavoLayer& layer, bool asReference)
{
    ActionList& list = *List();
    PrepareChange(layer);
    // The frame is read before the insertion and set again after it, so editing goes on at the
    // same place.
    const int32_t frame = fDocument->CurFrame();
    // The mainline row inserts the mainline, and only as a copy.
    if (list.Selection() > 0)
        layer.InsertPose(list.SelectedText(), frame, asReference);
    else
        layer.InsertPose("", frame, false);
    fDocument->SetCurFrame(frame);
    ToOwner(1001);
    ToOwner(1006);
}

void ActionWnd::DeleteAction(KavoLayer& layer)
{
    ActionList& list = *List();
    // Row 0 is the mainline, which cannot be deleted, and -1 means an empty list.
    if (list.Selection() < 1)
        return;
    PrepareChange(layer);
    // SelectedText points into the row storage, which a refresh rebuilds, so the name is copied
    // first.
    const QV_String name(list.SelectedText());
    layer.DeletePose(name.Buffer());
    ToSelf(1006);
    ToOwner(1000);
    ToOwner(1006);
}

void ActionWnd::RenameAction(KavoLayer& layer)
{
    ActionList& list = *List();
    const int32_t row = list.Selection();
    if (row < 1)
        return;
    const QV_String oldName(list.SelectedText());
    QV_String name(oldName);
    // The dialog starts from the present name and key; both are local copies, so a cancel changes
    // nothing in the layer.
    int32_t key = list.ShortcutKey(row);
    if ((new NewActionDlog(name, key, this))->DoModal() != MSG_OK)
        return;
    PrepareChange(layer);
    layer.RenamePose(oldName.Buffer(), name.Buffer());
    // The lookup must use the new name, as the rename has already taken place.
    const int32_t index = layer.GetPoseID(name.Buffer());
    if (index >= 0 && index < ActionList::kKeyedActions)
        layer.actionKeys[index] = key;
    ToSelf(1006);
}

void ActionWnd::MakeActive(KavoLayer& layer)
{
    ActionList& list = *List();
    const bool action = list.Selection() > 0;
    const QV_String name(action ? list.SelectedText() : "");
    // The highest layer upwards along which every layer has the action; a relative without it
    // takes the whole tree back to the mainline first.
    KavoLayer* target = &layer;
    // Example: the layer lies in B, and B in A. If B has the action and A does not, the target
    // becomes B, A's topmost ancestor goes to the mainline, and the walk ends. For the mainline no
    // name is checked, so the target climbs to the root.
    for (KavoLayer* up = layer.Parent(); up; up = up->Parent()) {
        if (!action || up->HasPose(name.Buffer())) {
            target = up;
            continue;
        }
        KavoLayer* top = up;
        while (top->Parent())
            top = top->Parent();
        top->ActivatePose(nullptr, false);
        break;
    }
    // Must be read before the frame is set to 0 below. Leaving the mainline at frame 30 for an
    // action stores 30 and goes to frame 1; choosing the mainline again returns to 30.
    if (action)
        fRememberedFrame = fDocument->CurFrame();
    fDocument->SetCurFrame(0);
    target->ActivatePose(action ? name.Buffer() : nullptr, true);
    // The rows stay the same, but the active one is drawn differently, so a redraw is enough.
    list.Redraw(true);
    fDocument->SetCurFrame(action ? 1 : fRememberedFrame);
    ToOwner(1001);
    ToSelf(5206);
    if (fMainWindow && fMainWindow->timelinePanel)
        fMainWindow->timelinePanel->ScrollToFrame(-1, false);
    ToOwner(1006);
}

bool ActionWnd::ButtonEnabled(int32_t index) const
{
    return fLayer && fLayer->Button(index)->IsEnabled();
}

void ActionWnd::UpdateButtons()
{
    if (!fLayer)
        return;
    KavoLayer* layer = CurrentLayer();
    ActionList& list = *fLayer->List();
    // An empty name means that the mainline is being edited.
    const QV_String active(layer ? layer->CurrentAction() : "");
    const int32_t frame = fDocument->CurFrame();
    const int32_t row = list.Selection();
    bool reference = false;
    bool copy = false;
    bool remove = false;
    // The mainline can be copied only into an action. The action being edited can only be deleted,
    // not inserted into itself. Any other action can be copied from frame 1 on, but referenced
    // only from the mainline: while editing "Walk" at frame 5 with "Run" selected, copy and delete
    // are lit and reference is dark.
    if (layer && row == 0) {
        copy = !active.IsEmpty() && !(active == list.RowText(0)) && frame > 0;
    } else if (layer && row > 0 && !active.IsEmpty() && active == list.SelectedText()) {
        remove = true;
    } else if (layer && row > 0) {
        reference = frame >= 1 && active.IsEmpty();
        copy = frame > 0;
        remove = true;
    }
    fLayer->Button(ActionLayer::NEW_ACTION)->Enable(layer && layer->CountActions() < kMostActions);
    fLayer->Button(ActionLayer::INSERT_REFERENCE)->Enable(reference);
    fLayer->Button(ActionLayer::INSERT_COPY)->Enable(copy);
    fLayer->Button(ActionLayer::DELETE_ACTION)->Enable(remove);
}

void ActionWnd::ShowContextMenu()
{
    ActionList* list = List();
    if (!list)
        return;
    const int32_t row = list->Selection();
    fMenu->SetEnabled(5205, row >= 0 && row != list->ActiveRow());
    // Insert and delete take over the state of their buttons, so the rules stay in UpdateButtons
    // alone. A right click in the list sends 5206 before 5207, which asks for the recomputation
    // ahead of the menu.
    fMenu->SetEnabled(5202, ButtonEnabled(ActionLayer::INSERT_REFERENCE));
    fMenu->SetEnabled(5203, ButtonEnabled(ActionLayer::INSERT_COPY));
    fMenu->SetEnabled(5204, ButtonEnabled(ActionLayer::DELETE_ACTION));
    fMenu->SetEnabled(5208, row > 0);
    const QV_Point at = MousePosition();
    fMenu->ShowAt(this, at.x, at.y);
}
