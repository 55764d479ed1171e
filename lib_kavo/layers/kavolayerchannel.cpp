// KavoLayerChannel: the reset state of an entry.
#include "lib_kavo/layers/kavolayerchannel.h"

#include "framework/core/text/localize.h"

// Resets and fills channel table entries, taking icons from an installable lookup that starts out
// null.
KavoLayerChannel::IconLookup KavoLayerChannel::LookupIcon = nullptr;

void KavoLayerChannel::Reset()
{
    channelID = 0;
    icon = nullptr;
    name.Set("");
    separatorAfter = false;
    subChannelCount = 1;
    selectionBased = false;
    drawAsBar = false;
    clickToggles = false;
    displayFlagD = true;
    displayFlagE = false;
}

void KavoLayerChannel::Describe(int32_t id, const char* iconName, const char* nameKey)
{
    channelID = id;
    // Without a lookup the previous icon stays, so a reused entry needs Reset first.
    if (LookupIcon)
        icon = LookupIcon(iconName);
    name.Set(Localize(nameKey));
}
