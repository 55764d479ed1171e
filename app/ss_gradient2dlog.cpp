// SS_Gradient2Dlog: the gradient fill's editor, its bar of colour stops and the mouse and keys
// that edit them.
#include "app/ss_gradient2dlog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// The strip of markers below the bar, counted from its bottom row.
constexpr int32_t kStripTop = 1;
// Both strip limits are inclusive: MouseDown takes presses from bar.bottom + 1 to bar.bottom + 16.
constexpr int32_t kStripBottom = 16;
constexpr int32_t kChecker = 8;
const rgb_color kWhite { 255, 255, 255, 255 };
const rgb_color kGrey { 128, 128, 128, 255 };

// The one plain value; the kind, the selected stops' colour and the bar are edited by the
// dialog's own commands and mouse handling.
const EffectFieldRow kRows[] = {
    {"allow_transparency", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Gradient2/AllowTransparency=Allow transparency"},
};

// The order is fixed: AddControls gives entry i the command MSG_KIND_LINEAR + i, and UpdateWidgets
// stores that same offset as the effect's fKind.
const char* const kKindLabels[] = {
    "/Dialogs/Styles/Gradient2/Linear=Linear",
    "/Dialogs/Styles/Gradient2/Radial=Radial",
    "/Dialogs/Styles/Gradient2/Reflected=Reflected",
    "/Dialogs/Styles/Gradient2/Angle=Angle",
};

// The bar's 8-pixel squares, white in its top-left corner.
void DrawCheckerboard(QV_Graphics& graphics, const QV_Rect& bar)
{
    graphics.SetColor(kWhite);
    graphics.FillRect(bar.left, bar.top, bar.right, bar.bottom);
    graphics.SetColor(kGrey);
    for (int32_t top = bar.top; top <= bar.bottom; top += kChecker) {
        const int32_t row = (top - bar.top) / kChecker;
        // Even rows start their grey squares one square in, odd rows at the left edge. Rectangles
        // include their right and bottom edges, hence the - 1, and the minimum cuts the last
        // squares off at the bar's edge.
        for (int32_t left = bar.left + ((row & 1) ? 0 : kChecker); left <= bar.right; left += 2 * kChecker)
            graphics.FillRect(left, top, std::min(left + kChecker - 1, bar.right),
                              std::min(top + kChecker - 1, bar.bottom));
    }
}

// The box under the stop at x, half checkered, with the stop's colour over it, and the
// triangle pointing up at the bar: filled for a selected stop, its slanted sides otherwise.
void DrawMarker(QV_Graphics& graphics, int32_t x, int32_t barBottom, rgb_color color, bool selected)
{
    const int32_t top = barBottom + 7, bottom = barBottom + 17;
    graphics.SetColor(kWhite);
    graphics.FillRect(x - 5, top, x + 5, bottom);
    graphics.SetColor(kGrey);
    // The box is 11 pixels wide and high, so the two grey blocks differ in size: 6 by 6 at the
    // upper left, 5 by 5 at the lower right, meeting at a corner.
    graphics.FillRect(x - 5, top, x, top + 5);
    graphics.FillRect(x + 1, top + 6, x + 5, bottom);
    graphics.SetColor(color);
    graphics.FillRect(x - 5, top, x + 5, bottom);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(x - 5, top, x + 5, bottom);
    const int32_t apex = barBottom + 2;
    // Row k spans x - k to x + k: one pixel at the apex, 11 pixels at k = 5. That last row is
    // barBottom + 7, the top edge of the box, so the triangle and the box join without a gap.
    for (int32_t k = 0; k <= 5; ++k) {
        if (selected) {
            graphics.FillRect(x - k, apex + k, x + k, apex + k);
        } else {
            graphics.FillRect(x - k, apex + k, x - k, apex + k);
            graphics.FillRect(x + k, apex + k, x + k, apex + k);
        }
    }
}

} // namespace

SS_Gradient2Dlog::SS_Gradient2Dlog(SS_Gradient2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                   QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Gradient2/Title=Gradient"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect), fDragStop(-1), fLastPressedStop(-1), fPressCount(0)
{
    // effect must not be null, here and in ApplyToStyle.
    CopyEffect(*effect, fWorkCopy);
    // The selection is set before the sort below, so it marks the first stop in the effect's
    // stored order. The flag belongs to the stop and moves with it.
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i)
        fWorkCopy.StopAt(i)->fSelected = i == 0;
    SetChannelsToCurrentFrame(fWorkCopy, document);
    // The bar and the colour lookup need the stops in order at that frame.
    fWorkCopy.SortStops();
    fFieldRows.Bind(SS_Gradient2::Fields(), fWorkCopy, kRows);
}

