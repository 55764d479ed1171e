// QV_Font: a built-in bitmap font or a FreeType face that measures text and draws it in one colour.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/application/qv_locker.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"

struct FT_FaceRec_;

// Values of QV_Font::Kind.
enum {
    FONT_KIND_NONE = 0,
    FONT_KIND_BITMAP = 1,
    FONT_KIND_FREETYPE = 2
};

// A coverage bitmap for QV_Font::DrawGlyph: rows from the top, pitch bytes apart (negative for
// bitmaps stored bottom row first, with bits still pointing at the top row). One-bit bitmaps
// keep their leftmost pixel in the top bit of each byte.
struct QV_GlyphBitmap {
    const uint8_t* bits;
    int32_t width;
    int32_t rows;
    int32_t pitch;
};

// Texts are UTF-8 and cut to 4095 bytes. A bitmap font measures and draws byte by byte (a
// UTF-8 sequence shows as the glyphs of its bytes) and needs no lock; a FreeType face works in
// code points and holds the font's lock from its first use of the face to its last.
class QV_Font {
public:
    static constexpr int32_t kMaxTextBytes = 4095;

    // A bitmap font over the built-in data of that number; any number but 0 .. 5 gives font 0.
    static QV_Font* CreateBuiltin(int32_t number);
    // Opens a face of a font file (the index picks one face of a collection) at 12 pixels; null
    // when FreeType is not started or the face does not open.
    static QV_Font* OpenTrueType(const char* path, int32_t faceIndex);

    ~QV_Font();
    QV_Font(const QV_Font&) = delete;
    QV_Font& operator=(const QV_Font&) = delete;

    int32_t Kind() const { return fKind; }

    // FreeType faces only: a nominal size at 96 dots per inch (at least 1 point), or a pixel
    // size kept to 1 .. 65535.
    void SetCharSize(int32_t points);
    void SetPixelSize(int32_t pixels);

    int32_t TextWidth(const char* text);
    int32_t Ascent();
    int32_t LineHeight();
    // "Bitmap Font", the family and style names of a face, or "<Unknown Font>".
    QV_String FontName();

    // Draws the text with the pen starting at x on the baseline y.
    void DrawText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x, int32_t baselineY);
    // Blends one glyph's coverage into an image of 32, 16, 15 or 8 bits; top-left at (left, top).
    static void DrawGlyph(int32_t top, const rgb_color& color, const QV_GlyphBitmap& glyph,
                          const QV_PixelBuffer& image, int32_t left, bool oneBit);

    // The face of a FreeType font (null for others), for callers that read outlines; they hold
    // the lock while they use it.
    FT_FaceRec_* Face() const { return fFace; }
    void Lock() { fLock.Lock(); }
    void Unlock() { fLock.Unlock(); }

private:
    QV_Font();

    int32_t VerticalMetric(int32_t bitmapValue, bool ascender);
    int32_t BitmapTextWidth(const char* text) const;
    int32_t FaceTextWidth(const char* text);
    void DrawBitmapText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x,
                        int32_t baselineY) const;
    void DrawFaceText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x,
                      int32_t baselineY);

    int32_t fKind;
    int32_t fStripWidth;
    int32_t fLineHeight;
    int32_t fAscent;
    int32_t fStripOffsets[256];
    int32_t fGlyphWidths[256];
    int32_t fAdvances[256];
    int32_t fXOffsets[256];
    const uint8_t* fStrip;
    FT_FaceRec_* fFace;
    QV_Locker fLock;
    // FreeType faces: advances and kerning per size, and the code points of the text being
    // measured; both used under the lock.
    std::unique_ptr<QV_GlyphAdvanceCache> fMeasures;
    std::vector<char32_t> fCodePoints;
};
