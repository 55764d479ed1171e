// TimelineWnd: the timeline: channel rows, ruler and keys come with its own work.
#pragma once

#include <cstdint>
#include <vector>

#include "app/palettes/palettepanel.h"

class TimelineWnd : public PalettePanel {
public:
    TimelineWnd(KavoWnd* mainWindow, KavoDoc* document);

    // Until the rows exist it keeps the codes it is sent (the key copy commands, the updates)
    // and the keys it is given (page up, page down, end), the last 64 of each.
    void HandleMessage(QV_Message* message) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    std::vector<int32_t> fReceived;
    std::vector<int32_t> fKeys;

    // The keys of the channel rows come with the timeline's work; until then it keeps the id.
    void HandleChannelCommand(int32_t id) { fLastChannelCommand = id; }
    int32_t fLastChannelCommand = 0;
    // The play range; -1 while unset.
    int32_t PlayRangeStart() const { return -1; }
    int32_t PlayRangeEnd() const { return -1; }
};
