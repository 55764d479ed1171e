// SS_ShadeEffectDlog: the shared rows of the shaded and the drop-shadow editors.
#include "app/ss_shadeeffectdlog.h"

#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

// Holds the widget lookup common to the editors built on the light angle, offset, blur and shadow
// colour. The derived constructor fills its copy of the effect and binds the rows; AddControls
// then has the base build them and picks out the four shared widgets by field name.
SS_ShadeEffectDlog::SS_ShadeEffectDlog(QV_Wnd* parentWnd, const char* title, KavoDoc* document,
                                       rgb_color shapeColor, rgb_color backColor, float lineWidth, K_ShapeStyle* copy)
    : StyleDlog(parentWnd, title, document, shapeColor, backColor, lineWidth, copy), fAngleWidget(nullptr),
      fOffsetField(nullptr), fBlurField(nullptr), fColorSwatch(nullptr)
{
}

void SS_ShadeEffectDlog::AddControls(QV_LayoutView* layout)
{
    StyleDlog::AddControls(layout);
    // The names must be those of the rows a derived editor binds, and each row's kind must fit its
    // unchecked cast.
    fAngleWidget = static_cast<QV_AngleWidget*>(fFieldRows.Widget("light_angle"));
    fOffsetField = static_cast<QV_TextControl*>(fFieldRows.Widget("offset"));
    fBlurField = static_cast<QV_TextControl*>(fFieldRows.Widget("blur"));
    fColorSwatch = static_cast<QV_ColorSwatch*>(fFieldRows.Widget("shadow_color"));
}
