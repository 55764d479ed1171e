// Alert: hands the box to the installed handler on the user-interface thread, posts it there
// from any other thread, and records it while no handler is installed.
#include "framework/core/application/alert.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"

namespace {

std::mutex gAlertMutex;
AlertHandler gAlertHandler = nullptr;
std::vector<AlertRecord>& Recorded()
{
    static std::vector<AlertRecord> recorded;
    return recorded;
}

// The values of a posted alert, in the order of AlertRecord's texts and given bits.
const char* const kTextKeys[6] = { "message", "detail", "third", "button1", "button2", "button3" };
QV_String AlertRecord::* const kTexts[6] = { &AlertRecord::message, &AlertRecord::detail, &AlertRecord::third,
                                             &AlertRecord::button1, &AlertRecord::button2, &AlertRecord::button3 };

void Print(const char* what, const AlertRecord& alert)
{
    std::fprintf(stderr, "%s: %s %s %s\n", what, alert.message.Buffer(), alert.detail.Buffer(),
                 alert.third.Buffer());
}

// The whole alert goes into the record by value: the caller's texts may be gone before the
// loop takes it, and a record the loop never takes is freed like any other.
QV_Message* ToRecord(const AlertRecord& alert)
{
    QV_Message* record = new QV_Message(0);
    record->Set("kind", static_cast<int32_t>(alert.kind));
    record->Set("given", static_cast<int32_t>(alert.given));
    for (int i = 0; i < 6; ++i)
        record->Set(kTextKeys[i], alert.*kTexts[i]);
    return record;
}

AlertRecord FromRecord(const QV_Message& record)
{
    AlertRecord alert {};
    alert.kind = record.GetInt("kind");
    alert.given = static_cast<unsigned>(record.GetInt("given")) & 0x3fu;
    for (int i = 0; i < 6; ++i)
        record.GetStringCopy(kTextKeys[i], alert.*kTexts[i]);
    return alert;
}

// The installed box; null, with the alert recorded, while none is installed.
AlertHandler BoxFor(const AlertRecord& alert)
{
    {
        std::lock_guard<std::mutex> lock(gAlertMutex);
        if (gAlertHandler)
            return gAlertHandler;
        Recorded().push_back(alert);
    }
    Print("Alert", alert);
    return nullptr;
}

// Opens the alerts posted from other threads on the thread that runs the application's loop.
class PostedAlerts : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override
    {
        const AlertRecord alert = FromRecord(*message);
        if (AlertHandler box = BoxFor(alert))
            box(alert, nullptr);
    }
};

PostedAlerts& Receiver()
{
    static PostedAlerts receiver;
    return receiver;
}

// A parent window named on another thread may be gone by the time the box opens, so the
// posted box has none.
void Post(const AlertRecord& alert)
{
    QV_Message* record = ToRecord(alert);
    record->SetPtr("handler", &Receiver());
    if (QV_App::PostRecord(record))
        return;
    delete record;
    Print("Alert dropped, no application loop to show it", alert);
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
    AlertHandler box = BoxFor(alert);
    if (!box)
        return 0;
    if (QV_App::IsInterfaceThread())
        return box(alert, parent);
    Post(alert);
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
