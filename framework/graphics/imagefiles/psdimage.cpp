// The parse record of a layered Photoshop file: header, palette and an index of its layers.
//
// The parser walks the file once: header, colour-mode data, image resources, then every layer
// record and, after them, every layer's channel data, whose start it remembers so a layer can
// be read later without parsing again. Lengths come from the file and are only trusted as far
// as the reads and seeks they lead to succeed.
#include "framework/graphics/imagefiles/psdimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/imagefiles/psdinput.h"

namespace {

// ReadPsdImage puts one PsdInput over the open file and runs ReadHeader, SkipImageResources and
// ReadLayers in that order, since each leaves the position where the next starts. Single reads are
// mostly unchecked: a failure sticks in the PsdInput and surfaces in the Ok() or Seek() that ends
// a stage. A false from any stage becomes code 3. The file stays open either way, because
// QV_PsdFile::ReadLayer later seeks in it to the positions recorded here.
constexpr int kMaxUnicodeUnits = 2046;

bool ReadHeader(PsdInput& in, PsdImage& image)
{
    if (!in.Expect("8BPS"))
        return false;
    image.version = in.Uint16();
    if (image.version != 1)
        return false;
    in.Skip(6);
    image.channels = in.Uint16();
    image.height = in.Int32();
    image.width = in.Int32();
    image.depth = in.Uint16();
    image.colorMode = in.Uint16();
    if (image.colorMode != 2 && image.colorMode != 3)
        return false;
    const uint32_t colorDataLength = in.Uint32();
    // The palette is 256 entries of three bytes, stored one whole channel after another: byte 256
    // of the block goes to palette[0][1], not to palette[85][1].
    if (colorDataLength == 768) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < 256; ++i)
                image.palette[i][channel] = in.Byte();
        }
    } else if (colorDataLength != 0) {
        return false;
    }
    return in.Ok();
}

bool SkipImageResources(PsdInput& in)
{
    const uint32_t length = in.Uint32();
    const int64_t end = in.Tell() + length;
    while (in.Ok() && in.Tell() < end) {
        if (!in.Expect("8BIM"))
            return false;
        in.Uint16();
        const uint8_t nameLength = in.Byte();
        // The length byte and the name together fill an even number of bytes: a length of 4 skips
        // 5 and an empty name skips 1.
        in.Skip(nameLength | 1);
        const uint32_t size = in.Uint32();
        // Data is padded to an even size, so 5 skips 6. The sum is made in 64 bits because the
        // largest 32-bit size would wrap to 0.
        in.Skip((int64_t(size) + 1) & ~int64_t(1));
    }
    // The last resource has to end exactly on the section's end; one that runs past it rejects the
    // file.
    return in.Ok() && in.Tell() == end;
}