void SS_Gradient2Dlog::AddControls(QV_LayoutView* layout)
{
    // StyleDlog::AddControls is not called here. This method adds the rows of fFieldRows itself,
    // to place them between the kind menu and the swatch.
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    // A menu of kinds whose commands the dialog handles itself, keeping a kind no item stands for.
    AddLabel(layout, "/Dialogs/Styles/Gradient2/Type=Type");
    fKindPopup = new QV_PopupMenu(kPopupWidth, true, follow);
    QV_Menu* menu = new QV_Menu(Localize("/Dialogs/Styles/Gradient2/Type=Type"));
    for (int32_t kind = 0; kind < 4; ++kind)
        menu->AddItem(Localize(kKindLabels[kind]), 0, MSG_KIND_LINEAR + kind, 0);
    fKindPopup->SetMenu(menu);
    layout->AddChild(fKindPopup, QV_View::ALIGN_LEFT);
    fFieldRows.AddControls(layout);
    fTransparencyBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("allow_transparency"));
    // The colour of the selected stops, no field of the effect.
    AddLabel(layout, "/Dialogs/Styles/Gradient2/Color=Color ");
    fColorSwatch = new QV_ColorSwatch(true, kWhite, MSG_STOP_COLOR);
    layout->AddChild(fColorSwatch, QV_View::ALIGN_LEFT);
    layout->AddPadding(8);
    fBar = new QV_PadView(kBarWidth, kBarHeight);
    layout->AddChild(fBar, QV_View::ALIGN_LEFT);
    layout->Pop();
}

// A kind no item stands for (a document written elsewhere) stays as it is until one is chosen.
void SS_Gradient2Dlog::UpdateWidgets(bool toValues)
{
    // Until the popup, its menu and the check box all exist there is nothing to read or fill, and
    // the code below would use null pointers.
    if (!fKindPopup || !fKindPopup->Menu() || !fTransparencyBox)
        return;
    QV_Menu* menu = fKindPopup->Menu();
    if (toValues) {
        const int32_t checked = menu->FirstCheckedMsg();
        // A checked command of 8002 gives kind 2, reflected. With no kind item checked the test
        // fails and fKind keeps its value.
        if (checked >= MSG_KIND_LINEAR && checked <= MSG_KIND_ANGLE)
            fWorkCopy.fKind = checked - MSG_KIND_LINEAR;
        StyleDlog::UpdateWidgets(true);
        return;
    }
    // The old mark is cleared first. If it stayed beside the new one, FirstCheckedMsg could read
    // the earlier kind back.
    menu->UncheckAll();
    menu->SetChecked(MSG_KIND_LINEAR + fWorkCopy.fKind, true);
    fKindPopup->Redraw(true);
    StyleDlog::UpdateWidgets(false);
}

void SS_Gradient2Dlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }

void SS_Gradient2Dlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= MSG_KIND_LINEAR && what <= MSG_KIND_ANGLE) {
        // The kind is not stored here: UpdateWidgets(true) takes it from the menu's check mark.
        // The nested call matches neither case of this method and ends in
        // StyleDlog::HandleMessage.
        QV_Message changed(MSG_STYLE_CHANGED);
        HandleMessage(&changed);
        return;
    }
    if (what == MSG_STOP_COLOR) {
        const rgb_color color = fColorSwatch ? fColorSwatch->Value() : kWhite;
        // Every selected stop gets the swatch's colour, written at the frame its colour channel
        // currently stands on.
        for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i) {
            SS_Gradient2::ColorStop* stop = fWorkCopy.StopAt(i);
            if (stop->fSelected)
                stop->fColor.SetValue(stop->fColor.GetCurFrame(), color);
        }
        StopsChanged(true);
        return;
    }
    StyleDlog::HandleMessage(message);
}

void SS_Gradient2Dlog::RenderViews()
{
    StyleDlog::RenderViews();
    // Drawn last so that the bar lies on top of what the base class renders.
    DrawBar();
}

QV_Rect SS_Gradient2Dlog::BarRect() const { return fBar ? fBar->WindowRect() : QV_Rect(0, 0, -1, -1); }

int32_t SS_Gradient2Dlog::MarkerX(float position) const
{
    const QV_Rect bar = BarRect();
    const float x = float(bar.left) + float(bar.right - bar.left) * position;
    // Written as a negated test so that a NaN position also ends up at the left edge instead of
    // reaching the integer conversion below.
    if (!(x > float(bar.left)))
        return bar.left;
    if (x >= float(bar.right))
        return bar.right;
    // Rounds to the nearest pixel. With a bar from 10 to 265, position 0.5 gives 137.5 and so the
    // marker stands at 138.
    return int32_t(x + 0.5f);
}

