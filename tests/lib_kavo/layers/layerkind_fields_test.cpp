// Each layer kind's own table of fields: every row written and read back with the generic
// fields, and the kind's channel entries filled from its table.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/field_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The rows of a table a kind writes: all of them, or those of the sections named.
template <typename Owner>
std::vector<const KavoField<Owner>*> Written(const KavoFieldTable<Owner>& table, std::vector<int32_t> sections = {})
{
    std::vector<const KavoField<Owner>*> rows;
    for (const KavoField<Owner>& row : table) {
        bool named = sections.empty();
        for (int32_t section : sections)
            named = named || row.section == section;
        if (named && row.field)
            rows.push_back(&row);
    }
    return rows;
}

// One of the tables a kind's block holds, bound to the layer's kind: moves the rows' fields and
// compares the rows' texts of two layers.
struct BoundTable {
    std::function<void(KavoLayer& layer)> move;
    std::function<void(KavoLayer& written, KavoLayer& read, KavoLayer& fresh)> compare;
};

template <typename Owner>
BoundTable Bind(const KavoFieldTable<Owner>& table, std::vector<int32_t> sections = {})
{
    const auto rows = Written(table, sections);
    BoundTable bound;
    bound.move = [rows](KavoLayer& layer) {
        for (const KavoField<Owner>* row : rows)
            test::MoveAwayFromStart(row->field(dynamic_cast<Owner&>(layer)), row->keyword);
    };
    bound.compare = [rows](KavoLayer& written, KavoLayer& read, KavoLayer& fresh) {
        for (const KavoField<Owner>* row : rows) {
            const std::string text = test::RowText(*row, dynamic_cast<Owner&>(written));
            if (row->field(dynamic_cast<Owner&>(written)).kind != KavoFieldKind::kRecord) {
                EXPECT_NE(text, test::RowText(*row, dynamic_cast<Owner&>(fresh))) << row->keyword << " kept its start";
            }
            EXPECT_EQ(test::RowText(*row, dynamic_cast<Owner&>(read)), text) << row->keyword;
        }
    };
    return bound;
}

struct KindCase {
    const char* kind;
    int32_t type;
    std::vector<BoundTable> tables;
};

std::vector<KindCase> Kinds()
{
    const auto ordering = std::vector<int32_t>{GROUP_FIELDS_EXPANDED, GROUP_FIELDS_ORDERING};
    return {
        {"vector", LT_VECTOR, {Bind(MeshLayer::OwnFields())}},
        {"image", LT_IMAGE, {Bind(ImageLayer::OwnFields())}},
        {"group", LT_GROUP, {Bind(GroupLayer::OwnFields())}},
        {"bone", LT_BONE, {Bind(GroupLayer::OwnFields(), ordering), Bind(BoneLayer::OwnFields())}},
        {"switch", LT_SWITCH,
         {Bind(GroupLayer::OwnFields(), {GROUP_FIELDS_EXPANDED}), Bind(SwitchLayer::OwnFields())}},
        {"particle", LT_PARTICLE, {Bind(ParticleLayer::OwnFields())}},
        {"note", LT_NOTE, {Bind(NoteLayer::OwnFields())}},
        {"3D", LT_3D, {Bind(Mesh3DLayer::OwnFields())}},
        {"audio", LT_AUDIO, {Bind(AudioLayer::OwnFields())}},
        {"patch", LT_PATCH, {Bind(PatchLayer::OwnFields())}},
    };
}

class LayerKindFieldsTest : public test::LayerBlockTest {};

