// Styles: defaults, the style record with its version gates and effect entries, and the effect setters.
#include "lib_kavo/styles/k_style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_soft.h"
#include "tests/lib_kavo/geometry_fixtures.h"

namespace {

// Returns the record text that Save writes for the style. Both flags default to false, so a plain
// call writes the fill part and the line part; the tests for partial records set one of them.
std::string Saved(K_Style& style, bool noFill = false, bool noLine = false)
{
    return test::WrittenText([&](QV_IoStream& stream) { style.Save(stream, noFill, noLine); });
}

// Puts the text into a memory stream marked with a document version and hands back Load's result.
// At the default version of 32 a record must hold both the caps and the tint item. The stream dies
// with the call, so a test that wants to see where reading stopped builds its own.
bool Loaded(K_Style& style, const std::string& text, int32_t version = 32, bool noFill = false, bool noLine = false)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    return style.Load(stream, noFill, noLine);
}

// Compares alpha along with the three colour parts, so a colour that lost its transparency counts
// as different.
bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A style record without effects in the layout of an older version: the caps and the tint
// are given only for versions that store them.
std::string OlderRecord(const char* caps, const char* tint)
{
    // The items stand in the order Load reads them, and an empty caps or tint string leaves just
    // an extra space, so the following item moves up into its place. The 3 after the brush name
    // and its flag is the jitter that the version test reads back as 3.0.
    std::string text = "\"Ink\" false [ keys 1 0 1 0.1 0.5 1 0 0 1 ] false 0.5 false [ keys 1 0 1 0.1 0.5 0 0 1 1 ] ";
    text += caps;
    text += " \"Brush002.png\" true 3 0.5 false ";
    text += tint;
    // The three entries are the two fill slots and the line slot, all empty.
    // EffectEntriesTheFactoryDoesNotKnowFailTheRead cuts exactly eight characters off this ending,
    // so a change here must be matched there.
    text += " -1 -1 -1";
    return text;
}

class K_StyleTest : public ::testing::Test {
protected:
    // New and reset styles take their colours and line width from these globals. A test that
    // changes them would shift the defaults other tests expect, so they are put back after each
    // test, also when an ASSERT ended it early. The values must agree with the ones
    // ANewStyleTakesTheDefaults compares against.
    void TearDown() override
    {
        KavoGlobals::FillCol = rgb_color{255, 255, 255, 255};
        KavoGlobals::LineCol = rgb_color{0, 0, 0, 255};
        KavoGlobals::LineWidth = 0.0082304525f;
    }
};

} // namespace

TEST_F(K_StyleTest, ANewStyleTakesTheDefaults)
{
    K_Style style(0);
    EXPECT_TRUE(style.fName.IsEmpty());
    EXPECT_TRUE(style.fDefineFillCol);
    EXPECT_TRUE(style.fDefineLineWidth);
    EXPECT_TRUE(style.fDefineLineCol);
    EXPECT_TRUE(SameColor(style.fFillCol.Value(), rgb_color{255, 255, 255, 255}));
    EXPECT_TRUE(SameColor(style.fLineCol.Value(), rgb_color{0, 0, 0, 255}));
    // The same number that TearDown restores in KavoGlobals::LineWidth; the constructor reads it
    // from there.
    EXPECT_FLOAT_EQ(style.fLineWidth, 0.0082304525f);
    EXPECT_EQ(style.fLineCaps, 1);
    EXPECT_TRUE(style.fBrushName.IsEmpty());
    EXPECT_EQ(style.fBrush, nullptr);
    EXPECT_EQ(style.fBrushMaskImage, nullptr);
    EXPECT_EQ(style.fBrushTintImage, nullptr);
    EXPECT_FALSE(style.fBrushIsColor);
    EXPECT_FALSE(style.fBrushAlign);
    EXPECT_FLOAT_EQ(style.fBrushJitter, 6.2831855f);
    EXPECT_FLOAT_EQ(style.fBrushSpacing, 0.25f);
    EXPECT_TRUE(style.fBrushRandomize);
    EXPECT_TRUE(style.fBrushTint);
    EXPECT_EQ(style.fFillEffect1, nullptr);
    EXPECT_EQ(style.fFillEffect2, nullptr);
    EXPECT_EQ(style.fLineEffect, nullptr);
}

