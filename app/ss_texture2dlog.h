// SS_Texture2Dlog: the editor of the image or movie texture effect.
#pragma once

#include "app/ss_texturedlog.h"
#include "lib_kavo/styles/ss_texture2.h"

// The Don't Repeat radio button reports with the image texture's second fill mode code.
enum { MSG_TEXTURE_DONT_REPEAT = MSG_TEXTURE_STRETCH };

// Works on a default copy given the edited effect's path and fill mode; OK copies them back.
// The edited effect lets go of its pixels and movie when the editor opens, and both do again on
// OK, so each reloads the file it then names.
class SS_Texture2Dlog : public StyleDlog {
public:
    SS_Texture2Dlog(SS_Texture2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                    QV_Wnd* parentWnd, KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    // The select button asks for an image or movie file and takes the answer's "path"; the
    // radio buttons keep each other exclusive. Each change redraws the preview.
    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;
    void ApplyToStyle() override;

    // The open dialog's pattern: the image formats', then the movie files'.
    static QV_String FilePattern();

    // Not owned.
    SS_Texture2* fEffect;
    SS_Texture2 fWorkCopy;
    // Owned by the view tree; null until the views are built.
    QV_Button* fSelectButton = nullptr;
    QV_RadioButton* fTileButton = nullptr;
    QV_RadioButton* fDontRepeatButton = nullptr;
};
