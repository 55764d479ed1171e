// SS_AngledPenDlog: the editor of the angled pen.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_angledpen.h"

class QV_AngleWidget;
class QV_TextControl;

// The nib's radius as whole pixels of the document's frame, 1 to 8, and its angle. The pen has
// no channels, so its values are copied as they are, in and out.
class SS_AngledPenDlog : public StyleDlog {
public:
    static constexpr int32_t kMinPixels = 1;
    static constexpr int32_t kMaxPixels = 8;

    // effect is not owned; it receives the copy on OK.
    SS_AngledPenDlog(SS_AngledPen* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                     QV_Wnd* parentWnd, KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_AngledPen* fEffect;
    SS_AngledPen fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_TextControl* fRadiusField = nullptr;
    QV_AngleWidget* fAngleWidget = nullptr;
};