float SS_Gradient2Dlog::PositionAt(int32_t x) const
{
    const QV_Rect bar = BarRect();
    // Guards the division: a bar one pixel wide has a span of 0, and the empty rectangle from
    // BarRect has a negative one.
    if (bar.right <= bar.left)
        return 0.0f;
    // The inverse of MarkerX only to within a pixel: on a bar from 10 to 265, x = 138 gives 128 /
    // 255, about 0.502, not 0.5.
    const float position = float(x - bar.left) / float(bar.right - bar.left);
    return std::min(std::max(position, 0.0f), 1.0f);
}

int32_t SS_Gradient2Dlog::StopUnder(int32_t x) const
{
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i) {
        // The first marker within reach wins, not the nearest. With markers at 100 and 108, a
        // press at 105 picks the one at 100.
        if (std::abs(MarkerX(fWorkCopy.StopAt(i)->fPosition.Value()) - x) <= kMarkerReach)
            return i;
    }
    return -1;
}

void SS_Gradient2Dlog::DrawBar()
{
    if (!fBar)
        return;
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics)
        return;
    const QV_Rect bar = BarRect();
    graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    // Clears more than the bar, because markers reach 5 pixels past either end and 17 rows below
    // it. Otherwise a dragged marker would leave traces.
    graphics->FillRect(bar.left - 10, bar.top, bar.right + 10, bar.bottom + 20);
    DrawCheckerboard(*graphics, bar);
    // One column for each pixel, painted over the checkerboard so that translucent colours let the
    // squares show through.
    for (int32_t x = bar.left; x <= bar.right; ++x) {
        graphics->SetColor(fWorkCopy.ColorAt(PositionAt(x)).AsColorStruct());
        graphics->FillRect(x, bar.top, x, bar.bottom);
    }
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1);
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i) {
        const SS_Gradient2::ColorStop* stop = fWorkCopy.StopAt(i);
        DrawMarker(*graphics, MarkerX(stop->fPosition.Value()), bar.bottom, stop->fColor.Value(),
                   stop->fSelected);
    }
}

void SS_Gradient2Dlog::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    const QV_Rect bar = BarRect();
    // The strip is wider than the bar by the marker reach, so a stop at either end can be hit on
    // its outer half. The swatch is required because the branches below write to it unchecked.
    if (!fBar || !fColorSwatch || x < bar.left - kMarkerReach || x > bar.right + kMarkerReach
        || y < bar.bottom + kStripTop || y > bar.bottom + kStripBottom) {
        StyleDlog::MouseDown(x, y, button, modifiers, event);
        return;
    }
    fDragStop = -1;
    // All flags are cleared first. Each branch below then selects one stop, so a press in the
    // strip leaves exactly one selected.
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i)
        fWorkCopy.StopAt(i)->fSelected = false;
    const int32_t hit = StopUnder(x);
    // hit may be -1. The tests below, like the one in MouseMoved, count on StopAt returning null
    // for it.
    SS_Gradient2::ColorStop* hitStop = fWorkCopy.StopAt(hit);
    if (hitStop && !(modifiers & MODIFIER_ALT)) {
        hitStop->fSelected = true;
        fDragStop = hit;
        fColorSwatch->SetValue(hitStop->fColor.Value());
        // The watch starts at the first press and is not restarted by the second, so both must
        // fall within one second. A third quick press makes the count 3, which MouseUp ignores.
        if (hit == fLastPressedStop && fPressTimer.Elapsed() < kDoublePressSeconds) {
            ++fPressCount;
        } else {
            fPressCount = 1;
            fPressTimer.Start();
        }
        fLastPressedStop = hit;
    } else if (hitStop) {
        // The duplicate starts exactly on its original and becomes the dragged stop, so moving the
        // mouse pulls it away while the original stays put.
        AddDraggedStop(hitStop->fPosition.Value(), hitStop->fColor.Value());
    } else {
        // Alt beside every marker adds a stop as a plain press does.
        const float position = PositionAt(x);
        AddDraggedStop(position, fWorkCopy.ColorAt(position).AsColorStruct());
    }
    // No preview yet: picking a stop changes no value. The first move of the drag sends one.
    StopsChanged(false);
}

