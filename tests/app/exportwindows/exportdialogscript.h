// Answers the export dialog from a script inside its own loop, for runs that reach it through
// the main window's export command.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/exportwindows/animdlog.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"
#include "tests/framework/gui/dialogs/opendialog.h"

namespace test {

class ExportDialogScript {
public:
    using Step = std::function<void(AnimDlog&)>;

    // The next export dialog shown while window's records are handled runs the step; one the
    // step leaves open is cancelled.
    void WhenShown(QV_Wnd* window, Step step)
    {
        Post(window, [this, window, step] {
            AnimDlog* dialog = OpenDialog();
            if (!dialog)
                return;
            ++fShown;
            QV_Wnd* dialogWindow = dialog->Window();
            step(*dialog);
            // Once the step's own work is handled, a dialog still open is cancelled.
            Post(window, [dialogWindow] {
                if (QV_Wnd::IsLiveWindow(dialogWindow) && OpenDialog())
                    Press(*OpenDialog(), MSG_CANCEL, nullptr);
            });
        });
    }
    // OK with the output file, as the save-file dialog answers it.
    void Accept(QV_Wnd* window, const std::string& path)
    {
        WhenShown(window, [path](AnimDlog& dialog) { Press(dialog, MSG_OK, path.c_str()); });
    }
    void Cancel(QV_Wnd* window)
    {
        WhenShown(window, [](AnimDlog& dialog) { Press(dialog, MSG_CANCEL, nullptr); });
    }

    static void Press(AnimDlog& dialog, int32_t what, const char* path)
    {
        QV_Message message(what);
        if (path)
            message.Set("path", path);
        dialog.DispatchMessage(&message);
    }
    static AnimDlog* OpenDialog() { return dialogtest::OpenDialogOf<AnimDlog>(); }


    int Shown() const { return fShown; }

private:
    void Post(QV_Wnd* window, std::function<void()> call)
    {
        fCalls.push_back(std::make_unique<Call>(std::move(call)));
        QV_Message* record = new QV_Message(1);
        record->SetPtr("handler", fCalls.back().get());
        QV_Wnd::PostRecord(window->NativeId(), record);
    }

    class Call : public QV_Handler {
    public:
        explicit Call(std::function<void()> call) : fCall(std::move(call)) {}
        void HandleMessage(QV_Message*) override { fCall(); }
        std::function<void()> fCall;
    };

    std::vector<std::unique_ptr<Call>> fCalls;
    int fShown = 0;
};

} // namespace test
