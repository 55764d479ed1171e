// The Audio tab of the Layer Settings dialog: the file chooser (not for a movie's sound), the
// level keyed only when it changed, spatial positioning, the limit on sound layers and the
// checked range of a typed level.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogaudio.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "tests/support/sound_fixtures.h"

#include <string>
#include <vector>

using namespace layerdlogtest;

namespace {

using A = LayerDlogAudio;

// Checks the Audio page against real sound files that the fixture writes into its folder. Tests
// give the files to audio layers, then change the level, the file or the spatial flag inside a
// modal run and read the layer's keys, path and sound afterwards. Page must be called before the
// widgets are typed in or clicked, because it also brings the Audio tab to the front. Recorded
// alerts and the scripted chooser are shared state, reset before a test relies on them.
class AudioTab : public LayerSettingsTest {
protected:
    void SetUp() override
    {
        LayerSettingsTest::SetUp();
        fDoc.SetFps(24.0f);
        for (const char* name : { "one.wav", "two.wav" }) {
            const std::string path = fFolder.Join(name);
            // A fatal failure here ends SetUp and keeps the test body from running, so tests may
            // index fSounds[0] and fSounds[1] without checking.
            ASSERT_TRUE(test::WriteSoundFile(path, 8000, 1, std::vector<float>(800, 0.25f)));
            fSounds.push_back(path);
        }
        ClearRecordedAlerts();
    }
    void TearDown() override
    {
        ClearRecordedAlerts();
        LayerSettingsTest::TearDown();
    }
    // Without a document given, the layer goes into fDoc. A file that cannot be set is reported
    // but does not stop the test, and the layer is still returned. The caller must not delete it,
    // as it has been handed to the document.
    AudioLayer* AddSound(const std::string& path, KavoDoc* doc = nullptr)
    {
        auto* layer = new AudioLayer;
        (doc ? *doc : fDoc).AddLayer(layer);
        EXPECT_EQ(layer->SetAudioFile(path.c_str(), false), 0);
        return layer;
    }
    static A* Page(Dialog& dialog)
    {
        ShowTab(dialog, LayerDlog::TAB_AUDIO);
        // The cast is unchecked, so this fits only layers that have an Audio tab. Others would
        // give a null page.
        return static_cast<A*>(dialog.Page(LayerDlog::TAB_AUDIO));
    }

    std::vector<std::string> fSounds;
};

} // namespace

TEST_F(AudioTab, FillingShowsTheLevelAndTheFlagAndOnlyASoundLayerChoosesAFile)
{
    AudioLayer* sound = AddSound(fSounds[0]);
    sound->fAudioLevel.SetValue(0, 0.75f);
    sound->SetSpatialPositioning(true);
    fDoc.SetCurFrame(0);
    {
        LayerDlog dialog(nullptr, &fDoc, sound);
        dialog.UpdateWidgets(false);
        auto* page = static_cast<A*>(dialog.Page(LayerDlog::TAB_AUDIO));
        EXPECT_NE(page->SourceButton(), nullptr);
        EXPECT_FLOAT_EQ(page->LevelField()->FloatValue(), 0.75f);
        EXPECT_TRUE(page->SpatialBox()->Value());
        EXPECT_EQ(page->AudioPath(), QV_String(fSounds[0].c_str()));
    }
    auto* image = Add(new ImageLayer);
    // A sound made by hand is enough to give an image layer its Audio tab, with no movie to load.
    // The tab is there, but without the button that chooses a file.
    image->fSound = new QV_SoundFile;
    image->fSound->fSamples = new float[4]();
    image->fSound->fTotalSamples = 4;
    LayerDlog dialog(nullptr, &fDoc, image);
    dialog.UpdateWidgets(false);
    auto* page = static_cast<A*>(dialog.Page(LayerDlog::TAB_AUDIO));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SourceButton(), nullptr) << "a movie's sound comes with the movie";
}

