// Blurs of 32-bit images in place: a separable soft-disc blur of alpha and fast box blurs.
//
// Box blur passes keep running sums over the window, so each output costs an add, a subtract
// and a multiply, whatever the window length. Rows run through a copy padded with the edge
// pixels. Columns are blurred in strips of kStripColumns pixels, row after row so memory is
// read in order: the first column pass runs from the image into a block as tall as the image,
// the second from the block back, so neither pass reads a value it has already replaced.
// The scalar passes below are the reference; the row kernels of pixelkernels.h give the same
// bytes with 16-bit running sums many bytes at a time.
#include "framework/graphics/filters/imageblur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/filters/qv_kernel.h"

namespace {

constexpr int32_t kStripColumns = 256;

// sum / n for a box window's sum of n bytes, by a 32-bit multiply and shift: with the
// multiplier ceil(2^22 / n) the quotient is exact for every n up to 128 and every sum up to
// 255 * n, and the product stays below 2^32.
class WindowDivider {
public:
    explicit WindowDivider(int32_t n)
        : fMultiplier(((1u << 22) + static_cast<uint32_t>(n) - 1) / static_cast<uint32_t>(n))
    {
    }
    uint8_t operator()(int32_t sum) const
    {
        return static_cast<uint8_t>((static_cast<uint32_t>(sum) * fMultiplier) >> 22);
    }

private:
    uint32_t fMultiplier;
};

// The window of n samples reaches n / 2 before the centre and the rest after it.
struct BoxWindow {
    int32_t n, before, after;

    explicit BoxWindow(int32_t length) : n(length), before(length / 2), after(length - 1 - length / 2) {}
};

// Two box passes over one row's channels First..3. line holds the row with before copies of
// its first pixel in front and after + 1 copies of its last behind.
template <int First>
void BoxBlurRow(uint8_t* row, int32_t width, const BoxWindow& window, const WindowDivider& divide, uint8_t* line)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < window.before; ++i)
            std::memcpy(line + i * 4, row, 4);
        std::memcpy(line + window.before * 4, row, static_cast<size_t>(width) * 4);
        for (int32_t i = 0; i <= window.after; ++i)
            std::memcpy(line + (window.before + width + i) * 4, row + (width - 1) * 4, 4);
        int32_t sums[4] = { 0, 0, 0, 0 };
        for (int32_t i = 0; i < window.n; ++i) {
            for (int channel = First; channel < 4; ++channel)
                sums[channel] += line[i * 4 + channel];
        }
        for (int32_t x = 0; x < width; ++x) {
            for (int channel = First; channel < 4; ++channel) {
                row[x * 4 + channel] = divide(sums[channel]);
                sums[channel] += line[(x + window.n) * 4 + channel] - line[x * 4 + channel];
            }
        }
    }
}

// One box pass down count columns (channels First..3): row y of the input is in(y), of the
// output out(y); sums holds one running sum per byte.
template <int First, typename InRow, typename OutRow>
void BoxPassDown(InRow in, OutRow out, int32_t height, int32_t count, const BoxWindow& window,
                 const WindowDivider& divide, int32_t* sums)
{
    const int32_t bytes = count * 4;
    std::fill(sums, sums + bytes, 0);
    for (int32_t k = -window.before; k <= window.after; ++k) {
        const uint8_t* row = in(std::clamp(k, 0, height - 1));
        for (int32_t j = 0; j < bytes; ++j)
            sums[j] += row[j];
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* target = out(y);
        const uint8_t* entering = in(std::min(y + window.after + 1, height - 1));
        const uint8_t* leaving = in(std::max(y - window.before, 0));
        for (int32_t column = 0; column < count; ++column) {
            for (int channel = First; channel < 4; ++channel) {
                const int32_t j = column * 4 + channel;
                target[j] = divide(sums[j]);
                sums[j] += entering[j] - leaving[j];
            }
        }
    }
}

template <int First>
void BoxBlurColumns(const QV_PixelBuffer& image, const BoxWindow& window, const WindowDivider& divide)
{
    const int32_t stripWidth = std::min(kStripColumns, image.width);
    std::vector<uint8_t> strip(static_cast<size_t>(stripWidth) * 4 * image.height);
    std::vector<int32_t> sums(static_cast<size_t>(stripWidth) * 4);
    for (int32_t left = 0; left < image.width; left += kStripColumns) {
        const int32_t count = std::min(kStripColumns, image.width - left);
        auto imageRow = [&](int32_t y) { return image.PixelAt(left, y); };
        auto stripRow = [&](int32_t y) { return strip.data() + static_cast<size_t>(y) * stripWidth * 4; };
        BoxPassDown<First>(imageRow, stripRow, image.height, count, window, divide, sums.data());
        BoxPassDown<First>(stripRow, imageRow, image.height, count, window, divide, sums.data());
    }
}

