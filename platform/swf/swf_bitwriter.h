// Byte and bit writer for the SWF file format: little-endian numbers, bit fields and the
// records the format packs into bits (rectangles, matrices, colour transforms), and tag headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A transform in the format's terms: x' = fScaleX·x + fRotateSkew1·y + fTranslateX,
// y' = fRotateSkew0·x + fScaleY·y + fTranslateY, translations in twips.
struct SwfMatrix {
    double fScaleX = 1.0;
    double fRotateSkew0 = 0.0;
    double fRotateSkew1 = 0.0;
    double fScaleY = 1.0;
    int32_t fTranslateX = 0;
    int32_t fTranslateY = 0;

    // Scales, then rotates by degrees counter-clockwise as seen on screen (y points down),
    // then moves by the translation.
    static SwfMatrix Compose(double scaleX, double scaleY, double degrees, int32_t x, int32_t y);
};

class SwfBitWriter {
public:
    void UI8(uint32_t value);
    void UI16(uint32_t value);
    void SI16(int32_t value);
    void UI32(uint32_t value);
    void Bytes(const uint8_t* bytes, std::size_t count);
    // A text ended by a zero byte.
    void String(const char* text);

    // Bit fields, most significant bit first; Align completes the byte under way with zeros.
    void UBits(uint32_t value, int bits);
    void SBits(int32_t value, int bits);
    void Align();

    // The bits a signed field needs for value (at least 1), and an unsigned one (0 for 0).
    static int SignedBits(int32_t value);
    static int UnsignedBits(uint32_t value);

    void Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
    void Matrix(const SwfMatrix& matrix);
    // Colour multipliers (1.0 keeps a channel) with alpha, no added terms.
    void ColorTransform(const float multipliers[4]);

    std::vector<uint8_t>& Data();

private:
    std::vector<uint8_t> fData;
    uint32_t fBitBuffer = 0;
    int fBitCount = 0;
};

// Appends a tag: a short header for bodies under 63 bytes unless longHeader is set; some
// players insist on the long form for bitmap and sound tags.
void SwfAppendTag(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& body, bool longHeader = false);

// Tag codes this writer produces.
enum SwfTagCode {
    SWF_TAG_END = 0,
    SWF_TAG_SHOW_FRAME = 1,
    SWF_TAG_SET_BACKGROUND_COLOR = 9,
    SWF_TAG_SOUND_STREAM_BLOCK = 19,
    SWF_TAG_DEFINE_BITS_JPEG2 = 21,
    SWF_TAG_PLACE_OBJECT2 = 26,
    SWF_TAG_REMOVE_OBJECT2 = 28,
    SWF_TAG_DEFINE_SHAPE3 = 32,
    SWF_TAG_DEFINE_BITS_LOSSLESS2 = 36,
    SWF_TAG_DEFINE_SPRITE = 39,
    SWF_TAG_FRAME_LABEL = 43,
    SWF_TAG_SOUND_STREAM_HEAD2 = 45,
    SWF_TAG_FILE_ATTRIBUTES = 69,
    SWF_TAG_DEFINE_SHAPE4 = 83,
};

// Pixels as floats to twips, rounded half away from zero; values that are not numbers become
// 0 and far values are held at ±kSwfMaxTwips so that every record stays encodable.
constexpr int32_t kSwfMaxTwips = 1 << 24;
int32_t SwfPixelsToTwips(double pixels);
// A number that is not finite becomes fallback.
double SwfFinite(double value, double fallback);
