// The table of the shape effects' editor dialogs and the hook that lets the model open them.
#include "app/styleeditors.h"

#include "app/ss_shadowdlog.h"
#include "app/ss_softdlog.h"
#include "app/ss_splotchydlog.h"
#include "app/ss_spotsdlog.h"

#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace {

QV_Dialog* MakeSplotchyEditor(K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                              QV_Wnd* parentWnd, KavoDoc* document)
{
    if (effect->StyleType() != SS_TYPE_SPLOTCHY)
        return nullptr;
    return new SS_SplotchyDlog(static_cast<SS_Splotchy*>(effect), shapeColor, backColor, lineWidth, parentWnd,
                               document);
}

QV_Dialog* MakeSpotsEditor(K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                           QV_Wnd* parentWnd, KavoDoc* document)
{
    if (effect->StyleType() != SS_TYPE_SPOTS)
        return nullptr;
    return new SS_SpotsDlog(static_cast<SS_Spots*>(effect), shapeColor, backColor, lineWidth, parentWnd, document);
}

// One line per effect whose editor exists; an effect missing here opens nothing.
const StyleEditorKind kStyleEditorKinds[] = {
    // Drop shadow and soft edge.
    { SS_TYPE_SHADOW, SS_ShadowDlog::Make },
    { SS_TYPE_SOFT, SS_SoftDlog::Make },
    // Procedural patterns.
    { SS_TYPE_SPLOTCHY, MakeSplotchyEditor },
    { SS_TYPE_SPOTS, MakeSpotsEditor },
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
