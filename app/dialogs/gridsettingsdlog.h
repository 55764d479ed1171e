// GridSettingsDlog: the grid's size and snapping, run modally.
#pragma once

#include <cstdint>

class QV_Wnd;

class GridSettingsDlog {
public:
    explicit GridSettingsDlog(QV_Wnd* owner);
    // MSG_OK when the settings were taken. Its fields come with the dialogs' work; until then
    // it answers Cancel.
    int32_t DoModal();
};
