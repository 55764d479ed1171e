// The median filter: noise removal that keeps edges, for 32-bit images.
//
// Each channel keeps a 256-bin histogram of the window. Along a row of pixels whose windows lie
// wholly inside the image the histograms slide: the column that leaves is taken out and the one
// that enters is added. Pixels whose windows reach past the border rebuild the histograms from
// the part inside the image.
#include "framework/graphics/filters/imagemedian.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/images/imageoverlap.h"

namespace {

class WindowHistograms {
public:
    void Clear()
    {
        std::memset(fBins, 0, sizeof(fBins));
        fCount = 0;
    }

    // Adds (sign 1) or removes (sign -1) the pixels of rows top..bottom in one column.
    void AddColumn(const QV_PixelBuffer& image, int32_t column, int32_t top, int32_t bottom, int32_t sign)
    {
        const uint8_t* pixel = image.PixelAt(column, top);
        for (int32_t row = top; row <= bottom; ++row, pixel += image.rowBytes) {
            fBins[0][pixel[0]] += sign;
            fBins[1][pixel[1]] += sign;
            fBins[2][pixel[2]] += sign;
        }
        fCount += sign * (bottom - top + 1);
    }

    void Rebuild(const QV_PixelBuffer& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        Clear();
        for (int32_t column = left; column <= right; ++column)
            AddColumn(image, column, top, bottom, 1);
    }

    // The smallest value whose cumulative count reaches half the window. A one-pixel window
    // (a 1 x 1 image) has half 0, which the first bin always reaches: it needs its one pixel.
    uint8_t Median(int channel) const
    {
        const int32_t half = fCount > 1 ? fCount / 2 : 1;
        int32_t cumulative = 0;
        for (int32_t value = 0; value < 255; ++value) {
            cumulative += fBins[channel][value];
            if (cumulative >= half)
                return static_cast<uint8_t>(value);
        }
        return 255;
    }

private:
    int32_t fBins[3][256];
    int32_t fCount = 0;
};

void FilterRow(const QV_PixelBuffer& in, const QV_PixelBuffer& out, int32_t y, int32_t width, int32_t radius,
               WindowHistograms& histograms)
{
    const int32_t top = y - radius, bottom = y + radius;
    const bool rowInside = top >= 0 && bottom < in.height;
    bool sliding = false;
    uint8_t* target = out.Row(y);
    const uint8_t* own = in.Row(y);
    for (int32_t x = 0; x < width; ++x, target += 4, own += 4) {
        const int32_t left = x - radius, right = x + radius;
        if (rowInside && left >= 0 && right < in.width) {
            if (sliding) {
                histograms.AddColumn(in, left - 1, top, bottom, -1);
                histograms.AddColumn(in, right, top, bottom, 1);
            } else {
                histograms.Rebuild(in, left, top, right, bottom);
                sliding = true;
            }
        } else {
            histograms.Rebuild(in, std::max(0, left), std::max(0, top), std::min(in.width - 1, right),
                               std::min(in.height - 1, bottom));
            sliding = false;
        }
        target[0] = histograms.Median(0);
        target[1] = histograms.Median(1);
        target[2] = histograms.Median(2);
        target[3] = own[3];
    }
}

} // namespace

void MedianFilterImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius)
{
    int32_t width, height;
    if (source.depth != 32 || destination.depth != 32 || !CommonSize(source, destination, width, height))
        return;
    radius = std::clamp(radius, 1, 255);
    const DetachedSource detached(source, destination);
    WindowHistograms histograms;
    for (int32_t y = 0; y < height; ++y)
        FilterRow(detached.Buffer(), destination, y, width, radius, histograms);
}
