// SVG style properties: presentation attributes and style declarations applied to a graphic state.
#pragma once

#include <string_view>
#include <vector>

struct SvgGraphicState;

// One attribute of an element, pointing into the parser's text for the element's time.
struct SvgAttribute {
    std::string_view name;
    std::string_view value;
};
using SvgAttributeList = std::vector<SvgAttribute>;

// The longest name or value of one declaration; longer ones are cut.
constexpr size_t kSvgDeclarationLength = 511;

// True when the name is a style property (which then changes the state), false otherwise.
// Names and the keyword "none" compare case-sensitively.
bool SvgApplyProperty(SvgGraphicState& state, std::string_view name, std::string_view value);
// "name: value; name: value" through SvgApplyProperty.
void SvgParseStyle(SvgGraphicState& state, std::string_view declarations);
// In the tag's order, so a later one wins, each through SvgApplyProperty ("style" read as
// declarations).
void SvgApplyAttributes(SvgGraphicState& state, const SvgAttributeList& attributes);

// A stroke width with its unit (pt, pc, mm, cm, in; anything else counts as user units).
float SvgStrokeWidth(std::string_view value);
