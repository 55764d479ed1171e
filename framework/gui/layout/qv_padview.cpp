// QV_PadView: a fixed size and nothing else.
#include "framework/gui/layout/qv_padview.h"

// Takes the two numbers given at construction as the view's size and returns the same pair from
// each of the three size queries.
QV_PadView::QV_PadView(int32_t width, int32_t height)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fPadWidth(width)
    , fPadHeight(height)
{
    SetSize(width, height);
}

QV_Point QV_PadView::MinSize()
{
    return QV_Point(fPadWidth, fPadHeight);
}

QV_Point QV_PadView::PreferredSize()
{
    return QV_Point(fPadWidth, fPadHeight);
}

QV_Point QV_PadView::MaxSize()
{
    return QV_Point(fPadWidth, fPadHeight);
}
