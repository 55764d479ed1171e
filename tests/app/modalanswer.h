// Answers for real modal dialogs in tests: a record posted to a window before DoModal reaches
// the modal loop, which shows the dialog, and ends that loop with the answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/dialogs/qv_dialogwnd.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"

namespace test {

// Runs the call on the first dialog window shown and ends its loop with the call's answer
// (MSG_OK or MSG_CANCEL).
class ModalAnswer : public QV_Handler {
public:
    explicit ModalAnswer(std::function<int32_t(QV_Dialog&)> answer) : fAnswer(std::move(answer)) {}
    void HandleMessage(QV_Message*) override
    {
        for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
            auto* window = dynamic_cast<QV_DialogWnd*>(QV_Wnd::WindowAt(i));
            if (!window || !window->fDialog)
                continue;
            fShown = true;
            QV_Message answer(fAnswer(*window->fDialog));
            window->HandleMessage(&answer);
            return;
        }
    }
    std::function<int32_t(QV_Dialog&)> fAnswer;
    bool fShown = false;
};

// Keeps the posted answers alive for the test.
class ModalAnswers {
public:
    // The dialog shown must be of the class.
    template <class Dialog>
    ModalAnswer& Answer(QV_Wnd& window, std::function<int32_t(Dialog&)> answer)
    {
        return Post(window, [answer](QV_Dialog& shown) {
            auto* dialog = dynamic_cast<Dialog*>(&shown);
            EXPECT_NE(dialog, nullptr) << "another dialog was shown";
            return dialog ? answer(*dialog) : MSG_CANCEL;
        });
    }
    // Whatever dialog is shown.
    ModalAnswer& Answer(QV_Wnd& window, int32_t answer)
    {
        return Post(window, [answer](QV_Dialog&) { return answer; });
    }

private:
    ModalAnswer& Post(QV_Wnd& window, std::function<int32_t(QV_Dialog&)> answer)
    {
        fAnswers.push_back(std::make_unique<ModalAnswer>(std::move(answer)));
        auto* record = new QV_Message(1);
        record->SetPtr("handler", fAnswers.back().get());
        EXPECT_TRUE(QV_Wnd::PostRecord(window.NativeId(), record));
        return *fAnswers.back();
    }
    std::vector<std::unique_ptr<ModalAnswer>> fAnswers;
};

} // namespace test
