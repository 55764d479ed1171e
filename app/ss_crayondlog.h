// SS_CrayonDlog: the editor of the crayon.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_crayon.h"

class QV_CheckBox;
class QV_TextControl;

// The line width as whole pixels of the document's frame (1 to 128), the density (0 to 1) and
// the two flags the document keeps.
class SS_CrayonDlog : public StyleDlog {
public:
    static constexpr int32_t kMaxLineWidthPixels = 128;
    static constexpr float kDensityWheelStep = 0.025f;

    // effect is not owned; it receives the copy on OK.
    SS_CrayonDlog(SS_Crayon* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                  KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members. A field outside its range is
    // set to the bound.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Crayon* fEffect;
    SS_Crayon fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_TextControl* fLineWidthField = nullptr;
    QV_TextControl* fDensityField = nullptr;
    QV_CheckBox* fEraseBox = nullptr;
    QV_CheckBox* fMinimizeBox = nullptr;
};
