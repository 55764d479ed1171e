// QV_Wnd's clipboard: UTF-8 text, and images as a device-independent bitmap (the 40-byte header
// followed by the rows as the section keeps them, bottom-up), offered to other programs as PNG.
#include "framework/gui/qv_wnd.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "platform/windows/platform_clipboard.h"

namespace {

const int32_t kBitmapHeaderSize = 40;

} // namespace

void QV_Wnd::CopyTextToClipboard(const char* utf8)
{
    Platform::SetClipboardText(utf8);
}

void QV_Wnd::CopyImageToClipboard(const QV_PlatformImage& image)
{
    const uint8_t* rows = image.SectionBits();
    QV_PixelBuffer pixels;
    if (!rows || image.GetPixelBuffer(pixels) != 0 || pixels.width <= 0 || pixels.height <= 0)
        return;
    const int32_t width = pixels.width;
    const int32_t height = pixels.height;
    const int32_t depth = pixels.depth;
    const int64_t rowBytes = pixels.rowBytes < 0 ? -int64_t(pixels.rowBytes) : int64_t(pixels.rowBytes);
    const int64_t imageBytes = rowBytes * height;
    std::vector<uint8_t> bytes(static_cast<size_t>(kBitmapHeaderSize + imageBytes), 0);
    auto put32 = [&bytes](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put32(0, kBitmapHeaderSize);
    put32(4, static_cast<uint32_t>(width));
    // A positive height: the rows lie bottom-up, as the section keeps them.
    put32(8, static_cast<uint32_t>(height));
    bytes[12] = 1;
    bytes[14] = static_cast<uint8_t>(depth);
    put32(20, static_cast<uint32_t>(imageBytes));
    std::memcpy(bytes.data() + kBitmapHeaderSize, rows, static_cast<size_t>(imageBytes));
    std::vector<uint8_t> png;
    WritePngImage(pixels, &png);
    Platform::SetClipboardImage(bytes.data(), bytes.size(), png.data(), png.size());
}

const char* QV_Wnd::ClipboardText()
{
    std::string text;
    if (!Platform::GetClipboardText(&text))
        return nullptr;
    fClipboardText.Set(text.c_str());
    return fClipboardText.Buffer();
}
