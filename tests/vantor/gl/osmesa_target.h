// An off-screen OpenGL context drawing into memory, current while the object lives.
#pragma once

#include <GL/glew.h>
#ifndef GLAPI
#define GLAPI extern
#endif
#include <GL/osmesa.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

class OSMesaTarget {
public:
    OSMesaTarget(int width, int height)
        : fWidth(width), fHeight(height), fPixels(static_cast<std::size_t>(width) * height * 4)
    {
        fContext = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
        if (fContext != nullptr &&
            OSMesaMakeCurrent(fContext, fPixels.data(), GL_UNSIGNED_BYTE, width, height) == GL_TRUE) {
            // Rows from the top, as images are read.
            OSMesaPixelStore(OSMESA_Y_UP, 0);
            fCurrent = true;
        }
    }
    OSMesaTarget(const OSMesaTarget&) = delete;
    OSMesaTarget& operator=(const OSMesaTarget&) = delete;
    ~OSMesaTarget()
    {
        if (fContext != nullptr) {
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
            OSMesaDestroyContext(fContext);
        }
    }

    bool IsCurrent() const { return fCurrent; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }

    // RGBA of the pixel at column x, row y from the top, once drawing has finished.
    std::array<uint8_t, 4> Pixel(int x, int y)
    {
        glFinish();
        const uint8_t* p = &fPixels[(static_cast<std::size_t>(y) * fWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Pixels whose colour differs from the given one by more than the tolerance in any channel.
    int CountDiffering(const std::array<uint8_t, 3>& colour, int tolerance = 2)
    {
        glFinish();
        int count = 0;
        for (std::size_t i = 0; i < fPixels.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                const int d = static_cast<int>(fPixels[i + c]) - colour[c];
                if (d > tolerance || d < -tolerance) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    // The picture as a binary PPM, for looking at a frame.
    bool WritePPM(const char* path)
    {
        glFinish();
        std::FILE* file = std::fopen(path, "wb");
        if (!file)
            return false;
        std::fprintf(file, "P6\n%d %d\n255\n", fWidth, fHeight);
        for (std::size_t i = 0; i < fPixels.size(); i += 4)
            std::fwrite(&fPixels[i], 1, 3, file);
        return std::fclose(file) == 0;
    }

    const std::vector<uint8_t>& Pixels()
    {
        glFinish();
        return fPixels;
    }

private:
    int fWidth;
    int fHeight;
    std::vector<uint8_t> fPixels;
    OSMesaContext fContext = nullptr;
    bool fCurrent = false;
};
