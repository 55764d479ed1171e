// Output format codes, the full format list and their extensions.
#include "app/exportwindows/outputformats.h"

#include "framework/core/application/qv_framework.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/media/moviefiles/qv_movie.h"

namespace {

// Turns menu positions into output format codes, names and default extensions, all counted from
// the number of image formats that can be saved. The AVI, QuickTime and Flash entries follow that
// number, and without QuickTime the Flash code moves down by one. FORMAT_PSD is a constant of its
// own, yet it takes a place in the list.
int32_t QuickTimeCount()
{
    return QuickTimeAvailable ? 1 : 0;
}

} // namespace

bool IsAviFormat(int32_t code)
{
    return code != FORMAT_PSD && code == CountImageWriteFormats();
}

bool IsQuickTimeFormat(int32_t code)
{
    return QuickTimeAvailable && code - CountImageWriteFormats() == 1;
}

int32_t MovieKindOfFormat(int32_t code)
{
    const int32_t images = CountImageWriteFormats();
    return code >= images && code < images + 1 + QuickTimeCount() ? code - images : -1;
}

int32_t FlashFormat()
{
    return CountImageWriteFormats() + 1 + QuickTimeCount();
}

int32_t CountFullFormats()
{
    return CountImageWriteFormats() + 3 + QuickTimeCount();
}

QV_String FullFormatName(int32_t index)
{
    const int32_t images = CountImageWriteFormats();
    if (index < 0 || index >= CountFullFormats())
        return QV_String();
    if (index < images)
        return QV_String(ImageWriteFormatName(index));
    if (index == images)
        return QV_String("PSD");
    if (index == images + 1)
        return QV_String("AVI Movie");
    if (QuickTimeAvailable && index == images + 2)
        return QV_String("QuickTime Movie");
    return QV_String(Localize("/Dialogs/Animation/Flash=Flash (SWF)"));
}

int32_t FormatOfFullIndex(int32_t index)
{
    const int32_t images = CountImageWriteFormats();
    if (index < images)
        return index;
    // PSD fills index N of the list without using up code N, so the entries after it shift down by
    // one. With 10 image formats and QuickTime, index 11 gives code 10 (AVI), 12 gives 11 and 13
    // gives 12, which is FlashFormat().
    return index == images ? FORMAT_PSD : index - 1;
}

QV_String FormatExtension(int32_t code)
{
    if (code >= 0 && code < CountImageWriteFormats())
        return QV_String(ImageWriteFormatExtension(code));
    if (code == FORMAT_PSD)
        return QV_String("psd");
    const int32_t kind = MovieKindOfFormat(code);
    if (kind >= 0)
        return MovieFormatExtension(kind);
    return QV_String("swf");
}
