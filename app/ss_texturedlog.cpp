// SS_TextureDlog: the texture file and the fill mode of an image texture effect.
#include "app/ss_texturedlog.h"

#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/styles/ss_texture2.h"

// Edits the file path and fill mode of a texture effect, with one template serving both effect
// types. Messages from the button and the radio pair change the copy or the widgets and then send
// MSG_STYLE_CHANGED; UpdateWidgets carries the fill mode between the radio buttons and the copy.
// ApplyToStyle writes path and mode to the edited effect, if there is one. The free functions
// build the column of widgets and show the file name.
template <typename Effect>
TextureDlog<Effect>::TextureDlog(Effect* effect, const char* titleKey, rgb_color shapeColor, rgb_color backColor,
                                 float lineWidth, QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize(titleKey), document, shapeColor, backColor, lineWidth, &fWorkCopy),
      fEffect(effect)
{
    if (fEffect) {
        fEffect->ReleaseMedia();
        fWorkCopy.fPath = fEffect->fPath;
        fWorkCopy.fFillMode = fEffect->fFillMode;
    }
}

template <typename Effect>
void TextureDlog<Effect>::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_TEXTURE_SELECT: {
        const char* path = nullptr;
        // One code serves two steps: the button's click carries no path and opens the file dialog,
        // whose answer arrives under the same code with "path" set.
        if (!message->GetString("path", path) || !path) {
            const QV_String pattern = OpenPattern();
            // An empty pattern is passed as null. The local string lives until the call returns,
            // so its buffer is valid throughout it.
            ShowOpenFileDialog("Open", this, Window(), MSG_TEXTURE_SELECT, nullptr,
                               pattern.IsEmpty() ? nullptr : pattern.Buffer());
            return;
        }
        fWorkCopy.fPath = path;
        // Drops the media of the previous file before the change is announced, so that the redraw
        // works from the new path.
        fWorkCopy.ReleaseMedia();
        SendWhat(MSG_STYLE_CHANGED);
        return;
    }
    case MSG_TEXTURE_TILE:
        // Only the other button is cleared. The mode itself is not stored here;
        // UpdateWidgets(true) reads it from the Tile button.
        if (fOtherModeButton)
            fOtherModeButton->SetValue(false);
        SendWhat(MSG_STYLE_CHANGED);
        return;
    case MSG_TEXTURE_STRETCH:
        if (fTileButton)
            fTileButton->SetValue(false);
        SendWhat(MSG_STYLE_CHANGED);
        return;
    default:
        StyleDlog::HandleMessage(message);
    }
}

// Hand-written: the path is picked through a button and the fill mode is a pair of radio
// buttons, neither a plain value with a label.
template <typename Effect>
void TextureDlog<Effect>::UpdateWidgets(bool toValues)
{
    if (!fSelectButton || !fTileButton || !fOtherModeButton)
        return;
    // Done in both directions, so a newly picked file's name also appears when the widgets are
    // being read.
    ShowTextureFileName(fSelectButton, fWorkCopy.fPath);
    if (toValues) {
        // Tile is 0 and the other mode 1. Going the other way, every nonzero mode selects the
        // other button, so a stored 2 would read back as 1.
        fWorkCopy.fFillMode = fTileButton->Value() ? 0 : 1;
        return;
    }
    fTileButton->SetValue(fWorkCopy.fFillMode == 0);
    fOtherModeButton->SetValue(fWorkCopy.fFillMode != 0);
}

template <typename Effect>
void TextureDlog<Effect>::ApplyToStyle()
{
    // The copy lets go of its media even when there is no effect to write to.
    fWorkCopy.ReleaseMedia();
    if (!fEffect)
        return;
    fEffect->ReleaseMedia();
    fEffect->fPath = fWorkCopy.fPath;
    fEffect->fFillMode = fWorkCopy.fFillMode;
}

// The template's members are defined in this source file, so they must be instantiated here for
// other sources to link. Another effect type needs its own line.
template class TextureDlog<SS_Texture>;
template class TextureDlog<SS_Texture2>;

SS_TextureDlog::SS_TextureDlog(SS_Texture* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                               QV_Wnd* parentWnd, KavoDoc* document)
    : TextureDlog(effect, "/Dialogs/Styles/Texture/Title=Texture", shapeColor, backColor, lineWidth, parentWnd,
                  document)
{
}

QV_String SS_TextureDlog::OpenPattern() const { return ImageFileFilter; }

void AddTextureControls(QV_LayoutView* layout, const TextureControlKeys& keys, QV_Button*& select,
                        QV_RadioButton*& tile, QV_RadioButton*& otherMode)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    // The caller's pointers are set through the references, which is how the dialog later reaches
    // its buttons.
    select = new QV_Button(Localize(keys.select), MSG_TEXTURE_SELECT, 0, false, 0);
    layout->AddChild(select, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_StaticText(Localize(keys.fillMode)), QV_View::ALIGN_LEFT);
    layout->Indent(16);
    tile = new QV_RadioButton(Localize(keys.tile), MSG_TEXTURE_TILE);
    layout->AddChild(tile, QV_View::ALIGN_LEFT);
    otherMode = new QV_RadioButton(Localize(keys.otherMode), MSG_TEXTURE_STRETCH);
    layout->AddChild(otherMode, QV_View::ALIGN_LEFT);
    // Indent and Unindent must use the same amount, and PushV needs its Pop, or what is added to
    // the layout afterwards would be misplaced.
    layout->Unindent(16);
    layout->Pop();
}

void ShowTextureFileName(QV_Button* select, const QV_Path& path)
{
    // Without a path the button keeps the label it was created with.
    if (!select || path.IsEmpty())
        return;
    select->fLabel = path.FileName();
    // The label is assigned directly to the field, so the redraw is asked for explicitly.
    select->Redraw(true);
}

void SS_TextureDlog::AddControls(QV_LayoutView* layout)
{
    static const TextureControlKeys keys {"/Dialogs/Styles/Texture/SelectImage=Select Texture...",
                                          "/Dialogs/Styles/Texture/FillMode=Fill mode:",
                                          "/Dialogs/Styles/Texture/Tile=Tile",
                                          "/Dialogs/Styles/Texture/Stretch=Stretch"};
    // The second mode is labelled Stretch here; its message and its stored value 1 are the same as
    // for the other texture editor.
    AddTextureControls(layout, keys, fSelectButton, fTileButton, fOtherModeButton);
}
