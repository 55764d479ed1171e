// SS_ShadeEffectDlog: what the editors of the shaded and the drop-shadow effects share: the rows
// of the light angle, offset, blur and shadow colour, taken from the effects' table of fields.
#pragma once

#include <cstdint>

#include "app/styledlog.h"

class QV_AngleWidget;
class QV_ColorSwatch;
class QV_TextControl;

// The light angle on a dial, the offset and blur as whole pixels of the document's frame and the
// shadow colour with its alpha; a derived editor binds its rows to its copy of the effect.
class SS_ShadeEffectDlog : public StyleDlog {
public:
    // The rows of fFieldRows, then the shared widgets found among them.
    void AddControls(QV_LayoutView* layout) override;

    // Owned by the layout; null until the views are built.
    QV_AngleWidget* fAngleWidget;
    QV_TextControl* fOffsetField;
    QV_TextControl* fBlurField;
    QV_ColorSwatch* fColorSwatch;

protected:
    // copy is the derived editor's copy of the effect, not owned.
    SS_ShadeEffectDlog(QV_Wnd* parentWnd, const char* title, KavoDoc* document, rgb_color shapeColor,
                       rgb_color backColor, float lineWidth, K_ShapeStyle* copy);
};
