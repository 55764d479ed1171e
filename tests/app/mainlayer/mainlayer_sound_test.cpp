// The main layer's soundtrack: one voice per audible audio layer, its start, speed and level,
// the voices' places for playback from a frame, and the frame a ranged play is at.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/exportwindows/audiorecordingwnd.h"
#include "app/librarywindows/librarywnd.h"
#include "framework/media/audiovoice.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "tests/app/mainlayer/mainlayerrun.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;

// Writes the sound files before the program runs and gives the tests direct ways to add and delete
// audio layers. Neither helper rebuilds the soundtrack, so a test decides itself when the voices
// catch up with the document.
class SoundRun : public MainLayerRun {
protected:
    void SetUp() override
    {
        MainLayerRun::SetUp();
        // 132300 samples at 44100 Hz last 3 seconds, long enough for the 1 s offsets used below.
        ASSERT_TRUE(test::WriteSoundFile(File("tone.wav"), 44100, 1, std::vector<float>(44100 * 3, 0.25f)));
        // A file of zero bytes gives an audio layer without a usable sound, which must get no
        // voice.
        test::WriteFile(File("empty.wav"), "");
    }

    // Takes the top-level layer out of the document and deletes it, without telling anyone.
    static void DeleteLayer(KavoDoc& doc, KavoLayer* layer)
    {
        // The layer has to be a top-level one: if find returned end(), the erase would be
        // undefined.
        doc.fLayers.erase(std::find(doc.fLayers.begin(), doc.fLayers.end(), layer));
        // The flat list is rebuilt before the delete, so it does not keep a pointer to the freed
        // layer.
        doc.RebuildLayerList();
        delete layer;
    }

    // An audio layer of the document playing the file, at level 0.5.
    AudioLayer* AddAudioLayer(KavoDoc& doc, const char* file = "tone.wav")
    {
        auto* layer = new AudioLayer;
        layer->SetDocument(&doc);
        layer->SetAudioFile(File(file).c_str(), false);
        // Equal keys at 0 and 100 hold the level at 0.5 over the frames the tests use. A test that
        // wants silence has to deal with both keys.
        layer->fAudioLevel.SetValue(0, 0.5f);
        layer->fAudioLevel.SetValue(100, 0.5f);
        doc.AddLayer(layer);
        return layer;
    }
};

TEST_F(SoundRun, EachAudibleAudioLayerGetsAVoiceAtItsOffsetWithItsSpeedAndLevel)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        doc->SetFps(24.0f);
        AudioLayer* plain = AddAudioLayer(*doc);
        AudioLayer* late = AddAudioLayer(*doc);
        late->SetTimingOffset(-24);
        // SetVisible(false) hides the layer as a whole and costs it its voice, unlike the
        // visibility key given to quiet below.
        AddAudioLayer(*doc)->SetVisible(false);
        AudioLayer* silent = AddAudioLayer(*doc);
        // With the key at 100 gone and the one at 0 set to zero, no key is left that could make
        // the layer audible, so it is skipped.
        silent->fAudioLevel.DeleteKey(100);
        silent->fAudioLevel.SetValue(0, 0.0f);
        AddAudioLayer(*doc, "empty.wav");
        AudioLayer* quiet = AddAudioLayer(*doc);
        // This layer is hidden by a key, and keys can change over time. It therefore keeps a
        // voice, which is merely turned down to volume 0 at frame 1.
        quiet->fVisibility.SetValue(0, false);
        doc->SetCurFrame(1);

        layer.RebuildSoundtrack();
        QV_AudioPlayer* player = layer.SoundPlayer();
        ASSERT_EQ(player->CountVoices(), 3) << "not the hidden, the silent nor the empty one";
        // fVoiceLayers runs parallel to the player's voices: entry i is the layer behind voice i.
        // The loop below relies on that pairing.
        EXPECT_EQ(layer.fVoiceLayers, (std::vector<AudioLayer*> { plain, late, quiet }));
        EXPECT_DOUBLE_EQ(player->VoiceAt(0)->fStart, 0.0);
        EXPECT_DOUBLE_EQ(player->VoiceAt(1)->fStart, 1.0) << "an offset of -24 at 24 fps starts at 1 s";
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(player->VoiceAt(i)->fSound, layer.fVoiceLayers[i]->LoadedSound()) << i;
            EXPECT_FLOAT_EQ(player->VoiceAt(i)->fSpeed, layer.fVoiceLayers[i]->PlaybackRate()) << i;
        }
        EXPECT_FLOAT_EQ(player->VoiceAt(0)->fVolume, 0.5f);
        EXPECT_FLOAT_EQ(player->VoiceAt(2)->fVolume, 0.0f) << "not visible at the frame";

        // A rebuild starts afresh; without audio layers the voices go.
        layer.RebuildSoundtrack();
        // The count stays at 3 and does not grow to 6, so the old voices are removed before the
        // new ones are added.
        EXPECT_EQ(player->CountVoices(), 3);
        // Counting down keeps the indices still to be visited valid while DeleteLayer shortens the
        // list.
        for (int32_t i = doc->CountLayers() - 1; i >= 0; --i) {
            if (dynamic_cast<AudioLayer*>(doc->Layer(i)))
                DeleteLayer(*doc, doc->Layer(i));
        }
        layer.RebuildSoundtrack();
        EXPECT_EQ(player->CountVoices(), 0);
        EXPECT_TRUE(layer.fVoiceLayers.empty());
    });
}

