// MainWindowShell: what scripts reach of the shell, answered by the main window.
#pragma once

#include "scripting/kavo/kavoshell.h"

class MainWindowShell : public KavoShell {
public:
    QV_Handler* MainWindow() override;
    QV_Handler* MainLayer() override;
    QV_Handler* LayersPalette() override;
    QV_AudioPlayer* SoundPlayer() override;
    void RebuildSoundtrack() override;
    bool IsCopyable() override;
    bool IsPasteable() override;
    void UpdateSelectedChannels() override;
    bool GorveWindowOpen() override;
};

// The one shell, installed while the main window exists.
MainWindowShell& TheMainWindowShell();
