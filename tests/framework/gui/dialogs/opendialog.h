// The dialog of a kind that some open window shows, for scripts that run inside its loop.
#pragma once

#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"

namespace dialogtest {

// Null when no window shows one.
template <class Dialog>
Dialog* OpenDialogOf()
{
    for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
        QV_Wnd* window = QV_Wnd::WindowAt(i);
        if (window && window->TopLayer())
            if (auto* dialog = dynamic_cast<Dialog*>(window->TopLayer()))
                return dialog;
    }
    return nullptr;
}

} // namespace dialogtest
