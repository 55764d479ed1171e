// SS_GradientDlog: the editor of the two-colour gradient.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_gradient.h"

class QV_AngleWidget;
class QV_CheckBox;
class QV_ColorSwatch;

// The angle on a dial, the two colours with their alpha and the radial switch. The effect is
// drawn at the document's frame, so the widgets show and store the values of that frame.
class SS_GradientDlog : public StyleDlog {
public:
    // effect is not owned; it receives the copy on OK.
    SS_GradientDlog(SS_Gradient* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                    QV_Wnd* parentWnd, KavoDoc* document);

    // The rows of fFieldRows, then their widgets into the members; nothing is out of range.
    void AddControls(QV_LayoutView* layout) override;
    // The rows at EditFrame, the channels' own frames left alone.
    void UpdateWidgets(bool toValues) override;
    void ApplyToStyle() override;

    // The frame the widgets work at: the document's own.
    int32_t EditFrame() const;

    // Not owned.
    SS_Gradient* fEffect;
    SS_Gradient fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_AngleWidget* fAngleWidget = nullptr;
    QV_ColorSwatch* fColor1Swatch = nullptr;
    QV_ColorSwatch* fColor2Swatch = nullptr;
    QV_CheckBox* fRadialBox = nullptr;
};
