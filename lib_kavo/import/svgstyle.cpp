// SVG style properties: one table of names, shared by attributes and declarations.
#include "lib_kavo/import/svgstyle.h"

#include <string>

#include "lib_kavo/import/svgcolors.h"
#include "lib_kavo/import/svgstate.h"
#include "lib_kavo/import/svgtokens.h"

namespace {

// Changes a graphic state, in place, from names and values of style properties. Element attributes
// and the declarations of a style string both end in SvgApplyProperty, which picks the field by
// name and answers false for a name it does not know. A "style" value goes on to SvgParseStyle,
// which splits it at semicolons and sends each piece back to SvgApplyProperty, so the two call
// each other. Order matters: most properties replace what an earlier one set, while opacity and
// transform build on the values already there.
struct UnitFactor {
    const char* unit;
    float factor;
};

// The factors take 90 user units to the inch: a point is 90 / 72 = 1.25, a pica 90 / 6 = 15 and a
// millimetre 90 / 25.4 = 3.543307.
const UnitFactor kUnits[] = {{"pt", 1.25f}, {"pc", 15.0f}, {"mm", 3.543307f}, {"cm", 35.43307f}, {"in", 90.0f}};

float Number(std::string_view value)
{
    return SvgReadNumber(value.data(), value.data() + value.size());
}

std::string_view Cut(std::string_view text)
{
    return text.substr(0, kSvgDeclarationLength);
}

// One piece between semicolons: its name before the first ':' and its value after it.
void ApplyDeclaration(SvgGraphicState& state, std::string_view piece)
{
    piece = SvgTrimBlanks(piece);
    const size_t colon = piece.find(':');
    std::string_view name = piece.substr(0, colon);
    // Without a colon the whole piece becomes the name and the value stays empty; substr(colon +
    // 1) is kept away from npos, where the sum would wrap to 0.
    std::string_view value = colon == std::string_view::npos ? std::string_view() : piece.substr(colon + 1);
    while (!name.empty() && (name.back() == ':' || SvgIsBlank(name.back())))
        name.remove_suffix(1);
    while (!value.empty() && (value.front() == ':' || SvgIsBlank(value.front())))
        value.remove_prefix(1);
    // A nested "style" value is at least the six characters of "style:" shorter than its piece, so
    // the recursion through SvgApplyProperty ends.
    SvgApplyProperty(state, Cut(name), Cut(value));
}

} // namespace

float SvgStrokeWidth(std::string_view value)
{
    float factor = 1.0f;
    // The unit is the last two characters, compared in lower case, while Number stops reading
    // before it: "2MM" gives 2 * 3.543307 = 7.086614, and "3px" matches no entry and stays 3.
    if (value.size() >= 2) {
        std::string unit(value.substr(value.size() - 2));
        for (char& c : unit)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        for (const UnitFactor& u : kUnits) {
            if (unit == u.unit)
                factor = u.factor;
        }
    }
    return Number(value) * factor;
}

bool SvgApplyProperty(SvgGraphicState& state, std::string_view name, std::string_view value)
{
    if (name == "style") {
        SvgParseStyle(state, value);
    } else if (name == "display") {
        state.fDisplay = value != "none";
    } else if (name == "fill") {
        state.fFillOn = value != "none";
        // "none" only switches the fill off; the colour set earlier stays in the state. The stroke
        // below works the same way.
        if (state.fFillOn)
            state.fFillColor = SvgParseColor(value);
    } else if (name == "fill-opacity") {
        state.fFillOpacity = Number(value);
    } else if (name == "stroke") {
        state.fStrokeOn = value != "none";
        if (state.fStrokeOn)
            state.fStrokeColor = SvgParseColor(value);
    } else if (name == "stroke-width") {
        state.fStrokeWidth = SvgStrokeWidth(value);
    } else if (name == "stroke-opacity") {
        state.fStrokeOpacity = Number(value);
    } else if (name == "opacity") {
        // Scales both opacities instead of replacing them: a fill opacity of 0.8 under an opacity
        // of 0.5 becomes 0.4.
        const float opacity = Number(value);
        state.fFillOpacity *= opacity;
        state.fStrokeOpacity *= opacity;
    } else if (name == "transform") {
        SvgParseTransform(state.fMatrix, value);
    } else if (name == "style_name") {
        // An attribute arrives here without passing ApplyDeclaration, so the length limit has to
        // be applied again.
        state.fStyleName.assign(Cut(value));
    } else {
        return false;
    }
    return true;
}

void SvgParseStyle(SvgGraphicState& state, std::string_view declarations)
{
    while (!declarations.empty()) {
        const size_t semicolon = declarations.find(';');
        ApplyDeclaration(state, declarations.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            break;
        // After a closing semicolon nothing is left and the loop condition ends the parse.
        declarations.remove_prefix(semicolon + 1);
    }
}

void SvgApplyAttributes(SvgGraphicState& state, const SvgAttributeList& attributes)
{
    for (const SvgAttribute& attribute : attributes)
        SvgApplyProperty(state, attribute.name, attribute.value);
}