void ReadUnicodeName(PsdInput& in, uint32_t blockLength, PsdLayerRecord& layer)
{
    const uint32_t count = in.Uint32();
    const uint32_t fits = blockLength >= 4 ? (blockLength - 4) / 2 : 0;
    // The smallest of three limits: a count of 10 in a block of 18 bytes reads (18 - 4) / 2 = 7
    // units. The constant matches the 2046 bytes unicodeName has before its final zero, as each
    // unit converts to at least one byte.
    const uint32_t units = std::min<uint32_t>(std::min(count, fits), kMaxUnicodeUnits);
    char16_t text[kMaxUnicodeUnits];
    for (uint32_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(in.Uint16());
    const char16_t* source = text;
    uint8_t* target = reinterpret_cast<uint8_t*>(layer.unicodeName);
    // What converts before a broken or overlong character is kept.
    ConvertUtf16ToUtf8(&source, text + units, &target, target + sizeof layer.unicodeName - 1);
    *target = 0;
}

void ReadAdditionalBlocks(PsdInput& in, int64_t end, PsdLayerRecord& layer)
{
    while (in.Ok() && in.Tell() < end) {
        const int64_t start = in.Tell();
        // A wrong signature only ends the search, without failing the input; ReadLayerRecord then
        // seeks to the end of the extra data.
        if (!in.Expect("8BIM"))
            break;
        char key[4];
        in.Read(key, 4);
        const uint32_t length = in.Uint32();
        if (std::memcmp(key, "luni", 4) == 0)
            ReadUnicodeName(in, length, layer);
        else if (std::memcmp(key, "lsct", 4) == 0 && length >= 4)
            layer.sectionType = in.Uint32();
        // Counted from the block's start, so it does not matter how much of the block was read.
        // The 12 is signature, key and length: a block at 100 with length 10 leads to 122.
        in.Seek(start + 12 + length);
    }
}

bool ReadLayerRecord(PsdInput& in, PsdLayerRecord& layer)
{
    layer.top = in.Int32();
    layer.left = in.Int32();
    layer.bottom = in.Int32();
    layer.right = in.Int32();
    const int channels = in.Uint16();
    // The Ok() test stops a large channel count from growing the lists once the file has run out.
    for (int c = 0; c < channels && in.Ok(); ++c) {
        const int16_t id = in.Int16();
        layer.channelIds.push_back(id == -1 ? 3 : id);
        layer.channelLengths.push_back(in.Uint32());
    }
    if (!in.Expect("8BIM"))
        return false;
    in.Read(layer.blendKey, 4);
    layer.opacity = in.Byte();
    layer.clipping = in.Byte();
    layer.flags = in.Byte();
    in.Byte();
    layer.extraLength = in.Uint32();
    // Taken right after the length field, as the length counts from there.
    const int64_t extraEnd = in.Tell() + layer.extraLength;
    layer.maskLength = in.Uint32();
    // Four 32-bit sides, two single bytes and two of padding make 20; any other size except 0
    // rejects the file.
    if (layer.maskLength == 20) {
        for (int32_t& side : layer.maskRect)
            side = in.Int32();
        layer.maskDefaultColor = in.Byte();
        layer.maskFlags = in.Byte();
        in.Skip(2);
    } else if (layer.maskLength != 0) {
        return false;
    }
    layer.blendingRangesLength = in.Uint32();
    in.Skip(layer.blendingRangesLength);
    const uint8_t nameLength = in.Byte();
    // At most 255 bytes go into the 256 of a freshly zeroed record, so the name stays terminated.
    in.Read(layer.name, nameLength);
    // Length byte, name and padding fill a multiple of four: a name of 5 skips 7 - 5 = 2, giving 1
    // + 5 + 2 = 8.
    in.Skip((nameLength | 3) - nameLength);
    ReadAdditionalBlocks(in, extraEnd, layer);
    return in.Seek(extraEnd);
}

// Steps over one channel's data, from the layer's rectangle for the raw and run-length colour
// and alpha channels, by the recorded length for everything else.
void SkipChannelData(PsdInput& in, const PsdLayerRecord& layer, int channel)
{
    const int64_t start = in.Tell();
    const int16_t id = layer.channelIds[channel];
    // An inverted rectangle counts as empty, and 64 bits keep the difference of two extreme sides
    // from overflowing.
    const int64_t rows = std::max<int64_t>(0, int64_t(layer.bottom) - layer.top);
    const int64_t columns = std::max<int64_t>(0, int64_t(layer.right) - layer.left);
    if (id < 0 || id > 3) {
        in.Seek(start + layer.channelLengths[channel]);
        return;
    }
    const uint16_t compression = in.Uint16();
    if (compression == 1) {
        // A table with one 16-bit byte count per row comes before the packed rows: counts of 10,
        // 12 and 8 skip 30 bytes after the table.
        int64_t packedBytes = 0;
        for (int64_t row = 0; row < rows && in.Ok(); ++row)
            packedBytes += in.Uint16();
        in.Skip(packedBytes);
    } else if (compression == 0) {
        in.Skip(rows * columns);
    } else {
        in.Seek(start + layer.channelLengths[channel]);
    }
}

bool ReadLayers(PsdInput& in, PsdImage& image)
{
    const uint32_t sectionLength = in.Uint32();
    const int64_t sectionEnd = in.Tell() + sectionLength;
    // An empty section is a valid file without layers, not an error.
    if (!in.Ok() || sectionLength == 0)
        return in.Ok();
    in.Uint32();
    // The stored count may be negative, and its size is still the number of layers: -3 means three
    // records.
    const int count = std::abs(static_cast<int>(in.Int16()));
    // Records arrive one by one, so the list grows only as far as the file really holds them.
    for (int i = 0; i < count && in.Ok(); ++i) {
        if (image.layers.size() == image.layers.capacity())
            image.layers.reserve(std::max<size_t>(1, image.layers.capacity() * 2));
        image.layers.emplace_back();
        if (!ReadLayerRecord(in, image.layers.back()))
            return false;
    }
    image.layerCount = static_cast<int32_t>(image.layers.size());
    for (PsdLayerRecord& layer : image.layers) {
        // Each layer starts where the skips of the one before ended, so a wrong step in
        // SkipChannelData would shift every later layer.
        layer.dataPosition = in.Tell();
        for (int c = 0; c < layer.ChannelCount() && in.Ok(); ++c)
            SkipChannelData(in, layer, c);
    }
    // Passes over whatever is left in the section, so that ReadPsdImage can take the position as
    // the start of the merged image.
    return in.Seek(sectionEnd);
}

}  // namespace

int ReadPsdImage(PsdImage& image)
{
    if (!image.file)
        return 3;
    image.layers.clear();
    image.layerCount = 0;
    PsdInput in(image.file);
    try {
        if (!ReadHeader(in, image) || !SkipImageResources(in) || !ReadLayers(in, image))
            return 3;
    } catch (const std::bad_alloc&) {
        image.layers.clear();
        image.layerCount = 0;
        return 4;
    }
    image.mergedDataPosition = in.Tell();
    return in.Ok() ? 0 : 3;
}

void ClosePsdImage(PsdImage& image)
{
    if (image.file)
        gzclose(image.file);
    // Cleared so that a second call, as when FreePsdImage follows, does not close the file twice.
    image.file = nullptr;
    image.layers.clear();
    image.layerCount = 0;
}

void FreePsdImage(PsdImage& image)
{
    ClosePsdImage(image);
    // clear() keeps the vector's capacity; swapping with an empty temporary gives it back.
    std::vector<PsdLayerRecord>().swap(image.layers);
}
