// Every reader fed hostile files: truncated, absurd sizes, lengths past the end, broken LZW
// data, odd Photoshop channels; and fuzz-style corruptions of every fixture. Each ends with a
// result code, never a crash, a hang or an access out of bounds.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Damages good image files, or builds bad ones from nothing, and loads them to see that each ends
// with an accepted result code. The Put helpers overwrite header fields in the byte order of the
// format, and the size setters build on them. One test walks a table of single faults with exact
// codes, two look at particular JPEG and Photoshop cases, and the last runs bulk corruptions of
// many fixtures. Damaged bytes pass through a temporary file, because the loader takes a path. The
// Put helpers do not check offsets, so the field must lie inside the vector.
void PutLE32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Only the low 16 bits of value are stored, low byte first: 65535 becomes FF FF.
void PutLE16(Bytes& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// High byte first, as PNG and Photoshop files store numbers; the shifts run 24, 16, 8, 0.
void PutBE32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// High byte first, keeping the low 16 bits: 300 becomes 01 2C, and 0xFFFD is -3 when read as a
// signed number.
void PutBE16(Bytes& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

// Gives the JPEG's frame header (the first SOF0 or SOF2 marker) another size.
void SetJpegSize(Bytes& bytes, uint16_t width, uint16_t height)
{
    // Searches for the marker bytes without parsing segments. The bound keeps the last byte
    // written, i + 8, inside the file; when no marker is found the bytes stay as they were.
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // Two marker bytes, two length bytes and one precision byte come first, and the height
            // is stored before the width.
            PutBE16(bytes, i + 5, height);
            PutBE16(bytes, i + 7, width);
            return;
        }
    }
}

// Rewrites the PNG's header chunk with another size and its CRC made right again.
void SetPngSize(Bytes& bytes, uint32_t width, uint32_t height)
{
    PutBE32(bytes, 16, width);
    PutBE32(bytes, 20, height);
    // The checksum covers the 4-byte chunk type and 13 data bytes, 17 from offset 12, so it has to
    // be computed after both sizes are written. With a stale checksum the file would be refused
    // for that and the size would go untested.
    PutBE32(bytes, 29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));
}

