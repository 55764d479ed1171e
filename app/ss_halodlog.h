// SS_HaloDlog: the editor of the halo effect.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_halo.h"

class QV_CheckBox;
class QV_ColorSwatch;
class QV_TextControl;

// The inset (1 to 30) and blur (0 to 256) radii as whole pixels of the document's frame, the
// halo colour with its alpha and the halo-only switch.
class SS_HaloDlog : public StyleDlog {
public:
    static constexpr int32_t kMinInsetPixels = 1;
    static constexpr int32_t kMaxInsetPixels = 30;
    static constexpr int32_t kMaxBlurPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_HaloDlog(SS_Halo* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Halo* fEffect;
    SS_Halo fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_TextControl* fInsetField;
    QV_TextControl* fBlurField;
    QV_ColorSwatch* fColorSwatch;
    QV_CheckBox* fHaloOnlyBox;
};
