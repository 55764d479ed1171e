// Bitmaps: baseline JPEG files are checked marker by marker and embedded unchanged; other
// JPEG files (progressive ones, which older players do not show) are decoded with libjpeg,
// and PNG files with libpng, into premultiplied ARGB for DefineBitsLossless2.
#include "platform/swf/swf_bitmap.h"

#include "platform/swf/swf_bitwriter.h"
#include "platform/swf/swf_filereader.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Turns a JPEG or PNG file into a shared SwfBitmapData record that can write its own definition
// tag. Both loaders read the whole file first; a JPEG is then walked by SwfParseJpeg, which
// decides between embedding the bytes and decoding them, while a PNG is decoded in every case.
// Decoded pixels go through PremultiplyToArgb and then Compress, in that order, and the result
// lands in fData, with fJpeg telling WriteDefinition which of the two layouts it holds. A loader
// that fails at any step returns null.
constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;
// 2^25 pixels at four bytes each make 128 MiB, which bounds the decoded buffer and keeps its size
// well inside 32 bits.
constexpr uint64_t kMaxPixels = uint64_t(1) << 25;
// The largest side that the two-byte width and height fields of the lossless tag can hold.
constexpr int kMaxSide = 65535;

struct PngSource {
    const uint8_t* fData;
    std::size_t fSize;
    std::size_t fOffset;
};

// Serves libpng from memory. fOffset never passes fSize, so the subtraction in the check cannot
// wrap, and a request for more than is left leaves through png_error instead of reading past the
// end.
void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->fSize - source->fOffset)
        png_error(png, "truncated");
    std::memcpy(out, source->fData + source->fOffset, count);
    source->fOffset += count;
}

void IgnorePngWarning(png_structp, png_const_charp)
{
}

// Decodes into 8-bit RGBA rows; kept free of objects with destructors because libpng leaves
// by longjmp on errors.
bool DecodePng(const uint8_t* data, std::size_t size, std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Assigned after setjmp and read after a longjmp, so it must be volatile; a plain local would
    // have an indeterminate value in the cleanup branch.
    png_bytep* volatile rows = nullptr;
    PngSource source { data, size, 0 };
    // Both a failed info allocation and every later png_error end up here; rows may still be null,
    // which png_free accepts.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_free(png, rows);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    // Checked before anything is allocated from the header's numbers.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels)
        png_error(png, "size");
    // The transformations from here on bring every PNG kind to 8-bit RGBA: palettes, low bit
    // depths and transparency chunks are expanded, 16-bit samples cut to 8, grey widened to RGB,
    // and opaque pictures given alpha 255.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below lie w * 4 bytes apart, so a longer row would run into the next one
    // and, at the last row, past the buffer.
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4)
        png_error(png, "format");
    rgba.resize(std::size_t(w) * h * 4);
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = rgba.data() + std::size_t(y) * w * 4;
    png_read_image(png, rows);
    // Needs the read struct, so it comes before the destroy call.
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// fManager has to stay the first member: libjpeg hands back a pointer to it, and LeaveJpeg casts
// that to the whole struct to reach fJump.
struct JpegErrors {
    jpeg_error_mgr fManager;
    std::jmp_buf fJump;
};

void LeaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->fJump, 1);
}

// Keeps libjpeg from printing to stderr; warnings are still counted in num_warnings, which
// DecodeJpeg checks at its end.
void IgnoreJpegMessage(j_common_ptr)
{
}

