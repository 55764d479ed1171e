// Byte and bit writer for the SWF file format.
#include "platform/swf/swf_bitwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 16.16 fixed point, held inside 31 bits so that any field width up to 31 can carry it.
int32_t ToFixed16(double value)
{
    // A NaN must not reach the integer cast, whose result would be undefined.
    double scaled = std::round(SwfFinite(value, 0.0) * 65536.0);
    // The limit is 2^30 - 1, which needs 31 signed bits, the largest width a 5-bit field can
    // state.
    scaled = std::min(std::max(scaled, -1073741823.0), 1073741823.0);
    return static_cast<int32_t>(scaled);
}

} // namespace

// The scale multiplies both terms of its own axis, which is what puts it before the rotation. With
// scale 1 and 90 degrees, skew0 is -1 and skew1 is 1, so the point (1, 0) goes to (0, -1), upwards
// on screen.
SwfMatrix SwfMatrix::Compose(double scaleX, double scaleY, double degrees, int32_t x, int32_t y)
{
    double radians = SwfFinite(degrees, 0.0) * 3.14159265358979323846 / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    SwfMatrix m;
    m.fScaleX = scaleX * c;
    m.fRotateSkew0 = -scaleX * s;
    m.fRotateSkew1 = scaleY * s;
    m.fScaleY = scaleY * c;
    m.fTranslateX = x;
    m.fTranslateY = y;
    return m;
}

double SwfFinite(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// There are 20 twips to a pixel: 1.23 gives 24.6 and becomes 25, and -0.025 gives -0.5 and becomes
// -1. Infinities turn into 0 rather than the limit, and the clamp comes before the cast so that
// the value fits.
int32_t SwfPixelsToTwips(double pixels)
{
    double twips = SwfFinite(pixels, 0.0) * 20.0;
    twips = twips < 0 ? std::ceil(twips - 0.5) : std::floor(twips + 0.5);
    twips = std::min(std::max(twips, -static_cast<double>(kSwfMaxTwips)), static_cast<double>(kSwfMaxTwips));
    return static_cast<int32_t>(twips);
}

// Byte values start on a byte boundary, so pending bits are completed first; only the low 8 bits
// are kept.
void SwfBitWriter::UI8(uint32_t value)
{
    Align();
    fData.push_back(static_cast<uint8_t>(value));
}

void SwfBitWriter::UI16(uint32_t value)
{
    UI8(value & 0xFF);
    UI8((value >> 8) & 0xFF);
}

void SwfBitWriter::SI16(int32_t value)
{
    UI16(static_cast<uint32_t>(value) & 0xFFFF);
}

void SwfBitWriter::UI32(uint32_t value)
{
    UI16(value & 0xFFFF);
    UI16(value >> 16);
}

void SwfBitWriter::Bytes(const uint8_t* bytes, std::size_t count)
{
    Align();
    if (bytes && count)
        fData.insert(fData.end(), bytes, bytes + count);
}

// A null text is written as an empty one, just the zero byte.
void SwfBitWriter::String(const char* text)
{
    if (text)
        Bytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    UI8(0);
}

// fBitBuffer collects fBitCount pending bits and is flushed at eight. Writing 5 in 3 bits and then
// aligning gives 10100000, or 0xA0. A width of 0 writes nothing.
void SwfBitWriter::UBits(uint32_t value, int bits)
{
    for (int bit = bits - 1; bit >= 0; bit--) {
        fBitBuffer = (fBitBuffer << 1) | ((value >> bit) & 1u);
        if (++fBitCount == 8) {
            fData.push_back(static_cast<uint8_t>(fBitBuffer));
            fBitBuffer = 0;
            fBitCount = 0;
        }
    }
}

// Stores the low bits of the two's complement form; bits must be at least SignedBits(value), or a
// reader would extend the wrong sign.
void SwfBitWriter::SBits(int32_t value, int bits)
{
    UBits(static_cast<uint32_t>(value), bits);
}

void SwfBitWriter::Align()
{
    if (fBitCount > 0)
        UBits(0, 8 - fBitCount);
}

// Inverting a negative value gives the bits that differ from its sign, and one more holds the
// sign: 5 needs 4 bits, -8 becomes 7 and needs 4, -1 becomes 0 and needs 1.
int SwfBitWriter::SignedBits(int32_t value)
{
    uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return UnsignedBits(magnitude) + 1;
}

int SwfBitWriter::UnsignedBits(uint32_t value)
{
    int bits = 0;
    while (value) {
        bits++;
        value >>= 1;
    }
    return bits;
}

void SwfBitWriter::Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
    // All four share one width, which must fit in 5 bits. For 0, 11000, 0, 8000 it is 15, so the
    // record takes 5 + 4 * 15 = 65 bits, padded to 9 bytes.
    int bits = std::max({ SignedBits(xMin), SignedBits(xMax), SignedBits(yMin), SignedBits(yMax) });
    UBits(bits, 5);
    SBits(xMin, bits);
    SBits(xMax, bits);
    SBits(yMin, bits);
    SBits(yMax, bits);
    Align();
}

