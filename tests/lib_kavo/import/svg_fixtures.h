// Small SVG texts read in memory, with the state of every element that pushed one.
#pragma once

#include <string>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/import/svgreader.h"
#include "lib_kavo/import/svgstate.h"

namespace test {

struct SvgElementSeen {
    std::string name;
    SvgGraphicState state;
};

struct SvgRead {
    bool parsed = false;
    std::string failure;
    std::vector<SvgElementSeen> elements;

    // The state of the first element of that name (the initial state when there is none).
    SvgGraphicState First(const std::string& name) const
    {
        for (const SvgElementSeen& seen : elements) {
            if (seen.name == name)
                return seen.state;
        }
        return SvgGraphicState();
    }
};

inline SvgRead ReadSvg(const std::string& text, K_Mesh* mesh = nullptr, SvgProgressCallback progress = nullptr)
{
    K_Mesh own;
    ShapeBuildOptions options(0, mesh ? mesh : &own, 1.0f);
    options.fFrameHeight = 480;
    SvgRead read;
    QV_String failure;
    read.parsed = SvgReadText(text.data(), text.size(), &options, progress, failure,
                              [&read](std::string_view name, const SvgGraphicState& state) {
                                  read.elements.push_back({std::string(name), state});
                              });
    read.failure = failure.Buffer();
    return read;
}

// The text as the body of an svg element.
inline std::string SvgDocument(const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
}

} // namespace test