// A 5 x 10 GIF (global table of 4 entries, minimum code size 2) with the given LZW codes.
Bytes GifWithCodes(uint16_t width, uint16_t height, const std::vector<std::pair<int, int>>& codes)
{
    // The screen stays 5 x 10 whatever the arguments say; width and height go into the picture's
    // own descriptor below. The low bits of 0x81 announce the table of four entries.
    Bytes out = { 'G', 'I', 'F', '8', '9', 'a', 5, 0, 10, 0, 0x81, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(i * 60));
        out.push_back(uint8_t(255 - i * 60));
        out.push_back(7);
    }
    out.push_back(',');
    const uint8_t descriptor[9] = { 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                                    uint8_t(height >> 8), 0 };
    out.insert(out.end(), descriptor, descriptor + 9);
    // With a minimum code size of 2, code 4 clears the table, code 5 ends the data, and codes
    // start at 3 bits.
    out.push_back(2);
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, size] : codes) {
        // Codes are packed from the lowest bit up. For (4, 3), (1, 3), (6, 3) the value grows to
        // 4, 12 and 396 with 9 bits held; the byte 0x8C goes out and one bit, a 1, stays. At most
        // 7 bits wait here, so a 12-bit code always fits in 32 bits.
        bits |= uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // The last partial byte is stored with zeros in its unused high bits.
    if (count > 0)
        data.push_back(uint8_t(bits));
    // A sub-block's length is a single byte, so the data is split into pieces of at most 255. The
    // zero byte after the loop marks the end of the sub-blocks.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t block = std::min<size_t>(255, data.size() - i);
        out.push_back(uint8_t(block));
        out.insert(out.end(), data.begin() + i, data.begin() + i + block);
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

// Codes that each name the next free code: every string is one longer than the one before.
std::vector<std::pair<int, int>> GrowingChainCodes()
{
    // A clear code and then the one-pixel string 1. Code 5 is the end code, so the first free code
    // is 6.
    std::vector<std::pair<int, int>> codes = { { 4, 3 }, { 1, 3 } };
    int next = 6, size = 3;
    for (int i = 0; i < 4200; ++i) {
        // Code 6 stands for 2 pixels, 7 for 3, and so on. The lengths 1 + 2 + ... + 2828 add up to
        // 4,000,206, so the 4000 x 1000 picture of the table below is full before the codes run
        // out. From 4096 on, the highest 12-bit code is repeated.
        codes.push_back({ std::min(next, 4095), size });
        if (next < 4096) {
            next++;
            // The width grows once the next code no longer fits: after 7 is written next is 8, so
            // 8 goes out in 4 bits. It stops at 12, the widest code GIF allows.
            if (next >= (1 << size) && size < 12)
                size++;
        }
    }
    return codes;
}

// Codes far past the next free code, clear codes, end codes and noise.
std::vector<std::pair<int, int>> GarbageCodes()
{
    std::vector<std::pair<int, int>> codes = { { 4, 3 } };
    // The fixed seed gives the same codes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // These are written 12 bits wide from the start, while a reader begins at 3 bits after the
    // clear code, so it cuts the stream at other places than the ones written here.
    for (int i = 0; i < 3000; ++i)
        codes.push_back({ static_cast<int>(random() % 4096), 12 });
    return codes;
}

// One damaged file and the exact code its load must return. A null fixture means that change
// receives an empty vector and builds the whole file itself.
struct HostileCase {
    const char* what;
    const char* fixture;
    const char* loadAs;  // the name the file is loaded under
    std::function<void(Bytes&)> change;
    int result;
};

// The expected code depends on where a reader notices the fault, so it has to be kept per case.
// Some damage still gives 0, such as random LZW codes or a Photoshop channel length past the end.
// In the row overflow case, 0x55555556 pixels of 3 bytes make 0x100000002, which would wrap to 2
// in 32 bits and look like a tiny row.
const HostileCase kHostileCases[] = {
    { "BMP cut inside the header", "rgb24_3x2.bmp", "x.bmp", [](Bytes& b) { b.resize(20); }, -6 },
    { "BMP cut inside the pixels", "rgb24_3x2.bmp", "x.bmp", [](Bytes& b) { b.resize(70); }, -6 },
    { "BMP of 2^31 - 1 square", "rgb24_3x2.bmp", "x.bmp",
      [](Bytes& b) { PutLE32(b, 18, 0x7FFFFFFF); PutLE32(b, 22, 0x7FFFFFFF); }, -6 },
    { "BMP whose row bytes overflow 32 bits", "rgb24_3x2.bmp", "x.bmp",
      [](Bytes& b) { PutLE32(b, 18, 0x55555556); PutLE32(b, 22, 1); }, -6 },
    { "BMP of zero width", "rgb24_3x2.bmp", "x.bmp", [](Bytes& b) { PutLE32(b, 18, 0); }, -6 },
    { "BMP pixel data past the end", "rgb24_3x2.bmp", "x.bmp", [](Bytes& b) { PutLE32(b, 10, 0x7FFFFFF0); }, -6 },
    { "BMP colour map cut short", "palette8_4x3.bmp", "x.bmp", [](Bytes& b) { b.resize(300); }, -6 },
    { "BMP info size past the end", "rgb24_3x2.bmp", "x.bmp", [](Bytes& b) { b.resize(30); }, -6 },

    { "GIF cut inside the screen descriptor", "interlaced_transparent.gif", "x.gif",
      [](Bytes& b) { b.resize(9); }, -6 },
    { "GIF cut before its picture", "interlaced_transparent.gif", "x.gif", [](Bytes& b) { b.resize(30); }, -6 },
    { "GIF of 65535 x 65535", "interlaced_transparent.gif", "x.gif",
      [](Bytes& b) { PutLE16(b, 38, 65535); PutLE16(b, 40, 65535); }, -6 },
    { "GIF of zero height", "interlaced_transparent.gif", "x.gif", [](Bytes& b) { PutLE16(b, 40, 0); }, -6 },
    { "GIF cut inside its data", "codes_grow.gif", "x.gif", [](Bytes& b) { b.resize(2000); }, -5 },
    { "GIF whose LZW strings grow by one each code", nullptr, "x.gif",
      [](Bytes& b) { b = GifWithCodes(4000, 1000, GrowingChainCodes()); }, 0 },
    { "GIF of random LZW codes", nullptr, "x.gif", [](Bytes& b) { b = GifWithCodes(300, 40, GarbageCodes()); }, 0 },
    { "GIF of nothing but clear codes", nullptr, "x.gif",
      [](Bytes& b) { b = GifWithCodes(5, 10, std::vector<std::pair<int, int>>(500, { 4, 3 })); }, 0 },

    { "Targa cut inside the header", "rgb24_raw_bottomup.tga", "x.tga", [](Bytes& b) { b.resize(10); }, -6 },
    { "Targa raw pixels past the end", "rgb24_raw_bottomup.tga", "x.tga", [](Bytes& b) { b.resize(40); }, -6 },
    { "Targa run-length packets past the end", "rgb24_rle_topfirst.tga", "x.tga", [](Bytes& b) { b.resize(30); }, -5 },
    { "Targa run-length bottom-up cut short", "rgb24_rle_bottomup.tga", "x.tga", [](Bytes& b) { b.resize(40); }, -5 },
    { "Targa of 65535 x 65535", "rgb24_raw_bottomup.tga", "x.tga",
      [](Bytes& b) { PutLE16(b, 12, 65535); PutLE16(b, 14, 65535); }, -6 },
    { "Targa of zero height", "rgb24_raw_bottomup.tga", "x.tga", [](Bytes& b) { PutLE16(b, 14, 0); }, -6 },
    { "Targa id field past the end", "rgb24_raw_bottomup.tga", "x.tga", [](Bytes& b) { b[0] = 255; }, -6 },
    { "Targa colour map past the end", "mapped8_topfirst.tga", "x.tga", [](Bytes& b) { b.resize(25); }, -6 },

    { "PNG cut inside the header", "rgba_plain.png", "x.png", [](Bytes& b) { b.resize(20); }, -6 },
    { "PNG cut inside the data", "rgba_interlaced.png", "x.png", [](Bytes& b) { b.resize(b.size() / 2); }, -5 },
    { "PNG of 2^31 - 1 square", "rgba_plain.png", "x.png",
      [](Bytes& b) { SetPngSize(b, 0x7FFFFFFF, 0x7FFFFFFF); }, -6 },
    { "PNG of 100000 x 100000", "rgba_plain.png", "x.png", [](Bytes& b) { SetPngSize(b, 100000, 100000); }, -6 },
    { "PNG of zero width", "rgba_plain.png", "x.png", [](Bytes& b) { SetPngSize(b, 0, 9); }, -6 },
    { "PNG larger than its data", "rgba_plain.png", "x.png", [](Bytes& b) { SetPngSize(b, 11, 900); }, -5 },
    { "PNG with a broken header checksum", "rgba_plain.png", "x.png", [](Bytes& b) { b[29] ^= 1; }, -6 },

    { "JPEG cut inside the header", "rgb_16x8.jpg", "x.jpg", [](Bytes& b) { b.resize(100); }, -6 },
    { "JPEG cut inside the data", "gradient_1000x300.jpg", "x.jpg", [](Bytes& b) { b.resize(5000); }, -5 },
    { "Progressive JPEG cut inside its scans", "rgb_progressive_16x8.jpg", "x.jpg",
      [](Bytes& b) { b.resize(b.size() - 60); }, -6 },
    { "JPEG of 65500 x 65500", "rgb_16x8.jpg", "x.jpg", [](Bytes& b) { SetJpegSize(b, 65500, 65500); }, -6 },
    { "JPEG that is empty", "rgb_16x8.jpg", "x.jpg", [](Bytes& b) { b.clear(); }, -6 },

    { "Photoshop file cut inside the header", "layers.psd", "x.psd*0*", [](Bytes& b) { b.resize(20); }, -5 },
    { "Photoshop file cut inside the layer records", "layers.psd", "x.psd*0*", [](Bytes& b) { b.resize(120); }, -5 },
    { "Photoshop file cut inside the channel data", "layers.psd", "x.psd*1*", [](Bytes& b) { b.resize(480); }, -5 },
    { "Photoshop file claiming 30000 layers", "layers.psd", "x.psd*0*", [](Bytes& b) { PutBE16(b, 58, 30000); }, -5 },
    { "Photoshop file claiming 300 layers", "layers.psd", "x.psd*299*", [](Bytes& b) { PutBE16(b, 58, 300); }, -5 },
    { "Photoshop layer of 2^31 - 1 square", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 68, 0x7FFFFFFF); PutBE32(b, 72, 0x7FFFFFFF); }, -5 },
    { "Photoshop layer whose right lies left of its left", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 72, 0x80000000); }, -5 },
    { "Photoshop channel length past the end", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 80, 0xFFFFFFF0); }, 0 },
    { "Photoshop resources longer than the file", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 30, 0x7FFFFFFF); }, -5 },
    { "Photoshop layer section running past the end", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 50, 0xFFFFFFFF); }, 0 },
    { "Photoshop extra data longer than the file", "layers.psd", "x.psd*0*",
      [](Bytes& b) { PutBE32(b, 108, 0x7FFFFFFF); }, -5 },
};

