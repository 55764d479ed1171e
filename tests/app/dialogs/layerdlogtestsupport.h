// Shared by the layer settings tests: a document 400 pixels high, the dialog run modally with
// input queued for its loop, scripted answers for the open-file dialog, and the document's
// script trust and host kept as they were.
#pragma once

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/layerdloggeneral.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "platform/windows/platform_filedialog.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/colorpickertestsupport.h"
#include "tests/support/test_files.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layerdlogtest {

using Dialog = dialogtest::Hooked<LayerDlog>;

constexpr int32_t kFrameHeight = 400;

// What the open-file dialog was asked and what it answers next; an empty answer cancels.
struct Chooser {
    std::vector<Platform::FileDialogRequest> requests;
    std::deque<std::string> answers;
};

inline Chooser& Chosen()
{
    static Chooser chooser;
    return chooser;
}

inline bool PresentChooser(const Platform::FileDialogRequest& request, std::string* path)
{
    Chooser& chooser = Chosen();
    chooser.requests.push_back(request);
    if (chooser.answers.empty())
        return false;
    *path = chooser.answers.front();
    chooser.answers.pop_front();
    return !path->empty();
}

// The trust prompt and the script host, counting what reaches them.
struct ScriptCalls {
    int asks = 0;
    bool answer = false;
    int runs = 0;
};

inline ScriptCalls& Calls()
{
    static ScriptCalls calls;
    return calls;
}

inline bool AskTrust(KavoDoc*)
{
    ++Calls().asks;
    return Calls().answer;
}

inline const KavoLayerScriptHost& RecordingHost()
{
    static const KavoLayerScriptHost host = {
        [](const char*) {
            ++Calls().runs;
            return 0;
        },
        [](const char*) { return 0; },
        [](const char*, KavoDoc*, KavoLayer*) { return true; },
    };
    return host;
}

class LayerSettingsTest : public pickertest::PickerTest {
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        fDoc.SetShape(640, kFrameHeight);
        Chosen() = Chooser();
        Calls() = ScriptCalls();
        Platform::SetFileDialogPresenter(PresentChooser);
        fSavedAsk = KavoDoc::AskScriptTrust;
        fSavedHost = KavoLayerScriptHost::Installed;
        fSavedAllow = KavoGlobals::AllowLayerScripts;
        KavoDoc::AskScriptTrust = AskTrust;
        KavoLayerScriptHost::Installed = &RecordingHost();
        KavoGlobals::AllowLayerScripts = true;
    }
    void TearDown() override
    {
        Platform::SetFileDialogPresenter(nullptr);
        KavoDoc::AskScriptTrust = fSavedAsk;
        KavoLayerScriptHost::Installed = fSavedHost;
        KavoGlobals::AllowLayerScripts = fSavedAllow;
        PickerTest::TearDown();
    }

    // Adds the layer at the top level of the test's document.
    template <class Layer>
    Layer* Add(Layer* layer)
    {
        fDoc.AddLayer(layer);
        return layer;
    }

    // Shows the dialog for the layer modally; the script runs once the dialog shows its values
    // and queues the input; a safety end follows, late enough for input that posted calls queue
    // in turn. The result of DoModal.
    // A layer of another document runs with that document.
    int32_t Run(KavoLayer* layer, std::function<void(Dialog&)> script, KavoDoc* document = nullptr)
    {
        fSent.clear();
        auto* dialog = new Dialog(
            [this, script](Dialog& shown) {
                shown.fOnSend = [this](int32_t what) { fSent.push_back(what); };
                script(shown);
                PostLateSafetyEnd(shown.Window(), 3);
            },
            fWindow, document ? document : &fDoc, layer);
        const int32_t result = dialog->DoModal();
        Drain();
        return result;
    }

    // Focuses the field inside the loop, selects its text and types over it.
    void Type(Dialog& dialog, QV_TextControl* field, const char* text)
    {
        PostCall(dialog.Window(), [&dialog, field] {
            dialog.SetFocusView(field);
            field->SelectAll();
        });
        InjectText(dialog.Window(), text);
    }
    // Posts the message a control or a menu item sends; with a path, the open-file dialog's
    // answer to it.
    void Send(Dialog& dialog, int32_t what, const char* path = nullptr)
    {
        const bool withPath = path != nullptr;
        const std::string chosen = withPath ? path : "";
        PostCall(dialog.Window(), [&dialog, what, withPath, chosen] {
            QV_Message message(what);
            if (withPath)
                message.Set("path", QV_String(chosen.c_str()));
            dialog.HandleMessage(&message);
        });
    }
    // Brings the tab to the front, so that its controls take the clicks queued after it; call
    // from the script, before the loop runs.
    static void ShowTab(Dialog& dialog, LayerDlog::Tab tab)
    {
        const std::vector<LayerDlog::Tab>& tabs = dialog.Tabs();
        for (size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i] == tab)
                dialog.TabView()->SelectTab(static_cast<int32_t>(i));
        }
    }
    // How many alerts with the message were shown.
    static int AlertsSaying(const char* message)
    {
        int count = 0;
        for (int i = 0; i < RecordedAlertCount(); ++i)
            count += RecordedAlert(i).message == message ? 1 : 0;
        return count;
    }
    // Opens the dialog and presses OK at once; the result of DoModal.
    int32_t RunUntouched(KavoLayer* layer, KavoDoc* document = nullptr)
    {
        return Run(layer, [](Dialog& dialog) { PressOk(dialog); }, document);
    }
    // A document shaped as the test's.
    static std::unique_ptr<KavoDoc> NewDocument()
    {
        auto doc = std::make_unique<KavoDoc>();
        doc->SetShape(640, kFrameHeight);
        return doc;
    }
    static void PressOk(Dialog& dialog) { InjectClick(dialog.Window(), dialog.fDefaultButton); }
    static void PressCancel(Dialog& dialog) { InjectClick(dialog.Window(), dialog.fCancelButton); }

    // Presses OK without touching anything on a document of its own holding the layer that
    // make adds; the first OK must be taken and the saved document stay as it was.
    void ExpectUntouchedOkKeeps(const char* name, const std::function<KavoLayer*(KavoDoc&)>& make)
    {
        KavoDoc doc;
        doc.SetShape(640, kFrameHeight);
        doc.SetScriptTrust(SCRIPT_TRUST_REFUSED);
        KavoLayer* layer = make(doc);
        doc.RebuildLayerList();
        doc.SetCurFrame(7);
        const std::string before = dialogtest::SavedText(doc);
        auto* dialog = new Dialog(
            [this](Dialog& shown) {
                PressOk(shown);
                PostSafetyEnd(shown.Window());
            },
            fWindow, &doc, layer);
        EXPECT_EQ(dialog->DoModal(), MSG_OK) << name;
        Drain();
        EXPECT_EQ(dialogtest::Beeps(), 0) << name << ": the first OK is taken";
        dialogtest::Beeps() = 0;
        EXPECT_EQ(dialogtest::SavedText(doc), before) << name;
        // OK still takes its one undo snapshot and marks the document changed.
        EXPECT_EQ(doc.fUndoLevel, 1) << name;
        EXPECT_TRUE(doc.fDirty) << name;
    }

    test::TempFolder fFolder { "layerdlog" };
    KavoDoc fDoc;
    // What the dialog sent itself and its window, in order.
    std::vector<int32_t> fSent;

private:
    KavoDoc::ScriptTrustCheck fSavedAsk = nullptr;
    const KavoLayerScriptHost* fSavedHost = nullptr;
    bool fSavedAllow = false;
};

} // namespace layerdlogtest
