// The audio recording window on the stand-in audio library: the device choice, recording with
// its timer, meter and controls, playback through the time stretcher, the stretch factors, the
// frame the timeline follows, the level meter's bars, adding the take to the document, and
// closing.
#include "app/exportwindows/audiorecordingwnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sndfile.h>
#include <string>
#include <vector>

#include "app/mainlayer/mainlayer.h"
#include "app/palettes/layerwnd.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/media/audiovoice.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_audiorecorder.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/media/dirac.h"
#include "tests/app/mainlayer/mainlayerrun.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"

namespace {

using test::TestKavo;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// The fake audio library is a member, so it is in place before SetUp runs and outlasts TearDown.
// Tests press buttons by sending message codes and run the stream callbacks themselves on the test
// thread, which makes recorded and played time an exact number of samples instead of wall-clock
// time.
class RecordingRun : public test::MainLayerRun {
protected:
    void SetUp() override
    {
        MainLayerRun::SetUp();
        InstallPictures([](const std::string& name) { return name == "record.png"; });
        // The chosen input device is a global that outlives the window. A number left by another
        // test would point into that test's device list, so it goes back to -1 both here and in
        // TearDown.
        PreferredInputDevice = -1;
        // A null value stands for the variable not being set, as in the device table below.
        // Without this, a variable set on the test machine would decide which input is current.
        fNamedDevice = std::make_unique<test::ScopedEnv>("PA_RECOMMENDED_INPUT_DEVICE", nullptr);
    }
    void TearDown() override
    {
        PreferredInputDevice = -1;
        // The variable is released here, before the base fixture is taken down, rather than
        // whenever the member is destroyed.
        fNamedDevice.reset();
        MainLayerRun::TearDown();
    }

    // A mono input at the rate as the default input, and a stereo output as the default output.
    void AddDevices(double rate = 44100)
    {
        // AddDevice takes the input channels, the output channels and the rates, and returns the
        // device's number, which is what the two default fields hold. The rate applies to the
        // input alone; the output stays at 44100.
        fAudio->fDefaultInput = fAudio->AddDevice(1, 0, { rate });
        fAudio->fDefaultOutput = fAudio->AddDevice(0, 2, { 44100 });
    }

    static AudioRecordingWnd& Open(KavoWnd& window)
    {
        // The message is sent only when no window is open yet, so a second call in the same run
        // returns the same window.
        if (!window.recordingWindow)
            Send(window, 3256);
        EXPECT_NE(window.recordingWindow, nullptr);
        return *window.recordingWindow;
    }

    static void Press(AudioRecordingWnd& window, int32_t what, const char* path = nullptr)
    {
        // The message lives on this stack frame and is dispatched directly, so its effects can be
        // checked as soon as Press returns. Disabled buttons do not stand in the way either: the
        // code reaches the window whatever state the control is in.
        QV_Message message(what);
        // A path goes into the message only when one is given. For the add command it takes the
        // place of the file dialog's answer; without it the dialog is asked.
        if (path)
            message.Set("path", path);
        window.DispatchMessage(&message);
    }

    // The input callback runs as the audio thread would, with seconds of a sine.
    static void Feed(AudioRecordingWnd& window, double seconds, float amplitude = 0.5f)
    {
        QV_AudioRecorder* recorder = window.Recorder();
        // A recorder exists only once a recording has started. A failed ASSERT leaves this helper
        // but not the test that called it.
        ASSERT_NE(recorder, nullptr);
        // The rate comes from the recorder, not from a constant, so that the same number of
        // seconds is right for the 22050 Hz inputs too.
        const int32_t rate = recorder->SampleRate();
        // Rounding matters where seconds were computed from samples: 900.0 / 44100.0 times 44100
        // may land a hair below 900, and cutting it off would lose a sample.
        const auto frames = static_cast<int64_t>(std::llround(seconds * rate));
        std::vector<float> block(256);
        for (int64_t done = 0; done < frames; done += 256) {
            // The last block may be short. For 0.25 s at 44100 there are 11025 samples: 43 blocks
            // of 256 make 11008, and the last call passes 17.
            const int64_t count = std::min<int64_t>(256, frames - done);
            // The phase is taken from done + i, so the sine runs on across block borders without a
            // jump. One period is about 100 samples at 44100, so a full block holds more than two
            // periods, enough for a peak near the amplitude and a level near the amplitude divided
            // by the square root of 2.
            for (int64_t i = 0; i < count; ++i)
                block[static_cast<size_t>(i)] =
                    amplitude * static_cast<float>(std::sin(2.0 * kPi * 440.0 * static_cast<double>(done + i) / rate));
            QV_AudioRecorder::StreamCallback(block.data(), nullptr, static_cast<unsigned long>(count), recorder);
        }
    }