class HostileImages : public test::ImageFileTest {
protected:
    // The name may carry a layer, as in x.psd*0*. The file is written under the part before the
    // first star, and the full name is what gets loaded. Without a star, find returns npos and
    // substr keeps the whole name.
    int LoadBytes(const Bytes& bytes, const std::string& name)
    {
        const std::string file = name.substr(0, name.find('*'));
        test::WriteBytes(fFolder.Join(file), bytes);
        return Load(fFolder.Join(name));
    }

    test::TempFolder fFolder;
};

TEST_F(HostileImages, EndEachWithItsFailureCode)
{
    for (const HostileCase& c : kHostileCases) {
        Bytes bytes;
        if (c.fixture)
            bytes = test::ReadBytes(test::ImageFixture(c.fixture));
        c.change(bytes);
        const int result = LoadBytes(bytes, c.loadAs);
        EXPECT_EQ(c.result, result) << c.what;
        // A success must leave a picture with a real width, and a failure must leave width -1, so
        // no half-read image remains.
        if (result == 0) {
            EXPECT_GT(fImage.Width(), 0) << c.what;
        } else {
            EXPECT_EQ(-1, fImage.Width()) << c.what;
        }
        // Emptied between cases so that the width checked next does not come from an earlier
        // picture.
        fImage.Free();
    }
}

