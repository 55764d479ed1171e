// QV_TextList: the lines and the selection, scrolling to keep the selection in view, and input.
#include "framework/gui/widgets/lists/qv_textlist.h"

#include <cstring>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

// The lines start this far below the list's top; the inner area leaves as much at the bottom.
const int32_t kInnerMargin = 4;
// All lines plus this much make the scrolled height.
const int32_t kRangeMargin = 7;

} // namespace

QV_TextList::QV_TextList(int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fMessage(message)
    , fScroll(0)
    , fSelected(-1)
    , fScrollBar(nullptr)
    , fRendering(false)
{
    // The bar is placed for whatever size the base class gave the list; Resized sets its steps
    // anew when the size changes. It stays disabled until UpdateScrollBar finds a range of 0 or
    // more.
    const int32_t barWidth = StandardScrollBarWidth();
    fScrollBar = new QV_ScrollBar(true, Height(), kVerticalScrollChanged, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fScrollBar->MoveTo(Width() - barWidth, 0);
    fScrollBar->fArrowStep = LineHeight();
    fScrollBar->fPageStep = Height() - LineHeight();
    fScrollBar->Enable(false);
    AddChild(fScrollBar);
}

QV_TextList::~QV_TextList()
{
    // fItems holds bare pointers to strings that the list owns, so each is deleted here and the
    // count is then cleared to leave no entry pointing at them.
    for (int32_t i = 0; i < fItems.CountItems(); ++i)
        delete static_cast<QV_String*>(fItems.ItemAt(i));
    fItems.fCount = 0;
}

const QV_String* QV_TextList::ItemAt(int32_t index) const
{
    if (index < 0 || index >= fItems.CountItems())
        return nullptr;
    return static_cast<const QV_String*>(fItems.ItemAt(index));
}

int32_t QV_TextList::LineHeight() const
{
    return fFont ? fFont->LineHeight() : 0;
}

int32_t QV_TextList::ScrollRange() const
{
    const QV_Rect bounds = Bounds();
    // Negative when all lines fit. With top 0, bottom 99 and lines of 16, ten lines give 160 - 99
    // + 7 = 68 and five give -12.
    return CountItems() * LineHeight() + bounds.top - bounds.bottom + kRangeMargin;
}

int32_t QV_TextList::LineTop(int32_t index) const
{
    return kInnerMargin - fScroll + index * LineHeight();
}

void QV_TextList::InsertItem(const char* text, int32_t index, bool redraw)
{
    fItems.Insert(new QV_String(text), index);
    // Has to follow the insertion, because the range is computed from the item count.
    UpdateScrollBar();
    if (fSelected == -1)
        fSelected = index;
    if (redraw)
        Redraw(true);
}

void QV_TextList::AddItem(const char* text, bool redraw)
{
    InsertItem(text, CountItems(), redraw);
}

void QV_TextList::AddItemAlphabetically(const char* text, bool redraw)
{
    const char* wanted = text ? text : "";
    int32_t index = 0;
    // Needs a list that is already sorted, as it stops at the first greater line. Equal lines are
    // passed, so a duplicate goes after the existing ones; strcmp compares bytes, which puts "Z"
    // before "a".
    while (index < CountItems() && std::strcmp(ItemAt(index)->Buffer(), wanted) <= 0)
        ++index;
    InsertItem(text, index, redraw);
}

void QV_TextList::RemoveItem(int32_t index, bool redraw)
{
    const int32_t count = CountItems();
    if (index < 0 || index >= count)
        return;
    if (fSelected == count - 1 || index < fSelected)
        --fSelected;
    QV_String* line = static_cast<QV_String*>(fItems.ItemAt(index));
    // The pointer is fetched first and deleted last, since Remove finds the entry by it.
    fItems.Remove(line);
    delete line;
    if (redraw)
        Redraw(true);
}

void QV_TextList::SetSelItem(int32_t index, bool redraw)
{
    const int32_t count = CountItems();
    if (count == 0)
        fSelected = -1;
    else
        fSelected = index < 0 ? 0 : (index >= count ? count - 1 : index);
    if (fSelected >= 0) {
        const int32_t h = LineHeight();
        const int32_t innerTop = Bounds().top + kInnerMargin;
        const int32_t innerBottom = Bounds().bottom - kInnerMargin;
        const int32_t lineTop = innerTop + h * fSelected - fScroll;
        int32_t scroll = fScroll;
        if (lineTop > innerBottom)
            scroll = h * (fSelected + 1) + innerTop - innerBottom - 1;
        // A line above the inner area is brought to its top edge instead.
        if (lineTop < innerTop)
            scroll = h * fSelected;
        ApplyScroll(scroll);
    }
    if (redraw)
        Redraw(true);
}

bool QV_TextList::SetSelItem(const char* text, bool redraw)
{
    const char* wanted = text ? text : "";
    for (int32_t i = 0; i < CountItems(); ++i) {
        // The first exact match wins. Without one the selection and scroll position stay as they
        // were.
        if (std::strcmp(ItemAt(i)->Buffer(), wanted) == 0) {
            SetSelItem(i, redraw);
            return true;
        }
    }
    return false;
}

void QV_TextList::SetItemLabel(int32_t index, const char* text)
{
    if (index < 0 || index >= CountItems())
        return;
    static_cast<QV_String*>(fItems.ItemAt(index))->Set(text);
    Redraw(true);
}

void QV_TextList::UpdateScrollBar()
{
    const int32_t range = ScrollRange();
    // Only the bar's enabled state changes here; its old range stays until there is something to
    // scroll again.
    if (range < 0) {
        if (fScrollBar->IsEnabled())
            fScrollBar->Enable(false);
        return;
    }
    fScrollBar->SetMaximum(range);
    // Inside a disabled list the bar waits until the list is enabled again.
    if (IsEnabled() && !fScrollBar->IsEnabled())
        fScrollBar->Enable(true);
}

void QV_TextList::ApplyScroll(int32_t scroll)
{
    const int32_t range = ScrollRange();
    // A negative range means that everything fits, so the only scroll position left is 0.
    const int32_t limit = range > 0 ? range : 0;
    fScroll = scroll < 0 ? 0 : (scroll > limit ? limit : scroll);
    // SetValue is silent, so this does not come back through HandleMessage; callers redraw the
    // list themselves.
    fScrollBar->SetValue(fScroll);
}

void QV_TextList::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kVerticalScrollChanged) {
        fScroll = fScrollBar->fValue;
        Redraw(true);
        return;
    }
    QV_BaseWidget::HandleMessage(message);
}

