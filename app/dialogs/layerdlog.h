// LayerDlog: the Layer Settings dialog, which edits one layer of the open document on tabs
// chosen by the layer's kind and takes every value over on OK as one undoable change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class LayerDlogGeneral;
class LayerDlogPage;
class QV_TabView;
class QV_Wnd;

// Nothing in the document changes while the dialog is open. The pages fill, check and store
// themselves in the order of the tab list; the dialog runs that order, takes the undo snapshot
// and tells the windows.
class LayerDlog : public QV_Dialog {
public:
    // The tab kinds, in the order the tabs are added.
    enum Tab {
        TAB_GENERAL,
        TAB_SHADOWS,
        TAB_MOTION_BLUR,
        TAB_MASKING,
        TAB_VECTORS,
        TAB_DEPTH_SORT,
        TAB_BONES,
        TAB_IMAGE,
        TAB_SWITCH,
        TAB_NOTE,
        TAB_AUDIO,
        TAB_PATCH,
        TAB_COUNT
    };

    // Whether the layer's kind calls for the tab.
    static bool ShowsTab(const KavoLayer& layer, Tab tab);

    // Neither the document nor the layer is owned; the window is the one the dialog opens for.
    LayerDlog(QV_Wnd* window, KavoDoc* document, KavoLayer* layer);
    ~LayerDlog() override;

    // Each page takes the messages of its own controls; the rest go on to the window.
    void HandleMessage(QV_Message* message) override;
    // false: every page fills its controls and remembers what they show, then the first field
    // takes the focus; true: one undo snapshot, every page stores, then the document is brought
    // to its frame and the windows are told (1001, 1006).
    void UpdateWidgets(bool toValues) override;
    // Every page corrects what was typed out of range; false when any field was corrected.
    bool OnValidate() override;
    // The pages close, then the canvas is redrawn (1001) whatever the result.
    void OnClose(int32_t result) override;

    // The page of the tab; null when the layer's kind shows no such tab.
    LayerDlogPage* Page(Tab tab) const { return fPages[tab].get(); }
    LayerDlogGeneral* General() const;
    // The tabs shown, in order.
    const std::vector<Tab>& Tabs() const { return fTabs; }
    QV_TabView* TabView() const { return fTabView; }

    KavoDoc* Document() const { return fDocument; }
    KavoLayer* Layer() const { return fLayer; }
    // The document's frame plus the layer's total timing offset.
    int32_t LayerFrame() const;
    // Where the animated effects are keyed: the layer frame while the layer animates its
    // effects, else frame 0. Pages that store after the General tab see its new flag.
    int32_t EffectsFrame() const;
    // The document's frame height in pixels, which line widths are shown in.
    float FrameHeight() const;

    // Opens the open-file dialog for a control that needs a file; a chosen file comes back to
    // the dialog as the same message with "path".
    void ChooseFile(int32_t what, const char* title, const char* filterName, const char* pattern);

private:
    KavoDoc* fDocument;
    KavoLayer* fLayer;
    // Owned by the view tree.
    QV_TabView* fTabView;
    std::vector<Tab> fTabs;
    // Owned; null where the tab is not shown. Their views belong to the tab view.
    std::array<std::unique_ptr<LayerDlogPage>, TAB_COUNT> fPages;
};
