// MainLayer: the main window's one full-window layer. For now it holds the document and the
// fields the main window reads, and its operations only store what they are given; the menu
// bar, tool strip, status bar, playback strip and canvas views come with it later.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_point.h"
#include "framework/gui/qv_layer.h"

class KavoDoc;
class QV_AudioPlayer;
class QV_View;
class ToolScript;

class MainLayer : public QV_Layer {
public:
    // Fills the window's client rectangle, following it on every side.
    explicit MainLayer(const QV_Rect& clientRect);
    ~MainLayer() override;

    void HandleMessage(QV_Message* message) override;
    void RenderViews() override;

    void SetDocument(KavoDoc* document);
    KavoDoc* Document() const { return fDocument; }
    void RedrawViews();
    void DocumentChanged();
    // Null activates no tool.
    void ActivateTool(ToolScript* tool);
    void ResetToolState();
    void SelectToolByName(const char* name);
    void DropFile(const char* path, const QV_Point& where);
    void FillRecentFilesMenu();
    void RebuildSoundtrack();
    // Made on first use, owned.
    QV_AudioPlayer* SoundPlayer();

    // Playback runs.
    bool fPlaying = false;
    // The canvas view that has the keyboard; none yet.
    QV_View* fActiveView = nullptr;
    // The strips the size limits add up; none yet.
    QV_View* fToolStrip = nullptr;
    QV_View* fStatusBar = nullptr;
    QV_View* fPlaybackRow = nullptr;
    QV_View* fPlaybackStrip = nullptr;

    // What reached it, for the code that comes with the real layer: every message's code in
    // order (DocumentChanged counts as 1005), and the last "ActivateTab" given (-1 for none).
    std::vector<int32_t> fReceived;
    int32_t fActivateTab = -1;
    ToolScript* fActiveTool = nullptr;
    QV_String fRequestedTool;
    QV_String fDroppedFile;
    int32_t fRecentMenuFills = 0;

private:
    KavoDoc* fDocument = nullptr;
    QV_AudioPlayer* fSoundPlayer = nullptr;
};
