// The main layer's Trace Image command: the trace dialog opens for an image layer only.
#include "app/dialogs/tracedlog.h"
#include "app/mainlayer/mainlayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::MainLayerCommands;

TEST_F(MainLayerCommands, TraceImageOpensTheTraceDialogForTheCurrentImageLayer)
{
    WithDocument([this](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        // The vector layer is current: nothing opens, the answer stays waiting.
        ImageLayer* traced = nullptr;
        test::ModalAnswer& answer = fAnswers.Answer<TraceDlog>(window, [&traced](TraceDlog& dialog) {
            traced = dialog.Layer();
            return MSG_CANCEL;
        });
        Command(layer, 3160);
        EXPECT_FALSE(answer.fShown);
        auto* image = new ImageLayer;
        image->SetDocument(&fixture.doc);
        fixture.doc.AddLayer(image);
        fixture.doc.SetSelLayer(image);
        Command(layer, 3160);
        EXPECT_TRUE(answer.fShown);
        EXPECT_EQ(traced, image);
    });
}

} // namespace
