// QV_ToolTip: the small popup layer that shows a one- or two-line hint near the pointer after a
// delay and vanishes when the pointer moves away, on a click or a key, or after 3 seconds.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_ToolTip;

// The tool tip that is shown or was last about to show; null when none. Only one shows at a time.
extern QV_ToolTip* ActiveToolTip;
// While set no tool tip shows (panels set it while they drag rows).
extern bool SuppressToolTips;

// Widgets embed one each and call ShowAt from their MouseMoved. Waiting for the delay, the tip
// is off the window; shown, it is a popup on the window's layer stack that the window does not
// own, and it never blocks closing.
//
// The window the tip belongs to may close at any time: the tip then forgets it, and every use
// of it first asks whether it still lives.
class QV_ToolTip : public QV_Layer {
public:
    // Seconds before a tip shows, and how long it stays.
    static constexpr float kShowDelay = 0.75f;
    static constexpr float kShownSeconds = 3.0f;

    QV_ToolTip();
    // Hides the tip first.
    ~QV_ToolTip() override;

    // The show tick (-1004) and the hide tick (-1005); anything else goes to the window.
    void HandleMessage(QV_Message* message) override;
    // A press hides the tip and reaches the window below it.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // Points in layer coordinates; the tip stays while the pointer is near the anchor.
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // Hides the tip and passes the key to the window.
    void KeyDown(int32_t key, int32_t modifiers) override;
    void RenderViews() override;
    bool BlocksClose() override;
    bool IsPopup() override;
    bool UsesTabNavigation() override;

    // (x, y) in the window's client coordinates. Waiting, the delay starts again; shown with
    // another text, the tip retitles in place and stays another 3 seconds.
    void ShowAt(QV_Wnd* window, int32_t x, int32_t y, const char* text);
    // Stops both timers and takes the tip off its window.
    void Hide();

    int32_t fAnchorX;
    int32_t fAnchorY;
    QV_String fText;
    // The window that shows the tip; not owned, null until the first ShowAt. (The layer's own
    // window, Window(), is set only while the tip is on the window's layer stack.)
    QV_Wnd* fWindow;
    float fDelay;
    // Timer ids in fWindow; 0 when none.
    int32_t fShowTimer;
    int32_t fHideTimer;
    bool fShown;
    bool fTwoLines;
    QV_String fFirstLine;
    QV_String fSecondLine;

private:
    // fWindow when it still lives, else null (and fWindow is forgotten).
    QV_Wnd* LiveWindow();
    // The tip's size for the text; a text wider than the client area is split at its first
    // space (fTwoLines and the two lines are set here).
    QV_Point Measure(QV_Wnd* window, const char* text);
    // Sizes the layer and places it below the anchor, inside the client area.
    void Place(QV_Wnd* window, const QV_Point& size);
    void StopTimer(int32_t& id);
    // The tick of the show timer: shows the tip when the pointer is still near the anchor.
    void ShowNow();
    bool NearAnchor(int32_t x, int32_t y) const;

    // fWindow's number, which no later window takes.
    uint32_t fWindowId;
};
