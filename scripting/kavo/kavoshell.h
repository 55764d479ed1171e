// What scripts reach of the application shell: the main window, its main layer and layers
// palette, and the soundtrack player. The application installs it when its main window exists.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/media/forward.h"

class KavoShell {
public:
    virtual ~KavoShell() = default;

    // Each is null while the application has none (no main window yet, no palette open).
    virtual QV_Handler* MainWindow() = 0;
    virtual QV_Handler* MainLayer() = 0;
    virtual QV_Handler* LayersPalette() = 0;
    // The main layer's soundtrack player, made on first use; null without a main layer.
    virtual QV_AudioPlayer* SoundPlayer() = 0;
    // Collects the document's audio layers into the player again.
    virtual void RebuildSoundtrack() = 0;
    // The main layer's answers: the selection of its document's current layer can be cut or
    // copied, its clipboard for that layer holds something to paste.
    virtual bool IsCopyable() = 0;
    virtual bool IsPasteable() = 0;
    // The timeline rebuilds its channel selection for the document's selected layer and redraws;
    // nothing without a timeline.
    virtual void UpdateSelectedChannels() = 0;
    // The Gorve parameters window is open (command 3257 would close it).
    virtual bool GorveWindowOpen() = 0;

    // Not owned; null takes the shell away.
    static void Install(KavoShell* shell);
    static KavoShell* Installed();
};

// Sends 1006 (update the palettes and views) to the main window when there is one.
void UpdateMainWindow();
// The same for any code: nothing without a shell or a main window.
void SendToMainWindow(int32_t what);
void DispatchToMainWindow(QV_Message* message);
