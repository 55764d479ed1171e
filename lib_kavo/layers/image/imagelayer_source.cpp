// ImageLayer: loading the picture or opening the movie, the shape and the Photoshop layer's
// placement, refreshing and gathering the file.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "platform/system/platform_file.h"

namespace {

// Turns imagePath into pixels in fPicture, trying it first as a movie and then as a still, whose
// pixels are masked, tooned or traced in place. A '*' in the path parts the file's own name from a
// Photoshop layer suffix, so file access goes through FilePath(). Freeing fPicture asks for a
// reload, because LoadSource keeps a picture that already has the wanted depth. A negative shape
// width or height means not yet known, and SetDefaultShape fills it in once a document is there.
constexpr int32_t kToonSizeLimit = 1024;

// The size of the regular file at path, held in 32 bits; false when it cannot be examined.
bool RegularFileSize(const char* path, int32_t& size)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    const bool sought = std::fseek(file, 0, SEEK_END) == 0;
    const long end = sought ? std::ftell(file) : -1;
    std::fclose(file);
    // A failed seek and a failed ftell both arrive here as -1, and size is then left untouched.
    if (end < 0)
        return false;
    // Where long has 64 bits, a 3 GB file is reported as 2147483647 instead of wrapping to a
    // negative size.
    size = end > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(end);
    return true;
}

// A 32-bit picture into one of depth 8, 15 or 16 of the same size: 0 or the allocation's error.
int ConvertFrom32(const QV_BaseImage& source, QV_BaseImage& destination, int32_t depth)
{
    QV_PixelBuffer from;
    source.GetPixelBuffer(from);
    int result = destination.Allocate(from.width, from.height, depth);
    if (result != 0)
        return result;
    QV_PixelBuffer to;
    destination.GetPixelBuffer(to);
    if (depth == 8)
        ConvertImage32To8Dithered(from, to, true, nullptr);
    else if (depth == 15)
        ConvertImage32To15Dithered(from, to);
    else
        ConvertImage32To16Dithered(from, to);
    return 0;
}

// Gates the calls to ConvertFrom32, which treats any depth other than 8 and 15 as 16.
bool IsDitheredDepth(int32_t depth)
{
    return depth == 8 || depth == 15 || depth == 16;
}

} // namespace

// For "art.psd*3*" this gives "art.psd" and LayerSuffix gives "*3*", star included, so appending
// the suffix to the file restores the whole path.
QV_String ImageLayer::FilePath() const
{
    if (imagePath.FindFirst('*') < 0)
        return imagePath;
    return imagePath.BeforeFirst('*');
}

QV_String ImageLayer::LayerSuffix() const
{
    const char* star = std::strchr(imagePath.Buffer(), '*');
    return QV_String(star ? star : "");
}

// These three settings make LoadStill write into the loaded pixels, so it then reads the file
// itself rather than going through the image cache.
bool ImageLayer::NeedsPrivateCopy() const
{
    return fTracingImage || fToonEffect || !fMaskingPoints.empty();
}

int32_t ImageLayer::SetSourceImage(const char* path)
{
    const QV_Path newPath(path ? path : "");
    imagePath = newPath;
    fPicture.Free();
    // Negative sizes drop the old picture's shape, so the load below derives a new one from the
    // new picture.
    fShapeWidth = -1.0f;
    fShapeHeight = -1.0f;
    return LoadSource(32, Document());
}

// Returns whether the path opened as a movie, not whether all went well: a failed allocation still
// returns true, with the error in result, and LoadSource then does not try the file as a still.
bool ImageLayer::OpenMovie(int32_t depth, int32_t& result)
{
    if (!fMovie.Open(imagePath.Buffer()))
        return false;
    fIsMovie = true;
    SetAudioFile(imagePath.Buffer(), fReverseMovie);
    fNativeFps = fMovie.FrameRate() > 0.0f ? fMovie.FrameRate() : 30.0f;
    // A rate that was already chosen survives a reload; only the negative "unset" value takes the
    // movie's own rate.
    if (fInterpretedFps < 0.0f)
        fInterpretedFps = fNativeFps;
    fIsAvi = imagePath.GetMimeType() == "video/x-msvideo";
    fLastMovieFrame = -1000000;
    int32_t width = fMovie.Width() > 0 ? fMovie.Width() : 8;
    int32_t height = fMovie.Height() > 0 ? fMovie.Height() : 8;
    result = fPicture.Allocate(width, height, depth);
    return true;
}

