// SS_Texture2Dlog: the editor of the image or movie texture effect.
#pragma once

#include "app/ss_texturedlog.h"
#include "lib_kavo/styles/ss_texture2.h"

// The Don't Repeat radio button reports with the image texture's second fill mode code.
enum { MSG_TEXTURE_DONT_REPEAT = MSG_TEXTURE_STRETCH };

class SS_Texture2Dlog : public TextureDlog<SS_Texture2> {
public:
    SS_Texture2Dlog(SS_Texture2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                    QV_Wnd* parentWnd, KavoDoc* document);

    void AddControls(QV_LayoutView* layout) override;
    QV_String OpenPattern() const override { return FilePattern(); }

    // The open dialog's pattern: the image formats', then the movie files'.
    static QV_String FilePattern();
};
