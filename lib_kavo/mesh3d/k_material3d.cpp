// K_Material3D: the material line of the model block and the texture pixels for a frame.
#include "lib_kavo/mesh3d/k_material3d.h"

#include <algorithm>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/kavostylepalette.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// The longer side of a texture, in pixels.
constexpr int kTextureSizeLimit = 1024;

// An image without a pixel buffer reports 0, which differs from every depth LoadStill can produce.
int32_t DepthOf(const QV_BaseImage& image)
{
    QV_PixelBuffer buffer;
    return image.GetPixelBuffer(buffer) == 0 ? buffer.depth : 0;
}

bool HasPixels(const QV_BaseImage& image)
{
    return image.Width() > 0;
}

// A document or model file may name a device or a pipe; those would never end or never answer.
bool IsRegularFile(const char* path)
{
    QV_FileStream probe;
    return probe.Open(path, true) == 0;
}

} // namespace

K_Material3D::K_Material3D()
{
    K_Style* style = StylePaletteCurrentStyle();
    edgeWidth = style ? style->fLineWidth : KavoGlobals::LineWidth;
}

K_Material3D::~K_Material3D()
{
    KavoObjectDestroyed(this, "K_Material3D");
}

bool K_Material3D::Load(QV_IoStream& stream)
{
    // The slots are reset before the first read, so a failed Load has lost the images as well, and
    // the fields read before the failure keep their new values.
    ResetSlot(TextureSlot());
    ResetSlot(OpacitySlot());
    if (!stream.ReadString(name))
        return false;
    // An older line leaves the selection, the edge settings and the opacity path as they are,
    // which on a new material means the defaults.
    if (stream.Version() < 20)
        return stream.ReadColor(color) && stream.ReadPath(texturePath);
    // The && chain reads strictly from left to right and stops at the first failure; its order is
    // the order of the line.
    return stream.ReadBool(selected) && stream.ReadColor(color) && stream.ReadBool(drawEdges)
        && stream.ReadColor(edgeColor) && stream.ReadFloat(edgeWidth) && stream.ReadPath(texturePath)
        && stream.ReadPath(opacityPath);
}

// Writes the fields in the order in which Load takes them from version 20 on, so a field moved
// here must move there too.
void K_Material3D::Save(QV_IoStream& stream) const
{
    stream.WriteIndent();
    stream.WriteQuoted(name.Buffer());
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, selected);
    stream.WriteSpace();
    stream.WriteColor(color);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, drawEdges);
    stream.WriteSpace();
    stream.WriteColor(edgeColor);
    stream.WriteSpace();
    stream.WriteFloat(edgeWidth);
    stream.WriteSpace();
    stream.WritePath(texturePath.Buffer());
    stream.WriteSpace();
    stream.WritePath(opacityPath.Buffer());
    stream.WriteNewline();
}

void K_Material3D::CopySettings(const K_Material3D& source)
{
    // Copying a material onto itself would only throw away images that still belong to its paths.
    if (&source == this)
        return;
    ResetSlot(TextureSlot());
    ResetSlot(OpacitySlot());
    name = source.name;
    selected = source.selected;
    color = source.color;
    drawEdges = source.drawEdges;
    edgeColor = source.edgeColor;
    edgeWidth = source.edgeWidth;
    texturePath = source.texturePath;
    opacityPath = source.opacityPath;
}

K_Material3D::Slot K_Material3D::TextureSlot()
{
    // A Slot consists of references, so the static helpers can take it by value and still change
    // this material's own fields.
    return Slot{texturePath, textureImage, textureIsMovie, textureMovieFrame, textureMovie};
}

K_Material3D::Slot K_Material3D::OpacitySlot()
{
    return Slot{opacityPath, opacityImage, opacityIsMovie, opacityMovieFrame, opacityMovie};
}

void K_Material3D::ResetSlot(Slot slot)
{
    slot.movie.Close();
    slot.isMovie = false;
    slot.movieFrame = -1;
    slot.image.Free();
}

