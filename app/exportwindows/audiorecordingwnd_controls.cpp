// AudioRecordingWnd: the level meter and the controls layer with its device menu.
#include "app/exportwindows/audiorecordingwnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/application/qv_framework.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "platform/media/platform_audio.h"

namespace {

// Builds the recording window's controls, draws the level meter and lists the input devices. The
// controls do no work themselves: buttons, slider and menu items carry message codes that the
// window's HandleMessage acts on, while the window in turn sets the times, the meter and what is
// enabled. The layer keeps plain pointers to widgets that its view tree owns, so they are valid
// only as long as the layer. The device menu is filled by a separate call, which the window makes
// at startup and again whenever a device is chosen.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
// The width of the scale: 0.75 x log10 of the value, so 1 / 10^(4/3) (-26.7 dB) lies at the
// left edge.
constexpr double kScale = 0.75;
// The peak colours are the darker of each pair, so the level bar stands out on top. The window
// asks for red while recording or at rest and green during playback.
constexpr rgb_color kRedPeak { 192, 64, 64, 255 };
constexpr rgb_color kRedLevel { 255, 64, 64, 255 };
constexpr rgb_color kGreenPeak { 64, 192, 64, 255 };
constexpr rgb_color kGreenLevel { 64, 255, 64, 255 };

// Makes a new field on each call; the caller must add it to a layout, which takes it over.
QV_DynamicText* TimeField()
{
    return new QV_DynamicText("00:00:00:00", 0, QV_Graphics::TEXT_LEFT);
}

} // namespace

AudioLevelView::AudioLevelView() : QV_BaseWidget(kFollow, true)
{
    // The device popup and the pitch slider take their width from kWidth too, so changing it
    // alters all three.
    SetSizeQuietly(kWidth, StandardWidgetHeight());
}

void AudioLevelView::SetLevels(bool red, float level, float peak)
{
    fRed = red;
    fLevel = level;
    fPeak = peak;
    Redraw(true);
}

int32_t AudioLevelView::BarEnd(float value, int32_t left, int32_t right)
{
    // Written as a negated test so that NaN is caught along with zero and negative values, none of
    // which has a usable logarithm.
    if (!(value > 0.0f))
        return left;
    const double width = right - left + 1;
    // With edges 0 and 255, a value of 1 ends at 255, 0.5 at 197 and 0.1 at 63. A value of 0.01
    // would fall at -129 and is held at 0; anything above 1 is held at 255.
    const double end = std::round(right + kScale * std::log10(static_cast<double>(value)) * width);
    return static_cast<int32_t>(std::clamp(end, static_cast<double>(left), static_cast<double>(right)));
}

void AudioLevelView::Draw(QV_Graphics& graphics)
{
    const int32_t right = Width() - 1;
    const int32_t bottom = Height() - 1;
    graphics.SetColor(InterfaceColor(IC_TEXT_BACKGROUND));
    graphics.FillRect(0, 0, right, bottom);
    // The peak is drawn first and the level over it, so what remains visible of the peak is the
    // part beyond the level.
    const float values[2] = { fPeak, fLevel };
    const rgb_color colors[2] = { fRed ? kRedPeak : kGreenPeak, fRed ? kRedLevel : kGreenLevel };
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t end = BarEnd(values[i], 0, right);
        // Rectangles include their end column, so without this test a silent meter would still
        // show a bar one pixel wide.
        if (end <= 0)
            continue;
        graphics.SetColor(colors[i]);
        graphics.FillRect(0, 0, end, bottom);
    }
    // The outline comes last, or the bars would cover its left, top and bottom edges.
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(0, 0, right, bottom);
}

