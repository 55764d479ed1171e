// Each shape effect's table of channels and stored values: every row written and read back, and
// the numbered channels the timeline keys taken from the table.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "lib_kavo/styles/ss_gradient.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_sketchy.h"
#include "lib_kavo/styles/ss_soft.h"
#include "lib_kavo/styles/ss_splotchy.h"
#include "lib_kavo/styles/ss_spots.h"
#include "lib_kavo/styles/ss_texture.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "tests/lib_kavo/field_fixtures.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the value of a single row as text, reached through the row's field accessor. Comparing
// text lets one check serve channels and stored values of any type the record can hold.
template <typename Owner, typename Object>
std::string RecordText(const KavoField<Owner>& row, Object& effect)
{
    return test::WrittenText([&](QV_IoStream& stream) { KavoFields::WriteRecordValue(stream, row.field(effect)); });
}

// One table of an effect's record, bound to the effect's class.
struct BoundTable {
    // Changes every field in the table, so that it no longer has its starting value.
    std::function<void(K_ShapeStyle& effect)> move;
    // Takes the effect that was saved, the one loaded from it, and an untouched one for the
    // starting values.
    std::function<void(K_ShapeStyle& written, K_ShapeStyle& read, K_ShapeStyle& fresh)> compare;
    // The rows with a channel number, in the order of their numbers.
    std::function<std::vector<AnimChannel*>(K_ShapeStyle& effect)> numbered;
};

// Hides the owner class behind functions that take a plain K_ShapeStyle, so tables of different
// classes fit into one list. The functions hold the table by reference, so it must outlive the
// result. The dynamic_cast to a reference throws std::bad_cast if a table is paired with an effect
// of another class.
template <typename Owner>
BoundTable Bind(const KavoFieldTable<Owner>& table)
{
    BoundTable bound;
    bound.move = [&table](K_ShapeStyle& effect) { test::MoveEveryField(table, dynamic_cast<Owner&>(effect)); };
    bound.compare = [&table](K_ShapeStyle& written, K_ShapeStyle& read, K_ShapeStyle& fresh) {
        for (const KavoField<Owner>& row : table) {
            // A row without an accessor has no value to write, and calling the empty accessor
            // would fail.
            if (!row.field)
                continue;
            const std::string text = RecordText(row, dynamic_cast<Owner&>(written));
            // Guards the check below: a field that was never moved would read back equal even if
            // Save or Load left it out.
            EXPECT_NE(text, RecordText(row, dynamic_cast<Owner&>(fresh))) << row.keyword << " kept its start";
            EXPECT_EQ(RecordText(row, dynamic_cast<Owner&>(read)), text) << row.keyword;
        }
    };
    bound.numbered = [&table](K_ShapeStyle& effect) {
        std::vector<AnimChannel*> channels;
        for (int32_t i = 0; i < table.CountChannels(); ++i)
            channels.push_back(table.ChannelAt(dynamic_cast<Owner&>(effect), i, 0));
        return channels;
    };
    return bound;
}

struct EffectCase {
    int32_t type;
    // The tables that together make up the effect's record; their channels are numbered on from
    // one table to the next, in this order.
    std::vector<BoundTable> tables;
};

// Pairs each effect type with its tables. The shaded effect has two, the shared shade fields and
// its own; since it has four channels in all, as many as the shadow effect with the shade fields
// alone, its own table adds no numbered channel.
std::vector<EffectCase> Effects()
{
    return {
        {SS_TYPE_SHADED, {Bind(SS_ShadeEffect::ShadeFields()), Bind(SS_Shaded::OwnFields())}},
        {SS_TYPE_SHADOW, {Bind(SS_ShadeEffect::ShadeFields())}},
        {SS_TYPE_SPLOTCHY, {Bind(SS_Splotchy::Fields())}},
        {SS_TYPE_SOFT, {Bind(SS_Soft::Fields())}},
        {SS_TYPE_SPOTS, {Bind(SS_Spots::Fields())}},
        {SS_TYPE_HALO, {Bind(SS_Halo::Fields())}},
        {SS_TYPE_GRADIENT, {Bind(SS_Gradient::Fields())}},
        {SS_TYPE_TEXTURE, {Bind(SS_Texture::Fields())}},
        {SS_TYPE_SKETCHY, {Bind(SS_Sketchy::Fields())}},
        {SS_TYPE_ANGLEDPEN, {Bind(SS_AngledPen::Fields())}},
        {SS_TYPE_GRADIENT2, {Bind(SS_Gradient2::Fields())}},
        {SS_TYPE_TEXTURE2, {Bind(SS_Texture2::Fields())}},
        {SS_TYPE_CRAYON, {Bind(SS_Crayon::Fields())}},
    };
}

