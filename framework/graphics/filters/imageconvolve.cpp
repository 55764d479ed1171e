// Convolution of 32-bit images with a kernel, and alpha erosion and dilation.
//
// Convolution sums the window's samples per channel for the channels First..Last (0 blue to
// 3 alpha), chosen at compile time so the alpha-only pen pass does a quarter of the work.
// Windows wholly inside the image take the fast path without border tests. Erosion and
// dilation are separable: a square's minimum is the minimum over rows of the row minima.
#include "framework/graphics/filters/imageconvolve.h"

#include <algorithm>
#include <vector>

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/filters/qv_kernel.h"

namespace {

struct WindowSums {
    int32_t channel[4] = { 0, 0, 0, 0 };
    int32_t total = 1;
};

// The weighted sums of the window around (x, y) and the weight they are to be divided by.
template <int First, int Last>
WindowSums SumWindow(const QV_PixelBuffer& source, const QV_Kernel& kernel, int32_t kernelSum, int32_t x, int32_t y)
{
    const int32_t radius = kernel.fRadius;
    const int32_t left = std::max(-radius, -x), right = std::min(radius, source.width - 1 - x);
    const int32_t top = std::max(-radius, -y), bottom = std::min(radius, source.height - 1 - y);
    const bool inside = left == -radius && right == radius && top == -radius && bottom == radius;
    WindowSums sums;
    int32_t insideWeight = 0;
    for (int32_t dy = top; dy <= bottom; ++dy) {
        const int32_t* weights = kernel.fWeights[dy + radius] + radius;
        const uint8_t* pixel = source.PixelAt(x + left, y + dy);
        for (int32_t dx = left; dx <= right; ++dx, pixel += 4) {
            const int32_t weight = weights[dx];
            for (int channel = First; channel <= Last; ++channel)
                sums.channel[channel] += weight * pixel[channel];
            if (!inside)
                insideWeight += weight;
        }
    }
    sums.total = inside ? kernel.fTotal : std::max(1, kernel.fTotal - (kernelSum - insideWeight));
    return sums;
}

int32_t KernelSum(const QV_Kernel& kernel)
{
    int32_t sum = 0;
    for (int32_t dy = -kernel.fRadius; dy <= kernel.fRadius; ++dy) {
        for (int32_t dx = -kernel.fRadius; dx <= kernel.fRadius; ++dx)
            sum += kernel.Weight(dx, dy);
    }
    return sum;
}

inline uint8_t ClampedByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

bool SameSize32(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t& width, int32_t& height)
{
    return source.depth == 32 && destination.depth == 32 && CommonSize(source, destination, width, height);
}

// Calls rule(destination pixel, source pixel, window sums) for every pixel both buffers have,
// with the sums of channels First..Last.
template <int First, int Last, typename Rule>
void ForEachWindow(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel,
                   Rule rule)
{
    int32_t width, height;
    if (!SameSize32(source, destination, width, height))
        return;
    const DetachedSource detached(source, destination);
    const QV_PixelBuffer& in = detached.Buffer();
    const int32_t kernelSum = KernelSum(kernel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = destination.Row(y);
        const uint8_t* own = in.Row(y);
        for (int32_t x = 0; x < width; ++x, out += 4, own += 4)
            rule(out, own, SumWindow<First, Last>(in, kernel, kernelSum, x, y));
    }
}

// Convolves channels First..Last into the destination and copies the others from the source.
template <int First, int Last>
void ConvolveChannels(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel)
{
    ForEachWindow<First, Last>(source, destination, kernel,
                               [](uint8_t* out, const uint8_t* own, const WindowSums& sums) {
        for (int channel = 0; channel < 4; ++channel) {
            const bool convolved = channel >= First && channel <= Last;
            out[channel] = convolved ? ClampedByte(sums.channel[channel] / sums.total) : own[channel];
        }
    });
}

using PickBytes = void (*)(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count);

// Sliding extremes by doubling: after the pass with step s each entry holds the pick over 2s
// entries from it, so a window of any length k is two overlapping runs of the largest power of
// two w <= k. Each pass is one vector kernel call over whole rows, whatever the radius.
int32_t LargestPowerOfTwoUpTo(int32_t k)
{
    int32_t w = 1;
    while (w <= k / 2)
        w *= 2;
    return w;
}

// Keeps the lower (erode) or higher (dilate) alpha over a square. Beyond the edges the window
// is cut, which equals padding with the pick's neutral value (255 for the minimum, 0 for the
// maximum): columns first, in a plane padded above and below, then each row in a padded line.
void FilterAlphaSquare(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius,
                       PickBytes pick, uint8_t neutral)
{
    int32_t width, height;
    if (!SameSize32(source, destination, width, height))
        return;
    // A square reaching past every edge already covers the whole image; a larger radius would
    // only overflow the window's bounds.
    radius = std::clamp(radius, 0, std::max(source.width, source.height));
    const int32_t window = 2 * radius + 1;
    const int32_t run = LargestPowerOfTwoUpTo(window);
    const int32_t columns = source.width;
    const size_t stride = static_cast<size_t>(columns);
    const int32_t planeRows = height + 2 * radius;
    std::vector<uint8_t> plane(static_cast<size_t>(planeRows) * stride, neutral);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.Row(y);
        uint8_t* row = plane.data() + static_cast<size_t>(y + radius) * stride;
        for (int32_t x = 0; x < columns; ++x)
            row[x] = in[x * 4 + 3];
    }
    for (int32_t step = 1; step < run; step *= 2) {
        for (int32_t y = 0; y + step < planeRows; ++y) {
            uint8_t* row = plane.data() + static_cast<size_t>(y) * stride;
            pick(row, row + static_cast<size_t>(step) * stride, row, columns);
        }
    }
    const int32_t lineLength = columns + 2 * radius;
    std::vector<uint8_t> line(static_cast<size_t>(lineLength), neutral);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* top = plane.data() + static_cast<size_t>(y) * stride;
        pick(top, top + static_cast<size_t>(window - run) * stride, line.data() + radius, columns);
        for (int32_t step = 1; step < run; step *= 2)
            pick(line.data(), line.data() + step, line.data(), lineLength - step);
        pick(line.data(), line.data() + (window - run), line.data(), width);
        uint8_t* out = destination.Row(y);
        for (int32_t x = 0; x < width; ++x)
            out[x * 4 + 3] = line[static_cast<size_t>(x)];
        // The next row's line needs its padding back where this one's passes overwrote it.
        std::fill(line.begin(), line.begin() + radius, neutral);
        std::fill(line.begin() + radius + columns, line.end(), neutral);
    }
}

} // namespace

void ConvolveImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel,
                   bool color, bool alpha)
{
    if (color && alpha)
        ConvolveChannels<0, 3>(source, destination, kernel);
    else if (color)
        ConvolveChannels<0, 2>(source, destination, kernel);
    else if (alpha)
        ConvolveChannels<3, 3>(source, destination, kernel);
}

void ConvolveImageAdd(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel)
{
    ForEachWindow<0, 2>(source, destination, kernel, [](uint8_t* out, const uint8_t*, const WindowSums& sums) {
        for (int channel = 0; channel < 3; ++channel)
            out[channel] = ClampedByte(out[channel] + std::max(0, sums.channel[channel] / sums.total));
    });
}

void ErodeImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius)
{
    FilterAlphaSquare(source, destination, radius, ActivePixelKernels().minBytes, 255);
}

void DilateImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius)
{
    FilterAlphaSquare(source, destination, radius, ActivePixelKernels().maxBytes, 0);
}
