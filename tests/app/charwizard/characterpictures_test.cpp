// Pictures of every family in every view, rendered through the document renderer for people to
// look at; the geometry itself is held by the other tests.
#include <gtest/gtest.h>

#include <string>

#include "app/charwizard/characterbuilder.h"
#include "app/charwizard/characterparams.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/render/rendermanager.h"

namespace {

// The five views side by side in one document.
void BuildLineUp(KavoDoc& document, void (CharacterParams::*preset)())
{
    document.SetShape(1500, 340);
    document.SetStartFrame(1);
    document.SetEndFrame(1);
    document.SetBackCol(rgb_color{255, 255, 255, 255});
    // The enum values are stepped through as integers, so VIEW_FRONT to VIEW_BACK must stay
    // contiguous; the caller checks that five layers come out.
    for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
        // The seed is set again for each view, so draws made while building start from the same
        // sequence and the five pictures show the same character.
        QV_Srand(11);
        CharacterParams record;
        (record.*preset)();
        KavoLayer* built = BuildCharacter(record, &document, true, view, false, true, false);
        // The middle view stands at x = 0 and the others 1.8 apart: -3.6, -1.8, 0, 1.8 and 3.6.
        built->fTranslation.SetValue(0, QV_Vector3(-3.6f + 1.8f * (view - VIEW_FRONT), -0.1f, 0.0f));
    }
}

int32_t RenderPicture(KavoDoc& document, const std::string& path)
{
    QV_BaseImage target;
    target.Allocate(document.Width(), document.Height(), 32);
    RenderSettings settings;
    // Reset() comes before the assignments, which it could otherwise overwrite.
    settings.Reset();
    settings.fDocument = &document;
    settings.fTarget = &target;
    settings.fStartFrame = 1;
    settings.fEndFrame = 1;
    settings.fFirstFrame = 1;
    settings.fKeepBackground = true;
    settings.fFormat = PngFormatIndex;
    // This keeps a bare pointer into the caller's string, so path has to outlive the manager; here
    // it does.
    settings.fOutputPath = path.c_str();
    KavoRenderMgr manager;
    manager.SetSettings(&settings);
    // RenderFrame() does one step per call and returns false when it is done, so the loop needs no
    // body.
    while (manager.RenderFrame()) {
    }
    return manager.Error();
}

} // namespace

TEST(CharacterPicturesTest, EveryFamilyInEveryViewRendersToAPicture)
{
    const struct {
        const char* name;
        void (CharacterParams::*preset)();
    } families[] = {
        {"man", &CharacterParams::SetPresetMan},         {"woman", &CharacterParams::SetPresetWoman},
        {"creature", &CharacterParams::SetPresetCreature}, {"mannequin", &CharacterParams::SetPresetMannequin},
        {"bighead", &CharacterParams::SetPresetBighead},
    };
    const std::string folder = std::string(VELMO_TEST_OUTPUT_DIR) + "/charwizard";
    QV_Path(folder.c_str()).CreateFolder();
    for (const auto& family : families) {
        SCOPED_TRACE(family.name);
        KavoDoc document;
        BuildLineUp(document, family.preset);
        // A wrong layer count ends the test here, before a picture with missing views is written.
        ASSERT_EQ(document.CountLayers(), 5);
        EXPECT_EQ(RenderPicture(document, folder + "/" + family.name + ".png"), 0);
    }
}