TEST_F(K_StyleTest, ANewStyleTakesTheApplicationsDefaultColoursAndWidth)
{
    KavoGlobals::FillCol = rgb_color{10, 20, 30, 255};
    KavoGlobals::LineCol = rgb_color{40, 50, 60, 200};
    KavoGlobals::LineWidth = 0.02f;
    // The globals must be set before this line, because the constructor reads them as it runs.
    K_Style style;
    EXPECT_TRUE(SameColor(style.fFillCol.Value(), KavoGlobals::FillCol));
    EXPECT_TRUE(SameColor(style.fLineCol.Value(), KavoGlobals::LineCol));
    EXPECT_FLOAT_EQ(style.fLineWidth, 0.02f);
}

TEST_F(K_StyleTest, AStyleMadeAtALaterFrameKeysItsColoursThereOnly)
{
    K_Style style(24);
    for (AnimColor* channel : {&style.fFillCol, &style.fLineCol}) {
        // One key in total means that the default colour was keyed at frame 24 alone, without a
        // second key at frame 0. The current frame moves along with it, so Value() answers for
        // frame 24.
        ASSERT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 24);
        EXPECT_EQ(channel->GetCurFrame(), 24);
    }
    EXPECT_TRUE(SameColor(style.fFillCol.Value(), rgb_color{255, 255, 255, 255}));
}

TEST_F(K_StyleTest, SetDefaultsResetsTheSettingsAndDestroysTheEffects)
{
    K_Style style;
    style.fName = "Outline";
    style.fDefineFillCol = false;
    style.fLineWidth = 3.0f;
    style.fLineCaps = 0;
    style.fBrushName = "Brush002.png";
    style.fBrushIsColor = true;
    style.fBrushSpacing = 2.0f;
    style.SetShading(1.0f, 0.1f, 0.1f, rgb_color{0, 0, 0, 128});
    style.SetStrokeSoftEdge(0.2f);
    // The settings above all differ from their defaults, so each check below shows either a reset
    // or a deliberate keep. The name and fBrushIsColor are the two that survive; the brush name,
    // width, caps, spacing and fill flag go back, and both effect slots end up null.
    style.SetDefaults(0);
    EXPECT_EQ(style.fName, "Outline");
    EXPECT_TRUE(style.fBrushIsColor);
    EXPECT_TRUE(style.fDefineFillCol);
    EXPECT_FLOAT_EQ(style.fLineWidth, 0.0082304525f);
    EXPECT_EQ(style.fLineCaps, 1);
    EXPECT_TRUE(style.fBrushName.IsEmpty());
    EXPECT_FLOAT_EQ(style.fBrushSpacing, 0.25f);
    EXPECT_EQ(style.fFillEffect1, nullptr);
    EXPECT_EQ(style.fLineEffect, nullptr);
}

TEST_F(K_StyleTest, AResetStyleTakesTheDefaultsTheApplicationHoldsNow)
{
    // Built while the globals still hold their usual values. The new globals come afterwards, so
    // the checks pass only if SetDefaults reads them at the time of the call instead of reusing
    // what the constructor saw.
    K_Style style;
    style.fFillCol.SetValue(0, rgb_color{1, 2, 3, 4});
    style.fLineWidth = 5.0f;
    KavoGlobals::FillCol = rgb_color{10, 20, 30, 255};
    KavoGlobals::LineCol = rgb_color{40, 50, 60, 200};
    KavoGlobals::LineWidth = 0.02f;
    style.SetDefaults(0);
    // The edited colour is replaced by the default in a single key, with no leftover from the
    // earlier SetValue.
    EXPECT_EQ(style.fFillCol.CountKeys(), 1);
    EXPECT_TRUE(SameColor(style.fFillCol.Value(), KavoGlobals::FillCol));
    EXPECT_TRUE(SameColor(style.fLineCol.Value(), KavoGlobals::LineCol));
    EXPECT_FLOAT_EQ(style.fLineWidth, 0.02f);
}

