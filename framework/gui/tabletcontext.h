// The one tablet context of the program: opened on the first window created while a pen tablet
// is present, and owned by that window until it is destroyed.
#pragma once

class QV_Wnd;

// Opens the context on the window when the tablet is present and no context is open; when that
// fails, the tablet counts as absent from then on.
void OpenTabletContext(QV_Wnd* window);
// Closes the context when the window owns it; the next window created opens a new one.
void CloseTabletContext(QV_Wnd* window);
// The owner's activation enables its context, deactivation disables it.
void ActivateTabletContext(QV_Wnd* window, bool active);
// Null when no context is open.
QV_Wnd* TabletContextOwner();