TEST_F(AudioTab, TheLevelIsKeyedAtTheLayerFrameOnlyWhenItChangedByMoreThanATolerance)
{
    struct Case {
        const char* typed;
        bool keyed;
        float level;
    } cases[] = {
        { "0.502", true, 0.502f },
        { "0.5005", false, 0.5f },
        { "0.25", true, 0.25f },
        { "-3", true, -3.0f },
    };
    for (const Case& c : cases) {
        AudioLayer* sound = AddSound(fSounds[0]);
        sound->SetTimingOffset(2);
        sound->fAudioLevel.SetValue(0, 0.5f);
        fDoc.SetCurFrame(6);
        EXPECT_EQ(Run(sound,
                      [&](Dialog& dialog) {
                          Type(dialog, Page(dialog)->LevelField(), c.typed);
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.typed;
        EXPECT_EQ(sound->fAudioLevel.HasKey(8), c.keyed) << c.typed << ": the layer frame is 6 + 2";
        // The key at frame 0 always remains, so a stored level makes two keys and an ignored one
        // leaves one.
        EXPECT_EQ(sound->fAudioLevel.CountKeys(), c.keyed ? 2 : 1) << c.typed;
        EXPECT_NEAR(sound->fAudioLevel.GetValue(8), c.level, 1e-6f) << c.typed;
    }
}

TEST_F(AudioTab, ATypedLevelIsHeldWithinPlusMinusAThousandAndTheFirstOkRefused)
{
    AudioLayer* sound = AddSound(fSounds[0]);
    std::string afterFirstOk;
    // The counter is shared, so it is zeroed to make the count below this run's own.
    dialogtest::Beeps() = 0;
    EXPECT_EQ(Run(sound,
                  [&](Dialog& dialog) {
                      QV_TextControl* field = Page(dialog)->LevelField();
                      Type(dialog, field, "5000");
                      PressOk(dialog);
                      // Queued between the two OKs, so it reads the corrected text while the
                      // refused dialog is still open.
                      PostCall(dialog.Window(), [&, field] { afterFirstOk = field->Value(); });
                      PressOk(dialog);
                  }),
              MSG_OK);
    // Compared as a number, so the decimals the field shows do not matter.
    EXPECT_FLOAT_EQ(std::stof(afterFirstOk), 1000.0f);
    EXPECT_EQ(dialogtest::Beeps(), 1);
    EXPECT_FLOAT_EQ(sound->fAudioLevel.GetValue(fDoc.CurFrame()), 1000.0f);
}

// With two other sound layers the document holds three, one more than allowed. The new file is
// then refused with an alert, yet the dialog still closes with OK.
TEST_F(AudioTab, TheChosenFileAndTheFlagReachTheLayerUnlessTheDocumentHoldsTooManySounds)
{
    struct Case {
        const char* name;
        int32_t others;
        bool refused;
    } cases[] = { { "the only sound layer", 0, false }, { "two more sound layers", 2, true } };
    for (const Case& c : cases) {
        // A fresh document for each case keeps fDoc and the other case's layers out of the count.
        std::unique_ptr<KavoDoc> doc = NewDocument();
        AudioLayer* sound = AddSound(fSounds[0], doc.get());
        for (int32_t i = 0; i < c.others; ++i)
            AddSound(fSounds[0], doc.get());
        // Replacing the whole record drops earlier requests along with unused answers, so the
        // single request counted below comes from this run.
        Chosen() = Chooser();
        Chosen().answers = { fSounds[1] };
        ClearRecordedAlerts();
        EXPECT_EQ(Run(sound,
                      [&](Dialog& dialog) {
                          A* page = Page(dialog);
                          InjectClick(dialog.Window(), page->SourceButton());
                          // Posted after the click, so the box is set once the chooser has been
                          // answered and before OK stores.
                          PostCall(dialog.Window(), [page] { page->SpatialBox()->SetValue(true); });
                          PressOk(dialog);
                      },
                      doc.get()),
                  MSG_OK)
            << c.name;
        ASSERT_EQ(Chosen().requests.size(), 1u) << c.name;
        EXPECT_EQ(Chosen().requests[0].title, "Select Audio File");
        ASSERT_FALSE(Chosen().requests[0].filters.empty());
        EXPECT_EQ(Chosen().requests[0].filters[0].name, "Audio Files");
        EXPECT_EQ(Chosen().requests[0].filters[0].pattern,
                  "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b");
        EXPECT_EQ(AlertsSaying("No more than 2 audio layers are allowed."), c.refused ? 1 : 0) << c.name;
        EXPECT_EQ(sound->AudioFile(), QV_String((c.refused ? fSounds[0] : fSounds[1]).c_str())) << c.name;
        // Holds in both cases: a refused choice must leave the earlier sound loaded.
        EXPECT_NE(sound->LoadedSound(), nullptr) << c.name;
        EXPECT_TRUE(sound->SpatialPositioning()) << c.name << ": the rest is still written";
    }
}

TEST_F(AudioTab, AnUntouchedOkLeavesTheSavedLayerAsItWas)
{
    AudioLayer* sound = AddSound(fSounds[0]);
    // Shown rounded to 0.33, which must not be written back.
    sound->fAudioLevel.SetValue(0, 0.333f);
    // Together with the layer under test these make three sounds, over the limit. If an untouched
    // OK set the file again, the alert would appear.
    AddSound(fSounds[1]);
    AddSound(fSounds[1]);
    // Away from the key at frame 0, so a level wrongly written back would add a key and change the
    // saved text.
    fDoc.SetCurFrame(4);
    ClearRecordedAlerts();
    const std::string before = dialogtest::SavedText(fDoc);
    EXPECT_EQ(RunUntouched(sound), MSG_OK);
    EXPECT_EQ(dialogtest::SavedText(fDoc), before);
    EXPECT_EQ(AlertsSaying("No more than 2 audio layers are allowed."), 0) << "the file was not chosen again";
}
