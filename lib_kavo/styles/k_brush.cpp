// A brush: a picture the stroke renderer stamps along curves, with its default settings.
#include "lib_kavo/styles/k_brush.h"

#include <cstdio>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"

namespace {

// Loads brush pictures and derives from each its default settings, a white mask whose alpha is the
// brush shape, and a copy of that mask for tinting. The start-up scan puts the loaded brushes in
// one process-wide list that is searched by file name. Clearing the list moves its brushes to a
// second, retired list instead of deleting them, so pointers to their images stay valid; freeing
// empties both lists. A brush without settings in its name gets a full turn of jitter, in radians,
// and a spacing of a quarter.
constexpr float kDefaultJitter = 6.2831855f;
constexpr float kDefaultSpacing = 0.25f;

// The settings between the name's first '_' and its last '.', '_' read as blanks: all three
// numbers or none.
void ReadNameSettings(const QV_String& name, K_Brush& brush)
{
    if (name.FindFirst('_') < 0)
        return;
    QV_String settings = name.AfterFirst('_').BeforeLast('.');
    QV_String spaced;
    // The numbers need blanks between them, since sscanf would stop at a '_'. For
    // "Brush002_1_30_50.png" the text becomes "1 30 50", which gives align on, a jitter of about
    // 0.524 radians and a spacing of 0.5.
    for (int32_t i = 0; i < settings.Length(); ++i)
        spaced.AppendChar(settings.Buffer()[i] == '_' ? ' ' : settings.Buffer()[i]);
    long align = 0;
    float jitter = 0, spacing = 0;
    // The values are read into locals first, so a name such as "my_brush.png" or one with just two
    // numbers leaves the brush's defaults untouched.
    if (std::sscanf(spaced.Buffer(), "%ld %f %f", &align, &jitter, &spacing) != 3)
        return;
    brush.fAlign = align != 0;
    brush.fJitter = jitter * 3.1415927f / 180.0f;
    brush.fSpacing = spacing / 100.0f;
}

// Stops at the first pixel that is not fully opaque. Pixels must be four bytes with alpha last.
bool HasTransparency(const QV_PixelBuffer& buffer)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        const uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4) {
            if (pixel[3] < 255)
                return true;
        }
    }
    return false;
}

// White everywhere, solid where the grey picture was dark.
void GreyToMask(const QV_PixelBuffer& buffer)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4) {
            // Alpha must be taken before the colours are overwritten. After the grey conversion
            // the first byte stands for the whole pixel: a grey of 40 gives an alpha of 215.
            pixel[3] = static_cast<uint8_t>(255 - pixel[0]);
            pixel[0] = pixel[1] = pixel[2] = 255;
        }
    }
}

// The target is allocated anew at the source's size with 32 bits per pixel; false when either
// image gives no pixels or the allocation fails.
bool CopyInto(const QV_BaseImage& source, QV_BaseImage& target)
{
    QV_PixelBuffer from, to;
    if (source.GetPixelBuffer(from) != 0 || target.Allocate(from.width, from.height, 32) != 0 ||
        target.GetPixelBuffer(to) != 0)
        return false;
    CopyImageRect(from, to, 0, 0);
    return true;
}

}  // namespace

K_Brush::K_Brush()
    : fIsColor(false)
    , fAlign(false)
    , fJitter(kDefaultJitter)
    , fSpacing(kDefaultSpacing)
{
}

K_Brush::~K_Brush() = default;

bool K_Brush::Load(const char* path)
{
    fName = QV_Path(path).FileName();
    // Everything is reset before the name is read, so loading another picture into the same brush
    // keeps no setting of the last one.
    fJitter = kDefaultJitter;
    fIsColor = false;
    fSpacing = kDefaultSpacing;
    fAlign = false;
    ReadNameSettings(fName, *this);

    fImage.Free();
    fMaskImage.Free();
    if (LoadImageFile(path, fImage, 0, true) != 0)
        return false;
    QV_PixelBuffer picture, mask;
    // The mask is worked out in a copy, which leaves fImage as loaded for brushes stamped in their
    // own colours.
    if (!CopyInto(fImage, fMaskImage))
        return false;
    fImage.GetPixelBuffer(picture);
    fMaskImage.GetPixelBuffer(mask);
    // Has to be read before the flattening below, which fills the mask with opaque white.
    fIsColor = HasTransparency(mask);
    if (fIsColor) {
        // Transparent parts count as white: flatten the picture on white.
        rgb_color white;
        white.r = white.g = white.b = white.a = 255;
        FillImage(mask, white);
        CompositeImage(picture, mask, 0, 0, false);
    }
    // Grey comes first, because GreyToMask looks at one colour byte only.
    ConvertImageToGray(mask);
    GreyToMask(mask);
    return CopyInto(fMaskImage, fTintImage);
}

bool K_Brush::MakeTint(const rgb_color& color, QV_BaseImage& tint) const
{
    // Starts from the untinted mask each time, so an earlier colour in the caller's image does not
    // show through.
    if (!CopyInto(fMaskImage, tint))
        return false;
    QV_PixelBuffer buffer;
    tint.GetPixelBuffer(buffer);
    BlendColorOverImage(buffer, PackColor(color));
    return true;
}

QV_ArrayList& BrushList()
{
    // Created at the first call, so the list exists whenever other start-up code asks for it.
    static QV_ArrayList list;
    return list;
}

K_Brush* FindBrush(const char* name)
{
    if (!name || !*name)
        return nullptr;
    QV_ArrayList& list = BrushList();
    for (int32_t i = 0; i < list.CountItems(); ++i) {
        K_Brush* brush = static_cast<K_Brush*>(list.ItemAt(i));
        if (brush->fName == name)
            return brush;
    }
    return nullptr;
}

// Appends without looking for names already listed. A second scan without ClearBrushList would
// list every brush twice, and FindBrush would return the earlier one.
void LoadBrushImages(const QV_Path& programFolder)
{
    QV_Path folder = programFolder;
    folder.AppendComponent("brushes");
    DirectoryIterator listing(folder.Buffer());
    while (const char* entry = listing.Next()) {
        QV_Path path = folder;
        path.AppendComponent(entry);
        if (path.MimeCategory() != "image")
            continue;
        K_Brush* brush = new K_Brush;
        // The list takes ownership only of brushes that loaded; the others are deleted at once.
        if (brush->Load(path.Buffer()))
            BrushList().Add(brush);
        else
            delete brush;
    }
}

namespace {

// Brushes of cleared lists, owned here until FreeBrushImages.
QV_ArrayList& RetiredBrushes()
{
    static QV_ArrayList list;
    return list;
}

void DeleteBrushes(QV_ArrayList& list)
{
    for (int32_t i = 0; i < list.CountItems(); ++i)
        delete static_cast<K_Brush*>(list.ItemAt(i));
    // Resetting the count drops the dangling pointers, so freeing again does nothing.
    list.fCount = 0;
}

} // namespace

// Only the pointers move; the brushes stay at their addresses. Emptying the list afterwards keeps
// each brush in one list, so FreeBrushImages deletes it once.
void ClearBrushList()
{
    QV_ArrayList& list = BrushList();
    for (int32_t i = 0; i < list.CountItems(); ++i)
        RetiredBrushes().Add(list.ItemAt(i));
    list.fCount = 0;
}

void FreeBrushImages()
{
    DeleteBrushes(BrushList());
    DeleteBrushes(RetiredBrushes());
}
