// NoisePreview: the animated sample of the Vectors tab: a ring filled and outlined with the
// noise the tab's controls set up.
#pragma once

#include <cstdint>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/widgets/qv_animatedwidget.h"

class LayerDlogVectors;

// Each tick reads the tab's controls under the window's mutex, which it waits for no longer
// than kLockWait, and draws a frame into an image of its own; a tick that cannot get the mutex
// leaves the last frame up. Painting copies that image.
class NoisePreview : public QV_AnimatedWidget {
public:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 32;
    static constexpr int32_t kLockWait = 10;
    // The counter goes back to 0 after this tick.
    static constexpr int32_t kLastTick = 1024;
    static constexpr int32_t kMostLines = 16;
    static constexpr int32_t kLargestNoise = 1024;
    // Each outline's noise seed lies this far from the one before.
    static constexpr int32_t kSeedStep = 7;

    // What one frame shows.
    struct Frame {
        bool noisyFill = false;
        bool noisyLines = false;
        int32_t seed = 0;
        int32_t offset = 1;
        int32_t scale = 1;
        int32_t lines = 1;
    };

    // Starts when shown on a window, at the document's frame rate; the page owns the controls
    // it reads and outlives it.
    NoisePreview(LayerDlogVectors& page, float framesPerSecond);
    ~NoisePreview() override;

    // One tick: the controls are read and the frame drawn into the preview's image.
    void DrawFrame(QV_Graphics* graphics, int32_t frame, float seconds, float measuredRate) override;
    void Draw(QV_Graphics& graphics) override;

    // The frame on a context aimed at a target of the preview's size.
    static void DrawNoise(QV_Graphics& graphics, const Frame& frame);

    // The frame the last tick that got the mutex drew.
    const Frame& Shown() const { return fShown; }
    // Ticks that drew.
    int32_t DrawnTicks() const { return fDrawnTicks; }

private:
    LayerDlogVectors& fPage;
    int32_t fTick = 0;
    int32_t fDrawnTicks = 0;
    Frame fShown;
    QV_BaseImage fImage;
    QV_Graphics fPainter;
};