AudioRecordingLayer::AudioRecordingLayer() : QV_Layer(kFollow)
{
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);

    auto* recording = new QV_Box(Localize("/Windows/AudioRecording/AudioRecording=Audio Recording"));
    auto* inner = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, 0, 0);
    // Children added from here to the matching Pop share one row of the column. Each PushH needs
    // its Pop, or the controls that follow would land in the same row.
    inner->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fRecordButton = new QV_Button(GetResourceImage("record"), Localize("/Windows/AudioRecording/RecordStop=Record/Stop"),
                                  false, AudioRecordingWnd::MSG_RECORD, kFollow);
    inner->AddChild(fRecordButton, QV_View::ALIGN_CENTER);
    fRecordingTime = TimeField();
    inner->AddChild(fRecordingTime, QV_View::ALIGN_CENTER);
    inner->Pop();
    inner->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fPlayButton = new QV_Button(GetResourceImage("play"), Localize("/Windows/AudioRecording/PlayStop=Play/Stop"), false,
                                AudioRecordingWnd::MSG_PLAY, kFollow);
    inner->AddChild(fPlayButton, QV_View::ALIGN_CENTER);
    fPlaybackTime = TimeField();
    inner->AddChild(fPlaybackTime, QV_View::ALIGN_CENTER);
    inner->Pop();
    // The box has code 0 and no case in HandleMessage; the window reads its value through
    // SyncsWithTimeline when it needs it.
    fSyncBox = new QV_CheckBox(
        Localize("/Windows/AudioRecording/SyncWithTimelinePlayback=Sync with timeline playback"), 0, kFollow);
    inner->AddChild(fSyncBox, QV_View::ALIGN_LEFT);
    fMeter = new AudioLevelView;
    inner->AddChild(fMeter, QV_View::ALIGN_LEFT);
    // Has no menu until FillDeviceMenu supplies one.
    fDevicePopup = new QV_PopupMenu(AudioLevelView::kWidth, false, kFollow);
    inner->AddChild(fDevicePopup, QV_View::ALIGN_LEFT);
    recording->AddChild(inner);
    column->AddChild(recording, QV_View::ALIGN_FILL);

    auto* pitch = new QV_Box(Localize("/Windows/AudioRecording/PitchShiftingBox=Pitch Shifting"));
    auto* pitchColumn = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, 0, 0);
    pitchColumn->AddChild(new QV_StaticText(Localize("/Windows/AudioRecording/PitchShiftingLabel=Pitch shifting:")),
                          QV_View::ALIGN_LEFT);
    fPitchSlider = new QV_Slider(AudioLevelView::kWidth, false, AudioRecordingWnd::MSG_PITCH);
    // Gives 17 whole steps; the middle one, 0, is a stretch factor of 1.
    fPitchSlider->SetRange(AudioRecordingWnd::kLowestPitch, AudioRecordingWnd::kHighestPitch);
    fPitchSlider->SetValue(0);
    // Each new value stretches the whole take again: only the release reports it.
    fPitchSlider->fContinuous = false;
    pitchColumn->AddChild(fPitchSlider, QV_View::ALIGN_LEFT);
    pitchColumn->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fResetButton = new QV_ShortButton(Localize("/Windows/AudioRecording/Reset=Reset"), AudioRecordingWnd::MSG_RESET);
    pitchColumn->AddChild(fResetButton, QV_View::ALIGN_CENTER);
    fAddButton = new QV_ShortButton(Localize("/Windows/AudioRecording/AddToProject=Add To Project..."),
                                    AudioRecordingWnd::MSG_ADD_TO_PROJECT);
    pitchColumn->AddChild(fAddButton, QV_View::ALIGN_CENTER);
    pitchColumn->Pop();
    pitch->AddChild(pitchColumn);
    column->AddChild(pitch, QV_View::ALIGN_FILL);

    AddView(column);
    // No take exists when the layer is built. UpdateIdleControls turns these on once there is a
    // recorder.
    for (QV_View* view : std::initializer_list<QV_View*> { fPlayButton, fPitchSlider, fResetButton, fAddButton })
        view->Enable(false);
}

void AudioRecordingLayer::RenderViews()
{
    // The clear has to precede the views, or it would wipe them out. If no drawing context is
    // given, only the clear is skipped.
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_WINDOW_BACKGROUND));
    QV_Layer::RenderViews();
}

void AudioRecordingLayer::FillDeviceMenu(int32_t current)
{
    auto* menu = new QV_Menu("Recording Device");
    Platform::AudioBackend& library = Platform::AudioLibrary();
    // Without audio the count is 0, and the popup still receives a menu, only an empty one.
    const int32_t count = AudioAvailable ? library.DeviceCount() : 0;
    const int32_t last = AudioRecordingWnd::MSG_LAST_DEVICE - AudioRecordingWnd::MSG_FIRST_DEVICE;
    // A device numbered above 30 would get a code beyond MSG_LAST_DEVICE, which HandleMessage does
    // not take for a device, so the list stops there.
    for (int32_t device = 0; device < count && device <= last; ++device) {
        Platform::AudioDeviceInfo info;
        if (!library.DeviceInfo(device, info) || info.maxInputChannels < 1)
            continue;
        // An empty label would make a separator, which cannot be chosen.
        char unnamed[32];
        std::snprintf(unnamed, sizeof unnamed, "Device %d", static_cast<int>(device));
        // The code follows the device number, not the position in the menu: if only devices 0 and
        // 2 have inputs, their items carry 9420 and 9422.
        const int32_t code = AudioRecordingWnd::MSG_FIRST_DEVICE + device;
        menu->AddItem(info.name.empty() ? unnamed : info.name.c_str(), 0, code, 0);
        // When there is no current device, current is -1 and no item is checked.
        menu->SetChecked(code, device == current);
    }
    fDevicePopup->SetMenu(menu);
}

// PitchShift hands this value to StretchFactor: 4 becomes 1.5 and -8 becomes 0.5.
int32_t AudioRecordingLayer::PitchValue() const
{
    return fPitchSlider ? fPitchSlider->fValue : 0;
}
