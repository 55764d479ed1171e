// SS_Spots: the spots effect's settings, record and spot lattice.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_spots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/noiserows.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/spotrows.h"

namespace {

float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

std::array<uint8_t, 256> BuildAlphaRamp()
{
    std::array<uint8_t, 256> ramp{};
    for (int32_t i = 0; i < 256; ++i) {
        // The factor is 1/64, so the ramp is 0 up to entry 64, 128 at 96 (32/64 * 255 = 127.5,
        // rounded up) and 255 from 128 on. The clamp below comes before the cast because values
        // outside a byte cannot be converted.
        const float level = static_cast<float>(i - 64) * 0.015625f;
        const float value = Nearest(level * 255.0f);
        ramp[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(std::max(value, 0.0f), 255.0f));
    }
    return ramp;
}

// Documents are not range-checked when read, so each length is taken within the editor's
// range in frame pixels here; a spacing or spot size of 0 would divide by zero.
float PixelsWithin(float value, float frameHeight, float low, float high)
{
    // The product is tested rather than the value, so an overflow is caught as well. The default
    // spot width at height 720 gives 12 pixels, while zero, negative and non-finite lengths give
    // the low bound.
    const float pixels = value * frameHeight;
    if (!std::isfinite(pixels))
        return low;
    return std::min(std::max(pixels, low), high);
}

// Comparing bits makes a NaN equal to itself and keeps 0 and -0 apart, in line with how
// CentreShifts compares its entries.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The jitter of each spot's centre, remembered for the spots a row of pixels passes through:
// neighbouring pixels mostly fall into the same spot.
class CentreShifts {
public:
    explicit CentreShifts(float jitter) : fJitter(jitter) {}

    QV_Vector2 At(float centreX, float centreY)
    {
        // The multiplications wrap modulo 2^32, and the top eight bits of the mix pick one of the
        // 256 entries.
        const uint32_t slot = (Bits(centreX) * 0x9E3779B1u ^ Bits(centreY) * 0x85EBCA77u) >> (32 - kSlotBits);
        Entry& entry = fEntries[slot];
        // Two centres can share a slot, so both coordinates are checked and a newcomer replaces
        // the old entry. Without the used flag a fresh entry, whose x and y are 0, would pass for
        // the centre (0, 0) and hand out a shift that was not computed.
        if (!entry.used || Bits(entry.x) != Bits(centreX) || Bits(entry.y) != Bits(centreY)) {
            entry.used = true;
            entry.x = centreX;
            entry.y = centreY;
            entry.shift = ValueNoiseVector2(QV_Vector2(centreX, centreY), fJitter, 1.6234f);
        }
        return entry.shift;
    }

private:
    static constexpr uint32_t kSlotBits = 8;
    struct Entry {
        bool used = false;
        float x = 0.0f, y = 0.0f;
        QV_Vector2 shift;
    };
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // Not part of an entry's key, so it must stay the same for the life of the object.
    float fJitter;
    Entry fEntries[1u << kSlotBits];
};

// One row of the rotated lattice, a step at a time over the whole row so that the arithmetic
// runs several pixels at once: each pixel's (u, v) and their wobble, the spot it falls into, that
// spot's jitter, and whether it is inside.
struct SpotRows {
    // The arrays are sized once and reused for each row; zero stays filled with 0 as the noise's
    // third coordinate.
    explicit SpotRows(int32_t width)
        : u(width), v(width), zero(width, 0.0f), wobbleU(width), wobbleV(width), centreX(width), centreY(width),
          shiftX(width), shiftY(width), coverage(width)
    {
    }

    // The steps depend on each other: rotate, wobble, find the centres from the wobbled points,
    // look up the centres' jitter, then test coverage.
    void Compute(const NoiseRows& rows, const SpotRowKernels& spots, const SpotLattice& lattice, CentreShifts& shifts,
                 int32_t y)
    {
        const float fy = static_cast<float>(y);
        const int32_t width = static_cast<int32_t>(u.size());
        for (int32_t x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x);
            // Turns the pixel into the lattice's axes. At 45 degrees the pixel (10, 0) becomes
            // about (7.07, 7.07).
            u[x] = fx * lattice.cosine - fy * lattice.sine;
            v[x] = fx * lattice.sine + fy * lattice.cosine;
        }
        // The noise is sampled at the unwobbled points, so it goes to arrays of its own and is
        // added afterwards. Two components are enough, hence the null for the third.
        rows.vectorRow(u.data(), v.data(), zero.data(), width, lattice.jitter, lattice.frequency, wobbleU.data(),
                       wobbleV.data(), nullptr);
        for (int32_t x = 0; x < width; ++x) {
            u[x] += wobbleU[x];
            v[x] += wobbleV[x];
        }
        spots.centres(lattice, u.data(), v.data(), centreX.data(), centreY.data(), width);
        for (int32_t x = 0; x < width; ++x) {
            // A run of pixels in one spot copies its left neighbour's shift and skips the hash
            // lookup; x > 0 guards the first pixel, which has no neighbour.
            if (x > 0 && SameBits(centreX[x], centreX[x - 1]) && SameBits(centreY[x], centreY[x - 1])) {
                shiftX[x] = shiftX[x - 1];
                shiftY[x] = shiftY[x - 1];
                continue;
            }
            const QV_Vector2 shift = shifts.At(centreX[x], centreY[x]);
            shiftX[x] = shift.x;
            shiftY[x] = shift.y;
        }
        spots.coverage(lattice, u.data(), v.data(), centreX.data(), centreY.data(), shiftX.data(), shiftY.data(),
                       coverage.data(), width);
    }