TEST_F(LayerKindFieldsTest, EveryKindsRowsRoundTripWithTheGenericFields)
{
    for (const KindCase& c : Kinds()) {
        std::unique_ptr<KavoLayer> fresh(KavoLayer::CreateLayerOfType(c.type));
        std::unique_ptr<KavoLayer> original(KavoLayer::CreateLayerOfType(c.type));
        test::MoveEveryField(KavoLayer::Fields(), *original);
        for (const BoundTable& table : c.tables)
            table.move(*original);
        const std::string text = ToMemory(*original);
        std::unique_ptr<KavoLayer> read(KavoLayer::CreateLayerOfType(c.type));
        ASSERT_TRUE(Load(*read, text)) << c.kind << ": " << Error();
        for (const BoundTable& table : c.tables)
            table.compare(*original, *read, *fresh);
        for (const KavoField<KavoLayer>& row : KavoLayer::Fields()) {
            if (row.field) {
                EXPECT_EQ(test::RowText(row, *read), test::RowText(row, *original)) << c.kind << " " << row.keyword;
            }
        }
        EXPECT_EQ(ToMemory(*read), text) << c.kind;
    }
}

// The kind's own entries, before the base's: each channel row names one, and each entry whose
// channels are fields holds its declared count of them. Entries that stand for the channels of
// points, bones or tracking points are counted from those, not from the table.
template <typename Owner>
void ExpectEntriesFilled(const KavoFieldTable<Owner>& table, Owner& layer, int32_t ownEntries)
{
    std::vector<int32_t> declared;
    KavoLayerChannel info;
    for (int32_t id = 0; id < ownEntries; ++id) {
        layer.GetChannelInfo(id, info);
        declared.push_back(table.CountSubChannels(id) > 0 ? info.subChannelCount : -1);
    }
    EXPECT_EQ(table.FirstIncompleteRow(layer, declared.data(), ownEntries), -1) << layer.LayerType();
    table.ForEachChannel(layer, [&layer](const KavoField<Owner>& row, AnimChannel& channel) {
        if (!(row.flags & FIELD_IN_BASE)) {
            EXPECT_EQ(layer.Channel(row.slot.entry, row.slot.sub, nullptr), &channel) << row.keyword;
        }
    });
}

TEST_F(LayerKindFieldsTest, EachKindsChannelEntriesComeFromItsTable)
{
    const int32_t base = GroupLayer().KavoLayer::NumChannels();
    AudioLayer audio;
    ExpectEntriesFilled(AudioLayer::OwnFields(), audio, audio.NumChannels() - base);
    GroupLayer group;
    ExpectEntriesFilled(GroupLayer::OwnFields(), group, group.NumChannels() - base);
    ParticleLayer particles;
    ExpectEntriesFilled(ParticleLayer::OwnFields(), particles, 1);
    SwitchLayer switches;
    ExpectEntriesFilled(SwitchLayer::OwnFields(), switches, 1);
    ImageLayer image;
    ExpectEntriesFilled(ImageLayer::OwnFields(), image, 2);
}

// Every channel of the table that is the kind's to frame, after the layer moved to the frame.
template <typename Owner>
void ExpectFramed(const KavoFieldTable<Owner>& table, Owner& layer, const char* kind)
{
    layer.SetCurFrame(7);
    table.ForEachChannel(layer, [kind](const KavoField<Owner>& row, AnimChannel& channel) {
        if (!(row.flags & (FIELD_NOT_FRAMED | FIELD_IN_BASE))) {
            EXPECT_EQ(channel.GetCurFrame(), 7) << kind << " " << row.keyword;
        }
    });
}

TEST_F(LayerKindFieldsTest, TheFramedChannelsOfAKindMoveWithItsFrame)
{
    AudioLayer audio;
    ExpectFramed(AudioLayer::OwnFields(), audio, "audio");
    ImageLayer image;
    ExpectFramed<AudioLayer>(AudioLayer::OwnFields(), image, "image");
    GroupLayer group;
    ExpectFramed(GroupLayer::OwnFields(), group, "group");
    SwitchLayer switches;
    ExpectFramed(SwitchLayer::OwnFields(), switches, "switch");
    ExpectFramed<GroupLayer>(GroupLayer::OwnFields(), switches, "switch");
}

} // namespace