    // Records seconds of the tone (9401, the input, 9401).
    static void Record(AudioRecordingWnd& window, double seconds)
    {
        // The same code starts and stops a recording, so the two state checks also catch a press
        // that was refused or counted twice. The take stays in the window's recorder afterwards.
        Press(window, AudioRecordingWnd::MSG_RECORD);
        ASSERT_TRUE(window.IsRecording());
        Feed(window, seconds);
        Press(window, AudioRecordingWnd::MSG_RECORD);
        ASSERT_FALSE(window.IsRecording());
    }

    // The output callback runs for seconds.
    static void PlayOut(QV_AudioPlayer& player, double seconds)
    {
        // 512 floats are 256 stereo frames, the size of one callback. The sound itself is thrown
        // away; what the tests need is that the player's position moves on.
        std::vector<float> out(512);
        const auto frames = static_cast<int64_t>(seconds * QV_AudioPlayer::kOutputRate);
        // Whole blocks are requested even at the end, so up to 255 frames more than asked for may
        // be played. Checks made after this call leave room for that.
        for (int64_t done = 0; done < frames; done += 256)
            QV_AudioPlayer::StreamCallback(nullptr, out.data(), 256, &player);
    }

    static bool Shows(const QV_Button* button, const char* picture)
    {
        // This relies on the lookup giving the same image each time for the same name; the
        // comparison is of the image itself, not of its pixels.
        return button->fImage == GetResourceImage(picture);
    }

    // The seven controls' enabled states: record, play, sync, popup, slider, reset, add.
    static std::vector<bool> Enabled(const AudioRecordingWnd& window)
    {
        const AudioRecordingLayer& c = *window.Controls();
        // Tests compare the whole vector with a literal, so this order must not change. For
        // example { true, false, true, true, false, false, false } is an idle window without a
        // take: record, sync and the device popup work, while play, slider, reset and add wait for
        // a recording.
        return { c.fRecordButton->IsEnabled(), c.fPlayButton->IsEnabled(), c.fSyncBox->IsEnabled(),
                 c.fDevicePopup->IsEnabled(), c.fPitchSlider->IsEnabled(), c.fResetButton->IsEnabled(),
                 c.fAddButton->IsEnabled() };
    }

    // This moves the slider and nothing more. The tests then send MSG_PITCH, call PitchShift, or
    // add the take to the project to have the value applied.
    static void SetPitch(AudioRecordingWnd& window, int32_t k) { window.Controls()->fPitchSlider->SetValue(k); }

    // The codes the main layer received since the mark.
    static std::vector<int32_t> Received(const MainLayer& layer, size_t mark)
    {
        // The mark is the size of fReceived noted before the step under test, so the result starts
        // with the first code sent after it. This holds as long as the list only grows in between.
        return std::vector<int32_t>(layer.fReceived.begin() + static_cast<std::ptrdiff_t>(mark), layer.fReceived.end());
    }

    test::ScopedFakeAudio fAudio;
    // It is held by pointer so that SetUp and TearDown decide when the variable is changed and put
    // back.
    std::unique_ptr<test::ScopedEnv> fNamedDevice;
};

using RecordingDevices = RecordingRun;
using RecordingTakes = RecordingRun;
using RecordingPlayback = RecordingRun;
using RecordingAddToProject = RecordingRun;

} // namespace

