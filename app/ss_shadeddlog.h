// SS_ShadedDlog: the editor of the shaded effect.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_shaded.h"

class QV_AngleWidget;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_TextControl;

// The light angle on a dial, the offset (1 to 256) and blur (0 to 256) as whole pixels of the
// document's frame, the shadow colour with its alpha and the shadow-only switch.
class SS_ShadedDlog : public StyleDlog {
public:
    static constexpr int32_t kMinOffsetPixels = 1;
    static constexpr int32_t kMaxPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_ShadedDlog(SS_Shaded* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                  KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    void UpdateWidgets(bool toValues) override;
    // Both length fields are put back into range on every call.
    bool OnValidate() override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Shaded* fEffect;
    SS_Shaded fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_AngleWidget* fAngleWidget;
    QV_TextControl* fOffsetField;
    QV_TextControl* fBlurField;
    QV_ColorSwatch* fColorSwatch;
    QV_CheckBox* fShadowOnlyBox;
};
