// NoisePreview: reading the Vectors tab's controls on each tick and drawing the noisy ring.
#include "app/dialogs/noisepreview.h"

#include <algorithm>

#include "app/dialogs/layerdlogvectors.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// Draws a ring with optional edge noise into a private image on each tick, and copies that image
// out when the widget paints. DrawFrame takes the window's lock, turns the page's controls into a
// Frame of clamped values, keeps it in fShown and hands it to DrawNoise. DrawNoise is static and
// works from the Frame alone, so the constructor can use it with default values before any tick
// has run. A tick without the lock changes neither the counter nor the image.
constexpr float kPenWidth = 2.0f;
constexpr float kRadius = 0.625f;
// The handles are 0.375 / 0.625 = 0.6 of the radius, a little more than the roughly 0.552 that
// approximates a circle. The middle of each quarter therefore lies about 0.641 from the centre
// instead of 0.625.
constexpr float kHandle = 0.375f;

// A ring through (±r, 0) and (0, ±r), each quarter starting on the x axis.
const QV_Vector2 kRing[4][4] = {
    { { -kRadius, 0.0f }, { -kRadius, kHandle }, { -kHandle, kRadius }, { 0.0f, kRadius } },
    { { -kRadius, 0.0f }, { -kRadius, -kHandle }, { -kHandle, -kRadius }, { 0.0f, -kRadius } },
    { { kRadius, 0.0f }, { kRadius, kHandle }, { kHandle, kRadius }, { 0.0f, kRadius } },
    { { kRadius, 0.0f }, { kRadius, -kHandle }, { kHandle, -kRadius }, { 0.0f, -kRadius } },
};

// Holds the window's mutex for one tick, when it comes within the wait.
class TickLock {
public:
    explicit TickLock(QV_Wnd* window)
        : fWindow(window && window->TryLockFor(NoisePreview::kLockWait) ? window : nullptr)
    {
    }
    ~TickLock()
    {
        if (fWindow)
            fWindow->ReleaseLock();
    }
    // A copy would release the same lock a second time.
    TickLock(const TickLock&) = delete;
    TickLock& operator=(const TickLock&) = delete;
    bool Held() const { return fWindow != nullptr; }

private:
    QV_Wnd* fWindow;
};

} // namespace

NoisePreview::NoisePreview(LayerDlogVectors& page, float framesPerSecond)
    : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, false, framesPerSecond, true)
    , fPage(page)
{
    SetSizeQuietly(kWidth, kHeight);
    fImage.Allocate(kWidth, kHeight, 32);
    const QV_PixelBuffer buffer = BufferOf(fImage);
    // Gives Draw a finished picture to copy before the first tick.
    if (fPainter.SetTarget(&buffer) == 0)
        DrawNoise(fPainter, fShown);
}

NoisePreview::~NoisePreview() = default;

void NoisePreview::DrawFrame(QV_Graphics*, int32_t, float, float)
{
    TickLock lock(Window());
    if (!lock.Held())
        return;
    // With the box on, the counter runs 0 to 1024 and then starts again at 0; with it off, it
    // stays at 0. As the counter is the noise seed, a still preview repeats the same noise.
    fTick = fPage.AnimatedBox()->Value() && fTick < kLastTick ? fTick + 1 : 0;
    Frame frame;
    frame.noisyFill = fPage.NoisyFillsBox()->Value();
    frame.noisyLines = fPage.NoisyOutlinesBox()->Value();
    frame.seed = fTick;
    // Typed values are brought into range here and the fields are left alone: 0 counts as 1 and
    // 5000 as 1024.
    frame.offset = std::clamp(fPage.OffsetField()->IntValue(), 1, kLargestNoise);
    frame.scale = std::clamp(fPage.ScaleField()->IntValue(), 1, kLargestNoise);
    // Without noise, further outlines would fall exactly on the first, so one is enough.
    frame.lines = frame.noisyLines ? std::clamp(fPage.LineCountField()->IntValue(), 1, kMostLines) : 1;
    fShown = frame;
    ++fDrawnTicks;
    if (fPainter.HasTarget())
        DrawNoise(fPainter, fShown);
}

void NoisePreview::Draw(QV_Graphics& graphics)
{
    graphics.DrawImage(BufferOf(fImage), 0.0f, 0.0f);
}

void NoisePreview::DrawNoise(QV_Graphics& graphics, const Frame& frame)
{
    const int32_t right = graphics.Width() - 1;
    const int32_t bottom = graphics.Height() - 1;
    graphics.SetColor(InterfaceColor(IC_TEXT_BACKGROUND));
    graphics.FillRect(0, 0, right, bottom);

    graphics.fViewMode = VIEW_FRAME;
    graphics.BeginDraw();
    graphics.SetPenWidth(kPenWidth);
    graphics.SetSmoothing(true);
    if (frame.noisyFill)
        graphics.SetEdgeNoise(frame.offset, std::max(frame.scale, 1), frame.seed);
    graphics.SetColor(InterfaceColor(IC_SELECTION));
    graphics.BeginShape();
    for (const auto& quarter : kRing)
        graphics.AddBezier(quarter[0], quarter[1], quarter[2], quarter[3]);
    graphics.EndShape();
    // Ends the fill's noise, so that outlines stay smooth when only the fill is noisy.
    graphics.fEdgeNoise = false;
    graphics.SetColor(InterfaceColor(IC_TEXT));
    for (int32_t i = 0; i < frame.lines; ++i) {
        // With seed 5 and three lines the seeds are 5, 12 and 19, so the outlines differ from one
        // another within a frame.
        if (frame.noisyLines)
            graphics.SetEdgeNoise(frame.offset, std::max(frame.scale, 1), frame.seed + kSeedStep * i);
        for (const auto& quarter : kRing)
            graphics.DrawBezier(quarter[0], quarter[1], quarter[2], quarter[3]);
        graphics.fEdgeNoise = false;
    }
    graphics.EndDraw();
    graphics.SetSmoothing(false);

    // The border is given in pixels, unlike the ring. The mode also has to stay like this at the
    // end: the painter is reused, and the next frame fills its background before it sets a mode.
    graphics.fViewMode = VIEW_PIXELS;
    graphics.BeginDraw();
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(0, 0, right, bottom);
    graphics.EndDraw();
}