// The same four passes through the processor's row kernels, fused into one sweep down the
// image so that each row leaves and enters main memory once: a row is blurred along itself
// into a ring of rows as the first column pass first needs it, the first column pass writes
// into a second ring as the second needs it, and the second writes the image row. Each ring
// holds n + 2 rows, the window of a column step plus the row entering it; the image row that
// the second pass writes was read long before (the sweep reads ahead by a window and more).
class FusedBoxBlur {
public:
    FusedBoxBlur(const PixelKernels& kernels, const QV_PixelBuffer& image, const BoxWindow& window, bool alphaOnly)
        : fKernels(kernels), fImage(image), fWindow(window), fDivide(MakeBoxDivider(window.n)),
          fAlphaOnly(alphaOnly), fBytes(image.width * 4), fRingRows(window.n + 2),
          fAlong(static_cast<size_t>(fRingRows) * fBytes), fDown(static_cast<size_t>(fRingRows) * fBytes),
          fPrefix((static_cast<size_t>(image.width) + window.n + 1) * 4), fAlongSums(fBytes), fDownSums(fBytes)
    {
    }

    void Run()
    {
        StartSums(fDownSums, [this](int32_t y) { return DownRow(y); });
        for (int32_t y = 0; y < fImage.height; ++y) {
            const uint8_t* entering = DownRow(std::min(y + fWindow.after + 1, fImage.height - 1));
            const uint8_t* leaving = DownRow(std::max(y - fWindow.before, 0));
            fKernels.boxStepDown(fDownSums.data(), fImage.Row(y), entering, leaving, fBytes, fDivide, fAlphaOnly);
        }
    }

private:
    template <typename RowOf>
    void StartSums(std::vector<uint16_t>& sums, RowOf rowOf)
    {
        std::fill(sums.begin(), sums.end(), uint16_t{ 0 });
        for (int32_t k = -fWindow.before; k <= fWindow.after; ++k)
            fKernels.addRow16(sums.data(), rowOf(std::clamp(k, 0, fImage.height - 1)), fBytes);
    }

    uint8_t* Slot(std::vector<uint8_t>& ring, int32_t y) { return ring.data() + static_cast<size_t>(y % fRingRows) * fBytes; }

    // Row y blurred along itself (rows are asked for in rising order, give or take a window):
    // the first pass reads the image row, the second works in the ring.
    const uint8_t* AlongRow(int32_t y)
    {
        for (; fAlongDone <= y; ++fAlongDone) {
            uint8_t* row = Slot(fAlong, fAlongDone);
            fKernels.boxRowPass(fPrefix.data(), fImage.Row(fAlongDone), row, fImage.width, fWindow.before,
                                fWindow.after, fDivide, fAlphaOnly);
            fKernels.boxRowPass(fPrefix.data(), row, row, fImage.width, fWindow.before, fWindow.after, fDivide,
                                fAlphaOnly);
        }
        return Slot(fAlong, y);
    }

    // Row y after the first column pass.
    const uint8_t* DownRow(int32_t y)
    {
        for (; fDownDone <= y; ++fDownDone) {
            if (fDownDone == 0)
                StartSums(fAlongSums, [this](int32_t row) { return AlongRow(row); });
            const uint8_t* entering = AlongRow(std::min(fDownDone + fWindow.after + 1, fImage.height - 1));
            const uint8_t* leaving = AlongRow(std::max(fDownDone - fWindow.before, 0));
            fKernels.boxStepDown(fAlongSums.data(), Slot(fDown, fDownDone), entering, leaving, fBytes, fDivide,
                                 fAlphaOnly);
        }
        return Slot(fDown, y);
    }

    const PixelKernels& fKernels;
    const QV_PixelBuffer& fImage;
    const BoxWindow& fWindow;
    const BoxDivider fDivide;
    const bool fAlphaOnly;
    const int32_t fBytes;
    const int32_t fRingRows;
    std::vector<uint8_t> fAlong;
    std::vector<uint8_t> fDown;
    std::vector<uint16_t> fPrefix;
    std::vector<uint16_t> fAlongSums;
    std::vector<uint16_t> fDownSums;
    int32_t fAlongDone = 0;
    int32_t fDownDone = 0;
};

