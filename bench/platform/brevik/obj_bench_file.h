// The OBJ file the OBJ reading benchmarks share: a grid of 1,000,000 triangles with texture
// coordinates and normals (about 80 MB), written once under /tmp.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace bench {

inline std::string TriangleGridObj()
{
    const std::string path = "/tmp/velmo_obj_bench_1m.obj";
    if (FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return path;
    }
    const int side = 709; // (side - 1)^2 * 2 is just over 1,000,000 triangles
    FILE* file = std::fopen(path.c_str(), "wb");
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::fprintf(file, "v %.2f %.2f %.3f\nvt %.4f %.4f\nvn 0 0 1\n", x * 0.01, y * 0.01, (x ^ y) * 0.001,
                         x / double(side), y / double(side));
        }
    }
    int triangles = 0;
    for (int y = 0; y + 1 < side && triangles < 1000000; ++y) {
        for (int x = 0; x + 1 < side && triangles < 1000000; ++x, triangles += 2) {
            int a = y * side + x + 1, b = a + 1, c = a + side, d = c + 1;
            std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d,
                         d, d, a, a, a, d, d, d, c, c, c);
        }
    }
    std::fclose(file);
    return path;
}

inline long FileBytes(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The process's peak resident memory so far, in megabytes.
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace bench
