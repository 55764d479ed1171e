// Shared by the tests of the key dialogs: a layer whose channel groups a test lists itself, key
// readers, and scripted answers for the confirmation alert.
#pragma once

#include "framework/core/application/alert.h"
#include "framework/core/application/printscripterror.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace keydialogtest {

// One group of a ListedLayer: its own number channels, or (repeatsOthers) every other group's.
struct GroupSpec {
    int32_t id = 20000;
    bool selectionBased = false;
    bool gapAfter = false;
    int32_t subChannels = 1;
    bool repeatsOthers = false;
};

// count plain groups of one channel each, numbered 20000 up.
inline std::vector<GroupSpec> PlainGroups(int32_t count)
{
    std::vector<GroupSpec> groups(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        groups[static_cast<size_t>(i)].id = 20000 + i;
    return groups;
}

// A vector layer that lists the groups given instead of its own.
class ListedLayer : public MeshLayer {
public:
    explicit ListedLayer(std::vector<GroupSpec> groups) : fGroups(std::move(groups))
    {
        for (const GroupSpec& group : fGroups) {
            fChannels.emplace_back();
            for (int32_t sub = 0; !group.repeatsOthers && sub < group.subChannels; ++sub)
                fChannels.back().push_back(std::make_unique<AnimVal>());
        }
    }
    int32_t NumChannels() override { return static_cast<int32_t>(fGroups.size()); }
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override
    {
        info.Reset();
        if (id < 0 || id >= NumChannels())
            return;
        const GroupSpec& group = fGroups[static_cast<size_t>(id)];
        info.channelID = group.id;
        info.name.Set(("Group " + std::to_string(id)).c_str());
        info.selectionBased = group.selectionBased;
        info.separatorAfter = group.gapAfter;
        info.subChannelCount = group.repeatsOthers ? CountOwnChannels() : group.subChannels;
    }
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc*) override
    {
        if (id < 0 || id >= NumChannels() || sub < 0)
            return nullptr;
        if (fGroups[static_cast<size_t>(id)].repeatsOthers) {
            for (auto& channels : fChannels) {
                if (sub < static_cast<int32_t>(channels.size()))
                    return channels[static_cast<size_t>(sub)].get();
                sub -= static_cast<int32_t>(channels.size());
            }
            return nullptr;
        }
        auto& channels = fChannels[static_cast<size_t>(id)];
        return sub < static_cast<int32_t>(channels.size()) ? channels[static_cast<size_t>(sub)].get() : nullptr;
    }
    AnimVal& Of(int32_t group, int32_t sub = 0)
    {
        return static_cast<AnimVal&>(*fChannels[static_cast<size_t>(group)][static_cast<size_t>(sub)]);
    }

    std::vector<GroupSpec> fGroups;
    // A test may put a channel of another kind in a group's place.
    std::vector<std::vector<std::unique_ptr<AnimChannel>>> fChannels;

private:
    int32_t CountOwnChannels() const
    {
        int32_t count = 0;
        for (const auto& channels : fChannels)
            count += static_cast<int32_t>(channels.size());
        return count;
    }
};

inline std::vector<int32_t> KeyFrames(const AnimChannel& channel)
{
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < channel.CountKeys(); ++i)
        frames.push_back(channel.GetKeyWhen(i));
    return frames;
}

// Keys at the frames with the values given, after the channel's key at frame 0.
inline void SetKeys(AnimVal& channel, const std::vector<std::pair<int32_t, float>>& keys)
{
    for (const auto& key : keys)
        channel.SetValue(key.first, key.second);
}

// Every alert is noted and answered from the queue (then the last button given).
struct ScriptedAlerts {
    static ScriptedAlerts& Current()
    {
        static ScriptedAlerts alerts;
        return alerts;
    }
    static int Answer(const AlertRecord& alert, QV_Wnd*)
    {
        ScriptedAlerts& alerts = Current();
        alerts.shown.push_back(alert);
        if (alerts.answers.empty())
            return 1;
        const int answer = alerts.answers.front();
        alerts.answers.erase(alerts.answers.begin());
        return answer;
    }
    // Installs the answers for a test; Uninstall restores the recording default.
    static void Install(std::vector<int> answers)
    {
        Current().shown.clear();
        Current().answers = std::move(answers);
        SetAlertHandler(Answer);
    }
    static void Uninstall() { SetAlertHandler(nullptr); }

    std::vector<AlertRecord> shown;
    std::vector<int> answers;
};

// The script console's lines printed since the last ClearRecordedScriptErrors.
inline std::vector<std::string> ConsoleErrors()
{
    std::vector<std::string> lines;
    for (int i = 0; i < RecordedScriptErrorCount(); ++i)
        lines.push_back(RecordedScriptError(i).Buffer());
    return lines;
}

class KeyDialogTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        ScriptedAlerts::Uninstall();
        DialogTest::TearDown();
    }

    // What a modal run with the whole-document box clicked on showed.
    struct WholeDocumentRun {
        int32_t result = 0;
        bool boxesDisabled = false;
        // After the first OK, which the alert's first answer refused.
        bool openAfterFirstOk = false;
        std::vector<int32_t> keysAfterFirstOk;
    };

    // Clicks the box, runs fill, presses OK twice (the alerts answer No, then Yes) and notes
    // what the dialog showed between; keys reads the channel the test watches.
    template <typename Dialog>
    WholeDocumentRun RunWholeDocument(KavoDoc& document, std::function<void(Dialog&)> fill,
                                      std::function<std::vector<int32_t>()> keys)
    {
        ScriptedAlerts::Install({ 1, 0 });
        WholeDocumentRun run;
        auto* dialog = new dialogtest::Hooked<Dialog>([this, &run, fill, keys](Dialog& shown) {
            QV_Wnd* window = shown.Window();
            InjectClick(window, shown.WholeDocumentBox());
            // The hook is gone by the time these run: what they use of it travels with them.
            PostCall(window, [&run, &shown, fill] {
                run.boxesDisabled = !shown.Checks().Box(0)->IsEnabled();
                fill(shown);
            });
            InjectClick(window, shown.fDefaultButton);
            PostCall(window, [&run, &shown, window, keys] {
                // A refused OK rings and the dialog stays on its window.
                run.openAfterFirstOk = dialogtest::Beeps() == 1 && shown.Window() == window;
                run.keysAfterFirstOk = keys();
            });
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        }, &document, fWindow);
        run.result = dialog->DoModal();
        return run;
    }

    // The confirmations shown: two, both asking message with the fixed detail and buttons.
    static void ExpectConfirmations(const char* message)
    {
        ASSERT_EQ(ScriptedAlerts::Current().shown.size(), 2u);
        for (const AlertRecord& alert : ScriptedAlerts::Current().shown) {
            EXPECT_EQ(alert.kind, ALERT_EXCLAMATION);
            EXPECT_STREQ(alert.message.Buffer(), message);
            EXPECT_STREQ(alert.detail.Buffer(), "This action cannot be undone.");
            EXPECT_STREQ(alert.button1.Buffer(), "Yes");
            EXPECT_STREQ(alert.button2.Buffer(), "No");
        }
    }
};

} // namespace keydialogtest
