// The editors' rows of plain values, taken from the effects' tables of fields by name: every row
// of the table-driven editors finds its field, and one that names no field is caught.
#include "app/effectfieldeditors.h"

#include "app/ss_angledpendlog.h"
#include "app/ss_halodlog.h"
#include "app/ss_shadeddlog.h"
#include "app/ss_shadowdlog.h"
#include "app/ss_sketchydlog.h"
#include "app/ss_softdlog.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_halo.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EffectFieldEditorsTest : public dialogtest::DialogTest {};

TEST_F(EffectFieldEditorsTest, EveryRowOfTheTableDrivenEditorsFindsAFieldOfItsEffect)
{
    KavoDoc document;
    SS_Shaded shaded;
    SS_Shadow shadow;
    SS_Halo halo;
    SS_Soft soft;
    SS_Sketchy sketchy;
    SS_AngledPen pen;
    const rgb_color black{0, 0, 0, 255};
    const rgb_color white{255, 255, 255, 255};
    std::unique_ptr<StyleDlog> editors[] = {
        std::make_unique<SS_ShadedDlog>(&shaded, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_ShadowDlog>(&shadow, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_HaloDlog>(&halo, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SoftDlog>(&soft, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SketchyDlog>(&sketchy, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_AngledPenDlog>(&pen, black, white, 0.0f, fWindow, &document),
    };
    for (const std::unique_ptr<StyleDlog>& editor : editors) {
        EXPECT_FALSE(editor->fFieldRows.IsEmpty()) << editor->fTitle.Buffer();
        EXPECT_EQ(editor->fFieldRows.CountUnbound(), 0) << editor->fTitle.Buffer();
    }
}

TEST_F(EffectFieldEditorsTest, ARowNamingAFieldTheEffectLacksIsCountedAndShowsNoWidget)
{
    static const EffectFieldRow kRows[] = {
        {"inset_radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/InsetRadius=Inset radius", 1, 30},
        {"inset", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/InsetRadius=Inset radius", 1, 30},
    };
    SS_Halo halo;
    EffectFieldEditors rows;
    rows.Bind(SS_Halo::Fields(), halo, kRows);
    EXPECT_EQ(rows.CountUnbound(), 1);
    EXPECT_EQ(rows.Widget("inset"), nullptr);
}

} // namespace
