// AboutScripts: the list of installed scripts, run modally.
#pragma once

#include <cstdint>

class QV_Wnd;

class AboutScripts {
public:
    explicit AboutScripts(QV_Wnd* owner);
    // The list comes with the dialogs' work; until then it answers Cancel at once.
    int32_t DoModal();
};
