// SS_ShadowDlog: the editor of the drop shadow.
#pragma once

#include <cstdint>

#include "app/ss_shadeeffectdlog.h"
#include "lib_kavo/styles/ss_shadow.h"

// The shade's rows alone, offset and blur from 0 to 256 pixels.
class SS_ShadowDlog : public SS_ShadeEffectDlog {
public:
    static constexpr int32_t kMaxPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_ShadowDlog(SS_Shadow* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                  KavoDoc* document);

    void ApplyToStyle() override;

    // Not owned.
    SS_Shadow* fEffect;
    SS_Shadow fWorkCopy;
};
