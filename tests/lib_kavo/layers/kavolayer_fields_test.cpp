// The generic block's table of fields: every row written and read back, and the frame list and
// channel lookup derived from it complete.
#include "lib_kavo/layers/kavolayer.h"

#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "tests/lib_kavo/field_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::GenericBlockLayer;

const KavoFieldTable<KavoLayer>& Table()
{
    return KavoLayer::Fields();
}

// A layer with every field of the table away from its start, every channel keyed, and the rows
// without a plain field (metadata, actions) filled as well.
void FillEveryField(KavoLayer& layer)
{
    test::MoveEveryField(Table(), layer);
    layer.metadata.Set("author", "someone");
    layer.ActivatePose("walk", true);
    layer.ActivatePose("run", true);
    layer.ActivatePose(nullptr, true);
    layer.actionKeys[1] = 'r';
}

// The declared sub-channel counts of the base entries that hold fields; the camera entries and
// the all-channels entry hold none.
std::vector<int32_t> DeclaredCounts(KavoLayer& layer)
{
    std::vector<int32_t> counts;
    KavoLayerChannel info;
    for (int32_t id = 0; id < layer.NumChannels(); ++id) {
        layer.GetChannelInfo(id, info);
        const bool fields = info.channelID < 10100 && info.channelID != 10021;
        counts.push_back(fields ? info.subChannelCount : -1);
    }
    return counts;
}

class KavoLayerFieldsTest : public test::LayerBlockTest {};

TEST_F(KavoLayerFieldsTest, EveryRowKindRoundTripsThroughMemoryAndFiles)
{
    test::TempFolder folder{"velmo_layerfields"};
    GenericBlockLayer fresh;
    GenericBlockLayer original;
    FillEveryField(original);
    const std::string memory = ToMemory(original);
    const std::string file =
        test::WrittenToFile(folder.Join("layer.velm"), [&original](QV_IoStream& stream) { original.Save(stream); });
    for (const std::string* text : {&memory, &file}) {
        GenericBlockLayer read;
        ASSERT_TRUE(Load(read, *text)) << Error();
        for (const KavoField<KavoLayer>& row : Table()) {
            if (!row.field)
                continue;
            if (text == &file && std::string(row.keyword) == "secondary_selection")
                continue;
            const std::string written = test::RowText(row, original);
            EXPECT_NE(written, test::RowText(row, fresh)) << row.keyword << " was not moved off its start";
            EXPECT_EQ(test::RowText(row, read), written) << row.keyword;
        }
        const char* author = "";
        EXPECT_TRUE(read.metadata.GetString("author", author));
        EXPECT_STREQ(author, "someone");
        ASSERT_EQ(read.CountActions(), 2);
        EXPECT_STREQ(read.ActionName(1), "run");
        EXPECT_EQ(read.actionKeys[1], 'r');
    }
    GenericBlockLayer again;
    ASSERT_TRUE(Load(again, memory)) << Error();
    EXPECT_EQ(ToMemory(again), memory);
}

TEST_F(KavoLayerFieldsTest, TheTableFillsEveryEntryOfTheBaseChannelTable)
{
    GenericBlockLayer layer;
    const std::vector<int32_t> declared = DeclaredCounts(layer);
    EXPECT_EQ(Table().FirstIncompleteRow(layer, declared.data(), static_cast<int32_t>(declared.size())), -1);
}

TEST_F(KavoLayerFieldsTest, ARowMissingFromTheTableFailsTheCompletenessCheck)
{
    GenericBlockLayer layer;
    const std::vector<int32_t> declared = DeclaredCounts(layer);
    const int32_t entries = static_cast<int32_t>(declared.size());
    struct Case {
        const char* keyword;
        int32_t expected;
    };
    // The shadow group is entry 16, the translation entry 0.
    const Case cases[] = {{"layer_shadow_expansion", -2 - 16}, {"translation", -2 - 0}};
    for (const Case& c : cases) {
        std::vector<KavoField<KavoLayer>> rows;
        for (const KavoField<KavoLayer>& row : Table()) {
            if (std::string(row.keyword) != c.keyword)
                rows.push_back(row);
        }
        ASSERT_EQ(rows.size() + 1, Table().Count()) << c.keyword;
        const KavoFieldTable<KavoLayer> shorter(rows.data(), rows.size());
        EXPECT_EQ(shorter.FirstIncompleteRow(layer, declared.data(), entries), c.expected) << c.keyword;
    }
    // A channel row that names no entry would never reach the timeline.
    std::vector<KavoField<KavoLayer>> rows(Table().begin(), Table().end());
    for (KavoField<KavoLayer>& row : rows) {
        if (std::string(row.keyword) == "blur")
            row.slot = KavoChannelSlot{};
    }
    const KavoFieldTable<KavoLayer> unplaced(rows.data(), rows.size());
    EXPECT_GE(unplaced.FirstIncompleteRow(layer, declared.data(), entries), 0);
}

TEST_F(KavoLayerFieldsTest, EveryChannelTheLayerAnswersMovesWithTheFrameAndIsWrittenToMemory)
{
    GenericBlockLayer layer;
    // The noise lines are written with an amplitude only.
    layer.fShadowNoiseAmp.SetValue(0, 0.5f);
    layer.fShadingNoiseAmp.SetValue(0, 0.5f);
    layer.SetCurFrame(9);
    const std::string memory = ToMemory(layer);
    KavoLayerChannel info;
    int32_t reached = 0;
    // The last entry, all channels, stands for the others.
    for (int32_t id = 0; id + 1 < layer.NumChannels(); ++id) {
        layer.GetChannelInfo(id, info);
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            AnimChannel* channel = layer.Channel(id, sub, nullptr);
            if (!channel)
                continue;
            ++reached;
            EXPECT_EQ(channel->GetCurFrame(), 9) << "entry " << id << " sub-channel " << sub;
            bool inTable = false;
            for (const KavoField<KavoLayer>& row : Table())
                inTable = inTable || row.Channel(layer) == channel;
            EXPECT_TRUE(inTable) << "entry " << id << " sub-channel " << sub;
        }
    }
    int32_t rows = 0;
    Table().ForEachChannel(layer, [&](const KavoField<KavoLayer>& row, AnimChannel&) {
        ++rows;
        EXPECT_NE(memory.find(std::string("\t") + row.keyword + "\n"), std::string::npos) << row.keyword;
    });
    EXPECT_EQ(reached, rows);
}

TEST_F(KavoLayerFieldsTest, StoppingAnimatedEffectsCollapsesTheEffectChannelsButNotTheNoise)
{
    GenericBlockLayer layer;
    layer.SetAnimatedLayerEffects(true);
    FillEveryField(layer);
    // Collapsed channels keep their key at the layer's start as well as the one at frame 0.
    layer.timingOffset = 0;
    layer.SetCurFrame(12);
    layer.SetAnimatedLayerEffects(false);
    Table().ForEachChannel(layer, [](const KavoField<KavoLayer>& row, AnimChannel& channel) {
        const bool collapses = (row.flags & FIELD_COLLAPSES) != 0;
        EXPECT_EQ(channel.CountKeys() == 1, collapses) << row.keyword;
    });
    EXPECT_GT(layer.fShadowNoiseAmp.CountKeys(), 1);
    EXPECT_GT(layer.fVisibility.CountKeys(), 1);
    EXPECT_EQ(layer.fOutlineColor.CountKeys(), 1);
}

} // namespace
