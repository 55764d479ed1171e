// An image whose rows are stored bottom-up, the form a window presents to the screen in one copy.
#pragma once

#include "framework/graphics/images/qv_baseimage.h"

class QV_BlitTarget;

// The buffer is fSectionWidth pixels wide (the requested width raised to a multiple of 4) and
// stored bottom-up: the descriptor's pixels is the top row, the last one in memory, and its
// rowBytes is negative. Width() is the requested width. fStorage stays null; the section is
// this class's own block.
class QV_PlatformImage : public QV_BaseImage {
public:
    QV_PlatformImage() = default;
    ~QV_PlatformImage() override;

    // 0 success, -3 bad size or depth, -5 when the section cannot be made.
    int Allocate(int width, int height, int depth) override;
    // Safe to call any number of times.
    void Free() override;

    // Copies the whole image unchanged with its top-left corner at (x, y) of the target;
    // nothing while the image has no pixels or without a target.
    void Blit(QV_BlitTarget* target, int32_t x, int32_t y) const;

    // Width in pixels of the stored rows; 0 while empty.
    int32_t SectionWidth() const { return fSectionWidth; }
    // First byte of the section (its bottom row); null while empty.
    const uint8_t* SectionBits() const { return fSection; }

private:
    uint8_t* fSection = nullptr;
    int32_t fSectionWidth = 0;
};
