// The table of the shape effects' editor dialogs and the hook that lets the model open them.
#include "app/styleeditors.h"

#include "app/ss_angledpendlog.h"
#include "app/ss_crayondlog.h"
#include "app/ss_gradient2dlog.h"
#include "app/ss_gradientdlog.h"
#include "app/ss_halodlog.h"
#include "app/ss_shadeddlog.h"
#include "app/ss_shadowdlog.h"
#include "app/ss_sketchydlog.h"
#include "app/ss_softdlog.h"
#include "app/ss_splotchydlog.h"
#include "app/ss_spotsdlog.h"
#include "app/ss_texture2dlog.h"
#include "app/ss_texturedlog.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace {

// An editor for an effect of the kind Type; none for any other kind.
template <typename Editor, typename Effect, int32_t Type>
QV_Dialog* MakeEditor(K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                      QV_Wnd* parentWnd, KavoDoc* document)
{
    if (!effect || effect->StyleType() != Type)
        return nullptr;
    return new Editor(static_cast<Effect*>(effect), shapeColor, backColor, lineWidth, parentWnd, document);
}

// One line per effect whose editor exists; an effect missing here opens nothing.
const StyleEditorKind kStyleEditorKinds[] = {
    // Drop shadow and soft edge.
    { SS_TYPE_SHADOW, MakeEditor<SS_ShadowDlog, SS_Shadow, SS_TYPE_SHADOW> },
    { SS_TYPE_SOFT, MakeEditor<SS_SoftDlog, SS_Soft, SS_TYPE_SOFT> },
    // Procedural patterns.
    { SS_TYPE_SPLOTCHY, MakeEditor<SS_SplotchyDlog, SS_Splotchy, SS_TYPE_SPLOTCHY> },
    { SS_TYPE_SPOTS, MakeEditor<SS_SpotsDlog, SS_Spots, SS_TYPE_SPOTS> },
    // Coverage reshaped through a steep alpha ramp.
    { SS_TYPE_ANGLEDPEN, MakeEditor<SS_AngledPenDlog, SS_AngledPen, SS_TYPE_ANGLEDPEN> },
    { SS_TYPE_SKETCHY, MakeEditor<SS_SketchyDlog, SS_Sketchy, SS_TYPE_SKETCHY> },
    // Shading and halo inside the edge.
    { SS_TYPE_SHADED, MakeEditor<SS_ShadedDlog, SS_Shaded, SS_TYPE_SHADED> },
    { SS_TYPE_HALO, MakeEditor<SS_HaloDlog, SS_Halo, SS_TYPE_HALO> },
    // Strokes.
    { SS_TYPE_CRAYON, MakeEditor<SS_CrayonDlog, SS_Crayon, SS_TYPE_CRAYON> },
    // Gradients.
    { SS_TYPE_GRADIENT, MakeEditor<SS_GradientDlog, SS_Gradient, SS_TYPE_GRADIENT> },
    { SS_TYPE_GRADIENT2, MakeEditor<SS_Gradient2Dlog, SS_Gradient2, SS_TYPE_GRADIENT2> },
    // Textures.
    { SS_TYPE_TEXTURE, MakeEditor<SS_TextureDlog, SS_Texture, SS_TYPE_TEXTURE> },
    { SS_TYPE_TEXTURE2, MakeEditor<SS_Texture2Dlog, SS_Texture2, SS_TYPE_TEXTURE2> },
};

const ShapeStyleEditors kInstalledEditors { MakeStyleEditor, ShowStyleEditor };

} // namespace

QV_Dialog* MakeStyleEditor(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                           float lineWidth, QV_Wnd* parentWnd, KavoDoc* document)
{
    if (!effect)
        return nullptr;
    for (const StyleEditorKind& kind : kStyleEditorKinds) {
        if (SS_COMMAND_FIRST + kind.type == command)
            return kind.make(effect, shapeColor, backColor, lineWidth, parentWnd, document);
    }
    return nullptr;
}

bool ShowStyleEditor(QV_Dialog* editor)
{
    return editor && editor->DoModal() == MSG_OK;
}

void InstallStyleEditors()
{
    ShapeStyleEditors::Installed = &kInstalledEditors;
}