TEST_F(SoundRun, NeverMoreThanSixtyFourVoices)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        // Six layers more than the limit. The list of voice layers must stop at 64 as well, or it
        // would no longer match the voices.
        for (int32_t i = 0; i < 70; ++i)
            AddAudioLayer(*window.document);
        window.mainLayer->RebuildSoundtrack();
        EXPECT_EQ(window.mainLayer->SoundPlayer()->CountVoices(), 64);
        EXPECT_EQ(window.mainLayer->fVoiceLayers.size(), 64u);
    });
}

TEST_F(SoundRun, NothingIsRebuiltUnderTheNoRebuildFlagOrWhileTheRecorderRecords)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        AddAudioLayer(*window.document);
        // 3255 is sent only if the library window is not there yet, since the test needs its
        // counter of preview stops.
        if (!window.libraryWindow)
            Send(window, 3255);
        ASSERT_NE(window.libraryWindow, nullptr);
        const int32_t stops = window.libraryWindow->fPreviewStops;
        layer.RebuildSoundtrack();
        EXPECT_EQ(window.libraryWindow->fPreviewStops, stops + 1) << "the library's preview stops";
        EXPECT_EQ(layer.SoundPlayer()->CountVoices(), 1);

        // The second layer is the probe: a rebuild that got through would raise the count from 1
        // to 2.
        AddAudioLayer(*window.document);
        layer.fNoSoundRebuild = true;
        layer.RebuildSoundtrack();
        EXPECT_EQ(layer.SoundPlayer()->CountVoices(), 1);
        layer.fNoSoundRebuild = false;

        Send(window, 3256);
        ASSERT_NE(window.recordingWindow, nullptr);
        // Setting the flag by hand puts the window in its recording state without an actual
        // recording.
        window.recordingWindow->fRecording = true;
        layer.RebuildSoundtrack();
        EXPECT_EQ(layer.SoundPlayer()->CountVoices(), 1);
        window.recordingWindow->fRecording = false;
        // With both blocks lifted the count reaches 2, which shows that the earlier results of 1
        // came from the blocks and not from the new layer.
        layer.RebuildSoundtrack();
        EXPECT_EQ(layer.SoundPlayer()->CountVoices(), 2);
    });
}

TEST_F(SoundRun, ThePlayerIsMadeOnFirstUseUnlessRebuildsAreOff)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // Another layer: the window's own may already have made its player.
        MainLayer other(window.ClientRect());
        // While the flag is set, asking for a player makes none, so callers must be ready for a
        // null pointer.
        other.fNoSoundRebuild = true;
        EXPECT_EQ(other.SoundPlayer(), nullptr);
        other.fNoSoundRebuild = false;
        QV_AudioPlayer* player = other.SoundPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(other.SoundPlayer(), player);
        EXPECT_NE(layer.SoundPlayer(), nullptr);
    });
}

