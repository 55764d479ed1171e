// SS_TextureDlog: the editor of the image texture effect.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_texture.h"

class QV_Button;
class QV_RadioButton;

// The keys of the texture editors' widgets: the two texture effects label them apart.
struct TextureControlKeys {
    const char* select;
    const char* fillMode;
    const char* tile;
    const char* otherMode;
};

// The texture editors' column: the select button, centred; the fill mode's label; the Tile
// radio button and the other mode's, indented by 16 more pixels. The view tree owns them.
void AddTextureControls(QV_LayoutView* layout, const TextureControlKeys& keys, QV_Button*& select,
                        QV_RadioButton*& tile, QV_RadioButton*& otherMode);
// The select button shows the file's name once there is a path.
void ShowTextureFileName(QV_Button* select, const QV_Path& path);

// Message codes of the editor's widgets.
enum {
    MSG_TEXTURE_SELECT = -454,
    MSG_TEXTURE_TILE = -455,
    MSG_TEXTURE_STRETCH = -456
};

// The texture editors work on a default copy given the edited effect's path and fill mode; OK
// copies them back. The edited effect lets go of its media when the editor opens, and both do
// again on OK or when a new file is picked, so each reloads the file it then names.
template <typename Effect>
class TextureDlog : public StyleDlog {
public:
    TextureDlog(Effect* effect, const char* titleKey, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                QV_Wnd* parentWnd, KavoDoc* document);

    // The select button asks for a file and takes the answer's "path"; the radio buttons keep
    // each other exclusive. Each change redraws the preview.
    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;
    void ApplyToStyle() override;
    // The open dialog's pattern; empty for any file.
    virtual QV_String OpenPattern() const = 0;

    // Not owned.
    Effect* fEffect;
    Effect fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_Button* fSelectButton = nullptr;
    QV_RadioButton* fTileButton = nullptr;
    // Stretch, or Don't Repeat.
    QV_RadioButton* fOtherModeButton = nullptr;
};

class SS_TextureDlog : public TextureDlog<SS_Texture> {
public:
    SS_TextureDlog(SS_Texture* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                   QV_Wnd* parentWnd, KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    // The registered image formats.
    QV_String OpenPattern() const override;
};
