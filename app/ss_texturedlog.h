// SS_TextureDlog: the editor of the image texture effect.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_texture.h"

class QV_Button;
class QV_RadioButton;

// Message codes of the editor's widgets.
enum {
    MSG_TEXTURE_SELECT = -454,
    MSG_TEXTURE_TILE = -455,
    MSG_TEXTURE_STRETCH = -456
};

// Works on a default copy given the edited effect's path and fill mode; OK copies them back.
// Both drop their pixels on the way, so each reloads the file it then names.
class SS_TextureDlog : public StyleDlog {
public:
    SS_TextureDlog(SS_Texture* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                   QV_Wnd* parentWnd, KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    // The select button asks for a file and takes the answer's "path"; the radio buttons keep
    // each other exclusive. Each change redraws the preview.
    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Texture* fEffect;
    SS_Texture fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_Button* fSelectButton = nullptr;
    QV_RadioButton* fTileButton = nullptr;
    QV_RadioButton* fStretchButton = nullptr;
};