// Every case starts the application anew, because the device list and the variable have to be in
// place before the window opens and fills its popup.
TEST_F(RecordingDevices, ThePopupListsTheInputsWithTheCurrentOneCheckedAndRecordNeedsOne)
{
    const struct {
        const char* name;
        // One entry per device, giving its input channels; the position is the device number. { 1,
        // 0, 2 } lists 9420 and 9422: device 1 has no input and is left out, but the numbers after
        // it do not move up.
        std::vector<int> inputs;
        int defaultInput;
        // The text is a device number. "0" wins over the default input 2, while "7" fits no
        // device, so the default input 0 is checked instead.
        const char* named;
        std::vector<int32_t> items;
        // -1 means that no item is checked. With one input but neither a default nor a name, the
        // device is listed, yet recording stays off until one is chosen.
        int32_t checked;
        bool record;
    } cases[] = {
        { "the default input", { 1, 0, 2 }, 2, nullptr, { 9420, 9422 }, 9422, true },
        { "the named device", { 1, 0, 2 }, 2, "0", { 9420, 9422 }, 9420, true },
        { "a name of no device", { 1, 0, 2 }, 0, "7", { 9420, 9422 }, 9420, true },
        { "no default and no name", { 1 }, -1, nullptr, { 9420 }, -1, false },
        { "no device at all", {}, -1, nullptr, {}, -1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeAudio audio;
        // Each device gets two outputs as well, so an item can be left out of the popup only for
        // its missing inputs.
        for (int inputs : c.inputs)
            audio->AddDevice(inputs, 2, { 44100 });
        audio->fDefaultInput = c.defaultInput;
        test::ScopedEnv named("PA_RECOMMENDED_INPUT_DEVICE", c.named);
        RunApp([&](TestKavo&, KavoWnd& main) {
            AudioRecordingWnd& window = Open(main);
            const QV_Menu* menu = window.Controls()->fDevicePopup->Menu();
            ASSERT_NE(menu, nullptr);
            std::vector<int32_t> items;
            for (int32_t i = 0; i < menu->CountItems(); ++i)
                items.push_back(menu->CodeAt(i));
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(menu->FirstCheckedMsg(), c.checked);
            EXPECT_EQ(window.Controls()->fRecordButton->IsEnabled(), c.record);
            // The press goes straight to the window, past the button, so this shows that the
            // window itself refuses to record without a current device.
            Press(window, AudioRecordingWnd::MSG_RECORD);
            EXPECT_EQ(window.IsRecording(), c.record);
        });
    }
}

TEST_F(RecordingDevices, ChoosingAnotherDeviceDiscardsTheRecording)
{
    AddDevices();
    // The second input runs at another rate than the first, so that the rate of the next take
    // tells which device recorded it.
    const int second = fAudio->AddDevice(1, 0, { 22050 });
    RunApp([&](TestKavo&, KavoWnd& main) {
        AudioRecordingWnd& window = Open(main);
        Record(window, 0.5);
        ASSERT_NE(window.Recorder(), nullptr);
        EXPECT_TRUE(window.Controls()->fPlayButton->IsEnabled());
        Press(window, AudioRecordingWnd::MSG_FIRST_DEVICE + second);
        // The take and the buffer stretched from it go together; were one of them kept, the window
        // could still play or save sound from the device just left.
        EXPECT_EQ(window.Recorder(), nullptr);
        EXPECT_EQ(window.PlaybackBuffer().fSamples, nullptr);
        EXPECT_EQ(AudioRecordingWnd::CurrentInputDevice(), second);
        EXPECT_EQ(window.Controls()->fDevicePopup->Menu()->FirstCheckedMsg(), AudioRecordingWnd::MSG_FIRST_DEVICE + second);
        EXPECT_EQ(Enabled(window), (std::vector<bool> { true, false, true, true, false, false, false }));
        // The next take is recorded at the new device's rate.
        Record(window, 0.5);
        EXPECT_EQ(window.Recorder()->SampleRate(), 22050);
    });
}

TEST_F(RecordingTakes, RecordStopsPlaybackTellsTheTimelineAndShowsTheTimeAndTheMeterUntilTheSecondPress)
{
    AddDevices();
    // Both passes make the same presses. The sync box decides only whether the timeline runs along
    // with the recording.
    for (const bool sync : { false, true }) {
        SCOPED_TRACE(sync ? "with sync" : "without sync");
        RunApp([&](TestKavo&, KavoWnd& main) {
            MainLayer& layer = *main.mainLayer;
            KavoDoc& doc = *main.document;
            doc.SetFps(24.0f);
            AudioRecordingWnd& window = Open(main);
            window.Controls()->fSyncBox->SetValue(sync);
            // The idle number of timers, counted before the first recording, is the base for both
            // timer checks below.
            const int32_t timers = window.CountTimers();
            // A take is made and played first, so that the next record press meets a running
            // playback and has to end it.
            Record(window, 0.5);
            Press(window, AudioRecordingWnd::MSG_PLAY);
            ASSERT_TRUE(window.IsPlaying());

            doc.SetCurFrame(30);
            // The mark is set after playback has begun, so that the codes it sent are not taken
            // for those of the record press.
            const size_t mark = layer.fReceived.size();
            Press(window, AudioRecordingWnd::MSG_RECORD);
            EXPECT_FALSE(window.IsPlaying()) << "playback stops first";
            EXPECT_TRUE(window.IsRecording());
            EXPECT_EQ(window.StartFrame(), 30);
            // The stretch applied for the earlier playback belongs to the old take. With the value
            // unset, the next playback builds its buffer anew even if the slider has not moved.
            EXPECT_EQ(window.fPitchApplied, AudioRecordingWnd::kPitchUnset);
            const std::vector<int32_t> received = Received(layer, mark);
            // The last code decides the timeline's state: after 1104 the main layer plays, after
            // 1103 it does not, as the next check confirms.
            EXPECT_EQ(received.back(), sync ? 1104 : 1103);
            EXPECT_EQ(layer.fPlaying, sync);
            EXPECT_TRUE(Shows(window.Controls()->fRecordButton, "stop"));
            EXPECT_EQ(Enabled(window), (std::vector<bool> { true, false, false, false, false, false, false }));
            // Exactly one timer more than when idle; a second one would be left over from the
            // playback that was just stopped.
            EXPECT_EQ(window.CountTimers(), timers + 1);

            Feed(window, 1.5);
            // One tick is enough to refresh the time and the meter. 1.5 s at 24 frames per second
            // are 36 frames, and the display shows 36 rather than 30 + 36, since it counts from
            // the start of the take and not from the start frame.
            Advance(1.0f / 30.0f);
            QV_String expected;
            doc.FrameToTimecode(36, expected);
            EXPECT_STREQ(window.Controls()->fRecordingTime->fText.Buffer(), expected.Buffer());
            const AudioLevelView& meter = *window.Controls()->fMeter;
            EXPECT_TRUE(meter.fRed);
            EXPECT_NEAR(meter.fPeak, 0.5f, 0.01f);
            // The level is the root mean square of the sine: 0.5 divided by the square root of 2,
            // about 0.354, against a peak of 0.5.
            EXPECT_NEAR(meter.fLevel, 0.5f / std::sqrt(2.0f), 0.02f);

            const size_t stopMark = layer.fReceived.size();
            Press(window, AudioRecordingWnd::MSG_RECORD);
            EXPECT_FALSE(window.IsRecording());
            EXPECT_FALSE(layer.fPlaying);
            // Stopping sends 1103 first in both passes, even though the timeline was not running
            // without sync.
            EXPECT_EQ(Received(layer, stopMark).front(), 1103);
            EXPECT_TRUE(Shows(window.Controls()->fRecordButton, "record"));
            EXPECT_EQ(meter.fPeak, 0.0f);
            EXPECT_EQ(meter.fLevel, 0.0f);
            EXPECT_EQ(Enabled(window), std::vector<bool>(7, true));
            EXPECT_EQ(window.CountTimers(), timers);
            EXPECT_STREQ(window.Controls()->fPlaybackTime->fText.Buffer(), "00:00:00:00");
        });
    }
}

TEST_F(RecordingTakes, ADeviceThatDoesNotOpenIsToldAndTheWindowStaysIdle)
{
    AddDevices();
    RunApp([&](TestKavo&, KavoWnd& main) {
        AudioRecordingWnd& window = Open(main);
        // The refusal is switched on after the window has opened, so only the opening of the
        // recording stream fails.
        fAudio->fRefuseStreams = true;
        const int32_t timers = window.CountTimers();
        Press(window, AudioRecordingWnd::MSG_RECORD);
        EXPECT_FALSE(window.IsRecording());
        // The recorder made for the attempt is gone again, so the window is in the same state as
        // before any take. The list of enabled controls below says the same.
        EXPECT_EQ(window.Recorder(), nullptr);
        EXPECT_EQ(Alerts().Messages(), std::vector<std::string> { "The recording device could not be opened." });
        EXPECT_TRUE(Shows(window.Controls()->fRecordButton, "record"));
        EXPECT_EQ(window.CountTimers(), timers);
        EXPECT_EQ(Enabled(window), (std::vector<bool> { true, false, true, true, false, false, false }));

        // Once the stream opens, recording works.
        fAudio->fRefuseStreams = false;
        Record(window, 0.25);
        EXPECT_GT(window.Recorder()->SampleCount(), 0);
    });
}

TEST_F(RecordingPlayback, PlayStretchesTheTakePlaysItFromTheStartAndStopsAfterItsDuration)
{
    AddDevices();
    RunApp([&](TestKavo&, KavoWnd& main) {
        AudioRecordingWnd& window = Open(main);
        Record(window, 1.0);
        QV_AudioPlayer& player = *main.mainLayer->SoundPlayer();
        const size_t mark = main.mainLayer->fReceived.size();
        Press(window, AudioRecordingWnd::MSG_PLAY);
        EXPECT_TRUE(window.IsPlaying());
        // The timeline is stopped before the take is heard.
        EXPECT_EQ(Received(*main.mainLayer, mark).front(), 1103);
        EXPECT_EQ(window.fPitchApplied, 0);
        EXPECT_NE(window.PlaybackBuffer().fSamples, window.Recorder()->GetSound()->fSamples)
            << "k = 0 passes through the stretcher too";
        EXPECT_NEAR(window.PlaybackBuffer().Duration(), 1.0f, 0.02f);
        ASSERT_EQ(player.CountVoices(), 1);
        // The voice points at the window's own buffer and has no copy of it. The voice therefore
        // has to be gone before that buffer is rebuilt or freed.
        EXPECT_EQ(player.VoiceAt(0)->fSound, &window.PlaybackBuffer());
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_TRUE(Shows(window.Controls()->fPlayButton, "stop"));
        EXPECT_EQ(Enabled(window), (std::vector<bool> { false, true, false, false, true, true, false }));

        PlayOut(player, 0.5);
        Advance(1.0f / 30.0f);
        EXPECT_TRUE(window.IsPlaying());
        EXPECT_FALSE(window.Controls()->fMeter->fRed);
        // The tolerance is wider than for the recording meter, since the stretched tone does not
        // have the exact samples of the take.
        EXPECT_NEAR(window.Controls()->fMeter->fPeak, 0.5f, 0.05f);

        // The slider restarts playback from the beginning with the new setting.
        SetPitch(window, 8);
        Press(window, AudioRecordingWnd::MSG_PITCH);
        EXPECT_TRUE(window.IsPlaying());
        EXPECT_EQ(window.fPitchApplied, 8);
        EXPECT_LT(player.CurrentTime(), 0.01f);
        EXPECT_NEAR(window.PlaybackBuffer().Duration(), 2.0f, 0.04f);

        // The stretched take lasts 2 s give or take 0.04. After 1.9 s the end cannot have been
        // reached, and after 0.2 s more, 2.1 s in all, it must have been. The end is noticed at a
        // tick, so each step is followed by one.
        PlayOut(player, 1.9);
        Advance(1.0f / 30.0f);
        EXPECT_TRUE(window.IsPlaying()) << "not yet at the end of 2 s";
        PlayOut(player, 0.2);
        Advance(1.0f / 30.0f);
        EXPECT_FALSE(window.IsPlaying());
        EXPECT_EQ(player.CountVoices(), 0);
        EXPECT_TRUE(Shows(window.Controls()->fPlayButton, "play"));
        EXPECT_EQ(Enabled(window), std::vector<bool>(7, true));

        // Reset stops playback and puts the slider back at 0.
        Press(window, AudioRecordingWnd::MSG_PLAY);
        Press(window, AudioRecordingWnd::MSG_RESET);
        EXPECT_FALSE(window.IsPlaying());
        EXPECT_EQ(window.Controls()->PitchValue(), 0);

        // A player stopped from elsewhere ends the window's playback at the next tick.
        Press(window, AudioRecordingWnd::MSG_PLAY);
        // The player belongs to the main layer and can be reset without the window being told, so
        // the window has to look at it on its timer.
        player.Reset();
        Advance(1.0f / 30.0f);
        EXPECT_FALSE(window.IsPlaying());
    });
}

TEST_F(RecordingPlayback, EachSliderValueStretchesByItsFactorAndOnlyAChangeRebuilds)
{
    for (const double rate : { 44100.0, 22050.0 }) {
        SCOPED_TRACE(rate);
        test::ScopedFakeAudio audio;
        audio->fDefaultInput = audio->AddDevice(1, 0, { rate });
        audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
        RunApp([&](TestKavo&, KavoWnd& main) {
            AudioRecordingWnd& window = Open(main);
            Record(window, 1.0);
            // Upwards the rows fit 1 + k / 8 and downwards 1 + k / 16: 4 gives 1.5, but -4 gives
            // 0.75. Neighbouring rows differ in k, so each one makes the buffer be built again.
            const struct {
                int32_t k;
                double factor;
            } cases[] = { { 8, 2.0 }, { -8, 0.5 }, { 4, 1.5 }, { -4, 0.75 }, { 0, 1.0 } };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.k);
                EXPECT_DOUBLE_EQ(AudioRecordingWnd::StretchFactor(c.k), c.factor);
                SetPitch(window, c.k);
                window.PitchShift();
                EXPECT_EQ(window.fPitchApplied, c.k);
                // The rate stays that of the take; the duration changes through the number of
                // samples.
                EXPECT_EQ(window.PlaybackBuffer().fSampleRate, static_cast<int32_t>(rate));
                EXPECT_NEAR(window.PlaybackBuffer().Duration(), c.factor, c.factor * 0.02);
                // Twice the take is the limit, reached at k = 8. A 1 s take of 44100 samples may
                // fill at most 88200.
                EXPECT_LE(window.PlaybackBuffer().fTotalSamples, 2 * window.Recorder()->SampleCount());
                // The same value builds nothing: a mark in the buffer stays.
                window.PlaybackBuffer().fSamples[0] = 7.0f;
                window.PitchShift();
                EXPECT_EQ(window.PlaybackBuffer().fSamples[0], 7.0f);
            }
            SetPitch(window, 8);
            window.PitchShift();
            EXPECT_NE(window.PlaybackBuffer().fSamples[0], 7.0f) << "a change builds again";
        });
    }
}

