// SS_Texture2Dlog: the image or movie file and the fill mode of an image or movie texture effect.
#include "app/ss_texture2dlog.h"

#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/widgets/qv_radiobutton.h"

namespace {

const char* const kMoviePattern = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";

} // namespace

SS_Texture2Dlog::SS_Texture2Dlog(SS_Texture2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Texture2/Title=Texture"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    if (fEffect) {
        fEffect->ReleaseMedia();
        fWorkCopy.fPath = fEffect->fPath;
        fWorkCopy.fFillMode = fEffect->fFillMode;
    }
}

void SS_Texture2Dlog::AddControls(QV_LayoutView* layout)
{
    static const TextureControlKeys keys {"/Dialogs/Styles/Texture2/SelectImage=Select Texture...",
                                          "/Dialogs/Styles/Texture2/FillMode=Fill mode:",
                                          "/Dialogs/Styles/Texture2/Tile=Tile",
                                          "/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat"};
    AddTextureControls(layout, keys, fSelectButton, fTileButton, fDontRepeatButton);
}

QV_String SS_Texture2Dlog::FilePattern()
{
    QV_String pattern(ImageFileFilter);
    pattern.Append(";");
    pattern.Append(kMoviePattern);
    return pattern;
}

void SS_Texture2Dlog::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_TEXTURE_SELECT: {
        const char* path = nullptr;
        if (!message->GetString("path", path) || !path) {
            const QV_String pattern = FilePattern();
            ShowOpenFileDialog("Open", this, Window(), MSG_TEXTURE_SELECT, nullptr, pattern.Buffer());
            return;
        }
        fWorkCopy.fPath = path;
        fWorkCopy.ReleaseMedia();
        SendWhat(MSG_STYLE_CHANGED);
        return;
    }
    case MSG_TEXTURE_TILE:
        if (fDontRepeatButton)
            fDontRepeatButton->SetValue(false);
        SendWhat(MSG_STYLE_CHANGED);
        return;
    case MSG_TEXTURE_DONT_REPEAT:
        if (fTileButton)
            fTileButton->SetValue(false);
        SendWhat(MSG_STYLE_CHANGED);
        return;
    default:
        StyleDlog::HandleMessage(message);
    }
}

void SS_Texture2Dlog::UpdateWidgets(bool toValues)
{
    if (!fSelectButton || !fTileButton || !fDontRepeatButton)
        return;
    ShowTextureFileName(fSelectButton, fWorkCopy.fPath);
    if (toValues) {
        fWorkCopy.fFillMode = fTileButton->Value() ? 0 : 1;
        return;
    }
    fTileButton->SetValue(fWorkCopy.fFillMode == 0);
    fDontRepeatButton->SetValue(fWorkCopy.fFillMode != 0);
}

void SS_Texture2Dlog::ApplyToStyle()
{
    fWorkCopy.ReleaseMedia();
    if (!fEffect)
        return;
    fEffect->ReleaseMedia();
    fEffect->fPath = fWorkCopy.fPath;
    fEffect->fFillMode = fWorkCopy.fFillMode;
}
