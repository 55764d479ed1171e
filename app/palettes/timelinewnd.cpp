// TimelineWnd: the panel with its title and an empty body.
#include "app/palettes/timelinewnd.h"

#include "framework/core/records/qv_message.h"

namespace {

constexpr size_t kMostRecorded = 64;

void Record(std::vector<int32_t>& list, int32_t value)
{
    if (list.size() >= kMostRecorded)
        list.erase(list.begin());
    list.push_back(value);
}

} // namespace

TimelineWnd::TimelineWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Timeline", mainWindow, "TimelineWnd", QV_Rect(0, 0, 599, 149))
{
    SetDocument(document);
}

void TimelineWnd::HandleMessage(QV_Message* message)
{
    if (message)
        Record(fReceived, message->fWhat);
    // The key copy, paste and delete commands are the timeline's own, not the window's.
    if (message && message->fWhat >= 3140 && message->fWhat <= 3142)
        return;
    PalettePanel::HandleMessage(message);
}

void TimelineWnd::KeyDown(int32_t key, int32_t)
{
    Record(fKeys, key);
}