TEST_F(RecordingPlayback, TheFrameFollowsThePlayedOrRecordedTimeAndOnlyWithSyncTheTimelineAsks)
{
    AddDevices();
    RunApp([&](TestKavo&, KavoWnd& main) {
        KavoDoc& doc = *main.document;
        doc.SetFps(24.0f);
        AudioRecordingWnd& window = Open(main);
        EXPECT_FALSE(IsAudioRunning(&window));
        // A null window is allowed and counts as nothing running, so callers need not check first.
        EXPECT_FALSE(IsAudioRunning(nullptr));
        doc.SetCurFrame(10);
        Press(window, AudioRecordingWnd::MSG_RECORD);
        EXPECT_FALSE(IsAudioRunning(&window)) << "without sync";
        EXPECT_EQ(CurrentFrameFromAudio(&doc, &window, 24.0f), 10);
        // 900 samples are 0.49 frames; with half a frame of the measured rate they round up.
        Feed(window, 900.0 / 44100.0);
        const struct {
            float fps;
            int32_t frame;
        } cases[] = { { 24.0f, 11 }, { 1000.0f, 10 }, { 0.0f, 10 } };
        for (const auto& c : cases)
            EXPECT_EQ(CurrentFrameFromAudio(&doc, &window, c.fps), c.frame) << c.fps;
        // This fills the take up to exactly one second: 900 samples before and 43200 now make
        // 44100. That is 24 frames, so the start frame 10 becomes 34.
        Feed(window, 1.0 - 900.0 / 44100.0);
        EXPECT_EQ(CurrentFrameFromAudio(&doc, &window, 24.0f), 34);
        Press(window, AudioRecordingWnd::MSG_RECORD);
        EXPECT_EQ(CurrentFrameFromAudio(&doc, &window, 24.0f), 10) << "neither plays nor records";

        // With sync the timeline's playback takes its frame from the recording.
        window.Controls()->fSyncBox->SetValue(true);
        doc.SetCurFrame(5);
        Press(window, AudioRecordingWnd::MSG_RECORD);
        EXPECT_TRUE(IsAudioRunning(&window));
        ASSERT_TRUE(main.mainLayer->fPlaying);
        Feed(window, 2.0);
        // The code is sent by hand, so that the main layer asks for its frame exactly when 2 s
        // have been recorded: 2 * 24 = 48 frames after the start frame 5.
        main.mainLayer->SendWhat(1108);
        EXPECT_EQ(doc.CurFrame(), 5 + 48);
        Press(window, AudioRecordingWnd::MSG_RECORD);
        EXPECT_FALSE(IsAudioRunning(&window));

        // And from the playback, which starts at the recording's start frame.
        Press(window, AudioRecordingWnd::MSG_PLAY);
        EXPECT_TRUE(IsAudioRunning(&window));
        PlayOut(*main.mainLayer->SoundPlayer(), 1.0);
        main.mainLayer->SendWhat(1108);
        // The document stood at frame 53 when playback began. Reaching 29 after one second shows
        // that counting started again from the recording's frame 5; one frame of tolerance covers
        // the whole blocks that PlayOut plays.
        EXPECT_NEAR(doc.CurFrame(), 5 + 24, 1);
        Press(window, AudioRecordingWnd::MSG_PLAY);
    });
}

