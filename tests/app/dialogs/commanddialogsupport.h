// Shared by the tests of the command dialogs: a dialog run modally with a hook, and the
// document's saved text, which shows whether a dialog left the document as it was.
#pragma once

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace dialogtest {

// The document as it would be saved.
inline std::string SavedText(KavoDoc& doc)
{
    QV_MemStream memory;
    EXPECT_TRUE(doc.WriteToMemory(memory, nullptr));
    memory.Rewind();
    std::string text(static_cast<size_t>(memory.Size()), '\0');
    memory.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

// The hook runs once, inside the modal loop, right after the dialog has shown its values, where
// it queues the test's input. What the dialog sends itself can be watched as it goes out.
template <class Dialog>
class Hooked : public Dialog {
public:
    using Hook = std::function<void(Hooked&)>;

    template <class... Args>
    explicit Hooked(Hook hook, Args&&... args) : Dialog(std::forward<Args>(args)...), fHook(std::move(hook))
    {
    }
    void UpdateWidgets(bool toValues) override
    {
        Dialog::UpdateWidgets(toValues);
        if (!toValues && fHook) {
            Hook hook = std::move(fHook);
            fHook = nullptr;
            hook(*this);
        }
    }

    void SendWhat(int32_t what) override
    {
        if (fOnSend)
            fOnSend(what);
        Dialog::SendWhat(what);
    }

    std::function<void(int32_t)> fOnSend;

private:
    Hook fHook;
};

} // namespace dialogtest