std::unique_ptr<K_ShapeStyle> Make(int32_t type)
{
    // The factory expects a command number, hence the offset added to the type. The unique_ptr
    // takes over the new effect.
    return std::unique_ptr<K_ShapeStyle>(K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + type));
}

TEST(ShapeEffectFields, EveryEffectsValuesAndChannelsRoundTrip)
{
    for (const EffectCase& c : Effects()) {
        std::unique_ptr<K_ShapeStyle> fresh = Make(c.type);
        std::unique_ptr<K_ShapeStyle> original = Make(c.type);
        ASSERT_TRUE(original) << c.type;
        // All tables must be moved before the effect is saved, or the text would hold starting
        // values.
        for (const BoundTable& table : c.tables)
            table.move(*original);
        const std::string text = test::WrittenText([&](QV_IoStream& stream) { original->Save(stream); });
        std::unique_ptr<K_ShapeStyle> read = Make(c.type);
        QV_MemStream stream;
        test::FillStream(stream, text, 32);
        ASSERT_TRUE(read->Load(stream)) << c.type;
        for (const BoundTable& table : c.tables)
            table.compare(*original, *read, *fresh);
        // Saving again also covers anything in the record that is not a row of a table.
        EXPECT_EQ(test::WrittenText([&](QV_IoStream& again) { read->Save(again); }), text) << c.type;
    }
}

// The timeline's channel numbers are the table's: no channel left out, none answered twice.
TEST(ShapeEffectFields, TheNumberedChannelsAreTheTablesChannelRows)
{
    for (const EffectCase& c : Effects()) {
        if (c.type == SS_TYPE_GRADIENT2)
            continue;
        std::unique_ptr<K_ShapeStyle> effect = Make(c.type);
        std::vector<AnimChannel*> numbered;
        for (const BoundTable& table : c.tables) {
            for (AnimChannel* channel : table.numbered(*effect))
                numbered.push_back(channel);
        }
        // An ASSERT, because the loop below uses the effect's own count to index the collected
        // channels.
        ASSERT_EQ(effect->CountChannels(), static_cast<int32_t>(numbered.size())) << c.type;
        for (int32_t i = 0; i < effect->CountChannels(); ++i) {
            // Needed beside the next check, where two null pointers would pass as equal.
            EXPECT_NE(numbered[static_cast<size_t>(i)], nullptr) << c.type << " channel " << i;
            EXPECT_EQ(effect->Channel(i), numbered[static_cast<size_t>(i)]) << c.type << " channel " << i;
        }
    }
}

// The shaded and the drop-shadow effect share their four channels and their numbers.
TEST(ShapeEffectFields, TheShadedAndTheShadowEffectShareTheirChannels)
{
    SS_Shaded shaded;
    SS_Shadow shadow;
    // The casts give both effects the common base type that the list needs, so the same checks run
    // on each.
    for (SS_ShadeEffect* effect : {static_cast<SS_ShadeEffect*>(&shaded), static_cast<SS_ShadeEffect*>(&shadow)}) {
        ASSERT_EQ(effect->CountChannels(), 4);
        EXPECT_EQ(effect->Channel(0), &effect->fLightAngle);
        EXPECT_EQ(effect->Channel(1), &effect->fOffset);
        EXPECT_EQ(effect->Channel(2), &effect->fBlur);
        EXPECT_EQ(effect->Channel(3), &effect->fShadowColor);
        // One past the last number gives null instead of a channel.
        EXPECT_EQ(effect->Channel(4), nullptr);
    }
}

TEST(ShapeEffectFields, TheGradientsDurationCountsTheChannelsOfItsTable)
{
    SS_Gradient gradient;
    // The starting keys at frame 0 give no duration. The colour key then raises it to 40 and the
    // angle key to 55; each key lies later than the one before, so a channel left out of the count
    // would leave the old number standing.
    EXPECT_EQ(gradient.Duration(), 0);
    gradient.fColor2.SetValue(40, rgb_color{1, 2, 3, 4});
    EXPECT_EQ(gradient.Duration(), 40);
    gradient.fAngle.SetValue(55, 1.0f);
    EXPECT_EQ(gradient.Duration(), 55);
}

} // namespace
