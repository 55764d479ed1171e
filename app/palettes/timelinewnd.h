// TimelineWnd: the timeline: channel rows, ruler and keys come with its own work.
#pragma once

#include "app/palettes/palettepanel.h"

class TimelineWnd : public PalettePanel {
public:
    TimelineWnd(KavoWnd* mainWindow, KavoDoc* document);

    void HandleChannelCommand(int32_t) {}
    // The play range; -1 while unset.
    int32_t PlayRangeStart() const { return -1; }
    int32_t PlayRangeEnd() const { return -1; }
};
