// A list of up to 256 colours with the 32 x 32 x 32 table that maps any colour to its nearest entry.
#include "framework/graphics/images/qv_palette.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace {

// Red-green-blue of the 256 fixed colours: 32 greys, ramps of blue, red and green, then a
// 6-level cube in blocks of six with a few extra colours in between.
const uint32_t kDefaultColors[256] = {
    0x000000, 0x080808, 0x101010, 0x181818, 0x202020, 0x282828, 0x303030, 0x383838,
    0x404040, 0x484848, 0x505050, 0x585858, 0x606060, 0x686868, 0x707070, 0x787878,
    0x808080, 0x888888, 0x909090, 0x989898, 0xA0A0A0, 0xA8A8A8, 0xB0B0B0, 0xB8B8B8,
    0xC0C0C0, 0xC8C8C8, 0xD0D0D0, 0xD8D8D8, 0xE0E0E0, 0xE8E8E8, 0xF0F0F0, 0xF8F8F8,
    0x0000FF, 0x0000E5, 0x0000CC, 0x0000B3, 0x00009A, 0x000081, 0x000069, 0x000050,
    0x000037, 0x00001E, 0xFF0000, 0xE40000, 0xCB0000, 0xB20000, 0x990000, 0x800000,
    0x690000, 0x500000, 0x370000, 0x1E0000, 0x00FF00, 0x00E400, 0x00CB00, 0x00B200,
    0x009900, 0x008000, 0x006900, 0x005000, 0x003700, 0x001E00, 0x009833, 0xFFFFFF,
    0xCBFFFF, 0xCBFFCB, 0xCBFF98, 0xCBFF66, 0xCBFF33, 0xCBFF00, 0x98FFFF, 0x98FFCB,
    0x98FF98, 0x98FF66, 0x98FF33, 0x98FF00, 0x66FFFF, 0x66FFCB, 0x66FF98, 0x66FF66,
    0x66FF33, 0x66FF00, 0x33FFFF, 0x33FFCB, 0x33FF98, 0x33FF66, 0x33FF33, 0x33FF00,
    0xFF98FF, 0xFF98CB, 0xFF9898, 0xFF9866, 0xFF9833, 0xFF9800, 0x0066FF, 0x0066CB,
    0xCBCBFF, 0xCBCBCB, 0xCBCB98, 0xCBCB66, 0xCBCB33, 0xCBCB00, 0x98CBFF, 0x98CBCB,
    0x98CB98, 0x98CB66, 0x98CB33, 0x98CB00, 0x66CBFF, 0x66CBCB, 0x66CB98, 0x66CB66,
    0x66CB33, 0x66CB00, 0x33CBFF, 0x33CBCB, 0x33CB98, 0x33CB66, 0x33CB33, 0x33CB00,
    0xFF66FF, 0xFF66CB, 0xFF6698, 0xFF6666, 0xFF6633, 0xFF6600, 0x006698, 0x006666,
    0xCB98FF, 0xCB98CB, 0xCB9898, 0xCB9866, 0xCB9833, 0xCB9800, 0x9898FF, 0x9898CB,
    0x989898, 0x989866, 0x989833, 0x989800, 0x6698FF, 0x6698CB, 0x669898, 0x669866,
    0x669833, 0x669800, 0x3398FF, 0x3398CB, 0x339898, 0x339866, 0x339833, 0x339800,
    0xE68600, 0xFF33CB, 0xFF3398, 0xFF3366, 0xFF3333, 0xFF3300, 0x006633, 0x006600,
    0xCB66FF, 0xCB66CB, 0xCB6698, 0xCB6666, 0xCB6633, 0xCB6600, 0x9866FF, 0x9866CB,
    0x986698, 0x986666, 0x986633, 0x986600, 0x6666FF, 0x6666CB, 0x666698, 0x666666,
    0x666633, 0x666600, 0x3366FF, 0x3366CB, 0x336698, 0x336666, 0x336633, 0x336600,
    0xFF00FF, 0xFF00CB, 0xFF0098, 0xFF0066, 0xFF0033, 0xFFAF13, 0x0033FF, 0x0033CB,
    0xCB33FF, 0xCB33CB, 0xCB3398, 0xCB3366, 0xCB3333, 0xCB3300, 0x9833FF, 0x9833CB,
    0x983398, 0x983366, 0x983333, 0x983300, 0x6633FF, 0x6633CB, 0x663398, 0x663366,
    0x663333, 0x663300, 0x3333FF, 0x3333CB, 0x333398, 0x333366, 0x333333, 0x333300,
    0xFFCB66, 0xFFCB98, 0xFFCBCB, 0xFFCBFF, 0x003398, 0x003366, 0x003333, 0x003300,
    0xCB00FF, 0xCB00CB, 0xCB0098, 0xCB0066, 0xCB0033, 0xFFE346, 0x9800FF, 0x9800CB,
    0x980098, 0x980066, 0x980033, 0x980000, 0x6600FF, 0x6600CB, 0x660098, 0x660066,
    0x660033, 0x660000, 0x3300FF, 0x3300CB, 0x330098, 0x330066, 0x330033, 0x330000,
    0xFFCB33, 0xFFCB00, 0xFFFF00, 0xFFFF33, 0xFFFF66, 0xFFFF98, 0xFFFFCB, 0xFFFFFF,
};

