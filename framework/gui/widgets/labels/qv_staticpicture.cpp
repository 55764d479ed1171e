// QV_StaticPicture: its size, the tip on hover and the link on click.
#include "framework/gui/widgets/labels/qv_staticpicture.h"

#include <algorithm>

#include "framework/core/application/shellopen.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"

QV_StaticPicture::QV_StaticPicture(QV_BaseImage* image, const char* toolTipText)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fImage(image)
    , fToolTipText(toolTipText ? toolTipText : "")
{
    fToolTip.fDelay = 0.0f;
    // An image without pixels reads as -1 by -1.
    const int32_t width = image ? std::max(0, image->Width()) : 0;
    const int32_t height = image ? std::max(0, image->Height()) : 0;
    SetSize(width, height);
}

QV_StaticPicture::~QV_StaticPicture()
{
    // fToolTip hides itself as it goes; the picture belongs to the caller.
}

void QV_StaticPicture::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseDown(x, y, button, modifiers, event);
}

void QV_StaticPicture::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (fLeftDown || fMiddleDown || fRightDown || fToolTipText.IsEmpty())
        return;
    QV_Wnd* window = Window();
    if (!window)
        return;
    const QV_Point where = LocalToWindow(QV_Point(x, y));
    fToolTip.ShowAt(window, where.x, where.y, fToolTipText.Buffer());
}

void QV_StaticPicture::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (!fUrl.IsEmpty() && Bounds().Contains(QV_Point(x, y))) {
        // The opener refuses anything but an http or https address and passes it on as one
        // argument, so a link can never run a program or reach a local file.
        OpenUrlInBrowser(fUrl.Buffer());
        return;
    }
    QV_View::MouseUp(x, y, button, modifiers, event);
}

void QV_StaticPicture::Draw(QV_Graphics& graphics)
{
    StylePainter::DrawPicture(graphics, fImage);
}
