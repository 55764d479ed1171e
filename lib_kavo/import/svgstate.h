// SvgGraphicState: what an SVG element inherits from its groups, and the stack of 128 of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib_kavo/import/svgtransform.h"

struct SvgGraphicState {
    SvgMatrix fMatrix;
    uint32_t fFillColor = 0;
    uint32_t fStrokeColor = 0;
    float fFillOpacity = 1.0f;
    float fStrokeOpacity = 1.0f;
    // User units.
    float fStrokeWidth = 1.0f;
    bool fFillOn = true;
    bool fStrokeOn = false;
    // Kept from the file; no element consults it.
    bool fDisplay = true;
    std::string fStyleName;
};

// Level 0 holds the initial state. Pushing copies the current state one level up; past the
// last level the pushes are counted and share the deepest state, and pops take those counts
// back first, so the states below stay as their groups left them.
class SvgStateStack {
public:
    static constexpr int32_t kLevels = 128;

    SvgStateStack();

    void Push();
    // Never below level 0.
    void Pop();
    SvgGraphicState& Current() { return fStates[static_cast<size_t>(fDepth)]; }
    const SvgGraphicState& Current() const { return fStates[static_cast<size_t>(fDepth)]; }
    int32_t Depth() const { return fDepth; }
    // The pushes beyond the last level not yet popped.
    int64_t Beyond() const { return fBeyond; }

private:
    std::vector<SvgGraphicState> fStates;
    int32_t fDepth = 0;
    int64_t fBeyond = 0;
};
