// An older mesh block made only of records the clean-up removes: n points each on a one-point
// curve of its own, and n shapes without edges. Uses the C++ library only, so the benchmarks may
// take it in.
#pragma once

#include <cstdint>
#include <string>

namespace test {

inline std::string BrokenMeshBlock(int32_t n)
{
    std::string text = "cMesh\nnum_points " + std::to_string(n) + "\n";
    for (int32_t i = 0; i < n; ++i)
        text += "1 0 0 1 0 0 -1 -1 1 " + std::to_string(i) + " 0\n";
    text += "num_curves " + std::to_string(n) + "\n";
    for (int32_t i = 0; i < n; ++i)
        text += "1 false " + std::to_string(i) + " 1 0 0 1 0\n";
    text += "num_shapes " + std::to_string(n) + "\n";
    for (int32_t i = 0; i < n; ++i)
        text += "\"\" 0 false 1 0 0 1 0 0 0 255 0 1 0 0 1 0 0 0 255 -1 -1 -1\n";
    return text + "end_cMesh\n";
}

} // namespace test
