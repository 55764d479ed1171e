// Extruded text through FTGL, one font object per font file for the life of the process.
#include "vantor/vttext.h"

#include "platform/brevik/bmapstringtoptr.h"
#include "platform/brevik/bstring.h"

#include <FTGL/ftgl.h>

BMapStringToPtr VTText::mFontFileCache;

namespace {

constexpr unsigned kResolution = 72;
constexpr float kFrontOutset = 0.0f;
constexpr float kBackOutset = 3.0f;
constexpr int kRenderAll = 0xffff;
// Beyond this a glyph would not fit any texture or target FreeType renders for.
constexpr float kLargestFaceSize = 65535.0f;

// The cached font of a file, made on first use; null when the file gives no font, which is then
// not kept, so a later call tries the file again.
FTExtrudeFont* FontOf(const BString& fontFile)
{
    void* cached = nullptr;
    if (VTText::mFontFileCache.Lookup(fontFile.c_str(), cached) && cached != nullptr) {
        return static_cast<FTExtrudeFont*>(cached);
    }
    auto* font = new FTExtrudeFont(fontFile.c_str());
    if (font->Error() != 0) {
        delete font;
        return nullptr;
    }
    VTText::mFontFileCache.SetAt(fontFile.c_str(), font);
    return font;
}

} // namespace

GEOM* VTText::CreateTextGeom(const BString& text, const BString& fontFile, float size, float depth, bool)
{
    FTExtrudeFont* font = FontOf(fontFile);
    if (font == nullptr || !(size >= 1.0f && size <= kLargestFaceSize)) {
        return nullptr;
    }
    font->FaceSize(static_cast<unsigned>(size), kResolution);
    font->Depth(depth);
    font->Outset(kFrontOutset, kBackOutset);
    font->CharMap(ft_encoding_unicode);
    font->Render(text.c_str(), -1, FTPoint(0.0, 0.0, 0.0), FTPoint(0.0, 0.0, 0.0), kRenderAll);
    return nullptr;
}

void VTText::ClearFontFileCache()
{
    BPosition position = mFontFileCache.GetStartPosition();
    while (position != nullptr) {
        BString key;
        void* value = nullptr;
        mFontFileCache.GetNextAssoc(position, key, value);
        delete static_cast<FTExtrudeFont*>(value);
    }
    mFontFileCache.RemoveAll();
}
