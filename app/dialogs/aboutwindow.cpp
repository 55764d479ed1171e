// ShowAboutWindow: nothing to show until the about window is built.
#include "app/dialogs/aboutwindow.h"

void ShowAboutWindow(QV_Wnd*, int32_t)
{
}
