// KavoView: the canvas's frame, tool and cursor.
#include "scripting/kavo/kavoview.h"

#include "scripting/kavo/kavoscript.h"
#include "scripting/modules/guiinterpreters.h"

KavoView::KavoView(KavoDoc* document, int32_t followFlags, bool showFocusFrame, int32_t left, int32_t top,
                   int32_t right, int32_t bottom)
    : QV_View(followFlags)
    , fDocument(document)
    , fShowFocusFrame(showFocusFrame)
{
    MoveTo(left, top);
    SetSize(right - left + 1, bottom - top + 1);
}

// A script that kept the view finds it gone instead of reading freed memory.
KavoView::~KavoView()
{
    RetireObjectBoxes(this, "KavoView");
}

bool KavoView::AcceptsFocus()
{
    return true;
}

void KavoView::SetTool(ToolScript* tool)
{
    fTool = tool;
    SetCursor(tool ? tool->fCursor : nullptr);
}