template <int First>
void BoxBlur(const QV_PixelBuffer& image, int32_t size)
{
    if (!HasPixels(image) || image.depth != 32)
        return;
    const BoxWindow window(BoxBlurWindow(size));
    if (ActiveKernelLevel() != KERNEL_SCALAR) {
        FusedBoxBlur(ActivePixelKernels(), image, window, First == 3).Run();
        return;
    }
    const WindowDivider divide(window.n);
    std::vector<uint8_t> line((static_cast<size_t>(image.width) + window.n + 1) * 4);
    for (int32_t y = 0; y < image.height; ++y)
        BoxBlurRow<First>(image.Row(y), image.width, window, divide, line.data());
    BoxBlurColumns<First>(image, window, divide);
}

// The 2r + 1 weights of the disc kernel's row below the centre, and their sum.
int32_t DiscRow(int32_t diameter, std::vector<int32_t>& weights)
{
    QV_Kernel kernel;
    BuildDiscKernel(diameter, kernel);
    const int32_t radius = kernel.fRadius;
    weights.assign(kernel.fWeights[radius + 1], kernel.fWeights[radius + 1] + 2 * radius + 1);
    int32_t total = 0;
    for (int32_t weight : weights)
        total += weight;
    return std::max(1, total);
}

// Each row's alphas, padded with radius copies of its end pixels so the taps need no edge
// tests, filtered into the plane.
void DiscBlurRows(const PixelKernels& kernels, const QV_PixelBuffer& image, const std::vector<int32_t>& weights,
                  float reciprocal, uint8_t* plane, int32_t* sums)
{
    const int32_t width = image.width;
    const int32_t taps = static_cast<int32_t>(weights.size());
    const int32_t radius = taps / 2;
    std::vector<uint8_t> line(static_cast<size_t>(width) + taps);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.Row(y);
        for (int32_t i = 0; i < width + taps - 1; ++i)
            line[i] = row[std::clamp(i - radius, 0, width - 1) * 4 + 3];
        std::fill(sums, sums + width, 0);
        for (int32_t k = 0; k < taps; ++k)
            kernels.weightedAdd(sums, line.data() + k, width, weights[k]);
        kernels.divideToBytes(sums, plane + static_cast<size_t>(y) * width, width, reciprocal);
    }
}

// The plane's columns, filtered a whole row at a time into the image's alpha.
void DiscBlurColumns(const PixelKernels& kernels, const uint8_t* plane, const std::vector<int32_t>& weights,
                     float reciprocal, const QV_PixelBuffer& image, int32_t* sums)
{
    const int32_t width = image.width, height = image.height;
    const int32_t radius = static_cast<int32_t>(weights.size()) / 2;
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sums, sums + width, 0);
        for (int32_t k = -radius; k <= radius; ++k) {
            const uint8_t* samples = plane + static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * width;
            kernels.weightedAdd(sums, samples, width, weights[k + radius]);
        }
        kernels.divideToAlpha(sums, image.Row(y), width, reciprocal);
    }
}

} // namespace

void DiscBlurImage(const QV_PixelBuffer& image, int32_t diameter)
{
    if (diameter < 1 || !HasPixels(image) || image.depth != 32)
        return;
    std::vector<int32_t> weights;
    // (sum + 0.5) / total in single precision is exact for sums of weighted bytes up to a few
    // thousand weights: (sum + 0.5) / total keeps at least 0.5 / total away from a whole
    // number, far more than single precision can lose.
    const float reciprocal = 1.0f / static_cast<float>(DiscRow(diameter, weights));
    const PixelKernels& kernels = ActivePixelKernels();
    // Rows into a plane of alphas, then columns from the plane back into the image.
    std::vector<uint8_t> plane(static_cast<size_t>(image.width) * image.height);
    std::vector<int32_t> sums(static_cast<size_t>(image.width));
    DiscBlurRows(kernels, image, weights, reciprocal, plane.data(), sums.data());
    DiscBlurColumns(kernels, plane.data(), weights, reciprocal, image, sums.data());
}

void BoxBlurImage(const QV_PixelBuffer& image, int32_t size)
{
    BoxBlur<0>(image, size);
}

void BoxBlurImageAlpha(const QV_PixelBuffer& image, int32_t size)
{
    BoxBlur<3>(image, size);
}

int32_t BoxBlurWindow(int32_t size)
{
    size = std::clamp(size, 1, 256);
    const float half = size * 0.5f;
    int32_t n = static_cast<int32_t>(std::lround(half));
    if (n % 2 == 0)
        n = half < n ? n - 1 : n + 1;
    return std::clamp(n, 3, 128);
}