TEST_F(HostileImages, AProgressiveJpegTooLargeToHoldIsRefusedEvenWhenReducedWhileDecoding)
{
    // At an eighth the output would be small, but a progressive file keeps all its coefficients.
    Bytes bytes = test::ReadBytes(test::ImageFixture("rgb_progressive_16x8.jpg"));
    // 65000 x 65000 is about 4.2 billion pixels, while the limit of 100 passed to Load would allow
    // decoding at a reduced scale.
    SetJpegSize(bytes, 65000, 65000);
    test::WriteBytes(fFolder.Join("x.jpg"), bytes);
    EXPECT_EQ(-6, Load(fFolder.Join("x.jpg"), 100));
}

TEST_F(HostileImages, PhotoshopChannelIdsOutsideTheColoursAreSteppedOver)
{
    // Layer 0's three channel ids become 7, -3 and 1000: none has a target, so the layer reads as
    // solid black and the layers after it keep their own data.
    Bytes bytes = test::ReadBytes(test::ImageFixture("layers.psd"));
    // A channel entry is a 2-byte id and a 4-byte length, so the ids sit 6 bytes apart. The
    // lengths are left alone, because they tell the reader how much data to step over.
    PutBE16(bytes, 78, 7);
    PutBE16(bytes, 84, 0xFFFD);
    PutBE16(bytes, 90, 1000);
    ASSERT_EQ(0, LoadBytes(bytes, "x.psd*0*"));
    for (const test::Pixel& pixel : test::PictureOf(fImage).pixels)
        ASSERT_EQ(test::Bgra(0, 0, 0, 255), pixel);
    // Layer 1 lies behind the skipped channels, so a wrong step would show up in its first pixel.
    ASSERT_EQ(0, LoadBytes(bytes, "x.psd*1*"));
    EXPECT_EQ(test::Bgra(50, 7, 100, 128), test::PictureOf(fImage).At(0, 0));
}