TEST_F(K_StyleTest, TheRecordRoundTripsWithTypeLinesAndMinusOneForAnEmptySlot)
{
    K_Style style;
    style.fName = "Leaf green";
    style.fFillCol.SetValue(0, rgb_color{0, 200, 0, 255});
    style.fFillCol.SetValue(12, rgb_color{0, 100, 0, 255});
    // The values from here on differ from a new style's defaults, so an item that Load skipped
    // would show up as a difference in the copy.
    style.fDefineLineWidth = false;
    style.fLineWidth = 0.5f;
    style.fLineCaps = 0;
    style.fBrushName = "Brush002.png";
    style.fBrushAlign = true;
    style.fBrushJitter = 1.5f;
    style.fBrushTint = false;
    style.SetShading(1.0f, 0.1f, 0.2f, rgb_color{0, 0, 0, 100});
    style.SetHalo(0.01f, 0.02f, rgb_color{255, 0, 0, 255}, true);
    std::string text = Saved(style);

    // Thirteen characters are the ten of the name, its two quotes and the line end, so the name
    // must open the record and be quoted because of its space.
    EXPECT_EQ(text.substr(0, 13), "\"Leaf green\"\n");
    EXPECT_NE(text.find("\n\t0\n\t\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\t4\n\t\t"), std::string::npos) << text;
    // The line effect is the last entry of the record. Its slot is empty, so the text must end
    // with a -1 line, five characters counting both line ends and the tab.
    EXPECT_EQ(text.substr(text.size() - 5), "\n\t-1\n");

    K_Style copy;
    ASSERT_TRUE(Loaded(copy, text));
    EXPECT_EQ(copy.fName, "Leaf green");
    ASSERT_NE(copy.fFillEffect1, nullptr);
    ASSERT_NE(copy.fFillEffect2, nullptr);
    EXPECT_EQ(copy.fFillEffect1->StyleType(), SS_TYPE_SHADED);
    EXPECT_EQ(copy.fFillEffect2->StyleType(), SS_TYPE_HALO);
    EXPECT_EQ(copy.fLineEffect, nullptr);
    EXPECT_EQ(copy.fFillCol.CountKeys(), 2);
    EXPECT_FALSE(copy.fDefineLineWidth);
    EXPECT_FLOAT_EQ(copy.fBrushJitter, 1.5f);
    // Saving the copy again compares every written item at once, including those without a check
    // of their own above, such as the colour keys and the effects' values.
    EXPECT_EQ(Saved(copy), text);
}

TEST_F(K_StyleTest, SaveWritesAtTheStreamsIndentationAndRestoresIt)
{
    K_Style style;
    // The helper checks that the indentation is back at 2 afterwards.
    std::string text = test::WrittenText([&style](QV_IoStream& stream) { style.Save(stream, false, false); }, 2);
    // With the stream at indentation 2, the empty name is written at two tabs and the next item,
    // the fill flag, at three. The first line takes five characters, two tabs, two quotes and the
    // line end, which is why the second check starts at offset 5.
    EXPECT_EQ(text.substr(0, 5), "\t\t\"\"\n");
    EXPECT_EQ(text.substr(5, 8), "\t\t\ttrue\n");
}

