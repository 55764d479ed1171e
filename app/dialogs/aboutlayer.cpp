// AboutLayer: the picture, the tick that scrolls the credits, and closing by timeout or input.
#include "app/dialogs/aboutlayer.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/resourceimages.h"

namespace {

// The libraries the program links, and their licences.
const char* const kCredits[] = {
    ".Velmo Studio Dovra 8.2",
    "",
    ".Made with",
    "Lua 5.1 (MIT licence)",
    "tolua++ (MIT licence)",
    "FreeType (FreeType licence)",
    "fontconfig (MIT licence)",
    "libpng (libpng licence)",
    "libjpeg-turbo (IJG and BSD licences)",
    "zlib (zlib licence)",
    "Anti-Grain Geometry (BSD licence)",
    "Box2D (MIT licence)",
    "SDL2 (zlib licence)",
    "PortAudio (MIT licence)",
    "libsndfile (LGPL 2.1)",
    "FFmpeg (LGPL 2.1)",
    "GLU of Mesa (SGI Free Software Licence B)",
    "",
    ".Thanks",
    "to everyone who writes free software",
};

// The picture's name for the loaded language, "velmo_splash.EN" for English.
QV_String PictureName()
{
    QV_String name("velmo_splash.");
    name.Append(CurrentLocale());
    return name;
}

int32_t TextLineHeight()
{
    // Falls back to 12 pixels without a plain interface font, so line spacing and the scroll limit
    // keep a usable step.
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    return font ? font->LineHeight() : 12;
}

// The credits take the lower part of the picture, inside a margin.
QV_Rect DefaultCreditsRect(int32_t width, int32_t height)
{
    // Both corners are inclusive, so 17 on the far sides leaves the same 16 pixel margin as on the
    // near ones. A 320 by 240 picture gives 16, 120, 303, 223, which is 288 by 104 pixels.
    return QV_Rect(16, height / 2, width - 17, height - 17);
}

} // namespace

AboutLayer::AboutLayer(int32_t timeoutSeconds)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTimeout(timeoutSeconds)
    , fPicture(GetResourceImage(PictureName().Buffer()))
{
    // A picture without a size still gives a layer of 320 by 240, and AboutWnd sizes its client
    // area from that.
    const int32_t width = fPicture->Width() > 0 ? fPicture->Width() : 320;
    const int32_t height = fPicture->Height() > 0 ? fPicture->Height() : 240;
    MoveTo(0, 0);
    // Resize takes the height before the width.
    Resize(height, width);
    for (const char* line : kCredits)
        AddCreditLine(line);
    // Only the About box gets a rectangle and a buffer here; with a timeout DrawCredits returns
    // before it needs either.
    if (fTimeout <= 0)
        SetCreditsRect(DefaultCreditsRect(width, height));
}

AboutLayer::~AboutLayer()
{
    ClearCreditLines();
}

void AboutLayer::ClearCreditLines()
{
    // The list holds untyped pointers, so each string is deleted through its real type.
    for (int32_t i = 0; i < fCreditLines.CountItems(); ++i)
        delete static_cast<QV_String*>(fCreditLines.ItemAt(i));
    // Emptying the count keeps the deleted pointers out of reach of later drawing, of added lines
    // and of the destructor's own call.
    fCreditLines.fCount = 0;
}

void AboutLayer::AddCreditLine(const char* text)
{
    // Null becomes an empty line, so DrawCredits can read the first character of every record.
    fCreditLines.Add(new QV_String(text ? text : ""));
}

void AboutLayer::SetCreditsRect(const QV_Rect& rect)
{
    fCreditsRect = rect;
    // The edges are inclusive, hence the + 1. The 32 bit depth provides the alpha byte that
    // DrawCredits writes.
    fCreditsBuffer.Allocate(rect.right - rect.left + 1, rect.bottom - rect.top + 1, 32);
}

int32_t AboutLayer::BufferHeight() const
{
    return fCreditsBuffer.Height() > 0 ? fCreditsBuffer.Height() : -1;
}

void AboutLayer::Attach()
{
    QV_Layer::Attach();
    // Without a window no timer starts, fTimerId stays 0 and HandleMessage ignores ticks.
    if (fWindow)
        fTimerId = fWindow->StartTimer(kTickSeconds, this, kTick);
    // The timeout counts from here, not from the construction of the layer.
    fStopWatch.Start();
}

void AboutLayer::RenderViews()
{
    QV_Graphics* graphics = BeginDrawing();
    QV_PixelBuffer picture;
    if (!graphics || fPicture->GetPixelBuffer(picture) != 0)
        return;
    graphics->DrawImage(picture, 0, 0);
}

