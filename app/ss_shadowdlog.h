// SS_ShadowDlog: the editor of the drop shadow.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_shadow.h"

class QV_AngleWidget;
class QV_ColorSwatch;
class QV_TextControl;

// The light angle on a dial, offset and blur as whole pixels of the document's frame (0 to
// 256), and the shadow colour with its alpha.
class SS_ShadowDlog : public StyleDlog {
public:
    static constexpr int32_t kMaxPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_ShadowDlog(SS_Shadow* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                  KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    void UpdateWidgets(bool toValues) override;
    // Both length fields are put back into range on every call.
    bool OnValidate() override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Shadow* fEffect;
    SS_Shadow fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_AngleWidget* fAngleWidget;
    QV_TextControl* fOffsetField;
    QV_TextControl* fBlurField;
    QV_ColorSwatch* fColorSwatch;
};