TEST(AudioLevelViewTest, BarsEndOnALogScaleAndDrawPeakThenLevelInTheModesColours)
{
    // The rows fit 255 * (1 + 0.75 * log10(value)). A value of 0.1 gives 255 * 0.25 = 63.75, cut
    // to 63, and 10 to the power -4/3, about 0.046, gives 0. Louder than 1 stays at the right end;
    // zero, negative values and NaN, which have no usable logarithm, end at 0.
    const struct {
        float value;
        int32_t end;
    } ends[] = {
        { 1.0f, 255 },   { 2.0f, 255 },        { 0.1f, 63 }, { std::pow(10.0f, -4.0f / 3.0f), 0 },
        { 0.001f, 0 },   { 0.0f, 0 },          { -1.0f, 0 }, { std::nanf(""), 0 },
    };
    for (const auto& e : ends)
        EXPECT_EQ(AudioLevelView::BarEnd(e.value, 0, 255), e.end) << e.value;

    // Background and outline get two colours found nowhere else in the table, so a pixel tells
    // which of them was drawn.
    InterfaceColor(IC_TEXT_BACKGROUND) = rgb_color { 10, 20, 30, 255 };
    InterfaceColor(IC_WIDGET_OUTLINE) = rgb_color { 1, 2, 3, 255 };
    // A level of 0.1 ends near x = 63. At x = 30 the brighter level colour shows, and at x = 100
    // the darker peak behind it. With level 1 and peak 0.1 the level covers the peak, so the level
    // has to be drawn second. 0.04 lies below the scale and leaves the background at x = 1, while
    // x = 0 is the outline.
    const struct {
        bool red;
        float level, peak;
        int32_t x;
        rgb_color expected;
    } pixels[] = {
        { true, 0.1f, 1.0f, 30, { 255, 64, 64, 255 } },   { true, 0.1f, 1.0f, 100, { 192, 64, 64, 255 } },
        { false, 0.1f, 1.0f, 30, { 64, 255, 64, 255 } },  { false, 0.1f, 1.0f, 254, { 64, 192, 64, 255 } },
        { true, 0.04f, 0.04f, 1, { 10, 20, 30, 255 } },   { true, 1.0f, 0.1f, 254, { 255, 64, 64, 255 } },
        { true, 0.1f, 1.0f, 0, { 1, 2, 3, 255 } },
    };
    for (const auto& p : pixels) {
        AudioLevelView meter;
        meter.fRed = p.red;
        meter.fLevel = p.level;
        meter.fPeak = p.peak;
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(meter.Width(), meter.Height(), 32), 0);
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        // The image starts as all zeros, which matches no expected colour, so a pixel that Draw
        // left out fails the check.
        FillImage(buffer, rgb_color { 0, 0, 0, 0 });
        QV_Graphics graphics;
        ASSERT_EQ(graphics.SetTarget(&buffer), 0);
        graphics.BeginDraw();
        meter.Draw(graphics);
        graphics.EndDraw();
        // The middle row keeps clear of the outline at the top and bottom.
        const uint8_t* pixel = buffer.PixelAt(p.x, meter.Height() / 2);
        // The pixel's bytes lie in the order blue, green, red, so they are read backwards. Alpha
        // is not compared.
        EXPECT_EQ((std::vector<int> { pixel[2], pixel[1], pixel[0] }),
                  (std::vector<int> { p.expected.r, p.expected.g, p.expected.b }))
            << p.red << " " << p.level << " " << p.peak << " at " << p.x;
    }
}