void AboutLayer::HandleMessage(QV_Message* message)
{
    if (!message || message->fWhat != kTick) {
        QV_Layer::HandleMessage(message);
        return;
    }
    // Close sets the id to 0, so a tick that still arrives afterwards neither draws nor ends the
    // modal run again.
    if (fTimerId == 0)
        return;
    DrawCredits();
    InvalidateAll();
    ++fScrollOffset;
    const int32_t lines = fCreditLines.CountItems();
    // The left side is the bottom of the last line in buffer coordinates. With a buffer 104 high
    // and 20 lines of 12 pixels it first drops below 0 at offset 345; the credits then start again
    // from below the lower edge.
    if (BufferHeight() - fScrollOffset + lines * TextLineHeight() < 0)
        fScrollOffset = 0;
    if (fTimeout > 0 && fStopWatch.Elapsed() > static_cast<float>(fTimeout))
        Close();
}

void AboutLayer::Close()
{
    if (fTimerId != 0 && fWindow)
        fWindow->StopTimer(fTimerId);
    // Cleared even without a window, since HandleMessage takes 0 to mean closed.
    fTimerId = 0;
    if (fWindow)
        fWindow->EndModal(true, -1006);
}

void AboutLayer::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    Close();
}

void AboutLayer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    Close();
}

void AboutLayer::KeyDown(int32_t, int32_t)
{
    Close();
}

void AboutLayer::DrawCredits()
{
    if (fTimeout > 0)
        return;
    const int32_t lineHeight = TextLineHeight();
    QV_Graphics* layerGraphics = BeginDrawing();
    QV_PixelBuffer picture;
    QV_PixelBuffer buffer;
    if (!layerGraphics || fPicture->GetPixelBuffer(picture) != 0 || fCreditsBuffer.GetPixelBuffer(buffer) != 0)
        return;
    QV_Graphics credits;
    if (credits.SetTarget(&buffer) != 0)
        return;
    credits.BeginDraw();
    // The clip limits the restored picture to the credits rectangle, which wipes the previous
    // tick's text and leaves the rest of the layer alone.
    layerGraphics->SetClipRect(fCreditsRect.left, fCreditsRect.top, fCreditsRect.right, fCreditsRect.bottom);
    layerGraphics->DrawImage(picture, 0, 0);
    layerGraphics->ResetClipRect();
    // The buffer gets the same part of the picture, shifted so that the rectangle's corner falls
    // on (0, 0). Text is thus drawn over its true background and the faded rows blend into an
    // identical picture.
    credits.DrawImage(picture, static_cast<float>(-fCreditsRect.left), static_cast<float>(-fCreditsRect.top));

    const int32_t height = BufferHeight();
    // At offset 0 the first line starts just below the buffer; each tick moves it up by one pixel.
    int32_t y = height - fScrollOffset;
    for (int32_t i = 0; i < fCreditLines.CountItems(); ++i) {
        const QV_String* line = static_cast<const QV_String*>(fCreditLines.ItemAt(i));
        // A leading dot marks a heading: it selects the bold font and is not drawn itself.
        const bool heading = line->Buffer()[0] == '.';
        const char* text = heading ? line->Buffer() + 1 : line->Buffer();
        credits.fFont = InterfaceFont(heading ? FONT_ROLE_BOLD : FONT_ROLE_PLAIN);
        // Empty lines and lines wholly outside the buffer are skipped, but y still advances below
        // so the others keep their places.
        if (*text && y >= -lineHeight && y <= height + lineHeight) {
            // The shadow goes first, one pixel right and down, so that the text covers it.
            credits.SetColor(fShadowColor);
            credits.MoveTo(9.0f, static_cast<float>(y + 1));
            credits.DrawText(text, QV_Graphics::TEXT_PEN_AT_TOP);
            credits.SetColor(fTextColor);
            credits.MoveTo(8.0f, static_cast<float>(y));
            credits.DrawText(text, QV_Graphics::TEXT_PEN_AT_TOP);
        }
        y += lineHeight;
    }
    credits.EndDraw();

    // Opaque in the middle rows, blurred so the text fades over eight pixels at both edges.
    for (int32_t row = 0; row < buffer.height; ++row) {
        // In a buffer 104 high, rows 8 to 95 become opaque and the eight rows at either edge
        // transparent.
        const uint8_t alpha = row >= 8 && row <= buffer.height - 9 ? 255 : 0;
        for (int32_t x = 0; x < buffer.width; ++x)
            buffer.PixelAt(x, row)[3] = alpha;
    }
    DiscBlurImage(buffer, 8);
    layerGraphics->DrawImageAlpha(buffer, static_cast<float>(fCreditsRect.left), static_cast<float>(fCreditsRect.top),
                                  false);
}