void K_Material3D::UpdateImages(int32_t frame, int32_t depth)
{
    // Texture and opacity take the same path. A video is opened once and then decoded frame by
    // frame; a still is loaded only when it has no pixels or the wrong depth. A video that fails
    // to open leaves isMovie false, so it falls through to the still branch and is tried as a
    // movie again at the next call.
    for (Slot slot : {TextureSlot(), OpacitySlot()}) {
        if (!slot.isMovie && slot.path.MimeCategory() == "video")
            OpenMovie(slot, depth);
        if (slot.isMovie)
            DecodeMovieFrame(slot, frame, depth);
        else if (!slot.path.IsEmpty() && (!HasPixels(slot.image) || DepthOf(slot.image) != depth))
            LoadStill(slot, depth);
    }
    if (HasPixels(opacityImage) && !HasPixels(textureImage)) {
        QV_PixelBuffer opacity;
        opacityImage.GetPixelBuffer(opacity);
        QV_PixelBuffer texture;
        if (textureImage.Allocate(opacity.width, opacity.height, opacity.depth) == 0
            && textureImage.GetPixelBuffer(texture) == 0) {
            // Only an alpha of exactly 0 is replaced, by opaque black; a partly transparent colour
            // fills the texture as it is.
            rgb_color fill = color;
            if (fill.a == 0)
                fill = rgb_color{0, 0, 0, 255};
            FillImage(texture, fill);
        }
    }
}

void K_Material3D::OpenMovie(Slot slot, int32_t depth)
{
    if (!IsRegularFile(slot.path.Buffer()) || !slot.movie.Open(slot.path.Buffer()))
        return;
    slot.isMovie = true;
    // DecodeMovieFrame never asks for a frame below 0, so -1 makes it read even frame 0.
    slot.movieFrame = -1;
    // The result can be ignored because DecodeMovieFrame checks the pixels and depth and allocates
    // again if needed.
    slot.image.Allocate(slot.movie.Width(), slot.movie.Height(), depth);
}

// A change of depth needs the frame again in the new form.
void K_Material3D::DecodeMovieFrame(Slot slot, int32_t frame, int32_t depth)
{
    if (!HasPixels(slot.image) || DepthOf(slot.image) != depth) {
        // Cleared before the allocation, so that the frame counts as not decoded even if the
        // allocation fails.
        slot.movieFrame = -1;
        if (slot.image.Allocate(slot.movie.Width(), slot.movie.Height(), depth) != 0)
            return;
    }
    // Negative frames show the movie's first frame: -5 becomes 0. Asking for the frame already in
    // the image costs no decoding.
    int32_t wanted = std::max(frame, 0);
    if (wanted == slot.movieFrame)
        return;
    QV_PixelBuffer pixels;
    slot.image.GetPixelBuffer(pixels);
    slot.movie.ReadFrame(pixels, wanted);
    slot.movieFrame = wanted;
}

void K_Material3D::LoadStill(Slot slot, int32_t depth)
{
    // Freed first, so that none of the early returns below leaves pixels of the old depth in the
    // slot.
    slot.image.Free();
    const char* path = slot.path.Buffer();
    if (!IsRegularFile(path))
        return;
    if (depth == 32) {
        GetImageCache()->LoadImage(path, &slot.image, kTextureSizeLimit);
        return;
    }
    // Other depths are turned away before the file is decoded for nothing.
    if (depth != 8 && depth != 15 && depth != 16)
        return;
    // The file is decoded into this temporary image, from which the converters below write the
    // slot's image at the same size.
    QV_BaseImage full;
    QV_PixelBuffer source, destination;
    if (LoadImageFile(path, full, kTextureSizeLimit, false) != 0 || full.GetPixelBuffer(source) != 0)
        return;
    if (slot.image.Allocate(source.width, source.height, depth) != 0 || slot.image.GetPixelBuffer(destination) != 0)
        return;
    if (depth == 8)
        ConvertImage32To8Dithered(source, destination, true, nullptr);
    else if (depth == 15)
        ConvertImage32To15Dithered(source, destination);
    else
        ConvertImage32To16Dithered(source, destination);
}
