// QV_Cursor: a mouse cursor made from a 32-bit picture, owned by whoever made it.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace Platform {
struct Cursor;
}

class QV_Cursor {
public:
    // The picture's top-left corner covers the cursor's: pixels with alpha show, black when
    // red, green and blue are all 0 and white otherwise; transparent pixels and the part of the
    // cursor beyond the picture show the screen. A picture that is not 32-bit or is smaller
    // than 16 x 16 gives no handle.
    QV_Cursor(const QV_PixelBuffer& image, int32_t hotX, int32_t hotY);
    QV_Cursor(const QV_BaseImage& image, int32_t hotX, int32_t hotY);
    ~QV_Cursor();
    QV_Cursor(const QV_Cursor&) = delete;
    QV_Cursor& operator=(const QV_Cursor&) = delete;

    // The platform cursor; null when there is none.
    Platform::Cursor* fHandle;
};

// The I-beam of text fields, made by the framework's start-up with its hot spot at (7, 7) and
// destroyed when it stops; null outside that time.
QV_Cursor* TextCursor();
bool CreateTextCursor();
void DeleteTextCursor();
// Makes those two the framework's text-cursor step. Any program that links the cursor code has
// this done before main.
void InstallTextCursorService();
