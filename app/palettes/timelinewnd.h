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
    int32_t PlayRangeStart() const { return fPlayRangeStart; }
    int32_t PlayRangeEnd() const { return fPlayRangeEnd; }
    int32_t fPlayRangeStart = -1;
    int32_t fPlayRangeEnd = -1;
    // The frame shown comes with the ruler; until then the last one given is kept.
    void SetCurrentFrame(bool playing, int32_t frame)
    {
        fShownPlaying = playing;
        fShownFrame = frame;
    }
    bool fShownPlaying = false;
    int32_t fShownFrame = -1;
    // The channel rows' selection for the selected layer comes with the rows; until then a
    // refresh is counted and the timeline redrawn.
    void RefreshChannelSelection();
    int32_t fChannelSelectionRefreshes = 0;
};