TEST(AudioRecordingWndTest, TheTakesNameEndsInWavUnlessItAlreadyDoes)
{
    // An ending in wav counts in either case and is kept as typed; another ending is replaced. A
    // dot in a folder name is no ending, so "my.takes/take" keeps its folder and gains .wav, and
    // "take." does not end up with two dots.
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        { "take.WAV", "take.WAV" },
        { "take.wav", "take.wav" },
        { "take.mp3", "take.wav" },
        { "take", "take.wav" },
        { "my.takes/take", "my.takes/take.wav" },
        { "/files/my.takes/take.aiff", "/files/my.takes/take.wav" },
        { "take.", "take.wav" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(AudioRecordingWnd::WavPath(c.given).Buffer(), c.saved) << c.given;
}

TEST(AudioRecordingWndTest, TheStretchEndsWhenTheOutputIsFullAndNeverWritesPastIt)
{
    // A factor of 4 would give four times the input; the array holds twice.
    struct Input {
        std::vector<float> samples = std::vector<float>(44100, 0.25f);
        size_t position = 0;
        static int32_t Read(float* destination, int32_t frames, void* user)
        {
            auto* self = static_cast<Input*>(user);
            // Near the end fewer samples are handed out than were asked for, and once all 44100
            // are used the count is 0, so the copy stays inside the vector.
            const size_t count = std::min(static_cast<size_t>(frames), self->samples.size() - self->position);
            std::copy_n(self->samples.begin() + static_cast<std::ptrdiff_t>(self->position), count, destination);
            self->position += count;
            return static_cast<int32_t>(count);
        }
    };
    for (const int64_t frames : { int64_t { 44100 }, int64_t { 100 } }) {
        Input input;
        DiracStretcher* stretcher = DiracCreateInterleaved(200, 300, 1, 44100.0f, Input::Read);
        ASSERT_NE(stretcher, nullptr);
        // The slider goes no further than a factor of 2, so 4 is set on the stretcher directly to
        // produce more than fits.
        ASSERT_EQ(DiracSetProperty(kDiracTimeFactor, 4.0, stretcher), 0);
        const int64_t capacity = 2 * 44100;
        // Exactly the capacity, so that the address sanitizer sees a write past it.
        std::unique_ptr<float[]> output(new float[static_cast<size_t>(capacity)]);
        EXPECT_EQ(AudioRecordingWnd::PullStretched(stretcher, output.get(), capacity, 1, frames, &input), capacity)
            << frames;
        DiracDestroy(stretcher);
    }
}

TEST_F(RecordingAddToProject, TheDialogProposesUntitledInTheDocumentsFolder)
{
    AddDevices();
    RunApp([&](TestKavo&, KavoWnd& main) {
        main.document->SetPath(File("project.velm").c_str());
        AudioRecordingWnd& window = Open(main);
        Press(window, AudioRecordingWnd::MSG_ADD_TO_PROJECT);
        // The command is sent although there is no take, so the window has to refuse before it
        // opens a dialog.
        EXPECT_TRUE(Dialogs().requests.empty()) << "nothing to add before a recording";
        Record(window, 0.25);
        Press(window, AudioRecordingWnd::MSG_ADD_TO_PROJECT);
        ASSERT_EQ(Dialogs().requests.size(), 1u);
        const Platform::FileDialogRequest& request = Dialogs().requests[0];
        EXPECT_EQ(request.kind, Platform::FILE_DIALOG_SAVE);
        EXPECT_EQ(request.title, "Save As");
        EXPECT_EQ(request.fileName, "Untitled.wav");
        // Both sides are compared as paths, so a doubled separator would make no difference.
        EXPECT_EQ(fs::path(request.initialFolder), fs::path(fRoot + "/files"));
    });
}

TEST_F(RecordingAddToProject, TheTakeBecomesASixteenBitWavAndAnAudioLayerOffsetByItsStartFrame)
{
    AddDevices();
    // The take from frame 30 is given a name with another ending and the take from frame 0 a name
    // with none, so both ways of reaching .wav are followed through to a file on disk.
    for (const int32_t start : { 30, 0 }) {
        SCOPED_TRACE(start);
        RunApp([&](TestKavo&, KavoWnd& main) {
            KavoDoc& doc = *main.document;
            ASSERT_NE(main.layerPanel, nullptr);
            AudioRecordingWnd& window = Open(main);
            doc.SetCurFrame(start);
            Record(window, 1.0);
            // The slider is moved after recording and nothing is played, so adding has to build
            // the stretched buffer itself.
            SetPitch(window, 8);
            const std::string given = File(start ? "take.mp3" : "plain");
            const std::string saved = File(start ? "take.wav" : "plain.wav");
            // The answer is queued first, because the dialog is asked for and answered within the
            // press.
            Dialogs().answers.push_back(given);
            Press(window, AudioRecordingWnd::MSG_ADD_TO_PROJECT);
            ASSERT_TRUE(fs::exists(saved));
            EXPECT_FALSE(fs::exists(given));

            // The file is opened with libsndfile directly to see the format in its header, and
            // then with the application's own reader to compare the length.
            SF_INFO info {};
            SNDFILE* file = sf_open(saved.c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr);
            sf_close(file);
            EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            QV_SoundFile back;
            QV_SoundFile::Open(saved.c_str(), &back, false);
            EXPECT_EQ(back.fFrames, window.PlaybackBuffer().fFrames) << "the stretched take";
            EXPECT_NEAR(back.Duration(), 2.0f, 0.04f);

            auto* made = dynamic_cast<AudioLayer*>(doc.fSelLayer);
            ASSERT_NE(made, nullptr);
            // A take begun at frame 30 gets the offset -30, which puts its sound at that frame;
            // one begun at frame 0 is not moved.
            EXPECT_EQ(made->TimingOffset(), -start);
        });
    }
}

TEST_F(RecordingAddToProject, ARefusedLayerOrAFailedWriteChangesNoLayer)
{
    AddDevices();
    ASSERT_TRUE(test::WriteSoundFile(File("tone.wav"), 44100, 1, std::vector<float>(4410, 0.25f)));
    RunApp([&](TestKavo&, KavoWnd& main) {
        KavoDoc& doc = *main.document;
        AudioRecordingWnd& window = Open(main);
        doc.SetCurFrame(30);
        Record(window, 0.25);
        const int32_t layers = doc.CountLayers();

        // A folder that does not exist: told, nothing added.
        Press(window, AudioRecordingWnd::MSG_ADD_TO_PROJECT, (fRoot + "/missing/take.wav").c_str());
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "The recording could not be saved.");
        EXPECT_EQ(Alerts().shown[0].detail, "take.wav");
        EXPECT_EQ(doc.CountLayers(), layers);

        // Two sound layers already: the panel's alert, and no offset changes.
        for (int i = 0; i < 2; ++i) {
            auto* sound = new AudioLayer;
            sound->SetDocument(&doc);
            sound->SetAudioFile(File("tone.wav").c_str(), false);
            // -3 is neither the default nor the -30 that the take would bring, so an offset
            // written to the wrong layer shows up.
            sound->SetTimingOffset(-3);
            doc.AddLayer(sound);
            doc.SetSelLayer(sound);
        }
        Press(window, AudioRecordingWnd::MSG_ADD_TO_PROJECT, File("take.wav").c_str());
        EXPECT_EQ(Alerts().Messages().back(), "No more than 2 audio layers are allowed.");
        EXPECT_EQ(doc.CountLayers(), layers + 2);
        for (int32_t i = 0; i < doc.CountLayers(); ++i) {
            if (auto* sound = dynamic_cast<AudioLayer*>(doc.Layer(i))) {
                EXPECT_EQ(sound->TimingOffset(), -3) << i;
            }
        }
    });
}

TEST_F(RecordingPlayback, ClosingStopsPlaybackAndTellsTheMainWindow)
{
    AddDevices();
    RunApp([&](TestKavo&, KavoWnd& main) {
        AudioRecordingWnd& window = Open(main);
        Record(window, 0.5);
        Press(window, AudioRecordingWnd::MSG_PLAY);
        QV_AudioPlayer& player = *main.mainLayer->SoundPlayer();
        ASSERT_EQ(player.CountVoices(), 1);
        // From here on the window reference must not be used. The player belongs to the main layer
        // and can still be asked.
        window.DestroyWindow();
        EXPECT_EQ(main.recordingWindow, nullptr);
        EXPECT_EQ(player.CountVoices(), 0) << "no voice on the window's freed buffer";
        // The output callback runs once more after closing; a voice left behind would make it read
        // the freed samples.
        PlayOut(player, 0.1);
    });
}