void SwfBitWriter::Matrix(const SwfMatrix& matrix)
{
    int32_t scaleX = ToFixed16(matrix.fScaleX);
    int32_t scaleY = ToFixed16(matrix.fScaleY);
    int32_t skew0 = ToFixed16(matrix.fRotateSkew0);
    int32_t skew1 = ToFixed16(matrix.fRotateSkew1);
    // 65536 is 1.0. Comparing after rounding also leaves out scales too close to 1 to be told
    // apart in the format.
    bool hasScale = scaleX != 65536 || scaleY != 65536;
    UBits(hasScale, 1);
    if (hasScale) {
        int bits = std::max(SignedBits(scaleX), SignedBits(scaleY));
        UBits(bits, 5);
        SBits(scaleX, bits);
        SBits(scaleY, bits);
    }
    bool hasRotate = skew0 != 0 || skew1 != 0;
    UBits(hasRotate, 1);
    if (hasRotate) {
        int bits = std::max(SignedBits(skew0), SignedBits(skew1));
        UBits(bits, 5);
        SBits(skew0, bits);
        SBits(skew1, bits);
    }
    // Without a move the width stays 0 and the two fields vanish; an identity matrix is then 7
    // zero bits, padded to one byte.
    int bits = 0;
    if (matrix.fTranslateX != 0 || matrix.fTranslateY != 0)
        bits = std::max(SignedBits(matrix.fTranslateX), SignedBits(matrix.fTranslateY));
    UBits(bits, 5);
    SBits(matrix.fTranslateX, bits);
    SBits(matrix.fTranslateY, bits);
    Align();
}

void SwfBitWriter::ColorTransform(const float multipliers[4])
{
    // 8.8 fixed point in at most 15 bits (the width field has 4 bits).
    int32_t terms[4];
    int bits = 1;
    for (int i = 0; i < 4; i++) {
        double value = std::round(SwfFinite(multipliers[i], 1.0) * 256.0);
        // These bounds are the 15-bit signed range, so multipliers end just below 64. A multiplier
        // of 1.0 is 256 and needs 10 bits.
        terms[i] = static_cast<int32_t>(std::min(std::max(value, -16384.0), 16383.0));
        bits = std::max(bits, SignedBits(terms[i]));
    }
    UBits(0, 1); // no added terms
    UBits(1, 1);
    UBits(bits, 4);
    for (int32_t term : terms)
        SBits(term, bits);
    Align();
}

// Aligns first so that a last, partly filled byte is not lost.
std::vector<uint8_t>& SwfBitWriter::Data()
{
    Align();
    return fData;
}

// The header packs the code above a 6-bit length. Code 26 with a 10-byte body gives 0x068A, stored
// as 8A 06; a length of 63 there announces a 32-bit length after it.
void SwfAppendTag(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& body, bool longHeader)
{
    std::size_t length = body.size();
    if (length < 63 && !longHeader) {
        uint32_t header = (static_cast<uint32_t>(code) << 6) | static_cast<uint32_t>(length);
        out.push_back(header & 0xFF);
        out.push_back(header >> 8);
    } else {
        uint32_t header = (static_cast<uint32_t>(code) << 6) | 0x3F;
        out.push_back(header & 0xFF);
        out.push_back(header >> 8);
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
}
