// A timeline test document: a vector layer whose channel table the test writes, one channel per
// row, selected in a document of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/sound_fixtures.h"

namespace timelinetest {

// A vector layer whose channel table is the test's own: one channel per row.
class RowsLayer : public MeshLayer {
public:
    struct Group {
        int32_t id;
        // Reported to the timeline as given, so a test can pass 0, although the layer still
        // creates one channel for such a row.
        int32_t subChannels = 1;
        bool separator = false;
        bool selectionBased = false;
        // Drawn as a bar of one boolean channel; a click toggles it.
        bool bar = false;
        bool toggles = false;
        const QV_BaseImage* icon = nullptr;
        // The kind of every sub-channel (a bar's is a flag).
        int32_t kind = CHANNEL_VAL;
    };
    // Builds the channels once, in the order of the groups, so a row number indexes both vectors.
    // Changing fGroups afterwards alters what GetChannelInfo reports but neither adds channels nor
    // changes their type.
    explicit RowsLayer(std::vector<Group> groups)
        : fGroups(std::move(groups))
    {
        for (const Group& group : fGroups) {
            fChannels.emplace_back();
            // At least one channel per row keeps index 0 valid for Keys, Flag and Any: subChannels
            // 0 gives one channel, 3 gives three.
            for (int32_t sub = 0; sub < std::max(group.subChannels, 1); ++sub) {
                fChannels.back().push_back(MakeChannel(group.bar ? CHANNEL_BOOL : group.kind));
            }
        }
    }
    int32_t NumChannels() override { return static_cast<int32_t>(fGroups.size()); }
    // Here id is the row number, from 0 to NumChannels() - 1 and unchecked; the id the test chose
    // goes out as channelID.
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override
    {
        info.Reset();
        info.channelID = fGroups[id].id;
        info.subChannelCount = fGroups[id].subChannels;
        info.separatorAfter = fGroups[id].separator;
        info.selectionBased = fGroups[id].selectionBased;
        info.drawAsBar = fGroups[id].bar;
        info.clickToggles = fGroups[id].toggles;
        info.icon = fGroups[id].icon;
    }
    int32_t LayerDuration() override { return fDuration == kOwnDuration ? MeshLayer::LayerDuration() : fDuration; }
    // Takes the row number as id, like GetChannelInfo, but answers null outside the table. The
    // layer keeps ownership of the channel returned.
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc*) override
    {
        if (id < 0 || id >= NumChannels() || sub < 0 || sub >= static_cast<int32_t>(fChannels[id].size()))
            return nullptr;
        return fChannels[id][sub].get();
    }
    // CHANNEL_VAL has no case of its own: it and any kind not listed get an AnimVal.
    static std::unique_ptr<AnimChannel> MakeChannel(int32_t kind)
    {
        switch (kind) {
        case CHANNEL_VEC2:
            return std::make_unique<AnimVec2>();
        case CHANNEL_COLOR:
            return std::make_unique<AnimColor>();
        case CHANNEL_BOOL:
            return std::make_unique<AnimBool>();
        case CHANNEL_STRING:
            return std::make_unique<AnimString>();
        case CHANNEL_VEC3:
            return std::make_unique<AnimVec3>();
        default:
            return std::make_unique<AnimVal>();
        }
    }
    // The cast is unchecked, so the row must be no bar and its kind must yield an AnimVal; use Any
    // for other kinds.
    AnimVal& Keys(int32_t row, int32_t sub = 0) { return static_cast<AnimVal&>(*fChannels[row][sub]); }
    AnimBool& Flag(int32_t row) { return static_cast<AnimBool&>(*fChannels[row][0]); }
    AnimChannel& Any(int32_t row, int32_t sub = 0) { return *fChannels[row][sub]; }

    // Marks "no duration set by the test", which leaves 0 free to be used as a real duration.
    static constexpr int32_t kOwnDuration = -1000;
    std::vector<Group> fGroups;
    std::vector<std::vector<std::unique_ptr<AnimChannel>>> fChannels;
    int32_t fDuration = kOwnDuration;
};

// A document holding one RowsLayer, selected, and the master-channel preference off.
struct Fixture {
    // The preference is saved in the initializer list, before the body switches it off, so the
    // destructor can put back the earlier value.
    explicit Fixture(std::vector<RowsLayer::Group> groups)
        : layer(new RowsLayer(std::move(groups)))
        , master(KavoGlobals::UseMasterAnimChannel)
    {
        document.AddLayer(layer);
        document.SetSelLayer(layer);
        KavoGlobals::UseMasterAnimChannel = false;
    }
    ~Fixture() { KavoGlobals::UseMasterAnimChannel = master; }
    KavoDoc document;
    RowsLayer* layer;
    bool master;
};

// Ids({ 7, 3 }) gives row 0 the id 7 and row 1 the id 3, each with a single CHANNEL_VAL channel
// and the other defaults.
inline std::vector<RowsLayer::Group> Ids(std::initializer_list<int32_t> ids)
{
    std::vector<RowsLayer::Group> groups;
    for (int32_t id : ids)
        groups.push_back({ id });
    return groups;
}

// The first row of a channel id, -1 when none.
inline int32_t RowOf(const TimelineWnd& timeline, int32_t id)
{
    for (int32_t row = 0; row < timeline.RowCount(); ++row) {
        if (timeline.Row(row).channelID == id)
            return row;
    }
    return -1;
}

// One second of a full-scale sine at 8000 Hz.
inline void FillSine(QV_SoundFile& sound)
{
    // 8000 samples at 8000 Hz last one second and hold 440 whole cycles, about 18 samples each.
    std::vector<float> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 8000.0));
    test::FillSound(sound, 8000, 1, samples);
}

// Calls the handler directly, so its work is done when Post returns; the message lives only that
// long.
inline void Post(TimelineWnd& timeline, int32_t what)
{
    QV_Message message(what);
    timeline.HandleMessage(&message);
}

} // namespace timelinetest
