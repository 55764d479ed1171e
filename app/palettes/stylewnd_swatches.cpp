// StyleWnd: drawing, the swatches menu and picture with colour picking, and the brush area.
#include <algorithm>
#include <cmath>

#include "app/application/kavo.h"
#include "app/dialogs/brushdlog.h"
#include "app/palettes/stylewnd.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"

namespace {

QV_Path SwatchesFolder()
{
    QV_Path folder = AppFolder();
    folder.AppendComponent("swatches");
    return folder;
}

int32_t Round(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

// One picture serves all palettes of this class and lasts until the program ends, so it is still
// there when a palette is built again.
QV_BaseImage& StyleWnd::SwatchesImage()
{
    static QV_BaseImage image;
    return image;
}

// Lists the image files of the swatches folder, one code each, and loads a first picture if there
// is none yet. The list ends with the folder or with the last code of the range; files beyond that
// are left out.
void StyleWnd::BuildSwatchesMenu()
{
    fOwnSwatchesMenu = std::make_unique<QV_Menu>("Color Swatches");
    QV_Menu& menu = *fOwnSwatchesMenu;
    const QV_Path folder = SwatchesFolder();
    DirectoryIterator listing(folder.Buffer());
    int32_t code = MSG_FIRST_SWATCHES;
    while (code <= MSG_LAST_SWATCHES) {
        const char* entry = listing.Next();
        if (!entry)
            break;
        QV_Path path = folder;
        path.AppendComponent(entry);
        // Entries that are not images are passed over before the code is raised, so they use up
        // none of the range.
        if (path.MimeCategory() != "image")
            continue;
        // Codes follow the order of the listing while items stand in alphabetical order, so a code
        // says nothing about an item's place. ChooseSwatchesFile goes by the label for this
        // reason.
        menu.AddItemAlphabetically(entry, 0, code);
        // Only the first file that loads becomes the picture and gets the check mark; one that
        // fails leaves the width at 0 and the next is tried. If a picture was already there, none
        // is loaded or checked.
        if (SwatchesImage().Width() <= 0 && LoadSwatches(path.Buffer()))
            menu.SetChecked(code, true);
        ++code;
    }
    menu.AddItem("", 0, 0, 0);
    menu.AddItem(Localize("/Windows/Style/CustomImage=Custom Image..."), 0, MSG_CUSTOM_SWATCHES, 0);
    // This is a plain pointer to the menu; fOwnSwatchesMenu remains the owner.
    sSwatchesMenu = fOwnSwatchesMenu.get();
}

// Loads into a local image and swaps it in only on success, so a file that is missing or
// unreadable leaves the present picture in place.
bool StyleWnd::LoadSwatches(const char* path)
{
    QV_BaseImage loaded;
    if (!path || LoadImageFile(path, loaded, 0, false) != 0 || loaded.Width() <= 0)
        return false;
    SwatchesImage().Swap(loaded);
    return true;
}

void StyleWnd::ChooseSwatchesFile()
{
    QV_Menu* menu = fSwatchesPopup ? fSwatchesPopup->Menu() : fOwnSwatchesMenu.get();
    if (!menu)
        return;
    // The item's label is the file name itself, so joined to the folder it gives the path. An
    // empty label means there is nothing to load.
    const QV_String label = menu->FirstCheckedLabel();
    if (label.IsEmpty())
        return;
    QV_Path path = SwatchesFolder();
    path.AppendComponent(label.Buffer());
    if (!LoadSwatches(path.Buffer()))
        return;
    // The whole palette is drawn again, not just the picture: a new one of another size would
    // leave parts of the old one standing around it.
    Render();
    if (QV_Layer* layer = FindLayer())
        layer->InvalidateAll();
}

void StyleWnd::ChooseCustomSwatches(QV_Message* message)
{
    // The picture chosen here is not one of the folder's: no item stays checked for it.
    if (QV_Menu* menu = fSwatchesPopup ? fSwatchesPopup->Menu() : nullptr)
        menu->SetChecked(MSG_CUSTOM_SWATCHES, false);
    QV_String path;
    // This handles both halves of the choice. A message without a path opens the file dialog,
    // which is given the same code; a message with a path loads that file.
    if (!message->GetStringCopy("path", path)) {
        EnsureImageCodecs();
        ShowOpenFileDialog(Localize("/Windows/Style/SelectImage=Select Image"), this, Window(), MSG_CUSTOM_SWATCHES,
                           "Image Files", ImageFileFilter.Buffer());
        return;
    }
    if (!LoadSwatches(path.Buffer()))
        return;
    Render();
    if (QV_Layer* layer = FindLayer())
        layer->InvalidateAll();
}

namespace {

// A descendant's frame in the coordinates of one of its ancestors.
QV_Rect FrameIn(const QV_View* view, const QV_View* ancestor)
{
    QV_Rect rect = view->Frame();
    // The view's own frame is relative to its parent, so the offset of each parent below the
    // ancestor is added: a view at 10 in a parent at 30 gives 40. Both edges move alike, which
    // keeps the size.
    for (const QV_View* parent = view->Parent(); parent && parent != ancestor; parent = parent->Parent()) {
        rect.left += parent->Frame().left;
        rect.right += parent->Frame().left;
        rect.top += parent->Frame().top;
        rect.bottom += parent->Frame().top;
    }
    return rect;
}

} // namespace

// Gives the place of the picture within this view and, as a side effect, sets fSwatchScale to
// match. Call it before using the scale, which may otherwise belong to an earlier picture or size.
QV_Rect StyleWnd::SwatchesRect()
{
    fSwatchScale = 1.0f;
    if (!fSwatchesArea)
        return QV_Rect(0, 0, -1, -1);
    const QV_Rect area = FrameIn(fSwatchesArea, this);
    const QV_BaseImage& image = SwatchesImage();
    const int32_t w = image.Width();
    const int32_t h = image.Height();
    if (w <= 0 || h <= 0)
        return area;
    // Edges are inclusive, hence the 1: from 10 to 109 is 100 pixels.
    const int32_t areaWidth = area.right - area.left + 1;
    const int32_t areaHeight = area.bottom - area.top + 1;
    // A picture that fits is never enlarged. It is centred across and kept at the top: 120 wide in
    // an area of 200, it starts 40 in and ends 119 further on.
    if (w <= areaWidth && h <= areaHeight) {
        const int32_t left = area.left + (areaWidth - w) / 2;
        return QV_Rect(left, area.top, left + w - 1, area.top + h - 1);
    }
    QV_Rect rect = area;
    // The narrower proportion decides which side limits the scale. For an area of 200 by 100, a
    // picture of 400 by 100 gives 2 < 4: the scale is 0.5 and the top moves down by 25. A picture
    // of 100 by 400 takes the other branch: the scale is 0.25 and the left moves in by 87.5,
    // rounded to 88.
    if (static_cast<float>(areaWidth) / areaHeight < static_cast<float>(w) / h) {
        fSwatchScale = static_cast<float>(areaWidth) / w;
        rect.top = area.top + Round((areaHeight - fSwatchScale * h) / 2.0f);
        rect.bottom = rect.top + Round(fSwatchScale * h);
    } else {
        fSwatchScale = static_cast<float>(areaHeight) / h;
        rect.left = area.left + Round((areaWidth - fSwatchScale * w) / 2.0f);
        rect.right = rect.left + Round(fSwatchScale * w);
    }
    return rect;
}

// The order matters: the background covers the whole view, the base class draws over it, and the
// brush area and picture come last so that neither is painted over.
void StyleWnd::Render()
{
    if (QV_Graphics* graphics = PrepareGraphics()) {
        graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
        graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    }
    PalettePanel::Render();
    DrawBrushArea();
    DrawSwatches();
}

void StyleWnd::DrawSwatches()
{
    const QV_BaseImage& image = SwatchesImage();
    if (image.Width() <= 0)
        return;
    const QV_Rect rect = SwatchesRect();
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics->FillRect(rect.left, rect.top, rect.right, rect.bottom);
    const QV_PixelBuffer pixels = BufferOf(image);
    // At its own size the picture is drawn pixel for pixel; otherwise it is drawn with the scale
    // that SwatchesRect has just set.
    const bool exact = rect.right - rect.left + 1 == image.Width() && rect.bottom - rect.top + 1 == image.Height();
    if (exact)
        graphics->DrawImage(pixels, static_cast<float>(rect.left), static_cast<float>(rect.top));
    else
        graphics->DrawImageScaled(pixels, static_cast<float>(rect.left), static_cast<float>(rect.top),
                                  fSwatchScale * image.Width(), fSwatchScale * image.Height());
    graphics->SetColor(rgb_color { 0, 0, 0, 255 });
    graphics->FrameRect(rect.left, rect.top, rect.right, rect.bottom);
}

// Draws through the layer in window coordinates, unlike DrawSwatches, which uses the view's own.
// UpdateControls calls this too, so it must work outside Render and gives up if there is no layer
// yet.
void StyleWnd::DrawBrushArea()
{
    QV_Layer* layer = FindLayer();
    if (!layer || !fBrushArea)
        return;
    QV_Graphics* graphics = layer->BeginDrawing();
    if (!graphics)
        return;
    const QV_Rect r = fBrushArea->WindowRect();
    graphics->SetColor(InterfaceColor(IC_TEXT_BACKGROUND));
    graphics->FillRect(r.left, r.top, r.right, r.bottom);
    const float width = static_cast<float>(r.right - r.left + 1);
    const float height = static_cast<float>(r.bottom - r.top + 1);
    if (fBrush && fBrush->fImage.Width() > 0) {
        const QV_PixelBuffer picture = BufferOf(fBrush->fImage);
        // Only colour brushes are drawn with their alpha; the others cover the background
        // entirely.
        if (fBrush->fIsColor)
            graphics->DrawImageScaledAlpha(picture, float(r.left), float(r.top), width, height);
        else
            graphics->DrawImageScaled(picture, float(r.left), float(r.top), width, height);
    } else if (QV_Font* font = InterfaceFont(FONT_ROLE_BOLD)) {
        graphics->fFont = font;
        graphics->SetColor(rgb_color { 0, 0, 0, 255 });
        // The two words stand on either side of the middle: for an area from 10 to 50 and a line
        // height of 12, the first takes 19 to 30 and the second 31 to 42.
        const int32_t middle = (r.top + r.bottom) / 2;
        const int32_t line = font->LineHeight();
        graphics->DrawTextInRect(Localize("/Windows/Style/NoBrush1=No"), QV_Rect(r.left, middle - line + 1, r.right, middle),
                                 QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
        graphics->DrawTextInRect(Localize("/Windows/Style/NoBrush2=Brush"),
                                 QV_Rect(r.left, middle + 1, r.right, middle + line), QV_Graphics::TEXT_CENTERED,
                                 QV_Graphics::TEXT_CENTERED);
    }
    // A shape that has gone is never read: only one still held counts.
    if (fShape && fShape != &DefaultShape() && ShownShapeIsHeld() && !fShape->fHasOutline) {
        rgb_color dim = InterfaceColor(IC_DISABLED_TEXT_BACKGROUND);
        // Half opaque, so the brush still shows through the dimming.
        dim.a = 128;
        graphics->SetColor(dim);
        graphics->FillRect(r.left, r.top, r.right, r.bottom);
    }
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(r.left, r.top, r.right, r.bottom);
}

// Opens the brush dialog for the shown style. A layer shape must still be held and have an
// outline, the same rule as in MouseUp, since the message may come when the shape has changed. The
// undo step is recorded before the dialog can alter the style.
void StyleWnd::EditBrush()
{
    if (!fStyle)
        return;
    if (fShape && fShape != &DefaultShape() && !(ShownShapeIsHeld() && fShape->fHasOutline))
        return;
    MarkModified();
    RecordUndo();
    // The style binds again to whatever brush it names once the dialog has gone.
    fStyle->UnbindBrush();
    // The dialog belongs to its window from here on and is gone when DoModal returns.
    auto* dialog = new BrushDlog(fStyle, Window());
    if (dialog->DoModal() == MSG_OK) {
        // The dialog works on the style, so the brush is looked up again by the name now in it.
        // This comes before UpdateControls, which draws the area from fBrush. Any other answer
        // leaves fBrush as it was.
        fBrush = FindBrush(fStyle->fBrushName.Buffer());
        if (fBrush)
            fStyle->ResolveBrush();
    }
    UpdateControls();
    Redraw();
}

bool StyleWnd::InBrushArea(int32_t x, int32_t y) const
{
    return fBrushArea && FrameIn(fBrushArea, this).Contains(QV_Point(x, y));
}

// The caller must make sure that a picture is loaded: with a width of 0 the range for the clamp
// would be upside down.
rgb_color StyleWnd::SwatchColorAt(int32_t x, int32_t y)
{
    // Called first because it also sets the scale that the divisions below use.
    const QV_Rect rect = SwatchesRect();
    const QV_PixelBuffer pixels = BufferOf(SwatchesImage());
    // Dividing by the scale leads back to the picture: 10 pixels in at a scale of 0.5 is column
    // 20. At the far edge this can pass the end, as 50 in on a picture 100 wide gives 100, so it
    // is held to 99.
    const int32_t column = std::clamp(Round((x - rect.left) / fSwatchScale), 0, pixels.width - 1);
    const int32_t row = std::clamp(Round((y - rect.top) / fSwatchScale), 0, pixels.height - 1);
    // 32-bit pixels: blue, green, red, alpha.
    const uint8_t* pixel = pixels.PixelAt(column, row);
    return rgb_color { pixel[2], pixel[1], pixel[0], 255 };
}

void StyleWnd::PickSwatch(int32_t x, int32_t y, int32_t modifiers)
{
    if (!fSwatchPicking || SwatchesImage().Width() <= 0 || !SwatchesRect().Contains(QV_Point(x, y)))
        return;
    const rgb_color picked = SwatchColorAt(x, y);
    auto pick = [&picked](QV_ColorSwatch* swatch) {
        // Only red, green and blue come from the picture; the swatch keeps its own alpha, so
        // picking does not change how transparent the fill or line is.
        rgb_color color = picked;
        color.a = swatch->Value().a;
        swatch->SetValue(color);
    };
    // The right button or any modifier key picks the line colour. If the line swatch is disabled,
    // a press of the left button with a modifier falls through to the fill.
    if ((fRightDown || modifiers != 0) && fLineSwatch && fLineSwatch->IsEnabled()) {
        pick(fLineSwatch);
        SendWhat(MSG_LINE_COLOR);
    } else if (fLeftDown && fFillSwatch && fFillSwatch->IsEnabled()) {
        pick(fFillSwatch);
        SendWhat(MSG_FILL_COLOR);
    }
}

void StyleWnd::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseDown(x, y, button, modifiers, event);
    // Both flags start clear, so a press is either a brush click or a colour drag, and one outside
    // both areas is neither.
    fBrushClickArmed = false;
    fSwatchPicking = false;
    if (InBrushArea(x, y) && fStyle) {
        fBrushClickArmed = true;
        return;
    }
    if (SwatchesImage().Width() <= 0 || !SwatchesRect().Contains(QV_Point(x, y)))
        return;
    fSwatchPicking = true;
    // Every pick of the drag is an edit; all of them undo together.
    RecordUndo();
    // Picks at once, so a click without movement also sets a colour. The picking flag must already
    // be set, as PickSwatch does nothing without it.
    MouseMoved(x, y, modifiers, event);
}

void StyleWnd::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseMoved(x, y, modifiers, event);
    // A press that began in the brush area never picks a colour, even when dragged across the
    // picture.
    if (fBrushClickArmed || !(fLeftDown || fRightDown || fMiddleDown))
        return;
    PickSwatch(x, y, modifiers);
}

void StyleWnd::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseUp(x, y, button, modifiers, event);
    // Kept before the flag is cleared, as every release ends both the click and the drag, wherever
    // it happens.
    const bool armed = fBrushClickArmed;
    fBrushClickArmed = false;
    fSwatchPicking = false;
    // The brush opens only if press and release were both in its area. A material has no brush
    // here, so its click ends at this point.
    if (!armed || !InBrushArea(x, y) || !fStyle || fMaterial)
        return;
    // The brush belongs to the outline: with the outline off the area is dimmed and closed.
    const bool outline = fShape == &DefaultShape() || (ShownShapeIsHeld() && fShape->fHasOutline);
    if (outline)
        SendWhat(MSG_BRUSH);
}
