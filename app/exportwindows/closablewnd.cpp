// ClosableWnd: counts the question and answers it.
#include "app/exportwindows/closablewnd.h"

bool ClosableWnd::CanClose()
{
    ++fCloseQuestions;
    return !fRefuseClose && OwnedWnd::CanClose();
}
