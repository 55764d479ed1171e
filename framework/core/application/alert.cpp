// Alert: hands the box to the installed handler, else records it.
#include "framework/core/application/alert.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex gAlertMutex;
AlertHandler gAlertHandler = nullptr;
std::vector<AlertRecord>& Recorded()
{
    static std::vector<AlertRecord> recorded;
    return recorded;
}

} // namespace

int Alert(QV_Wnd* parent, int kind, const char* message, const char* detail, const char* third,
          const char* button1, const char* button2, const char* button3)
{
    AlertRecord alert { kind, message, detail, third, button1, button2, button3 };
    const char* texts[] = { message, detail, third, button1, button2, button3 };
    alert.given = 0;
    for (unsigned i = 0; i < 6; ++i) {
        if (texts[i])
            alert.given |= 1u << i;
    }
    AlertHandler handler;
    {
        std::lock_guard<std::mutex> lock(gAlertMutex);
        handler = gAlertHandler;
        if (!handler)
            Recorded().push_back(alert);
    }
    if (handler)
        return handler(alert, parent);
    std::fprintf(stderr, "Alert: %s %s\n", alert.message.Buffer(), alert.detail.Buffer());
    return 0;
}

void SetAlertHandler(AlertHandler handler)
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    gAlertHandler = handler;
}

int RecordedAlertCount()
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    return static_cast<int>(Recorded().size());
}

AlertRecord RecordedAlert(int index)
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    return Recorded().at(index);
}

void ClearRecordedAlerts()
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    Recorded().clear();
}
