// QV_Cursor: the picture turned into AND and XOR masks at the system's cursor size, and the
// built-in I-beam text cursor.
#include "framework/gui/qv_cursor.h"

#include <vector>

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "platform/windows/platform_cursor.h"

namespace {

const int32_t kMinimumSize = 16;
const int32_t kMaxMaskBytes = 1024;

Platform::Cursor* MakeCursor(const QV_PixelBuffer& image, int32_t hotX, int32_t hotY)
{
    if (!image.pixels || image.depth != 32 || image.width < kMinimumSize || image.height < kMinimumSize)
        return nullptr;
    int32_t width = 0, height = 0;
    Platform::SystemCursorSize(&width, &height);
    const int32_t rowBytes = width / 8;
    if (rowBytes <= 0 || height <= 0 || int64_t(rowBytes) * height > kMaxMaskBytes)
        return nullptr;
    // All transparent to begin with: AND bits set, XOR bits clear.
    std::vector<uint8_t> andMask(static_cast<size_t>(rowBytes) * height, 0xFF);
    std::vector<uint8_t> xorMask(andMask.size(), 0x00);
    for (int32_t y = 0; y < height && y < image.height; ++y) {
        for (int32_t x = 0; x < width && x < image.width; ++x) {
            const uint8_t* pixel = image.PixelAt(x, y);
            if (pixel[3] == 0)
                continue;
            const size_t byte = static_cast<size_t>(y) * rowBytes + x / 8;
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            andMask[byte] &= static_cast<uint8_t>(~bit);
            if (pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0)
                xorMask[byte] |= bit;
        }
    }
    return Platform::CreateCursor(andMask.data(), xorMask.data(), width, height, hotX, hotY);
}

} // namespace

QV_Cursor::QV_Cursor(const QV_PixelBuffer& image, int32_t hotX, int32_t hotY) : fHandle(MakeCursor(image, hotX, hotY))
{
}

QV_Cursor::QV_Cursor(const QV_BaseImage& image, int32_t hotX, int32_t hotY) : QV_Cursor(BufferOf(image), hotX, hotY)
{
}

QV_Cursor::~QV_Cursor()
{
    Platform::DestroyCursor(fHandle);
}

namespace {

// The I-beam: a bar with short serifs top and bottom in black ('#'), edged in white ('o') so
// that it shows on dark text backgrounds too.
const char* const kTextCursorRows[16] = {
    "...oooo.oooo....",
    "...o###o###o....",
    "...oooo#oooo....",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "......o#o.......",
    "...oooo#oooo....",
    "...o###o###o....",
    "...oooo.oooo....",
};

QV_Cursor* gTextCursor = nullptr;

} // namespace

QV_Cursor* TextCursor()
{
    return gTextCursor;
}

bool CreateTextCursor()
{
    uint32_t pixels[16 * 16];
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const char mark = kTextCursorRows[y][x];
            pixels[y * 16 + x] = mark == '#' ? 0xFF000000u : mark == 'o' ? 0xFFFFFFFFu : 0u;
        }
    }
    QV_PixelBuffer image;
    image.pixels = reinterpret_cast<uint8_t*>(pixels);
    image.width = 16;
    image.height = 16;
    image.depth = 32;
    image.bytesPerPixel = 4;
    image.rowBytes = 16 * 4;
    DeleteTextCursor();
    gTextCursor = new QV_Cursor(image, 7, 7);
    if (gTextCursor->fHandle)
        return true;
    // A step that did not start is not stopped, so nothing may be left behind.
    DeleteTextCursor();
    return false;
}

void DeleteTextCursor()
{
    delete gTextCursor;
    gTextCursor = nullptr;
}

void InstallTextCursorService()
{
    SetFrameworkService(FRAMEWORK_TEXT_CURSOR, CreateTextCursor, DeleteTextCursor);
}

namespace {

// Programs that link the cursor code get the text cursor made at framework start-up.
const bool gTextCursorServiceInstalled = (InstallTextCursorService(), true);

} // namespace
