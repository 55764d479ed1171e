// MainLayer: construction of the strips, the layer's flags and the clipboard states. The
// menus are built and kept up to date in mainlayer_menus.cpp, the commands handled in
// mainlayer_commands.cpp.
#include "app/mainlayer/mainlayer.h"
#include "scripting/kavo/kavoview.h"

#include <cmath>

#include "app/mainlayer/statusbar.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menubar.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// Room between the tool strip's buttons, and before the frame fields and the mute button.
constexpr int32_t kStripGap = 8;

// The tool tip is kept as unlocalised text and goes through Localize only when BuildPlaybackRow
// makes the button.
struct PlaybackButton {
    const char* picture;
    const char* toolTip;
    int32_t command;
};

// The order is that of fPlaybackButtons, because BuildPlaybackRow copies entry i to button i:
// entry 3 is the play button. A new entry needs the array sizes here and in the class and the loop
// bound changed together. 1103 is absent since it stops playback and has no button of its own;
// 1104 serves for both.
const PlaybackButton kPlaybackButtons[7] = {
    { "prev_key", "/Controls/Playback/PreviousKeyframe=Previous Keyframe", 1100 },
    { "rewind", "/Controls/Playback/Rewind=Rewind", 1101 },
    { "step_back", "/Controls/Playback/StepBack=Step Back", 1102 },
    { "play", "/Controls/Playback/PlayStop=Play/Stop", 1104 },
    { "step_forward", "/Controls/Playback/StepForward=Step Forward", 1105 },
    { "forward", "/Controls/Playback/JumpToEnd=Jump To End", 1106 },
    { "next_key", "/Controls/Playback/NextKeyframe=Next Keyframe", 1107 },
};

// A frame field as wide as a full time code, empty.
QV_TextControl* FrameField(int32_t command)
{
    auto* field = new QV_TextControl(0, "00:00:00:00", command, FIELD_TEXT);
    field->SetValue("");
    return field;
}

} // namespace

MainLayer::MainLayer(const QV_Rect& clientRect)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    // The three clipboards stay open for the layer's whole life and are closed in the destructor;
    // IsPasteable reads their sizes.
    fPointClipboard.Open(0);
    fAltPointClipboard.Open(0);
    fBoneClipboard.Open(0);
    MoveTo(clientRect.left, clientRect.top);
    Resize(clientRect.bottom - clientRect.top + 1, clientRect.right - clientRect.left + 1);
    // Only a starting capacity; the table grows past four items when the library holds more.
    fImportItems.reserve(4);

    // The order matters: the tool strip is placed below the menu bar's frame, a status bar at the
    // top below the tool strip's frame, and the playback row is centred in a strip that must
    // already exist. ResetToolState comes last, when all the controls have been made.
    BuildMenuBar();
    SetMainView(fMenuBar);
    BuildToolStrip();
    BuildStatusAndPlaybackStrips();
    BuildPlaybackRow();
    ResetToolState();
}

MainLayer::~MainLayer()
{
    fPointClipboard.Close();
    fAltPointClipboard.Close();
    fBoneClipboard.Close();
    fImportItems.clear();
    // The player is made on first use, so it may still be null here. One that is playing is
    // stopped before it is deleted.
    if (fSoundPlayer && fSoundPlayer->IsPlaying())
        fSoundPlayer->Reset();
    delete fSoundPlayer;
    fSoundPlayer = nullptr;
}

void MainLayer::BuildToolStrip()
{
    // With a standard widget height of 20, 1.222 * 20 = 24.44 rounds to 24, and the gap makes the
    // strip 32 high.
    const int32_t height = static_cast<int32_t>(std::lround(1.222 * StandardWidgetHeight())) + kStripGap;
    fToolStrip = new CtrlView(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, true, true);
    // The frame's bottom is its last row, so one is added to start on the row below it.
    fToolStrip->MoveTo(0, fMenuBar->Frame().bottom + 1);
    fToolStrip->SetSize(Width(), height);
    AddView(fToolStrip);

    fLibraryButton = new QV_Button(Localize("/Windows/MainLayer/Library=Library"), 3255, 0, false,
                                   FOLLOW_TOP | FOLLOW_RIGHT);
    fWizardButton = new QV_Button(Localize("/Windows/MainLayer/CharacterWizard=Character Wizard"), 3258, 0, false,
                                  FOLLOW_TOP | FOLLOW_RIGHT);
    fBeginnerBox = new QV_CheckBox(Localize("/Windows/MainLayer/BeginnersMode=Beginner's Mode"), 3010,
                                   FOLLOW_TOP | FOLLOW_RIGHT);
    fBeginnerBox->SetValue(KavoGlobals::BeginnerMode);
    // From the right edge leftwards.
    int32_t right = Width() - kStripGap;
    // These must be the strip's first three children: CtrlView takes the child at index 3 for the
    // active tool's. In a layer 1000 wide, right starts at 992; a Library button 80 wide goes to x
    // 912, and the next one ends at 904.
    for (QV_View* child : { static_cast<QV_View*>(fLibraryButton), static_cast<QV_View*>(fWizardButton),
                            static_cast<QV_View*>(fBeginnerBox) }) {
        child->MoveTo(right - child->Width(), (height - child->Height()) / 2);
        fToolStrip->AddChild(child);
        right -= child->Width() + kStripGap;
    }
}