TEST_F(SoundRun, StartSoundAtPlacesEachVoiceAndTellsWhetherAStartMoved)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        doc->SetFps(24.0f);
        AudioLayer* audio = AddAudioLayer(*doc);
        // An x of 0.5 moves the layer off centre, so that the pan compared below is not zero by
        // default.
        audio->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 0.0f));
        AudioLayer* late = AddAudioLayer(*doc);
        late->SetTimingOffset(-24);
        layer.RebuildSoundtrack();
        QV_AudioPlayer* player = layer.SoundPlayer();
        ASSERT_EQ(player->CountVoices(), 2);

        // Each plays its own audio at frame 25: nothing moves.
        EXPECT_FALSE(layer.StartSoundAt(25));
        EXPECT_DOUBLE_EQ(player->VoiceAt(0)->fStart, 0.0);
        EXPECT_NEAR(player->VoiceAt(1)->fStart, 1.0, 1e-6);
        EXPECT_FLOAT_EQ(player->VoiceAt(0)->fVolume, 0.5f);
        EXPECT_FLOAT_EQ(player->VoiceAt(0)->fPan, audio->GetStereoPosition(25));
        EXPECT_NE(player->VoiceAt(0)->fPan, 0.0f) << "the layer sits right of the centre";

        // A jump key: frame 10 plays the sound's start, so the sound starts 9 frames later.
        audio->fJumpToFrame.SetValue(10, 0.0f);
        // Frame 10 lies (10 - 1) / 24 = 0.375 s into the document. For the sound's beginning to be
        // heard there, the voice's start moves from 0 to 0.375 s, and the call reports the move.
        EXPECT_TRUE(layer.StartSoundAt(10));
        EXPECT_NEAR(player->VoiceAt(0)->fStart, 9.0 / 24.0, 1e-6);
        EXPECT_FALSE(layer.StartSoundAt(10)) << "already there";

        // A hidden layer is not heard; a layer gone since the rebuild is left alone.
        audio->SetVisible(false);
        layer.StartSoundAt(10);
        EXPECT_FLOAT_EQ(player->VoiceAt(0)->fVolume, 0.0f);
        // No rebuild follows, so fVoiceLayers still holds the deleted pointer. StartSoundAt has to
        // find out that the layer has left the document before it uses it.
        DeleteLayer(*doc, late);
        EXPECT_FALSE(layer.StartSoundAt(30));

        MainLayer other(window.ClientRect());
        EXPECT_FALSE(other.StartSoundAt(10)) << "no player, no document";
    });
}

TEST_F(SoundRun, DuringARangedPlayAnActionKeyUsesThePlayersFrame)
{
    // The fake backend is installed before the program starts, so that the player opens its stream
    // on it and the test can pull the output by hand.
    test::ScopedFakeAudio audio;
    audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
    RunApp([this, &audio](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        doc->SetFps(24.0f);
        // The selected layer is saved and selected again after the audio layer is added, because
        // the action key has to work on the layer that owns the action.
        KavoLayer* current = doc->fSelLayer;
        AddAudioLayer(*doc);
        doc->SetSelLayer(current);
        // The key at frame 3 is set while Wave is active and so belongs to that action. Once it is
        // deactivated, keys found in fTranslation are those of the main animation.
        current->ActivatePose("Wave", true);
        current->fTranslation.SetValue(3, QV_Vector3(0.5f, 0.0f, 0.0f));
        current->ActivatePose("", false);
        // The action is stored under a capital W and triggered below with a small w, so case must
        // not matter.
        current->actionKeys[0] = 'W';
        layer.fMeasuredFps = 24.0f;
        layer.RebuildSoundtrack();
        QV_AudioPlayer* player = layer.SoundPlayer();
        // Frame 3 is deliberately far from where the player will be, so a key placed by the
        // document's frame would show up in the wrong spot.
        doc->SetCurFrame(3);
        player->PlayRange(1.0f, 2.0f, 1.0f);
        ASSERT_TRUE(player->PlaysRangeAhead());
        ASSERT_NE(audio->fStream, nullptr);
        // Half a second of output moves the player to 1.5 s: 24 x 1.5 - 0.5 / 24 is frame 36.
        std::vector<float> out(22050 * 2);
        // 22050 frames at 44100 Hz are half a second, and the buffer holds two samples for each.
        // The frame comes out as 36 - 0.0208 = 35.979, which has to be rounded, not cut off, to
        // give 36.
        audio->fStream->Run(nullptr, out.data(), 22050);
        EXPECT_TRUE(layer.KeyTriggersAction('w'));
        EXPECT_TRUE(current->fTranslation.HasKey(36));
        EXPECT_FALSE(current->fTranslation.HasKey(3)) << "not at the document's frame";
        player->Reset();
    });
}

} // namespace
