// The Audio Level dialog: the level it shows, its bounds, what OK keys and records, what Cancel
// leaves, and the field's wheel step.
#include "app/dialogs/audioleveldlog.h"

#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/modalanswer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <cmath>

namespace {

// A document whose selected layer is an audio layer shifted by 10 frames, its level 0.5 up to
// frame 20 and 0.9 from frame 40 on, shown at document frame 20 (layer frame 30).
class AudioLevel : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fLayer = new AudioLayer;
        fLayer->SetDocument(&fDoc);
        // These frames are the layer's own. With the offset of 10 set below, document frame 20
        // reads the channel at frame 30, halfway up the rise from 0.5 to 0.9.
        fLayer->fAudioLevel.SetValue(0, 0.5f);
        fLayer->fAudioLevel.SetValue(20, 0.5f);
        fLayer->fAudioLevel.SetValue(40, 0.9f);
        fLayer->SetTimingOffset(10);
        fDoc.AddLayer(fLayer);
        fDoc.fSelLayer = fLayer;
        fDoc.SetCurFrame(20);
        // Cleared last, since building the document may have set it. The tests take a set flag as
        // proof that the dialog changed something.
        fDoc.fDirty = false;
    }

    KavoDoc fDoc;
    AudioLayer* fLayer = nullptr;
};

} // namespace

TEST_F(AudioLevel, TheFieldShowsTheChannelsCurrentValueSelectedAndFocused)
{
    AudioLevelDlog dialog(&fDoc, nullptr);
    // false fills the widgets from the layer and true, used further down, writes them back to it.
    // No modal loop is needed for either.
    dialog.UpdateWidgets(false);
    EXPECT_NEAR(dialog.LevelField()->FloatValue(), fLayer->fAudioLevel.Value(), 1e-4f);
    // Only the range is checked, so the test does not depend on the shape of the curve between the
    // two keys.
    EXPECT_GT(fLayer->fAudioLevel.Value(), 0.5f) << "between the keys of layer frames 20 and 40";
    EXPECT_LT(fLayer->fAudioLevel.Value(), 0.9f);
    EXPECT_EQ(dialog.FocusView(), dialog.LevelField());
}

TEST_F(AudioLevel, ALevelOutsideTheBoundsIsCorrectedOnceThenKeyedAtTheLayersFrame)
{
    // firstOk is the answer of the first OnValidate and stored the level after correction: 1500
    // drops to 1000 and -3 rises to 0. 1000 itself passes, so the upper bound is inclusive.
    struct Case {
        const char* typed;
        bool firstOk;
        float stored;
    } cases[] = {
        { "12.5", true, 12.5f },
        { "1500", false, 1000.0f },
        { "-3", false, 0.0f },
        { "1000", true, 1000.0f },
    };
    for (const Case& c : cases) {
        // The dialog is new for each case but the layer is shared, so from the second case on the
        // key at frame 30 already exists and takes the new value.
        AudioLevelDlog dialog(&fDoc, nullptr);
        dialog.UpdateWidgets(false);
        dialog.LevelField()->SetValue(c.typed);
        // OnValidate also corrects the field when it refuses, which is why asking a second time
        // succeeds.
        EXPECT_EQ(dialog.OnValidate(), c.firstOk) << c.typed;
        EXPECT_TRUE(dialog.OnValidate()) << c.typed << ": the corrected value is accepted";
        dialog.UpdateWidgets(true);
        // Document frame 20 plus the offset of 10 is layer frame 30. A key set at 20 by mistake
        // would change the 0.5 checked below.
        EXPECT_TRUE(fLayer->fAudioLevel.HasKey(30)) << c.typed << ": a key at layer frame 30";
        EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(30), c.stored) << c.typed;
        EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(20), 0.5f) << c.typed << ": not at the document's frame";
    }
}

TEST_F(AudioLevel, OkRecordsOneUndoStepAndMarksTheDocumentCancelLeavesEverything)
{
    const int32_t keys = fLayer->fAudioLevel.CountKeys();
    {
        auto* dialog = new AudioLevelDlog(&fDoc, fWindow);
        test::ModalAnswers answers;
        // Registered before DoModal, which does not return until its loop has ended; the function
        // is run from inside that loop.
        answers.Answer<AudioLevelDlog>(*fWindow, [](AudioLevelDlog& shown) {
            shown.LevelField()->SetValue("2");
            return MSG_CANCEL;
        });
        PostSafetyEnd(fWindow);
        EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
        Drain();
    }
    EXPECT_EQ(fLayer->fAudioLevel.CountKeys(), keys);
    EXPECT_FALSE(fDoc.IsUndoable());
    EXPECT_FALSE(fDoc.fDirty);

    // 1500 is refused once; the second OK keys the corrected 1000.
    auto* dialog = new AudioLevelDlog(&fDoc, fWindow);
    test::ModalAnswers answers;
    test::ModalAnswer& first = answers.Answer<AudioLevelDlog>(*fWindow, [](AudioLevelDlog& shown) {
        shown.LevelField()->SetValue("1500");
        return MSG_OK;
    });
    // The second answer presses OK without touching the field, so what is stored is the dialog's
    // own correction. Both references are kept to check that the loop really went round twice.
    test::ModalAnswer& second = answers.Answer(*fWindow, MSG_OK);
    PostSafetyEnd(fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(first.fShown);
    EXPECT_TRUE(second.fShown);
    EXPECT_EQ(fLayer->fAudioLevel.CountKeys(), keys + 1);
    EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(30), 1000.0f);
    EXPECT_TRUE(fDoc.fDirty);
    // Two presses of OK, one undo step: the refused one recorded nothing.
    EXPECT_EQ(fDoc.fUndoLevel, 1);
    fDoc.Undo();
    EXPECT_EQ(fLayer->fAudioLevel.CountKeys(), keys) << "one step takes the key away again";
}

TEST_F(AudioLevel, WithoutAnAudioLayerNothingChanges)
{
    // A vector layer has no audio level to show or key, so the dialog must cope with a selection
    // it cannot use.
    auto* vector = new MeshLayer;
    fDoc.AddLayer(vector);
    fDoc.fSelLayer = vector;
    AudioLevelDlog dialog(&fDoc, nullptr);
    dialog.UpdateWidgets(false);
    dialog.LevelField()->SetValue("3");
    EXPECT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);
    EXPECT_FALSE(fDoc.IsUndoable());
    // SetUp cleared the flag, so neither adding the layer nor writing the dialog back may have set
    // it.
    EXPECT_FALSE(fDoc.fDirty);
}

TEST_F(AudioLevel, TheWheelStepsTheLevelByATenth)
{
    AudioLevelDlog dialog(&fDoc, nullptr);
    dialog.LevelField()->SetValue("1");
    dialog.LevelField()->MouseWheel(1.0f, 1, 1, 0, nullptr);
    // The absolute difference accepts 0.9 as well as 1.1, so the size of the step is fixed here
    // but not its direction.
    EXPECT_NEAR(std::fabs(dialog.LevelField()->FloatValue() - 1.0f), 0.1f, 1e-5f);
}