int32_t ImageLayer::LoadSource(int32_t depth, KavoDoc* doc)
{
    QV_PixelBuffer shown;
    // Nothing is read again at the same depth, but the shape may still be waiting for a document,
    // so it gets another chance here.
    if (fPicture.GetPixelBuffer(shown) == 0 && shown.depth == depth) {
        SetDefaultShape(fPicture, doc);
        return 0;
    }
    fPicture.Free();
    int32_t result = 0;
    if (!OpenMovie(depth, result)) {
        fNativeFps = 0.0f;
        fIsMovie = false;
        // Back to unset, so that a movie opened later takes its native rate.
        fInterpretedFps = -1.0f;
        // The effects and the conversion work on 32-bit pixels, so the still is loaded into a
        // temporary picture first and dithered down only when finished.
        if (IsDitheredDepth(depth)) {
            QV_BaseImage still;
            result = LoadStill(still, doc);
            if (result == 0)
                result = ConvertFrom32(still, fPicture, depth);
        } else {
            result = LoadStill(fPicture, doc);
        }
    }
    // The placeholder does not hide the failure: result keeps the load's error and is still
    // returned.
    if (fPicture.Width() <= 0)
        ShowMissingPicture(depth, doc);
    // LoadStill has already done this for a good still when a document was given; this call covers
    // movies and the placeholder.
    SetDefaultShape(fPicture, doc);
    // Remembered for RefreshMedia, which compares the file's later size with it.
    if (result == 0 && !RegularFileSize(FilePath().Buffer(), fImageFileSize))
        fImageFileSize = 0;
    return result;
}

int32_t ImageLayer::LoadStill(QV_BaseImage& into, KavoDoc* doc)
{
    int32_t result;
    // The cache reads through LoadImageFile too, which checks for a regular file; the check
    // here keeps a pipe or device named by a document from even reaching a codec.
    if (!Platform::IsReadableRegularFile(FilePath().Buffer())) {
        into.Free();
        result = -6;
    } else if (NeedsPrivateCopy() || &into != &fPicture) {
        result = LoadImageFile(imagePath.Buffer(), into, fToonEffect ? kToonSizeLimit : 0, true);
    } else {
        result = GetImageCache()->LoadImage(imagePath.Buffer(), &fPicture, 0);
    }
    // A load that reports success but yields no pixels becomes -5, so the steps below can count on
    // a picture with a width.
    if (result != 0 || into.Width() <= 0)
        return result != 0 ? result : -5;
    SetDefaultShape(into, doc);
    // A closing star asks for placement: "art.psd*3*" takes the position and size of layer 3,
    // while "art.psd*3" keeps the default shape. It runs after SetDefaultShape because it
    // overwrites that size.
    if (imagePath.Length() > 0 && imagePath.Buffer()[imagePath.Length() - 1] == '*')
        PlacePsdLayer(doc);
    // The floods come before the toon effect so that they meet the file's own colours, not the
    // changed ones.
    for (const MaskingPoint& point : fMaskingPoints)
        FloodFromPoint(point, into);
    if (fToonEffect)
        ApplyToonEffect(into);
    if (fTracingImage) {
        QV_PixelBuffer pixels;
        into.GetPixelBuffer(pixels);
        RemapImageAlpha(pixels, 0, 128, 255);
    }
    return 0;
}

void ImageLayer::SetDefaultShape(const QV_BaseImage& picture, KavoDoc* doc)
{
    // Without a document the height in pixels of one layer unit is unknown: the shape waits.
    if (!doc || doc->Height() <= 0 || picture.Width() <= 0 || picture.Height() <= 0)
        return;
    if (fShapeWidth >= 0.0f && fShapeHeight >= 0.0f)
        return;
    // The document's height spans two units: a 960 x 540 picture in a document 1080 high gets
    // height 540 * 2 / 1080 = 1.0 and width 960 * 1.0 / 540 = 1.78.
    if (fShapeHeight < 0.0f)
        fShapeHeight = static_cast<float>(picture.Height()) * 2.0f / static_cast<float>(doc->Height());
    fShapeWidth = static_cast<float>(picture.Width()) * fShapeHeight / static_cast<float>(picture.Height());
}

