// GridSettingsDlog: the spacing of the editing grid; OK also switches the grid on.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class QV_TextControl;
class QV_Wnd;

// Edits KavoGlobals::GridSize (whole pixels) and KavoGlobals::GridOn.
class GridSettingsDlog : public QV_Dialog {
public:
    static constexpr float kMinSpacing = 1.0f;
    static constexpr float kMaxSpacing = 1024.0f;

    explicit GridSettingsDlog(QV_Wnd* owner);

    // false: the field shows the spacing, selected and focused; true: the spacing takes the
    // field with its fraction cut off and the grid is switched on.
    void UpdateWidgets(bool toValues) override;
    // A spacing outside 1 .. 1024 is replaced by the nearest bound and refused.
    bool OnValidate() override;

    QV_TextControl* SpacingField() const { return fSpacing; }

private:
    QV_TextControl* fSpacing = nullptr;
};
