// SS_Texture2Dlog: the image or movie file and the fill mode of an image or movie texture effect.
#include "app/ss_texture2dlog.h"

#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"

namespace {

// Adapts the shared texture editor to an effect that takes images or movies. It supplies its own
// labels and a wider file pattern, while TextureDlog handles the messages, the work copy and the
// write back on OK.
const char* const kMoviePattern = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";

} // namespace

SS_Texture2Dlog::SS_Texture2Dlog(SS_Texture2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : TextureDlog(effect, "/Dialogs/Styles/Texture2/Title=Texture", shapeColor, backColor, lineWidth, parentWnd,
                  document)
{
}

void SS_Texture2Dlog::AddControls(QV_LayoutView* layout)
{
    static const TextureControlKeys keys {"/Dialogs/Styles/Texture2/SelectImage=Select Texture...",
                                          "/Dialogs/Styles/Texture2/FillMode=Fill mode:",
                                          "/Dialogs/Styles/Texture2/Tile=Tile",
                                          "/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat"};
    // Fills the base's three pointers by reference; until then its UpdateWidgets returns at once.
    // The Don't Repeat button sends MSG_TEXTURE_STRETCH, which the base already handles.
    AddTextureControls(layout, keys, fSelectButton, fTileButton, fOtherModeButton);
}

QV_String SS_Texture2Dlog::FilePattern()
{
    QV_String pattern(ImageFileFilter);
    // The semicolon joins the two lists into one pattern, since neither kMoviePattern nor the
    // append adds one at the seam.
    pattern.Append(";");
    pattern.Append(kMoviePattern);
    return pattern;
}
