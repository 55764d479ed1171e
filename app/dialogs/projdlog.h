// ProjDlog: the project settings dialog of a document, run modally.
#pragma once

#include <cstdint>

class KavoDoc;
class QV_Wnd;

class ProjDlog {
public:
    ProjDlog(KavoDoc* document, QV_Wnd* owner);
    // MSG_OK (-1006) when the settings were taken. Its fields come with the dialogs' work;
    // until then it answers Cancel.
    int32_t DoModal();
};
