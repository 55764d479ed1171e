// AboutLayer: the about window's picture, and in About mode the credit lines that scroll up
// through a rectangle of it and fade out at its upper and lower edges.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_layer.h"

class AboutLayer : public QV_Layer {
public:
    // Every 0.04 seconds.
    static constexpr float kTickSeconds = 0.04f;
    // The code of the tick.
    static constexpr int32_t kTick = -1004;

    // timeoutSeconds above 0: the splash, closing by itself; else the About box with credits.
    explicit AboutLayer(int32_t timeoutSeconds);
    // Deletes the credit lines; the picture is the picture table's.
    ~AboutLayer() override;

    void HandleMessage(QV_Message* message) override;
    void Attach() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    // Draws the picture into the back image.
    void RenderViews() override;

    void AddCreditLine(const char* text);
    // Restores the picture behind the credits rectangle and draws the visible lines there.
    void DrawCredits();
    // Places the credits rectangle (layer coordinates, inclusive) and makes the buffer its size.
    void SetCreditsRect(const QV_Rect& rect);

    int32_t TimerId() const { return fTimerId; }
    int32_t ScrollOffset() const { return fScrollOffset; }
    void SetScrollOffset(int32_t offset) { fScrollOffset = offset; }
    int32_t CountCreditLines() const { return fCreditLines.CountItems(); }
    // Deletes every credit line, for layers that show other credits.
    void ClearCreditLines();
    const QV_Rect& CreditsRect() const { return fCreditsRect; }
    QV_BaseImage& CreditsBuffer() { return fCreditsBuffer; }

    rgb_color fTextColor = { 64, 64, 64, 255 };
    rgb_color fShadowColor = { 192, 192, 192, 255 };

private:
    void Close();
    // The height of the credits buffer, -1 while it has no pixels.
    int32_t BufferHeight() const;

    int32_t fTimerId = 0;
    int32_t fTimeout;
    QV_StopWatch fStopWatch;
    QV_BaseImage fCreditsBuffer;
    QV_Rect fCreditsRect;
    int32_t fScrollOffset = 0;
    // Owned QV_String records, in order.
    QV_ArrayList fCreditLines;
    // Shared, not owned.
    QV_BaseImage* fPicture;
};
