// kavo_v4::ImageLayer: its older block and the current image block.
#include "legacy/layers/imagelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "legacy/legacypath.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

// The current image layer's type number.
constexpr int32_t kImageLayerType = 2;

} // namespace

// The -1 pair stays when the block has no "shape" line, and Save then writes it as it is.
ImageLayer::ImageLayer() : fShapeWidth(-1.0f), fShapeHeight(-1.0f) {}

int32_t ImageLayer::LayerType() const
{
    return kImageLayerType;
}

bool ImageLayer::Load(QV_IoStream& stream)
{
    // Other words go back as kNotMine, for the common layer values. The shape's numbers are read
    // in turn: if the height cannot be read, the block fails with the new width already stored.
    return ReadBlock(stream, [this, &stream](KavoBlockReader& word) {
        bool read = true;
        if (word.Is("image"))
            read = ReadLegacyPath(stream, fImagePath);
        else if (word.Is("shape"))
            read = stream.ReadFloat(fShapeWidth) && stream.ReadFloat(fShapeHeight);
        else
            return OwnKeyword::kNotMine;
        return read ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
}

void ImageLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("{");
    stream.WriteNewline();
    // The common lines come right after the opening brace, before the image's own, as in the other
    // kinds' blocks.
    WriteValues(stream);
    stream.WriteString("image ");
    stream.WriteQuoted(fImagePath.Buffer());
    stream.WriteNewline();
    stream.WriteString("shape ");
    stream.WriteFloat(fShapeWidth);
    stream.WriteSpace();
    stream.WriteFloat(fShapeHeight);
    stream.WriteNewline();
    stream.WriteString("}");
    stream.WriteNewline();
}

} // namespace kavo_v4
