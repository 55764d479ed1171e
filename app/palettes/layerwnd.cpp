// LayerWnd: the panel's views, its refresh and its messages; the layer operations themselves
// are in layerwnd_layers.cpp.
#include "app/palettes/layerwnd.h"

#include <algorithm>

#include "app/dialogs/layerdlog.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerview.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

const char* const kMoviePatterns = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";
const char* const kAudioPatterns = "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b";
// The alert in NewAudioLayer spells this limit out as "2" in its text, so the two have to change
// together.
constexpr int32_t kMaxSoundLayers = 2;

// Builds the message on the stack and hands it straight to the handler, so the command has run by
// the time this returns. A null handler makes it do nothing. A null path is stored as an empty
// string, so the "path" field is set in either case; HandleMessage uses that field to choose
// between creating the layer and opening a file dialog.
void Dispatch(QV_Handler* handler, int32_t what, const char* path)
{
    if (!handler)
        return;
    QV_Message message(what);
    message.Set("path", path ? path : "");
    handler->DispatchMessage(&message);
}

void ShowOk(QV_Wnd* window, const char* text)
{
    Alert(window, ALERT_EXCLAMATION, text, nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

} // namespace

void PostNewImageLayer(const char* path, QV_Handler* handler)
{
    Dispatch(handler, LayerWnd::kNewImageLayer, path);
}

void SendNewAudioLayer(QV_Handler* handler, const char* path)
{
    Dispatch(handler, LayerWnd::kNewAudioLayer, path);
}

LayerWnd::LayerWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel(Localize("/Windows/Layers/Title=Layers"), mainWindow, "LayerWnd", QV_Rect(600, 450, 820, 706))
    , fNewLayerMenu(new QV_Menu(Localize("/Windows/Layers/NewLayer=New Layer")))
{
    // The panel is the menu's target, so the codes in the table below are the same commands that
    // HandleMessage switches on.
    fNewLayerMenu->SetTarget(this);
    const struct {
        const char* label;
        int32_t code;
    } items[] = {
        { "/Windows/Layers/Vector=Vector", kNewVector }, { "/Windows/Layers/Image=Image", kNewImageLayer },
        { "/Windows/Layers/Bone=Bone", kNewBone },       { "/Windows/Layers/Switch=Switch", kNewSwitch },
        { "/Windows/Layers/Audio=Audio", kNewAudioLayer },
    };
    for (const auto& item : items)
        fNewLayerMenu->AddItem(Localize(item.label), 0, item.code, 0);

    // The rows must stay in the order of ButtonIndex: the loop fills fButtons by position, and
    // Update and OpenNewLayerMenu later pick buttons by NEW_LAYER and DELETE_LAYER.
    const struct {
        const char* picture;
        const char* tip;
        int32_t code;
    } buttons[BUTTON_COUNT] = {
        { "layer_new", "/Windows/Layers/NewLayer=New Layer", kNewLayerMenu },
        { "layer_dup", "/Windows/Layers/DuplicateLayer=Duplicate Layer", kDuplicate },
        { "layer_del", "/Windows/Layers/DeleteLayer=Delete Layer", kDelete },
        { "layer_info", "/Windows/Layers/LayerSettings=Layer Settings", kSettings },
    };
    int32_t left = 0;
    for (int32_t i = 0; i < BUTTON_COUNT; ++i) {
        fButtons[i] = new QV_Button(GetResourceImage(buttons[i].picture), Localize(buttons[i].tip), false,
                                    buttons[i].code, FOLLOW_LEFT | FOLLOW_TOP);
        fButtons[i]->MoveTo(left, 0);
        AddChild(fButtons[i]);
        // Frame().right is the last column inside the button, so 1 leads to the first free column
        // and 2 more make the gap. A button whose right is 23 puts the next one at 26.
        left = fButtons[i]->Frame().right + 1 + 2;
    }
    // The same inclusive edge downwards: a button bottom of 23 puts the scroller at 25, leaving
    // one empty row.
    const int32_t top = fButtons[NEW_LAYER]->Frame().bottom + 1 + 1;
    // The height is held at 1 or more. A panel 20 high with top at 25 would otherwise ask for -5.
    fScroller = new QV_ScrollingView(Width(), std::max(Height() - top, 1),
                                     FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fScroller->MoveTo(0, top);
    fView = new LayerView(fScroller);
    fScroller->fContent = fView;
    fScroller->fViewport->AddChild(fView);
    AddChild(fScroller);
    fScroller->UpdateScrollBars();
    // This has to come last, since it uses the buttons and fView, and the refresh it sends also
    // needs fScroller.
    SetDocument(document);
}

LayerWnd::~LayerWnd()
{
    delete fNewLayerMenu;
}

// Enables the buttons as a group, delete included. The 1006 sent at the end brings Update into
// play, which works out the delete button again and turns it off when the document's sole
// top-level layer is the selected one.
void LayerWnd::SetDocument(KavoDoc* document)
{
    PalettePanel::SetDocument(document);
    for (QV_Button* button : fButtons)
        button->Enable(document != nullptr);
    fView->SetDocument(document);
    SendWhat(1006);
}

void LayerWnd::Render()
{
    // Without a graphics context just the background is skipped. It is painted ahead of the base
    // class so that it lies beneath whatever that draws.
    if (QV_Graphics* graphics = PrepareGraphics()) {
        graphics->SetColor(InterfaceColor(IC_TAB_BACKGROUND));
        graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    }
    PalettePanel::Render();
}

// The qualified call goes directly to the docking view's handler and passes over HandleMessage of
// this class. Sent through the panel's own handler, a 1006 would run Update here instead of going
// to the owner.
void LayerWnd::ToOwner(int32_t what)
{
    QV_Message message(what);
    QV_DockingView::HandleMessage(&message);
}

void LayerWnd::Update(QV_Message* message)
{
    ++fUpdates;
    bool deletable = false;
    if (fDocument) {
        KavoLayer* current = fDocument->fSelLayer;
        // Deleting is refused just when the document has a single top-level layer and that layer
        // is the selected one. If that layer is a group and one of its children is selected, the
        // button stays enabled.
        deletable = !(fDocument->CountLayers() == 1 && current && fDocument->Layer(0) == current);
    }
    fButtons[DELETE_LAYER]->Enable(deletable);
    KavoLayer* show = fDocument ? static_cast<KavoLayer*>(message->GetPtr("showLayer")) : nullptr;
    // The pointer comes from the sender and its layer may have left the document since, so it is
    // checked against the document before the view gets it. A stale one becomes null, and the view
    // is redrawn without a layer to show.
    if (show && !fDocument->IsLayerValid(show))
        show = nullptr;
    fView->Redraw(show);
    fScroller->Invalidate();
}

void LayerWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    switch (what) {
    case 1006:
        Update(message);
        return;
    case kNewLayerMenu:
        OpenNewLayerMenu();
        return;
    case kDuplicate:
        DuplicateLayer();
        return;
    case kDelete:
        DeleteLayers();
        return;
    case kSettings:
        OpenLayerSettings();
        return;
    case kToBone:
    case kToSwitch:
        Convert(what);
        return;
    // This command arrives in two forms: with a path the layer is made at once, without one the
    // file dialog opens. The dialog is given this same code, so the chosen file comes in through
    // the first form.
    case kNewImageLayer: {
        QV_String path;
        if (message->GetStringCopy("path", path))
            CreateLayer(what, path.Buffer());
        else
            ChooseImage();
        return;
    }
    case kNewAudioLayer:
        NewAudioLayer(message);
        return;
    case kParticlesOnOff:
        ToggleParticles();
        return;
    default:
        break;
    }
    // The range 5010 to 5019 also holds the image and audio codes, but the switch above has
    // already taken those. The eight that get here need no file, hence the null path.
    if (what >= kNewVector && what <= kNewPatch) {
        CreateLayer(what, nullptr);
        return;
    }
    // The distance from the first code is the child's index: kFirstSwitchChild + 2 means child 2.
    // ChooseSwitchChild checks it against the real number of children.
    if (what >= kFirstSwitchChild && what <= kLastSwitchChild) {
        ChooseSwitchChild(what - kFirstSwitchChild);
        return;
    }
    PalettePanel::HandleMessage(message);
}

void LayerWnd::OpenNewLayerMenu()
{
    if (!fDocument)
        return;
    // Frame 0 leaves the items enabled whatever the setting. At frame 12 they are disabled if
    // DisableDrawingToolsNonZero is set. This is worked out at every opening because the current
    // frame may have changed. Image and audio are not in the list below, so they keep their state.
    const bool enabled = !(fDocument->CurFrame() != 0 && KavoGlobals::DisableDrawingToolsNonZero);
    for (int32_t code : { kNewVector, kNewGroup, kNewBone, kNewSwitch, kNewParticle, kNew3D, kNewPatch })
        fNewLayerMenu->SetEnabled(code, enabled);
    QV_Wnd* window = Window();
    if (!window)
        return;
    const QV_Rect button = fButtons[NEW_LAYER]->Frame();
    const QV_Point at = LocalToWindow(QV_Point(button.left, button.bottom + 1));
    fNewLayerMenu->ShowAt(window, at.x, at.y);
}

void LayerWnd::ChooseImage()
{
    if (!fDocument)
        return;
    EnsureImageCodecs();
    QV_String patterns = ImageFileFilter;
    QV_ArrayList movies;
    fDocument->CollectMovieLayers(movies);
    // Movie files are offered just while the document has no movie layer; after that the dialog
    // lists image patterns alone.
    if (movies.fCount == 0) {
        patterns.Append(";");
        patterns.Append(kMoviePatterns);
    }
    ShowOpenFileDialog(Localize("/Windows/Layers/SelectImage=Select Image"), this, Window(), kNewImageLayer,
                       "Image Files", patterns.Buffer());
}

void LayerWnd::NewAudioLayer(QV_Message* message)
{
    if (!fDocument)
        return;
    QV_ArrayList sounds;
    fDocument->CountAudioLayers(sounds);
    // The count is taken before the new layer exists: with one sound layer a second is accepted,
    // with two the command ends here. The test covers both the dialog and a path that came with
    // the message; CreateLayer does not repeat it.
    if (sounds.fCount >= kMaxSoundLayers) {
        ShowOk(Window(), Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."));
        return;
    }
    QV_String path;
    if (message->GetStringCopy("path", path)) {
        CreateLayer(kNewAudioLayer, path.Buffer());
        return;
    }
    ShowOpenFileDialog(Localize("/Windows/Layers/SelectAudioFile=Select Audio File"), this, Window(), kNewAudioLayer,
                       "Audio Files", kAudioPatterns);
}

void LayerWnd::OpenLayerSettings()
{
    if (!fDocument || !fDocument->fSelLayer)
        return;
    ToOwner(1103);
    // The sound player is reset before the dialog opens. The main window, its layer view or the
    // player may be missing, and then the dialog opens without that step.
    if (fMainWindow && QV_Wnd::IsLiveWindow(fMainWindow) && fMainWindow->mainLayer) {
        if (QV_AudioPlayer* player = fMainWindow->mainLayer->SoundPlayer())
            player->Reset();
    }
    (new LayerDlog(Window(), fDocument, fDocument->fSelLayer))->DoModal();
}

void LayerWnd::ToggleParticles()
{
    if (!fDocument)
        return;
    KavoLayer* current = fDocument->fSelLayer;
    auto* particles = current && current->LayerType() == LT_PARTICLE ? dynamic_cast<ParticleLayer*>(current) : nullptr;
    if (!particles)
        return;
    // The undo state is prepared before the activation value is changed below.
    fDocument->PrepUndo(particles);
    fDocument->SetDirty();
    // Activation is keyed in the layer's own time, so the document frame is first converted with
    // the layer's total timing offset.
    const int32_t frame = KavoLayer::OffsetFrame(fDocument->CurFrame(), particles->TotalTimingOffset());
    particles->fParticleActivation.SetValue(frame, !particles->fParticleActivation.GetValue(frame));
    // Going back to frame 0 makes the layer come up to the current frame from the start, with the
    // new activation in force. At frame 0 the second call would repeat the first.
    particles->SetCurFrame(0);
    if (frame != 0)
        particles->SetCurFrame(frame);
    ToOwner(1001);
    ToOwner(10075);
    ToOwner(1000);
}

void LayerWnd::ChooseSwitchChild(int32_t index)
{
    if (!fDocument)
        return;
    KavoLayer* current = fDocument->fSelLayer;
    auto* switcher = current && current->LayerType() == LT_SWITCH ? dynamic_cast<SwitchLayer*>(current) : nullptr;
    // The codes allow for more children than a switch may have. With three children, indexes 0 to
    // 2 pass and 3 is ignored.
    if (!switcher || index < 0 || index >= switcher->CountLayers())
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(switcher);
    // A switch stores its choice as the child's name, not its index, and the value is set at the
    // current frame.
    switcher->SetValue(fDocument->CurFrame(), switcher->Layer(index)->Name());
    ToOwner(1001);
    ToOwner(1006);
    ToOwner(10065);
    ToOwner(1000);
}

void LayerWnd::PostNewImageLayer(const char* path)
{
    ::PostNewImageLayer(path, this);
}

void LayerWnd::SendNewAudioLayer(const char* path)
{
    ::SendNewAudioLayer(this, path);
}
