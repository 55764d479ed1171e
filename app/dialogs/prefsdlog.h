// PrefsDlog: the preferences dialog of the program, run modally.
#pragma once

#include <cstdint>

class QV_Wnd;

class PrefsDlog {
public:
    explicit PrefsDlog(QV_Wnd* owner);
    // The tab shown first; the first tab unless chosen.
    void ActivateTab(int32_t tab) { fTab = tab; }
    int32_t Tab() const { return fTab; }
    // MSG_OK when the preferences were taken. Its tabs come with the dialogs' work; until then
    // it answers Cancel.
    int32_t DoModal();

private:
    int32_t fTab = 0;
};