const uint32_t kOpaque = 0xFF000000u;

struct BoxColor {
    uint8_t channel[3];  // red, green, blue
};

// Score and split channel of one median-cut box, kept until the box changes.
struct BoxShape {
    float score;
    int32_t axis;
};

// An empty box scores below every real one and is never chosen.
BoxShape MeasureBox(const std::vector<BoxColor>& box)
{
    if (box.empty())
        return { -2000000.0f, 2 };
    QV_BoundingBox bounds;
    for (const BoxColor& color : box)
        bounds.Include(QV_Vector3(color.channel[0], color.channel[1], color.channel[2]));
    return { bounds.MaxDimension(), bounds.LargestAxis() };
}

// The first channel value at which the running count passes half the box; 128 for an empty box.
int32_t SplitThreshold(const std::vector<BoxColor>& box, int32_t axis)
{
    int32_t histogram[256] = {};
    for (const BoxColor& color : box)
        histogram[color.channel[axis]]++;
    const int32_t half = static_cast<int32_t>(box.size()) / 2;
    int32_t total = 0;
    for (int32_t value = 0; value < 256; ++value) {
        total += histogram[value];
        if (total > half)
            return value == 255 ? 254 : value;
    }
    return 128;
}

// Moves the colours at or above the threshold, taken from last to first, into a new box.
std::vector<BoxColor> SplitBox(std::vector<BoxColor>& box, int32_t axis, int32_t threshold)
{
    std::vector<BoxColor> upper;
    for (size_t index = box.size(); index-- > 0;) {
        if (box[index].channel[axis] >= threshold)
            upper.push_back(box[index]);
    }
    size_t kept = 0;
    for (const BoxColor& color : box) {
        if (color.channel[axis] < threshold)
            box[kept++] = color;
    }
    box.resize(kept);
    return upper;
}

uint32_t MeanColor(const std::vector<BoxColor>& box)
{
    if (box.empty())
        return kOpaque;
    // Single-precision sums stop counting exactly past 2^24 and drift by whole colour steps
    // over a rendered frame's pixels; double sums are exact for any picture that fits in memory.
    double sum[3] = { 0.0, 0.0, 0.0 };
    for (const BoxColor& color : box) {
        for (int axis = 0; axis < 3; ++axis)
            sum[axis] += color.channel[axis];
    }
    const double count = static_cast<double>(box.size());
    uint32_t mean[3];
    for (int axis = 0; axis < 3; ++axis)
        mean[axis] = static_cast<uint32_t>(std::round(sum[axis] / count));
    return kOpaque | (mean[0] << 16) | (mean[1] << 8) | mean[2];
}

std::vector<BoxColor> CollectVisibleColors(const QV_PixelBuffer& buffer)
{
    std::vector<BoxColor> colors;
    // Only 4-byte pixels can be read as blue, green, red, alpha.
    if (!buffer.pixels || buffer.depth != 32 || buffer.bytesPerPixel != 4)
        return colors;
    for (int32_t y = 0; y < buffer.height; ++y) {
        const uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4) {
            if (pixel[3] > 12)
                colors.push_back(BoxColor{ { pixel[2], pixel[1], pixel[0] } });
        }
    }
    return colors;
}

