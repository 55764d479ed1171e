// SS_SpotsDlog: the editor of the spots effect.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_spots.h"

class QV_AngleWidget;
class QV_ColorSwatch;
class QV_TextControl;

// Works on a default copy given the edited effect's values; OK copies them back.
class SS_SpotsDlog : public StyleDlog {
public:
    SS_SpotsDlog(SS_Spots* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                 KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members. Spot sizes 2 ... 1024 and
    // spacings 4 ... 1024 pixels; every field outside is set to its bound.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Spots* fEffect;
    SS_Spots fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_TextControl* fLengthField = nullptr;
    QV_TextControl* fWidthField = nullptr;
    QV_TextControl* fLengthSpacingField = nullptr;
    QV_TextControl* fWidthSpacingField = nullptr;
    QV_AngleWidget* fAngleWidget = nullptr;
    QV_ColorSwatch* fColorSwatch = nullptr;
};