// Decodes into 8-bit RGBA rows (alpha 255); like DecodePng, free of objects with destructors.
bool DecodeJpeg(const uint8_t* data, std::size_t size, std::vector<uint8_t>& rgba, int& width, int& height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.fManager);
    // The default error_exit ends the process; this one returns to the setjmp below.
    errors.fManager.error_exit = LeaveJpeg;
    errors.fManager.output_message = IgnoreJpegMessage;
    if (setjmp(errors.fJump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide
        || info.image_height > kMaxSide || uint64_t(info.image_width) * info.image_height > kMaxPixels)
        LeaveJpeg(reinterpret_cast<j_common_ptr>(&info));
    // Grey pictures are widened to three channels as well; a four-component picture has no
    // conversion to RGB in libjpeg and ends in the error branch.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        LeaveJpeg(reinterpret_cast<j_common_ptr>(&info));
    std::size_t w = info.output_width;
    rgba.assign(w * info.output_height * 4, 255);
    while (info.output_scanline < info.output_height) {
        uint8_t* row = rgba.data() + std::size_t(info.output_scanline) * w * 4;
        // Each row is read into its own last three quarters, then spread out to four bytes a pixel.
        JSAMPROW rows[1] = { row + w };
        jpeg_read_scanlines(&info, rows, 1);
        // Going left to right, the write position stays behind the unread bytes. With w = 2 the
        // RGB data lies in bytes 2 to 7: pixel 0 moves from 2-4 to 0-2 with alpha in 3, then pixel
        // 1 from 5-7 to 4-6 with alpha in 7.
        for (std::size_t x = 0; x < w; x++) {
            row[x * 4] = row[w + x * 3];
            row[x * 4 + 1] = row[w + x * 3 + 1];
            row[x * 4 + 2] = row[w + x * 3 + 2];
            row[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    // Damaged data only draws warnings (and grey where it breaks off); take it as unreadable.
    bool clean = errors.fManager.num_warnings == 0;
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return clean;
}

// RGBA in place to ARGB with the colour multiplied by alpha.
void PremultiplyToArgb(std::vector<uint8_t>& pixels)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        uint32_t a = pixels[i + 3];
        // Adding 127 rounds to nearest: 255 at alpha 128 gives (32640 + 127) / 255 = 128. Alpha
        // 255 keeps the value and alpha 0 gives 0.
        uint8_t r = static_cast<uint8_t>((pixels[i] * a + 127) / 255);
        uint8_t g = static_cast<uint8_t>((pixels[i + 1] * a + 127) / 255);
        uint8_t b = static_cast<uint8_t>((pixels[i + 2] * a + 127) / 255);
        // Written only after all three colours are read, because each output byte lies where
        // another channel was.
        pixels[i] = static_cast<uint8_t>(a);
        pixels[i + 1] = r;
        pixels[i + 2] = g;
        pixels[i + 3] = b;
    }
}

bool Compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // compressBound gives the worst case; compress2 then lowers length to the bytes really used,
    // and the buffer is cut to that.
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    out.resize(length);
    if (compress2(out.data(), &length, in.data(), static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(length);
    return true;
}

// The range 0xC0 to 0xCF without the Huffman table (C4), reserved (C8) and arithmetic conditioning
// (CC) markers.
bool IsStartOfFrame(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

// Hops from segment to segment, with at on the 0xFF of the next marker, until the first scan
// header; from there it searches backwards from the end of the data. The out values are meaningful
// only when it returns true.
bool SwfParseJpeg(const uint8_t* data, std::size_t size, int& width, int& height, std::size_t& length,
                  bool& embeddable)
{
    embeddable = false;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    std::size_t at = 2;
    bool frame = false;
    while (true) {
        if (at + 4 > size || data[at] != 0xFF)
            return false;
        uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            at++; // fill byte
            continue;
        }
        // TEM and the restart markers stand alone, without a length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so a segment of length 16 moves
        // at forward by 18.
        std::size_t segment = (std::size_t(data[at + 2]) << 8) | data[at + 3];
        if (segment < 2 || at + 2 + segment > size)
            return false;
        if (IsStartOfFrame(marker)) {
            // Eight bytes reach as far as the component count at at + 9, the last byte read below.
            if (segment < 8)
                return false;
            height = (data[at + 5] << 8) | data[at + 6];
            width = (data[at + 7] << 8) | data[at + 8];
            int components = data[at + 9];
            if (width == 0 || height == 0)
                return false;
            // Players show 8-bit baseline and extended Huffman pictures of grey or YCbCr.
            embeddable = marker <= 0xC1 && data[at + 4] == 8 && (components == 1 || components == 3);
            frame = true;
        }
        // An end marker before the scan, or a scan without a frame header, leaves no picture to
        // show.
        if (marker == 0xD9 || (marker == 0xDA && !frame))
            return false;
        at += 2 + segment;
        if (marker == 0xDA)
            break;
    }
    // The compressed data runs to the end marker; bytes after the last one are dropped.
    for (std::size_t end = size; end >= at + 2; end--) {
        if (data[end - 2] == 0xFF && data[end - 1] == 0xD9) {
            length = end;
            return true;
        }
    }
    return false;
}

void SwfBitmapData::Dependencies(std::vector<std::shared_ptr<SwfCharacter>>&) const
{
}

bool SwfBitmapData::WriteDefinition(uint16_t id, const SwfIdResolver&, std::vector<uint8_t>& tags) const
{
    SwfBitWriter out;
    out.UI16(id);
    // The JPEG tag carries just the id and the file bytes; format, width and height belong to the
    // lossless tag.
    if (!fJpeg) {
        out.UI8(5); // 32-bit ARGB
        out.UI16(static_cast<uint32_t>(fWidth));
        out.UI16(static_cast<uint32_t>(fHeight));
    }
    out.Bytes(fData.data(), fData.size());
    SwfAppendTag(tags, fJpeg ? SWF_TAG_DEFINE_BITS_JPEG2 : SWF_TAG_DEFINE_BITS_LOSSLESS2, out.Data(), true);
    return true;
}

SWFJpegBitmap newSWFJpegBitmap_fromPath(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!SwfReadWholeFile(path, kMaxFileBytes, bytes))
        return nullptr;
    auto data = std::make_shared<SwfBitmapData>();
    std::size_t length = 0;
    bool embeddable = false;
    if (!SwfParseJpeg(bytes.data(), bytes.size(), data->fWidth, data->fHeight, length, embeddable))
        return nullptr;
    if (embeddable) {
        bytes.resize(length);
        data->fJpeg = true;
        data->fData = std::move(bytes);
    } else {
        std::vector<uint8_t> pixels;
        // This path leaves fJpeg false, so the pixels are written as a lossless tag.
        if (!DecodeJpeg(bytes.data(), length, pixels, data->fWidth, data->fHeight))
            return nullptr;
        PremultiplyToArgb(pixels);
        if (!Compress(pixels, data->fData))
            return nullptr;
    }
    SWFJpegBitmap bitmap = new SWFJpegBitmap_s;
    bitmap->fData = data;
    return bitmap;
}

SWFDBLBitmapData newSWFDBLBitmapData_fromPngFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!SwfReadWholeFile(path, kMaxFileBytes, bytes))
        return nullptr;
    auto data = std::make_shared<SwfBitmapData>();
    std::vector<uint8_t> pixels;
    if (!DecodePng(bytes.data(), bytes.size(), pixels, data->fWidth, data->fHeight))
        return nullptr;
    PremultiplyToArgb(pixels);
    if (!Compress(pixels, data->fData))
        return nullptr;
    SWFDBLBitmapData bitmap = new SWFDBLBitmapData_s;
    bitmap->fData = data;
    return bitmap;
}

void destroySWFJpegBitmap(SWFJpegBitmap bitmap)
{
    delete bitmap;
}

void destroySWFDBLBitmapData(SWFDBLBitmapData bitmap)
{
    delete bitmap;
}

// Works for either kind of handle through the virtual destructor. Only the handle's share of the
// record is dropped; other holders of the shared_ptr keep the data alive.
void destroySWFBitmap(SWFBitmap bitmap)
{
    delete bitmap;
}
