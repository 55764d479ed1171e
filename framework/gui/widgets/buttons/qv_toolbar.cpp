// QV_ToolBar: the cell grid, pressing, rollover and tool tips, and drawing from the pictures.
#include "framework/gui/widgets/buttons/qv_toolbar.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_wnd.h"

namespace {

// Cuts a grid of buttons out of state pictures, maps pointer positions to cell numbers and sends
// the message of a clicked cell. CellRect is the shared geometry: CellAt uses it for hits, Draw
// for cutting and placing. The mouse handlers keep their state in fPressed, fHover and fRollover,
// with -1 for none, and PictureFor reads it together with the cell flags. Until the owner sets
// columns and rows there are no cells to hit or draw. Handlers and receivers called on the way may
// end the bar, so IsLive is asked before members are used again.
const int32_t kRolloverReport = -1000;

int32_t PictureWidth(const QV_BaseImage* image)
{
    return image ? std::max(0, image->Width()) : 0;
}

int32_t PictureHeight(const QV_BaseImage* image)
{
    return image ? std::max(0, image->Height()) : 0;
}

bool Selectable(int32_t type)
{
    return type == TB_RADIO || type == TB_TOGGLE;
}

} // namespace

QV_ToolBar::QV_ToolBar(QV_BaseImage* normal, QV_BaseImage* pressed, QV_BaseImage* disabled, QV_BaseImage* rollover)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fNormalImage(normal)
    , fPressedImage(pressed)
    , fDisabledImage(disabled)
    , fRolloverImage(rollover)
    , fRolloverTarget(nullptr)
    , fRolloverWhat(kRolloverReport)
    , fActOnPress(false)
    , fColumns(0)
    , fRows(0)
    , fCellWidth(0)
    , fCellHeight(0)
    , fPressed(-1)
    , fHover(-1)
    , fRollover(-1)
{
    // Message 0 makes every cell a gap at first: it takes no hits until the owner gives it a
    // message, though Draw still paints gaps inside the grid.
    for (int32_t i = 0; i < kMaxCells; ++i) {
        fMessages[i] = 0;
        fTypes[i] = TB_PUSH;
        fSelectedFlags[i] = false;
        fEnabledFlags[i] = true;
    }
    SetSize(PictureWidth(normal), PictureHeight(normal));
}

QV_ToolBar::~QV_ToolBar()
{
}

QV_Point QV_ToolBar::PreferredSize()
{
    return QV_Point(PictureWidth(fNormalImage), PictureHeight(fNormalImage));
}

int32_t QV_ToolBar::CountCells() const
{
    // A grid of 65536 by 65536 has a product of 2^32, which 32 bits cannot hold; in 64 bits it is
    // simply capped at 32.
    if (fColumns <= 0 || fRows <= 0)
        return 0;
    // Counted in 64 bits: a grid the owner got wrong must not overflow into a small count.
    return static_cast<int32_t>(std::min<int64_t>(kMaxCells, int64_t(fColumns) * fRows));
}

QV_Rect QV_ToolBar::CellRect(int32_t cell) const
{
    // The column test also guards the division below. With 3 columns of 20 x 16 cells, cell 7 is
    // column 1, row 2, so its corners are (20, 32) and (39, 47).
    if (fColumns <= 0 || cell < 0)
        return QV_Rect(0, 0, -1, -1);
    const int32_t column = cell % fColumns;
    const int32_t row = cell / fColumns;
    QV_Rect rect(column * fCellWidth, row * fCellHeight, 0, 0);
    rect.right = rect.left + fCellWidth - 1;
    rect.bottom = rect.top + fCellHeight - 1;
    // Cells cut from a picture a little wider than the grid take the odd pixels.
    const int32_t pictureWidth = PictureWidth(fNormalImage);
    const int32_t pictureHeight = PictureHeight(fNormalImage);
    // With 4 columns of 10 in a picture 41 wide, cell 0 spans 0 to 10 and cell 1 spans 10 to 20,
    // so neighbours share a pixel column. CellAt gives a shared pixel to the lower cell number.
    if (fColumns > 1 && fColumns * fCellWidth < pictureWidth)
        rect.right = std::min(rect.right + 1, pictureWidth - 1);
    if (fRows > 1 && fRows * fCellHeight < pictureHeight)
        rect.bottom = std::min(rect.bottom + 1, pictureHeight - 1);
    return rect;
}