void SS_Gradient2Dlog::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    SS_Gradient2::ColorStop* stop = fWorkCopy.StopAt(fDragStop);
    if (!stop) {
        StyleDlog::MouseMoved(x, y, modifiers, event);
        return;
    }
    stop->fPosition.SetValue(stop->fPosition.GetCurFrame(), PositionAt(x));
    fWorkCopy.SortStops();
    // The sort can change the stop's index, so it is looked up again by pointer. Dragging the
    // first of the stops at 0.2, 0.5 and 0.8 to 0.6 turns index 0 into 1. The pointer stays good
    // because fStops holds owning pointers, and sorting moves those, not the stops.
    fDragStop = IndexOf(stop);
    StopsChanged(true);
}

// The picker opens from a release at the swatch's centre, as a click on the swatch would.
void SS_Gradient2Dlog::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (fDragStop < 0) {
        StyleDlog::MouseUp(x, y, button, modifiers, event);
        return;
    }
    fDragStop = -1;
    // The time is checked again at release, so holding the second press beyond the second does not
    // open the picker.
    if (fPressCount == 2 && fPressTimer.Elapsed() < kDoublePressSeconds && fColorSwatch) {
        fColorSwatch->MouseUp(fColorSwatch->Width() / 2, fColorSwatch->Height() / 2, MOUSE_BUTTON_LEFT, 0, event);
        // Sent after the swatch has handled the click, because the handler copies the swatch's
        // value into the selected stop.
        QV_Message changed(MSG_STOP_COLOR);
        HandleMessage(&changed);
    }
}

void SS_Gradient2Dlog::KeyDown(int32_t key, int32_t modifiers)
{
    if (key != KEY_BACKSPACE && key != KEY_DELETE) {
        StyleDlog::KeyDown(key, modifiers);
        return;
    }
    // At least two stops are kept. The key is swallowed in that case, not passed on to the base
    // class.
    if (fWorkCopy.CountStops() < 3)
        return;
    for (auto stop = fWorkCopy.fStops.begin(); stop != fWorkCopy.fStops.end(); ++stop) {
        if ((*stop)->fSelected) {
            // Erasing invalidates the iterator, so the method has to return without continuing the
            // loop. One key press removes one stop.
            fWorkCopy.fStops.erase(stop);
            // Indices after the removed stop moved.
            fDragStop = -1;
            fLastPressedStop = -1;
            fPressCount = 0;
            StopsChanged(true);
            return;
        }
    }
}

int32_t SS_Gradient2Dlog::StopFrame() const
{
    const SS_Gradient2::ColorStop* first = fWorkCopy.StopAt(0);
    // Without any stop the document's frame is used, and without a document frame 0.
    return first ? first->fPosition.GetCurFrame() : (fDoc ? fDoc->fCurFrame : 0);
}

// The new stop takes its values at frame 0 as well: keyed only at a later frame it would
// slide in from position 0 in the default colour over the frames before.
void SS_Gradient2Dlog::AddDraggedStop(float position, rgb_color color)
{
    // Read before the new stop is added: in an empty list the new stop would itself be the first,
    // and its own channel would be asked for the frame.
    const int32_t frame = StopFrame();
    fWorkCopy.fStops.push_back(std::make_unique<SS_Gradient2::ColorStop>());
    SS_Gradient2::ColorStop* stop = fWorkCopy.fStops.back().get();
    for (int32_t keyFrame : { 0, frame }) {
        stop->fPosition.SetValue(keyFrame, position);
        stop->fColor.SetValue(keyFrame, color);
    }
    // Both channels must stand on the stops' frame before the sort, which orders the stops by
    // their position there.
    stop->fPosition.SetCurFrame(frame);
    stop->fColor.SetCurFrame(frame);
    fWorkCopy.SortStops();
    SelectOnly(stop);
    fDragStop = IndexOf(stop);
    // Forgets earlier presses. A count of 2 left over from a double press could otherwise open the
    // picker when this press is released.
    fLastPressedStop = -1;
    fPressCount = 0;
    fColorSwatch->SetValue(color);
}

void SS_Gradient2Dlog::SelectOnly(SS_Gradient2::ColorStop* selected)
{
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i)
        fWorkCopy.StopAt(i)->fSelected = fWorkCopy.StopAt(i) == selected;
}

int32_t SS_Gradient2Dlog::IndexOf(const SS_Gradient2::ColorStop* stop) const
{
    for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i) {
        // Compares identity, not position, since a duplicate made with Alt has the same position
        // and colour as its original.
        if (fWorkCopy.StopAt(i) == stop)
            return i;
    }
    return -1;
}

void SS_Gradient2Dlog::StopsChanged(bool preview)
{
    // The bar goes into the back image first, and then the layer is invalidated so that the new
    // image is what gets shown.
    DrawBar();
    InvalidateAll();
    if (!preview)
        return;
    QV_Message changed(MSG_STYLE_CHANGED);
    HandleMessage(&changed);
}
