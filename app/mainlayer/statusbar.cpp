// StatusBar: the help and information line under the strips or at the bottom.
#include "app/mainlayer/statusbar.h"

#include <cmath>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/qv_layer.h"

namespace {

// Paints a one-line bar from two stored strings, starting from a cleared background each time.
// SetInfoText and Render both go through Draw, which places the right-hand text and then measures
// it, because its width decides how much room is left for the text on the left.
const rgb_color kBackground{ 0xCC, 0xCC, 0xCC, 255 };
const rgb_color kOutline{ 0x7B, 0x7B, 0x7B, 255 };
const rgb_color kInnerFrame{ 0xA3, 0xA3, 0xA3, 255 };
const rgb_color kText{ 0, 0, 0, 255 };
// The texts keep this far from the bar's ends, and the help text this far from the information.
constexpr int32_t kTextInset = 4;
constexpr int32_t kTextGap = 20;

} // namespace

StatusBar::StatusBar(bool bottom, const QV_Rect& rect)
    : QV_View(FOLLOW_LEFT | FOLLOW_RIGHT | (bottom ? FOLLOW_BOTTOM : FOLLOW_TOP))
{
    MoveTo(rect.left, rect.top);
    // Rectangle corners are inclusive, so left 0 and right 99 give a width of 100.
    SetSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void StatusBar::SetInfoText(const char* text)
{
    fInfoText = text ? text : "";
    Draw();
}

void StatusBar::Draw()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    const int32_t right = Width() - 1;
    const int32_t bottom = Height() - 1;
    graphics->SetColor(kBackground);
    graphics->FillRect(0, 0, right, bottom);
    graphics->SetColor(kOutline);
    graphics->FrameRect(0, 0, right, bottom);
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    // The corner radius follows the font: an ascent of 11 gives 1, 22 gives 2, and a missing font
    // gives 0.
    const float radius = font ? std::round(font->Ascent() / 11.0f) : 0.0f;
    graphics->SetColor(kInnerFrame);
    graphics->FrameRoundRect(radius, 1, 1, right - 1, bottom - 1);
    if (!font)
        return;
    graphics->fFont = font;
    graphics->SetColor(kText);
    const QV_Rect line(kTextInset, 0, right - kTextInset, bottom);
    graphics->DrawTextInRect(fInfoText.Buffer(), line, QV_Graphics::TEXT_RIGHT, QV_Graphics::TEXT_CENTERED);
    // With right at 399 and an information text 100 wide, the help text ends at 279. When the end
    // does not lie beyond the inset, the help text is left out.
    const int32_t helpRight = right - font->TextWidth(fInfoText.Buffer()) - kTextGap;
    if (helpRight > kTextInset) {
        graphics->SetClipRect(0, 0, helpRight, bottom);
        graphics->DrawTextInRect(fHelpText.Buffer(), QV_Rect(kTextInset, 0, helpRight, bottom), QV_Graphics::TEXT_LEFT,
                                 QV_Graphics::TEXT_CENTERED);
        graphics->ResetClipRect();
    }
}

void StatusBar::Render()
{
    Draw();
    QV_View::Render();
}
