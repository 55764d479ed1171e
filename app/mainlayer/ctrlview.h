// CtrlView: the grey strips of the main layer (the tool strip under the menu bar and the
// playback strip at the bottom).
#pragma once

#include <cstdint>
#include <memory>

#include "framework/gui/qv_view.h"

class QV_Menu;

class CtrlView : public QV_View {
public:
    // The tool strip has its rule at the bottom and offers the Reset Tool menu; the playback
    // strip has its rule at the top and offers nothing.
    CtrlView(int32_t followFlags, bool ruleAtBottom, bool offersResetMenu);
    ~CtrlView() override;

    // The strip gradient, the dark rule and the grey rule inside it, then the children.
    void Render() override;
    // A press on the fourth child of the tool strip (the active tool's picture, or its option
    // row) opens the Reset Tool menu at the press, aimed at the layer.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;

    bool fRuleAtBottom;
    bool fOffersResetMenu;
    // Made on the first press that opens it and kept; owned.
    std::unique_ptr<QV_Menu> fResetMenu;
};
