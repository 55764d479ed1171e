// The welcome screen: one localised picture with clickable areas, shown at start and from the
// Help menu, run modally.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"

class QV_BaseImage;

// The picture and its areas; the version line is drawn over it.
class WelcomeLayer : public QV_Layer {
public:
    WelcomeLayer();

    // The areas in layer coordinates: the guide, the two pages, and "Don't show this again".
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // A press outside the layer and any key close the window.
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    void RenderViews() override;

    // Null when the picture is missing: the layer then draws nothing.
    const QV_BaseImage* Picture() const { return fPicture; }
    // The window's modal loop was told to end.
    bool Closing() const { return fClosing; }

private:
    void CloseWindow();

    const QV_BaseImage* fPicture = nullptr;
    bool fClosing = false;
};

// A borderless window (kind 4) titled with the application name, the picture's size, centred
// on the usable screen.
class WelcomeWnd : public QV_Wnd {
public:
    explicit WelcomeWnd(QV_Wnd* owner);

    void HandleMessage(QV_Message* message) override;

    WelcomeLayer* Layer() const { return fLayer; }

private:
    WelcomeLayer* fLayer;
};

// Returns when the screen is closed.
void ShowWelcomeScreen(QV_Wnd* owner);
// How often it was shown since the application object was made.
int WelcomeScreensShown();
void ResetWelcomeScreenCount();

// Called with each welcome window once its modal loop runs (tests press and click through it);
// an empty watcher is none.
using WelcomeScreenWatcher = std::function<void(WelcomeWnd& window)>;
void SetWelcomeScreenWatcher(WelcomeScreenWatcher watcher);