TEST_F(K_StyleTest, TheCapsAndTintItemsFollowTheDocumentVersion)
{
    struct Case {
        int32_t version;
        const char* caps;
        const char* tint;
        int32_t expectedCaps;
        bool expectedTint;
    };
    // The rows sit on both sides of each gate. Caps are stored from version 27 on; version 26 has
    // no item and gives 1, while 25 and older give 0. The tint is stored from version 17 on, and
    // version 16 falls back to true.
    const Case cases[] = {
        {32, "0", "false", 0, false}, {27, "1", "false", 1, false}, {26, "", "false", 1, false},
        {25, "", "false", 0, false},  {17, "", "false", 0, false},  {16, "", "", 0, true},
    };
    for (const Case& c : cases) {
        K_Style style;
        // Neither starting value is the expected one, so Load has to assign both members even
        // where the record has no item for them.
        style.fLineCaps = 7;
        style.fBrushTint = !c.expectedTint;
        QV_MemStream stream;
        // The 99 marks the end of the record. If Load took one item too few, the next read would
        // give a -1 from the effect slots; if it took one too many, the 99 would already be gone.
        test::FillStream(stream, OlderRecord(c.caps, c.tint) + " 99", c.version);
        ASSERT_TRUE(style.Load(stream, false, false)) << c.version;
        EXPECT_EQ(style.fLineCaps, c.expectedCaps) << c.version;
        EXPECT_EQ(style.fBrushTint, c.expectedTint) << c.version;
        EXPECT_EQ(style.fBrushName, "Brush002.png") << c.version;
        EXPECT_FLOAT_EQ(style.fBrushJitter, 3.0f) << c.version;
        int32_t next = 0;
        ASSERT_TRUE(stream.ReadInt(next)) << c.version;
        EXPECT_EQ(next, 99) << c.version;
    }
}

TEST_F(K_StyleTest, EffectEntriesTheFactoryDoesNotKnowFailTheRead)
{
    const std::string record = OlderRecord("1", "true");
    // Removes the eight characters "-1 -1 -1" and leaves the space before them. The loop can then
    // put an entry of its own into the first fill slot.
    const std::string head = record.substr(0, record.size() - 8);
    // 13 is a type without an effect, and 2147483647 is the largest int32_t, so any positive
    // offset added to it would overflow. With 10 the effect exists, but the two -1 entries are all
    // that is left for its values.
    for (const char* entry : {"13", "2147483647", "10"}) {
        K_Style style;
        // Type 10 is known, but its record is missing.
        EXPECT_FALSE(Loaded(style, head + " " + entry + " -1 -1")) << entry;
        // A read that fails inside an entry must not leave a half-read effect in the slot.
        EXPECT_EQ(style.fFillEffect1, nullptr) << entry;
    }
    K_Style style;
    // A negative type other than -1 also counts as an empty slot: -7 is accepted, the two -1
    // entries fill the remaining slots, and the read succeeds.
    EXPECT_TRUE(Loaded(style, head + " -7 -1 -1"));
    EXPECT_EQ(style.fFillEffect1, nullptr);
}

TEST_F(K_StyleTest, LoadDestroysTheEffectsItReplaces)
{
    K_Style style;
    style.SetSoftEdge(0.1f);
    style.SetShadow(1.0f, 0.1f, 0.1f, rgb_color{0, 0, 0, 96});
    style.SetStrokeHalo(0.1f, 0.1f, rgb_color{255, 255, 0, 255}, false);
    // The record has -1 in all three slots. An empty entry therefore clears what the style held
    // before and does not mean that the old effect is kept.
    ASSERT_TRUE(Loaded(style, OlderRecord("1", "true")));
    EXPECT_EQ(style.fFillEffect1, nullptr);
    EXPECT_EQ(style.fFillEffect2, nullptr);
    EXPECT_EQ(style.fLineEffect, nullptr);
}

TEST_F(K_StyleTest, ABrokenRecordFailsAndKeepsWhatWasRead)
{
    K_Style style;
    // The word "maybe" stands where the flag after the fill colour is expected. Load returns false
    // there but does not roll back: the name and the fill flag, which was true in the new style,
    // keep what was read before it.
    EXPECT_FALSE(Loaded(style, "\"Half\" false [ keys 1 0 1 0.1 0.5 1 0 0 1 ] maybe"));
    EXPECT_EQ(style.fName, "Half");
    EXPECT_FALSE(style.fDefineFillCol);
    // An empty stream fails at the first item, so it is not taken for an empty style.
    EXPECT_FALSE(Loaded(style, ""));
}

