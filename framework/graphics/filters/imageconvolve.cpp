// Convolution of 32-bit images with a kernel, and alpha erosion and dilation.
//
// Convolution sums the window's samples per channel for the channels First..Last (0 blue to
// 3 alpha), chosen at compile time; windows wholly inside the image take the fast path without
// border tests. Alpha alone (the pen) goes a row at a time instead, one row-kernel pass per
// non-zero weight, since a nib fills only a thin band of its square. Erosion and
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

// Where each kernel row's non-zero weights lie, and the sum of all weights. The columns
// outside a row's span add nothing, and a pen nib fills only a thin slanted band of its square,
// so the window sums skip them.
struct KernelRows {
    int32_t first[2 * QV_Kernel::kMaxRadius + 1];
    int32_t last[2 * QV_Kernel::kMaxRadius + 1];
    int32_t sum = 0;

    explicit KernelRows(const QV_Kernel& kernel)
    {
        const int32_t radius = kernel.fRadius;
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            int32_t& from = first[dy + radius];
            int32_t& to = last[dy + radius];
            from = radius + 1;
            to = -radius - 1;
            for (int32_t dx = -radius; dx <= radius; ++dx) {
                const int32_t weight = kernel.Weight(dx, dy);
                sum += weight;
                if (weight != 0) {
                    from = std::min(from, dx);
                    to = dx;
                }
            }
        }
    }
};

// The weighted sums of the window around (x, y) and the weight they are to be divided by.
template <int First, int Last>
WindowSums SumWindow(const QV_PixelBuffer& source, const QV_Kernel& kernel, const KernelRows& rows, int32_t x,
                     int32_t y)
{
    const int32_t radius = kernel.fRadius;
    const int32_t left = std::max(-radius, -x), right = std::min(radius, source.width - 1 - x);
    const int32_t top = std::max(-radius, -y), bottom = std::min(radius, source.height - 1 - y);
    const bool inside = left == -radius && right == radius && top == -radius && bottom == radius;
    WindowSums sums;
    int32_t insideWeight = 0;
    for (int32_t dy = top; dy <= bottom; ++dy) {
        const int32_t from = std::max(left, rows.first[dy + radius]);
        const int32_t to = std::min(right, rows.last[dy + radius]);
        if (from > to)
            continue;
        const int32_t* weights = kernel.fWeights[dy + radius] + radius;
        const uint8_t* pixel = source.PixelAt(x + from, y + dy);
        for (int32_t dx = from; dx <= to; ++dx, pixel += 4) {
            const int32_t weight = weights[dx];
            for (int channel = First; channel <= Last; ++channel)
                sums.channel[channel] += weight * pixel[channel];
            if (!inside)
                insideWeight += weight;
        }
    }
    sums.total = inside ? kernel.fTotal : std::max(1, kernel.fTotal - (rows.sum - insideWeight));
    return sums;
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
    const KernelRows rows(kernel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = destination.Row(y);
        const uint8_t* own = in.Row(y);
        for (int32_t x = 0; x < width; ++x, out += 4, own += 4)
            rule(out, own, SumWindow<First, Last>(in, kernel, rows, x, y));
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

// One non-zero weight of a kernel and its offset.
struct Tap {
    int32_t dx, dy, weight;
};

// The kernel's non-zero weights and the sum of all; false when a weight lies outside the
// 0..128 that the row kernel takes.
bool CollectTaps(const QV_Kernel& kernel, std::vector<Tap>& taps, int32_t& kernelSum)
{
    kernelSum = 0;
    for (int32_t dy = -kernel.fRadius; dy <= kernel.fRadius; ++dy) {
        for (int32_t dx = -kernel.fRadius; dx <= kernel.fRadius; ++dx) {
            const int32_t weight = kernel.Weight(dx, dy);
            if (weight < 0 || weight > 128)
                return false;
            kernelSum += weight;
            if (weight != 0)
                taps.push_back({ dx, dy, weight });
        }
    }
    return true;
}

// The alpha bytes of a 32-bit buffer as a packed plane, so that rows of samples are contiguous.
std::vector<uint8_t> AlphaPlane(const QV_PixelBuffer& buffer, int32_t width, int32_t height)
{
    std::vector<uint8_t> alphas(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pixel = buffer.Row(y);
        uint8_t* plane = alphas.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x)
            plane[x] = pixel[x * 4 + 3];
    }
    return alphas;
}

// Alpha alone, a row at a time: each non-zero weight adds its shifted row of source alphas
// through the row kernels, and a running count of the weights that landed inside the image
// gives each pixel's divisor. Same sums and divisors as SumWindow, so the same bytes. False
// (nothing done) for a kernel the row kernel cannot take.
bool ConvolveAlphaByRows(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel)
{
    int32_t width, height, kernelSum;
    std::vector<Tap> taps;
    if (!CollectTaps(kernel, taps, kernelSum))
        return false;
    if (!SameSize32(source, destination, width, height))
        return true;
    const DetachedSource detached(source, destination);
    const QV_PixelBuffer& in = detached.Buffer();
    const std::vector<uint8_t> alphas = AlphaPlane(in, width, height);
    const PixelKernels& kernels = ActivePixelKernels();
    std::vector<int32_t> sums(static_cast<size_t>(width));
    // Changes of the inside weight along the row: +w where a weight's run starts, -w after it.
    std::vector<int32_t> insideSteps(static_cast<size_t>(width) + 1);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(insideSteps.begin(), insideSteps.end(), 0);
        for (const Tap& tap : taps) {
            const int32_t row = y + tap.dy;
            const int32_t first = std::max(0, -tap.dx), last = std::min(width - 1, width - 1 - tap.dx);
            if (row < 0 || row >= height || first > last)
                continue;
            const uint8_t* samples = alphas.data() + static_cast<size_t>(row) * width + first + tap.dx;
            kernels.weightedAdd(sums.data() + first, samples, last - first + 1, tap.weight);
            insideSteps[first] += tap.weight;
            insideSteps[last + 1] -= tap.weight;
        }
        uint8_t* out = destination.Row(y);
        const uint8_t* own = in.Row(y);
        int32_t insideWeight = 0;
        for (int32_t x = 0; x < width; ++x, out += 4, own += 4) {
            insideWeight += insideSteps[x];
            const int32_t total = std::max(1, kernel.fTotal - (kernelSum - insideWeight));
            out[0] = own[0], out[1] = own[1], out[2] = own[2];
            out[3] = ClampedByte(sums[x] / total);
        }
    }
    return true;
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
    else if (alpha && !ConvolveAlphaByRows(source, destination, kernel))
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