// Corruptions of one file: every cut, each of the first bytes set to telling values, and
// random changes from a fixed seed.
std::vector<Bytes> Corruptions(const Bytes& original)
{
    std::vector<Bytes> out;
    // Short files are cut at every length, longer ones at 400 evenly spread lengths. A 78-byte
    // file gives lengths 0 to 77, and an 800-byte file gives 0, 2, 4 up to 798.
    const size_t cuts = std::min<size_t>(original.size(), 400);
    for (size_t i = 0; i < cuts; ++i)
        out.emplace_back(original.begin(), original.begin() + i * original.size() / cuts);
    // Four copies for each of the first 96 offsets at most. The last value flips the lowest bit,
    // which turns a count or length into its neighbour. A copy may equal the original where the
    // byte already had the value.
    for (size_t offset = 0; offset < std::min<size_t>(original.size(), 96); ++offset) {
        for (uint8_t value : { uint8_t(0), uint8_t(0xFF), uint8_t(0x80), uint8_t(original[offset] ^ 1) }) {
            Bytes bytes = original;
            bytes[offset] = value;
            out.push_back(bytes);
        }
    }
    // Seeding with the file size makes the changes the same on every run for a given fixture. The
    // original must not be empty, since offsets are taken modulo its size.
    std::mt19937 random(static_cast<uint32_t>(original.size()));
    for (int i = 0; i < 300; ++i) {
        Bytes bytes = original;
        // One to four writes, which may hit the same offset twice. A fixture of 400 bytes or more
        // yields 400 + 384 + 300 = 1084 variants.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        out.push_back(bytes);
    }
    return out;
}

TEST_F(HostileImages, CorruptedFixturesNeverBreakAReader)
{
    const char* fixtures[] = {
        "rgb24_3x2.bmp",        "palette8_4x3.bmp",       "palette8_os2.bmp",        "interlaced_transparent.gif",
        "codes_grow.gif",       "local_table_transparent.gif", "rgb24_rle_bottomup.tga", "rgb24_rle_topfirst.tga",
        "rgb15_topfirst.tga",   "mapped8_topfirst.tga",   "grey_rle_bottomup.tga",   "palette_trns.png",
        "rgba_interlaced.png",  "grey4.png",              "rgb16.png",               "rgb_16x8.jpg",
        "rgb_progressive_16x8.jpg", "cmyk_16x16.jpg",     "layers.psd",              "indexed.psd",
    };
    for (const char* fixture : fixtures) {
        const std::string name = fixture;
        const bool photoshop = name.find(".psd") != std::string::npos;
        const std::string extension = name.substr(name.rfind('.'));
        for (const Bytes& bytes : Corruptions(test::ReadBytes(test::ImageFixture(fixture)))) {
            // Photoshop files are loaded once for each of layers 0 to 2, since a layer is chosen
            // by name and each takes another path through the file. Other types need one load.
            for (int layer = 0; layer < (photoshop ? 3 : 1); ++layer) {
                const std::string loadAs = photoshop ? "f.psd*" + std::to_string(layer) + "*" : "f" + extension;
                const int result = LoadBytes(bytes, loadAs);
                // The exact code cannot be foretold for random damage, so the codes a reader may
                // give are all accepted. -7 and -8 would fail here, as they stand for a failed
                // save and an unknown type.
                ASSERT_TRUE(result == 0 || result == -1 || result == -5 || result == -6) << fixture << ": " << result;
                if (result == 0) {
                    ASSERT_GT(fImage.Width(), 0) << fixture;
                }
            }
        }
    }
}

}  // namespace
