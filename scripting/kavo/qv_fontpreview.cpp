// The font preview view.
#include "scripting/kavo/qv_fontpreview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/import/fontlist.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/k_style.h"
#include "scripting/kavo/kavomodulefunctions.h"

namespace {

// The fill colour that new shapes get: the template shape's own, unless an inherited style
// that defines one overrides an own style that does not (the second over the first).
rgb_color NewShapeFillColor()
{
    // Without a template shape there is no style to look through, so the global fill colour
    // answers.
    const K_Shape* shape = KavoGlobals::NewShapeProperties;
    if (!shape)
        return KavoGlobals::FillCol;
    rgb_color color = shape->fMyStyle.fFillCol.Value();
    for (const K_Style* inherited : { shape->fInheritedStyle, shape->fInheritedStyle2 }) {
        if (inherited && inherited->fDefineFillCol && !shape->fMyStyle.fDefineFillCol)
            color = inherited->fFillCol.Value();
    }
    return color;
}

bool IsDark(const rgb_color& color)
{
    // Dark means an RGB length below half the white diagonal, about 0.866, whatever the alpha.
    // Grey 127 gives 0.863 and is dark, grey 128 gives 0.869 and is not; pure red has length 1 and
    // counts as light.
    const float r = color.r / 255.0f, g = color.g / 255.0f, b = color.b / 255.0f;
    return std::sqrt(r * r + g * g + b * b) < std::sqrt(3.0f) / 2.0f;
}

} // namespace

QV_FontPreview::FontFinder QV_FontPreview::FindFont = ::FindFont;

// A request of -5 gives 0 and 40000 gives 32767. The mesh preview sizes itself through this
// function too.
int32_t ScriptPreviewExtent(int32_t extent)
{
    return std::clamp<int32_t>(extent, 0, 32767);
}

QV_FontPreview::QV_FontPreview(int32_t width, int32_t height)
{
    SetSize(ScriptPreviewExtent(width), ScriptPreviewExtent(height));
}

QV_FontPreview::~QV_FontPreview()
{
    ForgetScriptPreview(this);
}

void QV_FontPreview::SetPreviewText(const char* text)
{
    fText = text ? text : "";
}

void QV_FontPreview::SetFontName(const char* name)
{
    fFontName = name ? name : "";
}

void QV_FontPreview::Refresh()
{
    Draw();
    Invalidate();
}

void QV_FontPreview::Render()
{
    Draw();
    QV_View::Render();
}

void QV_FontPreview::Draw()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    const rgb_color color = NewShapeFillColor();
    const QV_Rect bounds = Bounds();
    graphics->SetColor(IsDark(color) ? rgb_color { 255, 255, 255, 255 } : rgb_color { 0, 0, 0, 255 });
    graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // A null finder, an empty name or an unknown font leaves this null, and then only the
    // background and the outline are drawn. The finder's result belongs to the caller, hence the
    // unique_ptr.
    std::unique_ptr<QV_Font> font(FindFont && !fFontName.IsEmpty() ? FindFont(fFontName.Buffer()) : nullptr);
    if (font) {
        // The saver is destroyed before the font, so the font that fFont points to still exists
        // when the saver ends.
        QV_Graphics::StateSaver saved(*graphics);
        // Half the height, rounded up: 101 gives 51, and a view 1 pixel high still asks for size
        // 1, not 0.
        font->SetPixelSize(Height() - Height() / 2);
        graphics->fFont = font.get();
        graphics->SetColor(color);
        graphics->DrawTextInRect(fText.Buffer(), bounds, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
    }
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}