void ImageLayer::PlacePsdLayer(KavoDoc* doc)
{
    if (!doc || doc->Height() <= 0)
        return;
    QV_String file = FilePath();
    // Needs a '*' in the path, which LoadStill has checked. strtol stops at the second star, and
    // gives 0 when no digits follow the first.
    const char* number = std::strchr(imagePath.Buffer(), '*') + 1;
    long layer = std::strtol(number, nullptr, 10);
    QV_PsdFile psd;
    if (layer < 0 || layer > std::numeric_limits<int>::max() || psd.Open(file.Buffer()) != 0 ||
        !psd.Layer(static_cast<int>(layer)))
        return;
    QV_Rect bounds = psd.LayerBounds(static_cast<int>(layer));
    // Unchanged bounds mean the layer was placed before, so a reload leaves later changes to its
    // size and translation alone.
    if (bounds == fPsdLayerBounds)
        return;
    QV_Rect canvas = psd.Bounds();
    float canvasWidth = static_cast<float>(canvas.right);
    float canvasHeight = static_cast<float>(canvas.bottom);
    float layerWidth = static_cast<float>(bounds.right - bounds.left);
    float layerHeight = static_cast<float>(bounds.bottom - bounds.top);
    if (canvasWidth <= 0.0f || canvasHeight <= 0.0f || layerWidth <= 0.0f || layerHeight <= 0.0f)
        return;
    fPsdLayerBounds = bounds;
    float documentHeight = static_cast<float>(doc->Height());
    float placedCanvasHeight = canvasHeight * 2.0f / documentHeight;
    float placedCanvasWidth = canvasWidth * placedCanvasHeight / canvasHeight;
    fShapeHeight = layerHeight * 2.0f / documentHeight;
    fShapeWidth = fShapeHeight * layerWidth / layerHeight;
    // Converts from pixels down from the top left to units up from the centre. With a 1000 x 500
    // canvas, a document 1000 high and a layer at left 100, top 50, sized 200 x 100, the canvas is
    // 2.0 x 1.0, the shape 0.4 x 0.2 and the place (-0.6, 0.3).
    QV_Vector3 place(bounds.left * placedCanvasWidth / canvasWidth + (fShapeWidth / 2 - placedCanvasWidth / 2),
                     (placedCanvasHeight / 2 - fShapeHeight / 2) - bounds.top * placedCanvasHeight / canvasHeight,
                     0.0f);
    // An animated layer has its first key moved, wherever that lies; without keys the place is set
    // at frame 0.
    int32_t firstKey = fTranslation.CountKeys() > 0 ? fTranslation.GetKeyWhen(0) : 0;
    fTranslation.SetValue(firstKey, place);
}

void ImageLayer::ShowMissingPicture(int32_t depth, KavoDoc* doc)
{
    (void)doc;
    // LookupIcon is a hook that may be unset; without a 32-bit icon fPicture simply stays empty.
    const QV_BaseImage* missing = KavoLayerChannel::LookupIcon ? KavoLayerChannel::LookupIcon("missing_img") : nullptr;
    QV_PixelBuffer from;
    if (!missing || missing->GetPixelBuffer(from) != 0 || from.depth != 32)
        return;
    if (IsDitheredDepth(depth)) {
        ConvertFrom32(*missing, fPicture, depth);
        return;
    }
    if (fPicture.Allocate(from.width, from.height, 32) != 0)
        return;
    QV_PixelBuffer to;
    fPicture.GetPixelBuffer(to);
    CopyImageRect(from, to, 0, 0);
}

void ImageLayer::RefreshMedia()
{
    int32_t size = 0;
    // Only growth counts as a change, so a file of equal or smaller size is not reloaded.
    if (RegularFileSize(FilePath().Buffer(), size) && size > fImageFileSize)
        fPicture.Free();
}

void ImageLayer::GatherMedia(const char* folder)
{
    KavoLayer::GatherMedia(folder);
    if (!folder || !folder[0] || imagePath.IsEmpty())
        return;
    const bool movie = IsMovieLayer();
    // Taken before imagePath is replaced; the file is gathered under its bare name and the suffix
    // goes back on afterwards.
    QV_String suffix = LayerSuffix();
    QV_Path file(FilePath().Buffer());
    const QV_Path before(file);
    GatherFileInto(folder, movie ? "/Layers/ImageLayer/Movies=Movies" : "/Layers/ImageLayer/Images=Images", file);
    if (file == before)
        return;
    file.Append(suffix);
    imagePath = file;
    // The sound comes from the movie file itself, so it has to follow the new path; an empty
    // fAudioFile stays empty.
    if (movie && !fAudioFile.IsEmpty())
        fAudioFile = imagePath;
}