    std::vector<float> u, v, zero, wobbleU, wobbleV, centreX, centreY, shiftX, shiftY;
    std::vector<uint8_t> coverage;
};

} // namespace

const uint8_t* SpotsAlphaRamp()
{
    static const std::array<uint8_t, 256> ramp = BuildAlphaRamp();
    return ramp.data();
}

// The lengths are fractions of the frame's height: at height 720 the default spots are 48 by 12
// pixels, spaced 96 and 24 apart. The angle is 45 degrees in radians.
SS_Spots::SS_Spots()
    : fSpotLength(0.06666667f),
      fSpotWidth(0.016666668f),
      fLengthSpacing(0.13333334f),
      fWidthSpacing(0.033333335f),
      fAngle(0.7853982f),
      fSpotColor{255, 0, 0, 255}
{
    SpotsAlphaRamp();
}

int32_t SS_Spots::StyleType() const { return SS_TYPE_SPOTS; }

const KavoFieldTable<SS_Spots>& SS_Spots::Fields()
{
    static const KavoField<SS_Spots> kFields[] = {
        {"spot_length", 0, FieldAt<&SS_Spots::fSpotLength>},
        {"spot_width", 0, FieldAt<&SS_Spots::fSpotWidth>},
        {"length_spacing", 0, FieldAt<&SS_Spots::fLengthSpacing>},
        {"width_spacing", 0, FieldAt<&SS_Spots::fWidthSpacing>},
        {"angle", 0, FieldAt<&SS_Spots::fAngle>},
        {"spot_color", 0, FieldAt<&SS_Spots::fSpotColor>},
    };
    static const KavoFieldTable<SS_Spots> table(kFields);
    return table;
}

bool SS_Spots::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_Spots::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

void SS_Spots::FilterImage(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* scratch, KavoDoc* document, float scale)
{
    if (!image || !scratch || !document || image->depth != 32 || scratch->depth != 32 || !(scale > 0.0f)
        || !std::isfinite(scale))
        return;
    const float frameHeight = static_cast<float>(document->Height());
    SpotLattice lattice;
    // The limits apply to frame pixels, before scaling, so the pattern keeps its proportions at
    // other scales. With the defaults at height 720 and scale 1 the halves are 24 and 6, which
    // gives a jitter of 6, a frequency of 1/24 and a row shift of 48.
    lattice.halfLength = PixelsWithin(fSpotLength, frameHeight, 2.0f, 1024.0f) * scale / 2.0f;
    lattice.halfWidth = PixelsWithin(fSpotWidth, frameHeight, 2.0f, 1024.0f) * scale / 2.0f;
    lattice.lengthSpacing = PixelsWithin(fLengthSpacing, frameHeight, 4.0f, 1024.0f) * scale;
    lattice.widthSpacing = PixelsWithin(fWidthSpacing, frameHeight, 4.0f, 1024.0f) * scale;
    lattice.jitter = std::min(lattice.halfLength, lattice.halfWidth);
    lattice.frequency = 1.0f / std::max(lattice.halfLength, lattice.halfWidth);
    lattice.rowShift = Nearest(lattice.lengthSpacing / 2.0f);
    // A non-finite angle would make the sine and cosine NaN and spoil the whole lattice.
    const float angle = std::isfinite(fAngle) ? fAngle : 0.0f;
    lattice.cosine = std::cos(angle);
    lattice.sine = std::sin(angle);

    // Must precede SpotRows, whose vectors would take a negative width as a huge size.
    if (scratch->width <= 0 || scratch->height <= 0)
        return;
    const NoiseRows& rows = ActiveNoiseRows();
    const SpotRowKernels& spots = ActiveSpotRowKernels();
    SpotRows points(scratch->width);
    // Lives across the rows, since a spot usually spans several of them and its jitter can then be
    // reused.
    CentreShifts shifts(lattice.jitter);
    for (int32_t y = 0; y < scratch->height; ++y) {
        points.Compute(rows, spots, lattice, shifts, y);
        uint8_t* pixel = scratch->Row(y);
        for (int32_t x = 0; x < scratch->width; ++x, pixel += 4) {
            // The colour is written even where coverage is 0, so pixels that gain alpha from the
            // blur already have the right colour. This also overwrites whatever scratch held, so
            // no clearing is needed.
            pixel[0] = fSpotColor.b;
            pixel[1] = fSpotColor.g;
            pixel[2] = fSpotColor.r;
            pixel[3] = points.coverage[x];
        }
    }
    // Softens the steps of the coverage; the ramp then steepens the result again, leaving a narrow
    // smooth edge.
    BoxBlurImageAlpha(*scratch, 2);
    // The ramp is clamp(round(float(i - 64) * 255 / 64)): (i - 64) / 64 is exact in float.
    const AlphaRamp ramp = {SpotsAlphaRamp(), 64, 3.984375f};
    const PixelKernels& kernels = ActivePixelKernels();
    // Source and destination are the same row, so the alpha is replaced in place.
    for (int32_t y = 0; y < scratch->height; ++y)
        kernels.rampAlphaRow(scratch->Row(y), scratch->Row(y), scratch->width, ramp);
    // The colour's alpha has to wait until after the ramp: put in as coverage, an alpha of 64
    // would come out as 0 and one of 128 as 255.
    if (fSpotColor.a < 255)
        RemapImageAlpha(*scratch, 0, 255, fSpotColor.a);
    // The image is first written here, so the early returns above leave it unchanged.
    CompositeImage(*scratch, *image, 0, 0, false);
}
