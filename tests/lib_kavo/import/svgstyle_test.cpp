// SVG style properties, declarations and colours applied to a graphic state.
#include "lib_kavo/import/svgstyle.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lib_kavo/import/svgcolors.h"
#include "lib_kavo/import/svgstate.h"

TEST(SvgColors, HexadecimalFunctionalAndKeywordFormsGiveTheirColours)
{
    struct Case {
        const char* text;
        uint32_t rgb;
    };
    // Three digits are doubled, so #1a2 is 0x11AA22. Other lengths are read as one number whose
    // low 24 bits count: #1234567 loses its first digit and #12 sets only blue. In rgb() a channel
    // is held to 0 to 255, a missing one is 0, a fraction is dropped (10.9 gives 10), and a
    // percentage is rounded (50% is 127.5 and gives 0x80). A url() reads as white and an unknown
    // name as black.
    const Case cases[] = {
        {"#f00", 0xFF0000},
        {"#1a2", 0x11AA22},
        {"#123456", 0x123456},
        {"#ABCDEF", 0xABCDEF},
        {"#1234567", 0x234567},
        {"#12", 0x12},
        {"#", 0},
        {"  #00ff00 ", 0x00FF00},
        {"rgb(255, 0, 128)", 0xFF0080},
        {"RGB(300,-5,7)", 0xFF0007},
        {"rgb(50%, 100%, 0%)", 0x80FF00},
        {"rgb(10.9, 0, 0)", 0x0A0000},
        {"rgb(1)", 0x010000},
        {"rgb)(", 0},
        {"url(#grad)", 0xFFFFFF},
        {"indigo", 0x4B0082},
        {"INDIGO", 0x4B0082},
        {"aliceblue", 0xF0F8FF},
        {"yellowgreen", 0x9ACD32},
        {"lightgoldenrodyellow", 0xFAFAD2},
        {"grey", 0x808080},
        {"notacolour", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SvgParseColor(c.text), c.rgb) << c.text;
}

TEST(SvgColors, MadeColoursTakeTheOpacityAsAlphaRoundedAndHeld)
{
    struct Case {
        float opacity;
        uint8_t alpha;
    };
    // The alpha is opacity times 255, rounded to the nearest: 0.5 gives 127.5 and so 128, 0.25
    // gives 63.75 and so 64. Opacities outside 0 to 1 are held to the ends and do not wrap around
    // in the byte.
    for (const Case& c : {Case{0.5f, 128}, Case{1.0f, 255}, Case{0.0f, 0}, Case{2.0f, 255}, Case{-1.0f, 0},
                          Case{0.25f, 64}}) {
        const rgb_color color = SvgMakeColor(0x123456, c.opacity);
        EXPECT_EQ(color.r, 0x12);
        EXPECT_EQ(color.g, 0x34);
        EXPECT_EQ(color.b, 0x56);
        EXPECT_EQ(color.a, c.alpha) << c.opacity;
    }
}

TEST(SvgStyle, PropertiesChangeTheirFieldsAndLaterOnesWin)
{
    struct Case {
        const char* what;
        SvgAttributeList attributes;
        std::function<void(const SvgGraphicState&)> check;
    };
    // The attributes form an ordered list, and their order decides the result. The opacity
    // property multiplies what is already there: 0.25 * 0.5 = 0.125 for the fill and 0.75 * 0.5 =
    // 0.375 for the stroke. Only lower-case "none" is the keyword; "None" goes on to the colour
    // parser, which does not know it and gives black with the fill still on. Blanks around names
    // and values are dropped.
    const Case cases[] = {
        {"presentation attribute after style", {{"style", "fill:red"}, {"fill", "blue"}},
         [](const SvgGraphicState& s) { EXPECT_EQ(s.fFillColor, 0x0000FFu); }},
        {"style after presentation attribute", {{"fill", "blue"}, {"style", "fill:red"}},
         [](const SvgGraphicState& s) { EXPECT_EQ(s.fFillColor, 0xFF0000u); }},
        {"fill none", {{"fill", "none"}}, [](const SvgGraphicState& s) { EXPECT_FALSE(s.fFillOn); }},
        {"fill None is a colour", {{"fill", "None"}},
         [](const SvgGraphicState& s) { EXPECT_TRUE(s.fFillOn); EXPECT_EQ(s.fFillColor, 0u); }},
        {"stroke turns on", {{"stroke", "#00ff00"}},
         [](const SvgGraphicState& s) { EXPECT_TRUE(s.fStrokeOn); EXPECT_EQ(s.fStrokeColor, 0x00FF00u); }},
        {"stroke none", {{"stroke", "red"}, {"style", " stroke : none ; "}},
         [](const SvgGraphicState& s) { EXPECT_FALSE(s.fStrokeOn); }},
        {"fill url", {{"fill", "url(#grad)"}}, [](const SvgGraphicState& s) { EXPECT_EQ(s.fFillColor, 0xFFFFFFu); }},
        {"opacities", {{"fill-opacity", "0.25"}, {"stroke-opacity", ".75"}, {"opacity", "0.5"}},
         [](const SvgGraphicState& s) {
             EXPECT_FLOAT_EQ(s.fFillOpacity, 0.125f);
             EXPECT_FLOAT_EQ(s.fStrokeOpacity, 0.375f);
         }},
        {"display", {{"display", "none"}}, [](const SvgGraphicState& s) { EXPECT_FALSE(s.fDisplay); }},
        {"transform in a declaration", {{"style", "transform: translate(4, 5)"}},
         [](const SvgGraphicState& s) { EXPECT_FLOAT_EQ(s.fMatrix.e, 4); EXPECT_FLOAT_EQ(s.fMatrix.f, 5); }},
        {"unknown names change nothing", {{"id", "x"}, {"style", "font-size:3;;bogus;"}},
         [](const SvgGraphicState& s) {
             EXPECT_TRUE(s.fFillOn);
             EXPECT_EQ(s.fFillColor, 0u);
             EXPECT_FLOAT_EQ(s.fStrokeWidth, 1);
         }},
        {"names are case-sensitive", {{"FILL", "red"}}, [](const SvgGraphicState& s) { EXPECT_EQ(s.fFillColor, 0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new state, so fields it does not name must still hold their
        // defaults.
        SvgGraphicState state;
        SvgApplyAttributes(state, c.attributes);
        c.check(state);
    }
    SvgGraphicState state;
    EXPECT_TRUE(SvgApplyProperty(state, "stroke-width", "3"));
    // The result tells whether the name is a style property. The value is the same in both calls,
    // and x belongs to the geometry of an element.
    EXPECT_FALSE(SvgApplyProperty(state, "x", "3"));
}

TEST(SvgStyle, StrokeWidthsTakeTheirUnit)
{
    struct Case {
        const char* value;
        float width;
    };
    // The units follow from 90 to the inch: a point is 90 / 72 = 1.25, a pica is 12 points or 15,
    // and a centimetre is 90 / 2.54 = 35.43307. An unknown unit such as em counts as 1, upper case
    // is accepted, and a value without a number gives 0.
    const Case cases[] = {
        {"2mm", 7.086614f}, {"2px", 2}, {"2", 2}, {"2em", 2}, {"1in", 90}, {"1pt", 1.25f}, {"1pc", 15},
        {"1cm", 35.43307f}, {"1CM", 35.43307f}, {" 3 ", 3}, {"x", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SvgGraphicState state;
        SvgParseStyle(state, std::string("stroke-width:") + c.value);
        EXPECT_NEAR(state.fStrokeWidth, c.width, 1e-5f) << c.value;
        // The width read directly must agree with the one that came through a declaration.
        EXPECT_NEAR(SvgStrokeWidth(c.value), c.width, 1e-5f) << c.value;
    }
}

TEST(SvgStyle, DeclarationsLongerThanTheLimitAreCut)
{
    SvgGraphicState state;
    // A keyword pushed past the limit is cut off, so the stroke reads as black.
    SvgParseStyle(state, "fill:#ff0000;stroke:" + std::string(kSvgDeclarationLength, '0') + "red");
    EXPECT_EQ(state.fFillColor, 0xFF0000u);
    EXPECT_TRUE(state.fStrokeOn);
    EXPECT_EQ(state.fStrokeColor, 0u);
    SvgParseStyle(state, "style_name:" + std::string(2000, 'n'));
    // The stored value alone reaches the full limit, so the name and the colon in front of it do
    // not use up any of it.
    EXPECT_EQ(state.fStyleName.size(), kSvgDeclarationLength);
}
