// The drawing context's mask levels and its hit testing by picking.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps up to kMaxMaskLevels nested masks in one plane of a byte per target pixel, and detects
// hits by noticing which pixels drawing has changed. Level n owns bit n - 1 of each byte, and
// every push or pop recomputes the bit patterns from fMaskLevel. For picking, BeginPicking must
// run before the drawing: it stores a small window and one reference pixel, which Pick afterwards
// compares with the window and writes back.
uint32_t ReadPixel(const uint8_t* pixel, int32_t bytesPerPixel)
{
    if (bytesPerPixel == 1)
        return *pixel;
    if (bytesPerPixel == 2) {
        uint16_t word;
        std::memcpy(&word, pixel, sizeof word);
        return word;
    }
    // Any width other than 1 or 2 reads four bytes here, so both callers keep 3-byte pixels away.
    uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

void WritePixel(uint8_t* pixel, int32_t bytesPerPixel, uint32_t value)
{
    if (bytesPerPixel == 1) {
        *pixel = static_cast<uint8_t>(value);
    } else if (bytesPerPixel == 2) {
        uint16_t word = static_cast<uint16_t>(value);
        std::memcpy(pixel, &word, sizeof word);
    } else {
        std::memcpy(pixel, &value, sizeof value);
    }
}

} // namespace

// Needs a level of at least 1, or the shift count goes negative. Level 3 gives bit 4, clear bits
// 0xFB and test bits 7, which cover levels 1 to 3 together.
void QV_Graphics::SetMaskBits()
{
    fMaskBit = static_cast<uint8_t>(1u << (fMaskLevel - 1));
    fMaskClearBits = static_cast<uint8_t>(~fMaskBit);
    fMaskTestBits = static_cast<uint8_t>((1u << fMaskLevel) - 1u);
}

void QV_Graphics::DropMaskLevels()
{
    fMaskLevel = 0;
    fMaskBit = 0;
    fMaskClearBits = 0xFF;
    fMaskTestBits = 0;
    // Only the fill and checker flags survive without a mask; if neither was set, plain fill takes
    // over.
    fFillMode &= FM_FILL | FM_CHECKER;
    if (fFillMode == 0)
        fFillMode = FM_FILL;
}

void QV_Graphics::PushMask(bool startSet)
{
    if (fMaskLevel >= kMaxMaskLevels || !HasTarget())
        return;
    size_t size = static_cast<size_t>(fTarget.width) * static_cast<size_t>(fTarget.height);
    if (!fMask) {
        fMask.reset(new (std::nothrow) uint8_t[size]);
        if (!fMask)
            return;
    }
    // Raised only once the plane exists, so a failed allocation leaves the level and its bits
    // unchanged.
    fMaskLevel++;
    SetMaskBits();
    uint8_t* plane = fMask.get();
    // The first level overwrites whole bytes, wiping bits left by earlier masks; deeper levels
    // touch only their own bit.
    if (fMaskLevel == 1) {
        std::memset(plane, startSet ? 0xFF : 0, size);
    } else if (startSet) {
        for (size_t index = 0; index < size; index++)
            plane[index] |= fMaskBit;
    } else {
        for (size_t index = 0; index < size; index++)
            plane[index] &= fMaskClearBits;
    }
}

void QV_Graphics::PopMask()
{
    if (fMaskLevel == 0)
        return;
    if (fMaskLevel == 1) {
        DropMaskLevels();
        return;
    }
    // The popped level's bit stays in the plane: the narrower test bits ignore it, and the next
    // push rewrites it.
    fMaskLevel--;
    SetMaskBits();
}

void QV_Graphics::ClearMask()
{
    if (fMaskLevel == 0 || !fMask)
        return;
    size_t size = static_cast<size_t>(fTarget.width) * static_cast<size_t>(fTarget.height);
    uint8_t* plane = fMask.get();
    if (fMaskLevel == 1) {
        std::memset(plane, 0, size);
        return;
    }
    for (size_t index = 0; index < size; index++)
        plane[index] &= fMaskClearBits;
}

void QV_Graphics::BeginPicking(const QV_Point& point, int32_t radius)
{
    if (!fTarget.Contains(point.x, point.y)) {
        // A negative x tells Pick that there is nothing to compare.
        fPickPoint = QV_Point(-1, -1);
        return;
    }
    fPickPoint = point;
    // Widened to 64 bits so that a huge radius cannot overflow. With x = 2 and radius 3, the
    // columns run from 0 to 5.
    int64_t reach = std::max(radius, 0);
    int32_t right = fTarget.width - 1;
    int32_t bottom = fTarget.height - 1;
    fPickRect = QV_Rect(static_cast<int32_t>(std::max<int64_t>(point.x - reach, 0)),
                        static_cast<int32_t>(std::max<int64_t>(point.y - reach, 0)),
                        static_cast<int32_t>(std::min<int64_t>(point.x + reach, right)),
                        static_cast<int32_t>(std::min<int64_t>(point.y + reach, bottom)));
    if (fTarget.bytesPerPixel != 3)
        fPickPixel = ReadPixel(fTarget.PixelAt(fPickRect.left, fPickRect.top), fTarget.bytesPerPixel);
}

bool QV_Graphics::Pick()
{
    if (fPickPoint.x < 0 || !HasTarget())
        return false;
    int32_t bytesPerPixel = fTarget.bytesPerPixel;
    if (bytesPerPixel == 3)
        return false;
    // The target may have changed since BeginPicking; never walk outside the one we have now.
    QV_Rect window = fPickRect;
    if (!window.Intersect(QV_Rect(0, 0, fTarget.width - 1, fTarget.height - 1)))
        return false;
    // At 32 bits alpha does not count, but the restore puts all four bytes back.
    uint32_t compareBits = (bytesPerPixel == 4) ? 0x00FFFFFFu : 0xFFFFFFFFu;
    bool hit = false;
    for (int32_t y = window.top; y <= window.bottom; y++) {
        uint8_t* pixel = fTarget.PixelAt(window.left, y);
        for (int32_t x = window.left; x <= window.right; x++, pixel += bytesPerPixel) {
            // The scan continues after a hit so that every differing pixel is restored. One that
            // differs only in alpha is neither counted nor rewritten.
            if (((ReadPixel(pixel, bytesPerPixel) ^ fPickPixel) & compareBits) != 0) {
                hit = true;
                WritePixel(pixel, bytesPerPixel, fPickPixel);
            }
        }
    }
    return hit;
}

bool QV_Graphics::IsFullWhite(const QV_Point& point) const
{
    if (!fTarget.Contains(point.x, point.y))
        return false;
    rgb_color color = GetImagePixel(fTarget, point.x, point.y);
    // 15- and 16-bit channels lose their low bits; white has them all set.
    if (fTarget.depth == 15 || fTarget.depth == 16) {
        // For example, 248 | 7 is 255.
        color.r |= 7;
        color.g |= 7;
        color.b |= 7;
    }
    return color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;
}