void QV_TextList::SetSize(int32_t width, int32_t height)
{
    // Both setters end in SetSizeQuietly, which calls Resized itself so that the bar's page step
    // follows the new height.
    SetSizeQuietly(width, height);
}

void QV_TextList::SetSizeQuietly(int32_t width, int32_t height)
{
    const int32_t oldWidth = Width();
    const int32_t oldHeight = Height();
    QV_BaseWidget::SetSizeQuietly(width, height);
    Resized(oldWidth, oldHeight, width, height);
}

void QV_TextList::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_BaseWidget::Resized(oldWidth, oldHeight, newWidth, newHeight);
    fScrollBar->fPageStep = newHeight - LineHeight();
    fScrollBar->fArrowStep = LineHeight();
}

void QV_TextList::Layout()
{
}

void QV_TextList::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    const QV_Rect bounds = Bounds();
    // The strip under the scroll bar is left out on the right.
    if (!IsEnabled() || x < bounds.left || x > bounds.right - StandardScrollBarWidth() || y < bounds.top ||
        y > bounds.bottom)
        return;
    const int32_t h = LineHeight();
    for (int32_t i = 0; i < CountItems(); ++i) {
        if (LineTop(i) + h - 1 >= y) {
            fSelected = i;
            Redraw(true);
            SendWhat(fMessage);
            return;
        }
    }
}

void QV_TextList::MouseWheel(float distance, int32_t, int32_t, int32_t, QV_Message*)
{
    // The event stays unmarked, so whatever holds the list may scroll as well.
    if (distance == 0.0f)
        return;
    const int32_t step = 2 * LineHeight();
    // Only the view moves; the selection stays, so fMessage is not sent.
    ApplyScroll(distance > 0.0f ? fScroll - step : fScroll + step);
    Redraw(true);
}

void QV_TextList::KeyDown(int32_t key, int32_t)
{
    if (!IsEnabled())
        return;
    if (key == KEY_DOWN)
        SetSelItem(fSelected + 1, true);
    else if (key == KEY_UP)
        SetSelItem(fSelected - 1, true);
    else
        return;
    // Sent even if the selection was already at the end, or is -1 because the list is empty, so
    // receivers must cope with both.
    SendWhat(fMessage);
}

bool QV_TextList::AcceptsFocus()
{
    return true;
}

void QV_TextList::EnabledChanged(bool enabled)
{
    if (enabled)
        UpdateScrollBar();
    Redraw(true);
}

void QV_TextList::Render()
{
    // Tells Draw that the bar will be rendered as a child afterwards, so that it is not drawn
    // twice.
    fRendering = true;
    QV_BaseWidget::Render();
    fRendering = false;
}

void QV_TextList::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintTextList(graphics, *this);
    // Render draws the bar as a child afterwards; a redraw has just painted over it.
    if (!fRendering)
        fScrollBar->Redraw(false);
}
