// The main layer's Audio Level command: the dialog opens for a layer with sound only, and what
// OK keys reaches the palettes.
#include "app/dialogs/audioleveldlog.h"
#include "app/mainlayer/mainlayer.h"
#include "app/palettes/layerwnd.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::MainLayerCommands;

TEST_F(MainLayerCommands, AudioLevelOpensTheDialogForASoundLayerAndShowsWhatOkKeyed)
{
    WithDocument([this](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        // The vector layer is current: nothing opens, the answer stays waiting.
        test::ModalAnswer& unseen = fAnswers.Answer(window, MSG_CANCEL);
        Command(layer, 3217);
        EXPECT_FALSE(unseen.fShown);
        auto* sound = new AudioLayer;
        sound->SetDocument(&fixture.doc);
        sound->fAudioLevel.SetValue(0, 1.0f);
        fixture.doc.AddLayer(sound);
        fixture.doc.SetSelLayer(sound);
        // The waiting answer cancels the first dialog.
        Command(layer, 3217);
        EXPECT_TRUE(unseen.fShown);
        EXPECT_FALSE(fixture.doc.IsUndoable());

        fixture.doc.SetCurFrame(12);
        const int32_t updates = window.layerPanel ? window.layerPanel->fUpdates : 0;
        test::ModalAnswer& shown = fAnswers.Answer<AudioLevelDlog>(window, [](AudioLevelDlog& dialog) {
            dialog.LevelField()->SetValue("0.25");
            return MSG_OK;
        });
        Command(layer, 3217);
        EXPECT_TRUE(shown.fShown);
        EXPECT_TRUE(sound->fAudioLevel.HasKey(12));
        EXPECT_FLOAT_EQ(sound->fAudioLevel.GetValue(12), 0.25f);
        EXPECT_TRUE(fixture.doc.IsUndoable());
        if (window.layerPanel) {
            EXPECT_GT(window.layerPanel->fUpdates, updates);
        }
    });
}

} // namespace