void MainLayer::BuildStatusAndPlaybackStrips()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    // Without a font the line height is 0, and so is the status bar's. A line height of 16 gives
    // 16 + 4 = 20.
    const int32_t lineHeight = font ? font->LineHeight() : 0;
    const int32_t statusHeight = lineHeight + lineHeight / 4;
    const int32_t stripHeight = StandardWidgetHeight() + 4;
    // The playback strip sits at the layer's bottom edge, or directly above the status bar when
    // that is at the bottom too. With a layer height of 600, a strip of 24 and a status bar of 20,
    // the strip starts at 576 - 20 = 556 and the status bar at 580.
    int32_t stripTop = Height() - stripHeight;
    const bool bottom = !KavoGlobals::TopStatusBar;
    const int32_t statusTop = bottom ? Height() - statusHeight : fToolStrip->Frame().bottom + 1;
    if (bottom)
        stripTop -= statusHeight;
    fStatusBar = new StatusBar(bottom, QV_Rect(0, statusTop, Width() - 1, statusTop + statusHeight - 1));
    AddView(fStatusBar);

    fPlaybackStrip = new CtrlView(FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM, false, false);
    fPlaybackStrip->MoveTo(0, stripTop);
    fPlaybackStrip->SetSize(Width(), stripHeight);
    AddView(fPlaybackStrip);
}

void MainLayer::BuildPlaybackRow()
{
    fPlaybackRow = new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, 1, 0, 0);
    for (int32_t i = 0; i < 7; ++i) {
        const PlaybackButton& button = kPlaybackButtons[i];
        fPlaybackButtons[i] = new QV_Button(GetResourceImage(button.picture), Localize(button.toolTip), false,
                                            button.command, FOLLOW_LEFT | FOLLOW_TOP);
        fPlaybackRow->AddChild(fPlaybackButtons[i], QV_View::ALIGN_CENTER);
    }
    fPlaybackRow->AddPadding(kStripGap);
    fPlaybackRow->AddChild(new QV_StaticText(Localize("/Controls/Playback/Frame=Frame")), QV_View::ALIGN_CENTER);
    fFrameField = FrameField(3001);
    fPlaybackRow->AddChild(fFrameField, QV_View::ALIGN_CENTER);
    fPlaybackRow->AddPadding(2);
    fPlaybackRow->AddChild(new QV_StaticText(Localize("/Controls/Playback/Of=of")), QV_View::ALIGN_CENTER);
    fEndFrameField = FrameField(3002);
    fPlaybackRow->AddChild(fEndFrameField, QV_View::ALIGN_CENTER);
    fPlaybackRow->AddPadding(kStripGap);
    fMuteButton = new QV_Button(GetResourceImage("nomute"), Localize("/Controls/Playback/Mute=Mute"), false, 3214,
                                FOLLOW_LEFT | FOLLOW_TOP);
    fPlaybackRow->AddChild(fMuteButton, QV_View::ALIGN_CENTER);
    // The row is laid out before it is centred, because the centring below reads its width and
    // height.
    fPlaybackRow->Layout();
    fPlaybackStrip->AddChild(fPlaybackRow);
    // The position is relative to the strip. The row follows left and top only, so this centring
    // holds for the present width; CenterPlaybackControls places it again over the view area.
    fPlaybackRow->MoveTo((fPlaybackStrip->Width() - fPlaybackRow->Width()) / 2,
                         (fPlaybackStrip->Height() - fPlaybackRow->Height()) / 2);
}

KavoWnd* MainLayer::MainWindow() const
{
    // Gives null both when the layer is on no window and when the window is of another class, so
    // callers have to test the result.
    return dynamic_cast<KavoWnd*>(Window());
}

bool MainLayer::DocumentRendering() const
{
    const KavoWnd* window = MainWindow();
    // A layer outside a main window counts as not rendering.
    return window && window->renderingDocument;
}

bool MainLayer::BlocksClose()
{
    return true;
}

bool MainLayer::IsPopup()
{
    return false;
}

bool MainLayer::UsesTabNavigation()
{
    return true;
}

void MainLayer::PrepareMenus()
{
    // The item states are worked out anew on each call, so a shortcut is matched against the
    // present document and selection.
    UpdateMenus();
}

bool MainLayer::IsCopyable()
{
    if (!fDocument || !fDocument->fSelLayer)
        return false;
    ScriptInterface counts(fDocument, nullptr);
    const KavoLayer* layer = fDocument->fSelLayer;
    // One selected point of a vector layer is too few, two are enough, while a single bone will
    // do. A layer that is neither vector nor bone type gives false.
    if (layer->LayerType() == LT_VECTOR)
        return counts.CountSelectedPoints() >= 2;
    return layer->IsBoneType() && counts.CountSelectedBones() >= 1;
}

bool MainLayer::IsPasteable()
{
    if (!fDocument || !fDocument->fSelLayer)
        return false;
    const KavoLayer* layer = fDocument->fSelLayer;
    // The layer's kind picks the clipboard: copied points do not make Paste available on a bone
    // layer, nor bones on a vector layer. fAltPointClipboard plays no part in the answer.
    if (layer->LayerType() == LT_VECTOR)
        return fPointClipboard.Size() > 0;
    return layer->IsBoneType() && fBoneClipboard.Size() > 0;
}