QV_Palette gDefaultPalette;
std::once_flag gDefaultPaletteOnce;
int gDefaultPaletteResult = -5;

}  // namespace

int QV_Palette::BuildFromImage(const QV_PixelBuffer& buffer, int n)
{
    if (n < 2)
        n = 2;
    if (n > 254)
        n = 254;
    Clear();

    std::vector<std::vector<BoxColor>> boxes;
    boxes.reserve(static_cast<size_t>(n));
    boxes.push_back(CollectVisibleColors(buffer));
    std::vector<BoxShape> shapes{ MeasureBox(boxes[0]) };

    for (int split = 1; split < n; ++split) {
        size_t chosen = 0;
        float best = -1000000.0f;
        for (size_t index = 0; index < boxes.size(); ++index) {
            if (shapes[index].score > best) {
                best = shapes[index].score;
                chosen = index;
            }
        }
        std::vector<BoxColor>& box = boxes[chosen];
        const int32_t axis = shapes[chosen].axis;
        std::vector<BoxColor> upper = SplitBox(box, axis, SplitThreshold(box, axis));
        shapes[chosen] = MeasureBox(box);
        shapes.push_back(MeasureBox(upper));
        boxes.push_back(std::move(upper));
    }

    fColors.reset(new uint32_t[kColorCount]);
    fColors[0] = kOpaque;
    fColors[1] = 0xFFFFFFFFu;
    for (int index = 0; index < n; ++index)
        fColors[2 + index] = MeanColor(boxes[static_cast<size_t>(index)]);
    fCount = n + 2;
    for (int index = fCount; index < kColorCount; ++index)
        fColors[index] = fColors[0];
    BuildTables();
    return fCount > 0 ? 0 : -5;
}

void QV_Palette::BuildTables()
{
    if (!fColors)
        return;
    fNearest.reset(new uint8_t[kNearestSize]);
    std::vector<int32_t> best(kNearestSize);
    // A squared distance splits into one term per channel, so each entry needs only three
    // rows of 32 terms; ties keep the lower index because only a strictly smaller one wins.
    for (int entry = 0; entry < kColorCount; ++entry) {
        const uint32_t color = fColors[entry];
        const int32_t channel[3] = { static_cast<int32_t>((color >> 16) & 0xFF),
                                     static_cast<int32_t>((color >> 8) & 0xFF),
                                     static_cast<int32_t>(color & 0xFF) };
        int32_t term[3][32];
        for (int axis = 0; axis < 3; ++axis) {
            for (int32_t cell = 0; cell < 32; ++cell) {
                const int32_t offset = 8 * cell + 4 - channel[axis];
                term[axis][cell] = offset * offset;
            }
        }
        int32_t index = 0;
        for (int32_t red = 0; red < 32; ++red) {
            for (int32_t green = 0; green < 32; ++green) {
                const int32_t redGreen = term[0][red] + term[1][green];
                for (int32_t blue = 0; blue < 32; ++blue, ++index) {
                    const int32_t distance = redGreen + term[2][blue];
                    if (entry == 0 || distance < best[static_cast<size_t>(index)]) {
                        best[static_cast<size_t>(index)] = distance;
                        fNearest[index] = static_cast<uint8_t>(entry);
                    }
                }
            }
        }
    }
}

void QV_Palette::Clear()
{
    fColors.reset();
    fNearest.reset();
    fCount = 0;
}

int QV_Palette::FillDefaultColors()
{
    Clear();
    fCount = kColorCount;
    fColors.reset(new uint32_t[kColorCount]);
    for (int index = 0; index < kColorCount; ++index)
        fColors[index] = kOpaque | kDefaultColors[index];
    BuildTables();
    return fCount > 0 && fNearest ? 0 : -5;
}

const QV_Palette& DefaultPalette()
{
    // Render threads may be the first to need it: call_once makes them wait for one complete
    // build instead of reading a table that is still being filled.
    std::call_once(gDefaultPaletteOnce, [] { gDefaultPaletteResult = gDefaultPalette.FillDefaultColors(); });
    return gDefaultPalette;
}

int BuildDefaultPalette()
{
    DefaultPalette();
    return gDefaultPaletteResult;
}

uint8_t DefaultPaletteIndex(const rgb_color& color)
{
    return DefaultPalette().NearestIndex(color.r, color.g, color.b);
}