TEST_F(K_StyleTest, WithoutTheLinePartOnlyTheFillTravels)
{
    K_Style source;
    source.fName = "Source";
    source.fDefineFillCol = false;
    source.fFillCol.SetValue(0, rgb_color{200, 0, 0, 255});
    source.SetSoftEdge(0.3f);
    source.fLineWidth = 4.0f;
    source.fLineCol.SetValue(0, rgb_color{0, 200, 0, 255});
    source.SetStrokeSoftEdge(0.5f);
    // Saved without the line part. The source still has a line width, colour and effect of its
    // own, so the checks on the text and the target would notice if they came along.
    std::string text = Saved(source, false, true);
    EXPECT_EQ(text.find("Brush"), std::string::npos);
    // A line of its own with 4 is how the source's line width would appear.
    EXPECT_EQ(text.find("\t4\n"), std::string::npos);

    K_Style target;
    QV_MemStream stream;
    test::FillStream(stream, text);
    // Load gets the same flags the text was saved with, as in the other partial loads here. With
    // the line part expected, it would go on reading past the end of this text.
    ASSERT_TRUE(target.Load(stream, false, true));
    EXPECT_EQ(target.fName, "Source");
    EXPECT_FALSE(target.fDefineFillCol);
    EXPECT_TRUE(SameColor(target.fFillCol.Value(), rgb_color{200, 0, 0, 255}));
    ASSERT_NE(target.fFillEffect1, nullptr);
    EXPECT_EQ(target.fFillEffect1->StyleType(), SS_TYPE_SOFT);
    // The line members were not in the record, so the target keeps the values its constructor gave
    // it rather than the source's 4.0 and green.
    EXPECT_FLOAT_EQ(target.fLineWidth, 0.0082304525f);
    EXPECT_TRUE(SameColor(target.fLineCol.Value(), rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(target.fLineEffect, nullptr);
}

TEST_F(K_StyleTest, WithoutTheFillPartOnlyTheLineTravels)
{
    K_Style source;
    source.fFillCol.SetValue(0, rgb_color{200, 0, 0, 255});
    source.SetSoftEdge(0.3f);
    source.fLineWidth = 4.0f;
    source.SetStrokeHalo(0.1f, 0.2f, rgb_color{1, 2, 3, 4}, true);
    K_Style target;
    QV_MemStream stream;
    // The counterpart of the test above: the red fill and the soft edge stay behind, while the
    // width of 4 and the halo arrive.
    test::FillStream(stream, Saved(source, true, false));
    ASSERT_TRUE(target.Load(stream, true, false));
    EXPECT_TRUE(SameColor(target.fFillCol.Value(), rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(target.fFillEffect1, nullptr);
    EXPECT_FLOAT_EQ(target.fLineWidth, 4.0f);
    ASSERT_NE(target.fLineEffect, nullptr);
    EXPECT_EQ(target.fLineEffect->StyleType(), SS_TYPE_HALO);
}

TEST_F(K_StyleTest, LoadingOnePartKeepsTheEffectsOfTheOther)
{
    K_Style source;
    source.SetShadow(1.0f, 0.1f, 0.1f, rgb_color{0, 0, 0, 96});
    source.SetStrokeSoftEdge(0.4f);

    // Only the fill arrives: the target's own line effect stays.
    K_Style fillTarget;
    fillTarget.SetStrokeHalo(0.1f, 0.2f, rgb_color{1, 2, 3, 4}, false);
    // Keeping the address allows a stricter check than the type: the target must still hold the
    // very same object, not a copy or a rebuilt effect.
    K_ShapeStyle* ownLine = fillTarget.fLineEffect;
    ASSERT_TRUE(Loaded(fillTarget, Saved(source, false, true), 32, false, true));
    ASSERT_NE(fillTarget.fFillEffect1, nullptr);
    EXPECT_EQ(fillTarget.fFillEffect1->StyleType(), SS_TYPE_SHADOW);
    EXPECT_EQ(fillTarget.fLineEffect, ownLine);

    // Only the line arrives: the target's fill effects stay, the line effect is replaced.
    K_Style lineTarget;
    lineTarget.SetSoftEdge(0.1f);
    lineTarget.SetHalo(0.1f, 0.2f, rgb_color{1, 2, 3, 4}, true);
    // A halo here and a soft edge in the source make the replacement visible through the type
    // alone.
    lineTarget.SetStrokeHalo(0.1f, 0.2f, rgb_color{1, 2, 3, 4}, false);
    K_ShapeStyle* ownFill1 = lineTarget.fFillEffect1;
    K_ShapeStyle* ownFill2 = lineTarget.fFillEffect2;
    ASSERT_TRUE(Loaded(lineTarget, Saved(source, true, false), 32, true, false));
    EXPECT_EQ(lineTarget.fFillEffect1, ownFill1);
    EXPECT_EQ(lineTarget.fFillEffect2, ownFill2);
    ASSERT_NE(lineTarget.fLineEffect, nullptr);
    EXPECT_EQ(lineTarget.fLineEffect->StyleType(), SS_TYPE_SOFT);
}

TEST_F(K_StyleTest, FillEffectSettersTakeTheFirstFreeSlotAndNothingWhenBothAreTaken)
{
    K_Style style;
    style.SetSoftEdge(0.1f);
    style.SetShading(1.0f, 0.2f, 0.3f, rgb_color{0, 0, 0, 128});
    // Both addresses are kept to show later that calls on a full style neither replace nor reorder
    // the effects.
    K_ShapeStyle* first = style.fFillEffect1;
    K_ShapeStyle* second = style.fFillEffect2;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->StyleType(), SS_TYPE_SOFT);
    EXPECT_FLOAT_EQ(static_cast<SS_Soft*>(first)->fBlurRadius.GetValue(0), 0.1f);
    EXPECT_EQ(second->StyleType(), SS_TYPE_SHADED);
    EXPECT_FLOAT_EQ(static_cast<SS_Shaded*>(second)->fOffset.GetValue(0), 0.2f);

    // Both fill slots are taken, so these three calls must change nothing, and the new effect must
    // not land in the line slot either.
    style.SetSoftEdge(0.5f);
    style.SetHalo(0.1f, 0.1f, rgb_color{}, false);
    style.SetShadow(0.1f, 0.1f, 0.1f, rgb_color{});
    EXPECT_EQ(style.fFillEffect1, first);
    EXPECT_EQ(style.fFillEffect2, second);
    EXPECT_EQ(style.fLineEffect, nullptr);

    // The style owns its effects, so freeing one by hand requires setting the slot to null as
    // well. A stale pointer would look like a taken slot to the setters and would be deleted a
    // second time later.
    delete style.fFillEffect1;
    style.fFillEffect1 = nullptr;
    style.SetShadow(0.5f, 0.6f, 0.7f, rgb_color{1, 1, 1, 1});
    ASSERT_NE(style.fFillEffect1, nullptr);
    // The first slot is filled again although the second is still in use: setters look for the
    // first free slot and do not append after the last one.
    EXPECT_EQ(style.fFillEffect1->StyleType(), SS_TYPE_SHADOW);
    // The three different numbers show which argument goes where: the blur is the third, 0.7.
    EXPECT_FLOAT_EQ(static_cast<SS_Shadow*>(style.fFillEffect1)->fBlur.GetValue(0), 0.7f);
}

TEST_F(K_StyleTest, StrokeSettersAlwaysReplaceTheLineEffect)
{
    K_Style style;
    style.SetStrokeSoftEdge(0.1f);
    ASSERT_NE(style.fLineEffect, nullptr);
    EXPECT_EQ(style.fLineEffect->StyleType(), SS_TYPE_SOFT);
    // The slot already holds the soft edge from above. Unlike the fill setters, a stroke setter
    // does not give up on a taken slot but puts its own effect there.
    style.SetStrokeHalo(0.2f, 0.3f, rgb_color{9, 8, 7, 6}, true);
    ASSERT_NE(style.fLineEffect, nullptr);
    // An ASSERT, because the static_cast below is unchecked: reading halo members through any
    // other effect would be undefined behaviour.
    ASSERT_EQ(style.fLineEffect->StyleType(), SS_TYPE_HALO);
    auto* halo = static_cast<SS_Halo*>(style.fLineEffect);
    EXPECT_FLOAT_EQ(halo->fInsetRadius.GetValue(0), 0.2f);
    EXPECT_TRUE(halo->fHaloOnly);
    EXPECT_EQ(style.fFillEffect1, nullptr);
}

TEST_F(K_StyleTest, AStyleBindsToItsBrushOnceOneOfThatNameIsListed)
{
    K_Style style;
    // With an empty name there is nothing to look for, and with a name that is not listed the
    // style stays unbound. Neither case is an error, so ResolveBrush can be called again once the
    // brush exists.
    style.ResolveBrush();
    EXPECT_EQ(style.fBrush, nullptr);
    style.fBrushName = "Chalk.png";
    style.ResolveBrush();
    EXPECT_EQ(style.fBrush, nullptr);
    EXPECT_EQ(style.fBrushMaskImage, nullptr);
    EXPECT_EQ(style.fBrushTintImage, nullptr);

    K_Brush* other = new K_Brush();
    // Differs from the wanted name only in its first letter and is listed first, so a search that
    // ignored case would bind the wrong brush.
    other->fName = "chalk.png";
    K_Brush* brush = new K_Brush();
    brush->fName = "Chalk.png";
    brush->fIsColor = true;
    BrushList().Add(other);
    BrushList().Add(brush);
    style.ResolveBrush();
    EXPECT_EQ(style.fBrush, brush);
    // The style points at the images inside the brush record and has none of its own, so these
    // pointers are good only as long as that record lives.
    EXPECT_EQ(style.fBrushMaskImage, &brush->fMaskImage);
    EXPECT_EQ(style.fBrushTintImage, &brush->fTintImage);
    // The flag comes from the brush on binding; the new style had false and the brush has true.
    EXPECT_TRUE(style.fBrushIsColor);

    // Unbinding forgets the record and its images; the name binds them again.
    style.UnbindBrush();
    // The brush name is not cleared, which is what lets the next ResolveBrush find the same
    // record.
    EXPECT_EQ(style.fBrush, nullptr);
    EXPECT_EQ(style.fBrushMaskImage, nullptr);
    EXPECT_EQ(style.fBrushTintImage, nullptr);
    style.ResolveBrush();
    EXPECT_EQ(style.fBrush, brush);
    EXPECT_EQ(style.fBrushTintImage, &brush->fTintImage);

    // Reset forgets the images but keeps the brush and its colour flag until bound again.
    style.SetDefaults(0);
    EXPECT_EQ(style.fBrushMaskImage, nullptr);
    EXPECT_EQ(style.fBrush, brush);
    EXPECT_TRUE(style.fBrushIsColor);
    FreeBrushImages();
}

TEST_F(K_StyleTest, ACopyTakesEveryMemberAndEffectsOfItsOwn)
{
    auto source = std::make_unique<K_Style>();
    source->fName = "Ink";
    source->fDefineFillCol = false;
    source->fFillCol.SetValue(0, rgb_color{10, 20, 30, 255});
    source->fFillCol.SetValue(12, rgb_color{40, 50, 60, 255});
    // Between these two calls, SetValue writes into the action instead of the channel's own keys.
    // The key at frame 3 therefore does not count among the two keys at 0 and 12 that the copy is
    // checked for below.
    source->fFillCol.ActivateAction("blink");
    source->fFillCol.SetValue(3, rgb_color{1, 2, 3, 4});
    source->fFillCol.ClearActiveAction();
    source->fDefineLineWidth = false;
    source->fLineWidth = 0.25f;
    source->fDefineLineCol = false;
    source->fLineCol.SetValue(6, rgb_color{70, 80, 90, 100});
    // Moves the current frame onto the second key, so Value() gives the colour set at 6. A copy
    // that lost the frame would answer with another colour.
    source->fLineCol.SetCurFrame(6);
    source->fLineCaps = 0;
    source->fBrushName = "Chalk.png";
    // A local object that both styles will point to. Neither may delete it: a style refers to its
    // brush without owning it, in contrast to its effects.
    K_Brush brush;
    source->fBrush = &brush;
    source->fBrushMaskImage = &brush.fMaskImage;
    source->fBrushTintImage = &brush.fTintImage;
    source->fBrushIsColor = true;
    source->fBrushAlign = true;
    source->fBrushJitter = 1.5f;
    source->fBrushSpacing = 0.75f;
    source->fBrushRandomize = false;
    source->fBrushTint = false;
    // The first fill slot stays empty.
    source->fFillEffect2 = new SS_Shadow(0.5f, 0.6f, 0.7f, rgb_color{1, 1, 1, 1});
    source->SetStrokeHalo(0.2f, 0.3f, rgb_color{9, 8, 7, 6}, true);
    const std::string record = Saved(*source);

    K_Style copy(4);
    // The target starts with a key at frame 4 and with effects in the first fill slot and the line
    // slot. The assignment has to remove all of these, also where the source's slot is empty.
    copy.SetSoftEdge(0.1f);
    copy.SetStrokeSoftEdge(0.2f);
    copy = *source;
    EXPECT_EQ(Saved(copy), record);
    EXPECT_EQ(copy.fFillCol.CountActions(), 1);
    EXPECT_EQ(copy.fLineCol.GetCurFrame(), 6);
    EXPECT_TRUE(SameColor(copy.fLineCol.Value(), rgb_color{70, 80, 90, 100}));
    EXPECT_EQ(copy.fBrush, &brush);
    EXPECT_EQ(copy.fBrushMaskImage, &brush.fMaskImage);
    EXPECT_EQ(copy.fBrushTintImage, &brush.fTintImage);
    EXPECT_TRUE(copy.fBrushIsColor);
    EXPECT_EQ(copy.fFillEffect1, nullptr);
    ASSERT_NE(copy.fFillEffect2, nullptr);
    // Different addresses mean the effect was cloned. A shared one would be deleted by both
    // styles.
    EXPECT_NE(copy.fFillEffect2, source->fFillEffect2);
    ASSERT_NE(copy.fLineEffect, nullptr);
    EXPECT_NE(copy.fLineEffect, source->fLineEffect);

    // Neither style reaches into the other afterwards.
    source->fFillCol.SetValue(20, rgb_color{});
    source->SetStrokeSoftEdge(0.9f);
    static_cast<SS_Shadow*>(source->fFillEffect2)->fBlur.SetValue(0, 0.1f);
    EXPECT_EQ(copy.fFillCol.CountKeys(), 2);
    ASSERT_EQ(copy.fLineEffect->StyleType(), SS_TYPE_HALO);
    EXPECT_FLOAT_EQ(static_cast<SS_Halo*>(copy.fLineEffect)->fInsetRadius.GetValue(0), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<SS_Shadow*>(copy.fFillEffect2)->fBlur.GetValue(0), 0.7f);
    copy.SetStrokeHalo(0.4f, 0.3f, rgb_color{}, false);
    EXPECT_EQ(source->fLineEffect->StyleType(), SS_TYPE_SOFT);
    // With the source gone, saving the copy and asking its effect for the type would touch freed
    // memory if anything were still shared.
    source.reset();
    EXPECT_EQ(Saved(copy).find("\"Ink\""), 0u);
    EXPECT_EQ(copy.fFillEffect2->StyleType(), SS_TYPE_SHADOW);
}

TEST_F(K_StyleTest, ACopyOntoItselfKeepsTheStyle)
{
    K_Style style;
    style.fName = "Self";
    style.SetShading(1.0f, 0.2f, 0.3f, rgb_color{0, 0, 0, 128});
    K_ShapeStyle* effect = style.fFillEffect1;
    const std::string record = Saved(style);
    K_Style& same = style;
    // The reference leads the assignment to the same object without writing style = style, which
    // some compilers warn about.
    style = same;
    // The effect must be the same object as before. An assignment that first deleted its own
    // effects and then cloned the source's would here read what it had just freed.
    EXPECT_EQ(style.fFillEffect1, effect);
    EXPECT_EQ(Saved(style), record);
}
