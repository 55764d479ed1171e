// Style records carrying every kind of shape effect, written with animated colours and a brush,
// then read back cut, with absurd numbers, broken brackets and random edits. Each read ends with
// true or false (the style has no message of its own; its channel blocks report theirs), and the
// style reads the intact record again.
#include "lib_kavo/styles/k_style.h"

#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "lib_kavo/styles/ss_gradient.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "lib_kavo/styles/ss_spots.h"
#include "lib_kavo/styles/ss_texture.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds styles from a table of effect combinations, saves each as a text record, and passes the
// record with damaged variants to the shared corruption checks. Effect makes one configured shape
// effect, Fixture puts up to three of them into a style, and StyleReader bundles the callbacks
// that create, load and use a style. SetUp fixes the global default interpolation before the
// fixture keys its colours. The second test sends one of these styles through a file instead of
// memory.
class HostileStyles : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// Types without a case, such as shaded, soft or halo, keep their factory settings. The result is a
// raw pointer that Fixture puts straight into a style slot.
K_ShapeStyle* Effect(int32_t type)
{
    K_ShapeStyle* effect = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + type);
    switch (type) {
    case SS_TYPE_GRADIENT2: {
        // The unchecked casts in this switch hold because each case names the type the factory was
        // asked for.
        auto* gradient = static_cast<SS_Gradient2*>(effect);
        gradient->fAllowTransparency = true;
        // AddStop returns the stop it added, so its position can be keyed at frame 20 in the same
        // statement.
        gradient->AddStop(0.25f, rgb_color{255, 0, 0, 128})->fPosition.SetValue(20, 0.75f);
        gradient->AddStop(0.8f, rgb_color{0, 0, 255, 255});
        break;
    }
    case SS_TYPE_GRADIENT:
        static_cast<SS_Gradient*>(effect)->fAngle.SetValue(6, 1.25f);
        break;
    case SS_TYPE_CRAYON:
        static_cast<SS_Crayon*>(effect)->fDensity.SetValue(3, 0.5f);
        break;
    case SS_TYPE_SPOTS:
        static_cast<SS_Spots*>(effect)->fSpotColor = rgb_color{1, 2, 3, 4};
        break;
    case SS_TYPE_TEXTURE:
        // The blank inside the file name matters: record values are separated by blanks, so the
        // path has to survive as one value.
        static_cast<SS_Texture*>(effect)->fPath = "/nowhere/wood grain.png";
        break;
    case SS_TYPE_TEXTURE2:
        static_cast<SS_Texture2*>(effect)->fPath = "/nowhere/clip.avi";
        break;
    case SS_TYPE_ANGLEDPEN:
        static_cast<SS_AngledPen*>(effect)->fAngle = 0.5f;
        break;
    }
    return effect;
}

// Styles whose slots hold, between them, every effect kind: two fill effects and a line effect
// each, the last with a line effect only.
struct Slots {
    // A negative number marks an empty slot, which Fixture turns into a null effect.
    int32_t fill1, fill2, line;
};
// The file test picks row 3 by index, so reordering the rows changes which effects it covers.
const Slots kSlots[] = {
    {SS_TYPE_SHADED, SS_TYPE_GRADIENT2, SS_TYPE_CRAYON},
    {SS_TYPE_SPLOTCHY, SS_TYPE_SPOTS, SS_TYPE_ANGLEDPEN},
    {SS_TYPE_SOFT, SS_TYPE_HALO, SS_TYPE_SKETCHY},
    {SS_TYPE_GRADIENT, SS_TYPE_TEXTURE, SS_TYPE_SHADOW},
    {-1, -1, SS_TYPE_TEXTURE2},
};

std::unique_ptr<K_Style> Fixture(const Slots& slots)
{
    auto style = std::make_unique<K_Style>(0);
    style->fName = "Skin tone";
    style->fFillCol.SetValue(12, rgb_color{10, 200, 30, 255});
    style->fLineCol.SetValue(0, rgb_color{0, 0, 0, 128});
    style->fLineWidth = 0.0125f;
    style->fBrushName = "Brush_Jitter_Align.png";
    style->fBrushAlign = true;
    style->fFillEffect1 = slots.fill1 < 0 ? nullptr : Effect(slots.fill1);
    style->fFillEffect2 = slots.fill2 < 0 ? nullptr : Effect(slots.fill2);
    style->fLineEffect = slots.line < 0 ? nullptr : Effect(slots.line);
    return style;
}

// The last callback saves the style again, so whatever a load left behind is walked through once
// more, effects included.
test::HostileReader<K_Style> StyleReader()
{
    return {[] { return std::make_unique<K_Style>(0); },
            [](K_Style& style, QV_IoStream& stream) { return style.Load(stream, false, false); },
            [](K_Style& style) {
                // In the intact record frame 7 lies after the line colour's key at 0 and before
                // the fill colour's key at 12.
                style.fFillCol.SetCurFrame(7);
                style.fLineCol.SetCurFrame(7);
                test::WrittenText([&style](QV_IoStream& stream) { style.Save(stream, false, false); });
            },
            false};
}

} // namespace

TEST_F(HostileStyles, CorruptedStyleRecordsWithEveryEffectEndCleanly)
{
    for (const Slots& slots : kSlots) {
        SCOPED_TRACE("effects " + std::to_string(slots.fill1) + " " + std::to_string(slots.fill2) + " " +
                     std::to_string(slots.line));
        std::unique_ptr<K_Style> style = Fixture(slots);
        const std::string record =
            test::WrittenText([&style](QV_IoStream& stream) { style->Save(stream, false, false); }, 1);
        // No two rows share a line effect, so the number passed here differs from row to row.
        test::ExpectEveryCorruptionReadsCleanly(StyleReader(), record,
                                                test::Corruptions(record, 800 + slots.line, 1500, 120));
    }
}

TEST_F(HostileStyles, CorruptedStyleRecordsThroughAFileEndCleanly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("style.txt");
    std::unique_ptr<K_Style> style = Fixture(kSlots[3]);
    const std::string text =
        test::WrittenToFile(path, [&style](QV_IoStream& stream) { style->Save(stream, false, false); });
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(path, test::Corruptions(text, 810, 200, 30, 150), false,
                                                     [](QV_IoStream& stream) {
                                                         // A new style for each read keeps the leftovers of
                                                         // one damaged record out of the next.
                                                         K_Style copy(0);
                                                         return copy.Load(stream, false, false);
                                                     });
}
