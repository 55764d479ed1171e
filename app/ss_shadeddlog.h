// SS_ShadedDlog: the editor of the shaded effect.
#pragma once

#include <cstdint>

#include "app/ss_shadeeffectdlog.h"
#include "lib_kavo/styles/ss_shaded.h"

class QV_CheckBox;

// The shade's rows, the offset from 1 to 256 and the blur from 0 to 256 pixels, then the
// shadow-only switch.
class SS_ShadedDlog : public SS_ShadeEffectDlog {
public:
    static constexpr int32_t kMinOffsetPixels = 1;
    static constexpr int32_t kMaxPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_ShadedDlog(SS_Shaded* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                  KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Shaded* fEffect;
    SS_Shaded fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_CheckBox* fShadowOnlyBox;
};
