// One entry of a layer's channel table, as the timeline and the channel dialogs list it.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/graphics/forward.h"

// An entry may stand for several channels (all shadow channels, say); the display flags are
// only stored for the timeline and the dialogs to read.
struct KavoLayerChannel {
    // Back to the state GetChannelInfo starts from: id 0, no icon, empty name, one sub-channel,
    // every display flag off except displayFlagD.
    void Reset();
    // Sets the id, the icon looked up by its name and the localised name (a string-table key).
    void Describe(int32_t id, const char* iconName, const char* nameKey);

    int32_t channelID = 0;
    // Not owned.
    const QV_BaseImage* icon = nullptr;
    QV_String name;
    // The timeline leaves an empty row after this one.
    bool separatorAfter = false;
    int32_t subChannelCount = 1;
    // The entry stands for the channels of the selected elements; action operations skip it.
    bool selectionBased = false;
    // The timeline draws the keys as a bar, and a click there toggles the channel.
    bool drawAsBar = false;
    bool clickToggles = false;
    bool displayFlagD = true;
    bool displayFlagE = false;

    // The interface pictures live above the document model; the windowing layer installs the
    // lookup by name. Without one, entries have no icon.
    using IconLookup = const QV_BaseImage* (*)(const char* name);
    static IconLookup LookupIcon;
};
