// SS_SoftDlog: the editor of the soft edge.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_soft.h"

class QV_TextControl;

// The blur radius as whole pixels of the document's frame, 0 to 256.
class SS_SoftDlog : public StyleDlog {
public:
    static constexpr int32_t kMaxPixels = 256;

    // effect is not owned; it receives the copy on OK.
    SS_SoftDlog(SS_Soft* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                KavoDoc* document);

    // The rows of fFieldRows, then the radius field among them.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Soft* fEffect;
    SS_Soft fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_TextControl* fRadiusField;
};
