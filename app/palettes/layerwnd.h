// LayerWnd: the layers panel: four buttons above the layer tree, and every command that makes,
// copies, deletes, converts or sets up layers from the palettes.
#pragma once

#include <cstdint>

#include "app/palettes/layerview.h"
#include "app/palettes/palettepanel.h"

class GroupLayer;
class KavoLayer;
class QV_Button;
class QV_Handler;
class QV_Menu;
class QV_ScrollingView;

// Hands the handler (the layers panel) a 5011 with "path" at once: a new image or movie layer.
void PostNewImageLayer(const char* path, QV_Handler* handler);
// The same with 5018: a new audio layer.
void SendNewAudioLayer(QV_Handler* handler, const char* path);

class LayerWnd : public PalettePanel {
public:
    static constexpr int32_t kNewLayerMenu = 5001;
    static constexpr int32_t kDuplicate = 5002;
    static constexpr int32_t kDelete = 5003;
    // The tree view sends these three up to the panel.
    static constexpr int32_t kSettings = LayerView::kLayerSettings;
    static constexpr int32_t kToBone = 5006;
    static constexpr int32_t kToSwitch = 5007;
    static constexpr int32_t kNewVector = 5010;
    static constexpr int32_t kNewImageLayer = 5011;
    static constexpr int32_t kNewGroup = 5012;
    static constexpr int32_t kNewBone = 5013;
    static constexpr int32_t kNewSwitch = 5014;
    static constexpr int32_t kNewParticle = 5015;
    static constexpr int32_t kNew3D = 5016;
    static constexpr int32_t kNewNote = 5017;
    static constexpr int32_t kNewAudioLayer = 5018;
    static constexpr int32_t kNewPatch = 5019;
    static constexpr int32_t kParticlesOnOff = LayerView::kParticlesOnOff;
    static constexpr int32_t kFirstSwitchChild = LayerView::kFirstSwitchChild;
    static constexpr int32_t kLastSwitchChild = 5299;
    // The buttons, in the order they are laid out.
    enum ButtonIndex { NEW_LAYER, DUPLICATE_LAYER, DELETE_LAYER, LAYER_SETTINGS, BUTTON_COUNT };

    LayerWnd(KavoWnd* mainWindow, KavoDoc* document);
    ~LayerWnd() override;

    // Without a document the buttons are disabled; the tree view shows the document.
    void SetDocument(KavoDoc* document) override;
    void Render() override;
    void HandleMessage(QV_Message* message) override;

    // A layer for one of the commands 5010 to 5019 above the current layer; path may be null.
    void CreateLayer(int32_t command, const char* path);
    void DuplicateLayer();
    // Asks first; the deletion cannot be undone.
    void DeleteLayers();
    void OpenLayerSettings();

    void PostNewImageLayer(const char* path);
    void SendNewAudioLayer(const char* path);

    QV_Menu* NewLayerMenu() const { return fNewLayerMenu; }
    QV_Button* Button(ButtonIndex index) const { return fButtons[index]; }
    QV_ScrollingView* Scroller() const { return fScroller; }
    LayerView* View() const { return fView; }

protected:
    // What the panel tells the main window goes through here.
    virtual void ToOwner(int32_t what);

private:
    void Update(QV_Message* message);
    void OpenNewLayerMenu();
    void ChooseImage();
    void NewAudioLayer(QV_Message* message);
    // The layer goes directly above the current one, in its group or at top level.
    void PlaceAbove(KavoLayer* layer, KavoLayer* current);
    // The patch layer just made leaves the tree again; the undo history stays as it was.
    void TakeBack(KavoLayer* layer, KavoLayer* previous);
    void Convert(int32_t command);
    void ToggleParticles();
    void ChooseSwitchChild(int32_t index);

    // Owned.
    QV_Menu* fNewLayerMenu;
    // Child views.
    QV_Button* fButtons[BUTTON_COUNT] = {};
    QV_ScrollingView* fScroller = nullptr;
    // Owned by the scroller.
    LayerView* fView = nullptr;
};