int32_t QV_ToolBar::CellAt(int32_t x, int32_t y) const
{
    if (!Bounds().Contains(QV_Point(x, y)) || fRows <= 0)
        return -1;
    const int32_t count = CountCells();
    for (int32_t cell = 0; cell < count; ++cell) {
        if (fMessages[cell] != 0 && CellRect(cell).Contains(QV_Point(x, y)))
            return cell;
    }
    return -1;
}

void QV_ToolBar::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseDown(x, y, button, modifiers, event);
    if (!IsLive(this) || !IsEnabled())
        return;
    int32_t cell = CellAt(x, y);
    // A disabled cell or an already selected radio cell counts as no cell, so the release finds
    // nothing pressed and no message is sent again.
    if (cell >= 0 && (!fEnabledFlags[cell] || (fTypes[cell] == TB_RADIO && fSelectedFlags[cell])))
        cell = -1;
    fPressed = fHover = cell;
    if (cell >= 0 && fActOnPress && Selectable(fTypes[cell])) {
        // Cleared before Act, so the release that follows finds no pressed cell and does not act a
        // second time.
        fPressed = fHover = -1;
        Act(cell);
        return;
    }
    Redraw(true);
}

void QV_ToolBar::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseMoved(x, y, modifiers, event);
    if (!IsLive(this))
        return;
    const int32_t cell = CellAt(x, y);
    // During a press only fHover follows the pointer; rollover and tool tips wait. PictureFor
    // drops the pressed look while fHover differs from fPressed, and brings it back when the
    // pointer returns.
    if (fPressed != -1) {
        if (cell != fHover) {
            fHover = cell;
            Redraw(true);
        }
        return;
    }
    QV_Wnd* window = Window();
    if (!window)
        return;
    if (cell < 0) {
        if (fRolloverImage && fRollover != -1) {
            fRollover = -1;
            Redraw(true);
            ReportRollover(-1);
        }
        return;
    }
    if (fRolloverImage && cell != fRollover) {
        fRollover = cell;
        Redraw(true);
        ReportRollover(cell);
        // The rollover receiver may have destroyed the bar, and the tool tip code below reads its
        // members.
        if (!IsLive(this))
            return;
    }
    if (!fToolTips[cell].IsEmpty()) {
        const QV_Point where = LocalToWindow(QV_Point(x, y));
        fToolTip.ShowAt(window, where.x, where.y, fToolTips[cell].Buffer());
    }
}

void QV_ToolBar::ReportRollover(int32_t cell)
{
    if (!fRolloverTarget)
        return;
    QV_Message report(fRolloverWhat);
    if (cell >= 0)
        report.Set("rollover_msg", fMessages[cell]);
    fRolloverTarget->DispatchMessage(&report);
}

void QV_ToolBar::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseUp(x, y, button, modifiers, event);
    if (!IsLive(this) || !IsEnabled() || fPressed == -1)
        return;
    const int32_t pressed = fPressed;
    const bool same = CellAt(x, y) == pressed;
    // Cleared before Act, so its redraw and the receiver of the message see no press in progress;
    // the local copy keeps the cell number.
    fPressed = fHover = -1;
    if (same)
        Act(pressed);
    else
        Redraw(true);
}

