// QV_Box: the geometry around its child and the title's font.
#include "framework/gui/widgets/labels/qv_box.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

// The child's distance from the frame's sides and bottom, and from the title's middle.
const int32_t kInset = 8;
// Room on each side of the title when the title is what sets the width.
const int32_t kTitleRoom = 16;

} // namespace

QV_Box::QV_Box(const char* title)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    , fTitle(title)
{
    // Without a large font the box keeps the font it already has.
    if (QV_Font* large = LargeInterfaceFont(FONT_ROLE_PLAIN))
        fFont = large;
}

int32_t QV_Box::TitleAscent() const
{
    return fFont ? fFont->Ascent() : 0;
}

int32_t QV_Box::TitleWidth() const
{
    return fFont ? fFont->TextWidth(fTitle.Buffer()) : 0;
}

// A null result makes Layout and ArrangeChildren fall back to the base class.
QV_View* QV_Box::OnlyChild() const
{
    return CountChildren() == 1 ? ChildAt(0) : nullptr;
}

// The wider of child and title sets the width. With a title 100 wide, an ascent of 12 and a child
// of 60 x 40, the widths are 76 and 132, so the box asks for 132 x 68.
QV_Point QV_Box::PreferredSize()
{
    const int32_t ascent = TitleAscent();
    const int32_t titleWidth = TitleWidth();
    QV_View* child = OnlyChild();
    if (!child)
        return QV_Point(titleWidth + 2 * kInset, ascent + 2 * kInset);
    const QV_Point inner = child->PreferredSize();
    const int32_t byChild = inner.x + 2 * kInset;
    const int32_t byTitle = titleWidth + 2 * kTitleRoom;
    return QV_Point(byChild > byTitle ? byChild : byTitle, inner.y + ascent + 2 * kInset);
}

void QV_Box::Layout()
{
    QV_View* child = OnlyChild();
    if (!child) {
        QV_BaseWidget::Layout();
        return;
    }
    // The child goes first, because the box's own size is computed from the child's preferred
    // size.
    child->Layout();
    const QV_Point inner = child->PreferredSize();
    child->SetSizeQuietly(inner.x, inner.y);
    const QV_Point own = PreferredSize();
    SetSizeQuietly(own.x, own.y);
    // With an ascent of 12 the child starts at 20; at a height of 40 it leaves 8 pixels below it
    // in a box 68 high.
    child->MoveTo(kInset, TitleAscent() + kInset);
}

void QV_Box::ArrangeChildren()
{
    QV_View* child = OnlyChild();
    if (!child) {
        QV_BaseWidget::ArrangeChildren();
        return;
    }
    const int32_t ascent = TitleAscent();
    // Works from the box's size inwards, unlike Layout: a box of 132 x 68 gives its child 116 x
    // 40. The size must be set before the child arranges its own children in it.
    child->SetSizeQuietly(Width() - 2 * kInset, Height() - ascent - 2 * kInset);
    child->ArrangeChildren();
    child->MoveTo(kInset, ascent + kInset);
}

void QV_Box::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintBox(graphics, *this);
}
