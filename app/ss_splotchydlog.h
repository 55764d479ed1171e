// SS_SplotchyDlog: the editor of the splotchy effect.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_splotchy.h"

class QV_CheckBox;
class QV_TextControl;

// Works on a copy made with the factory's settings and the edited effect's three values; OK
// copies them back.
class SS_SplotchyDlog : public StyleDlog {
public:
    SS_SplotchyDlog(SS_Splotchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                    QV_Wnd* parentWnd, KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members. Magnitude 1 ... 128 and
    // scale 1 ... 256 pixels; a field outside is set to the bound.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Splotchy* fEffect;
    SS_Splotchy fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_TextControl* fMagnitudeField = nullptr;
    QV_TextControl* fScaleField = nullptr;
    QV_CheckBox* fMonochromeBox = nullptr;
};
