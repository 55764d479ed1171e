// ActionWnd: the floating window in which the current layer's actions are listed, made,
// renamed, deleted, made active and inserted into the animation being edited.
#pragma once

#include <cstdint>
#include <vector>

#include "app/mainwindow/ownedwnd.h"

class ActionLayer;
class ActionList;
class KavoLayer;
class QV_Menu;

class ActionWnd : public OwnedWnd {
public:
    // A layer takes at most this many actions from the window.
    static constexpr int32_t kMostActions = 5;

    ActionWnd(KavoDoc* document, KavoWnd* mainWindow);
    ~ActionWnd() override;

    // The list shows the document's current layer; without a document the buttons go dark.
    void SetDocument(KavoDoc* document) override;
    void SetDocument(KavoDoc* document, KavoWnd* mainWindow);
    void HandleMessage(QV_Message* message) override;
    // Builds the layer of buttons and list at the client size.
    void Startup() override;
    // At least as wide as the buttons and 200 high.
    void MinMaxSize(QV_Point& minimum, QV_Point& maximum) override;

    // Null until the first Show.
    ActionLayer* Layer() const { return fLayer; }
    ActionList* List() const;
    QV_Menu* ContextMenu() const { return fMenu; }
    // The frame to go back to when the mainline becomes active again.
    int32_t RememberedFrame() const { return fRememberedFrame; }
    // The codes it sent on to the main window, the last 64.
    std::vector<int32_t> fSent;

private:
    void PlaceInitially();
    KavoLayer* CurrentLayer() const;
    // To the main window, past this window's own handling.
    void ToOwner(int32_t what);
    // To this window itself.
    void ToSelf(int32_t what);
    // The document marked changed and one undo level for the layer.
    void PrepareChange(KavoLayer& layer);
    void NewAction(KavoLayer& layer);
    void InsertAction(KavoLayer& layer, bool asReference);
    void DeleteAction(KavoLayer& layer);
    void RenameAction(KavoLayer& layer);
    void MakeActive(KavoLayer& layer);
    void UpdateButtons();
    void ShowContextMenu();
    // Whether a button is there and enabled.
    bool ButtonEnabled(int32_t index) const;

    ActionLayer* fLayer = nullptr;
    // Owned.
    QV_Menu* fMenu = nullptr;
    int32_t fRememberedFrame = 0;
};