void QV_ToolBar::Act(int32_t cell)
{
    if (fTypes[cell] == TB_RADIO)
        fSelectedFlags[cell] = true;
    else if (fTypes[cell] == TB_TOGGLE)
        fSelectedFlags[cell] = !fSelectedFlags[cell];
    Redraw(true);
    // Clears the radio cells that carry other messages. Radio cells sharing this message become
    // selected together.
    if (fTypes[cell] == TB_RADIO)
        SetSelected(fMessages[cell]);
    // Sent last, when the selection is already up to date for the receiver; no member is used
    // after it.
    SendWhat(fMessages[cell]);
}

QV_BaseImage* QV_ToolBar::PictureFor(int32_t cell) const
{
    const bool enabled = fEnabledFlags[cell];
    // Pressed or selected comes before rollover, so a selected cell keeps its pressed picture
    // under the pointer. The selected flag counts only for radio and toggle cells, and a disabled
    // cell gets the disabled picture in each case.
    if ((cell == fPressed && cell == fHover) || (Selectable(fTypes[cell]) && fSelectedFlags[cell]))
        return enabled ? fPressedImage : fDisabledImage;
    if (cell == fRollover)
        return enabled ? fRolloverImage : fDisabledImage;
    return enabled ? fNormalImage : fDisabledImage;
}

void QV_ToolBar::Draw(QV_Graphics& graphics)
{
    const int32_t count = CountCells();
    for (int32_t cell = 0; cell < count; ++cell) {
        const QV_BaseImage* picture = PictureFor(cell);
        QV_PixelBuffer pixels;
        // A state without a picture, or one whose pixels cannot be had, leaves its cell unpainted
        // and the loop goes on.
        if (!picture || picture->GetPixelBuffer(pixels) != 0)
            continue;
        QV_Rect rect = CellRect(cell);
        // Intersect would turn a cell of no width into a real one.
        if (rect.right < rect.left || rect.bottom < rect.top)
            continue;
        QV_PixelBuffer part;
        if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, pixels, part) != 0)
            continue;
        // A picture smaller than the cell gives only the part it has.
        rect.Intersect(QV_Rect(0, 0, pixels.width - 1, pixels.height - 1));
        graphics.DrawImageAlpha(part, static_cast<float>(rect.left), static_cast<float>(rect.top), false);
    }
}

void QV_ToolBar::SetButtonEnabled(int32_t message, bool enabled)
{
    // Goes through all 32 slots rather than CountCells, so flags can be set before the grid is.
    // Message 0 would match the gaps.
    for (int32_t cell = 0; cell < kMaxCells; ++cell) {
        if (fMessages[cell] == message && fEnabledFlags[cell] != enabled) {
            fEnabledFlags[cell] = enabled;
            Redraw(true);
        }
    }
}

void QV_ToolBar::DisableAll()
{
    for (int32_t cell = 0; cell < kMaxCells; ++cell)
        fEnabledFlags[cell] = false;
    Redraw(true);
}

void QV_ToolBar::SetSelected(int32_t message)
{
    // A message that no radio cell carries clears the whole group. Nothing is sent from here, so
    // callers that want the message sent do it themselves.
    for (int32_t cell = 0; cell < kMaxCells; ++cell) {
        if (fTypes[cell] == TB_RADIO)
            fSelectedFlags[cell] = fMessages[cell] == message;
    }
    Redraw(true);
}

bool QV_ToolBar::HasEnabledSelection() const
{
    const int32_t count = CountCells();
    for (int32_t cell = 0; cell < count; ++cell) {
        if (fSelectedFlags[cell] && fEnabledFlags[cell])
            return true;
    }
    return false;
}

bool QV_ToolBar::SelectFirstEnabled()
{
    const int32_t count = CountCells();
    for (int32_t cell = 0; cell < count; ++cell) {
        // Gaps are no buttons, whatever their type.
        if (fTypes[cell] == TB_RADIO && fEnabledFlags[cell] && fMessages[cell] != 0) {
            // Selected before sending, so the receiver finds the new selection in place. The loop
            // ends right after the message, without reading the cells again.
            SetSelected(fMessages[cell]);
            SendWhat(fMessages[cell]);
            return true;
        }
    }
    return false;
}
