// The switch layer's keys and the child they show, its channel table, the lip-sync vocabulary and
// the lip-sync data file.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/support/test_files.h"

namespace {

// Checks how a switch layer turns keyed names into a shown child, from the static viseme tables up
// to a document written and read back. The small tests build a switch in memory, add named
// children and ask for the active child or the channels. The data file tests write a text track,
// load it through SetSourceFile and compare the resulting keys as frame and text pairs. The
// document tests ask each layer whether it is visible at a frame, which depends on the keys, the
// selected layer and the interpolation mode.
KavoLayer* AddNamed(GroupLayer& group, const char* name, KavoLayer* layer = nullptr)
{
    if (!layer)
        layer = new MeshLayer;
    layer->SetName(name);
    group.AddLayer(layer);
    return layer;
}

// The keys as (frame, text) pairs.
std::vector<std::pair<int32_t, std::string>> Keys(AnimString& keys)
{
    std::vector<std::pair<int32_t, std::string>> found;
    for (int32_t i = 0; i < keys.CountKeys(); ++i) {
        // Keys are indexed by position but their text is read by frame, so each index is first
        // turned into its frame.
        const int32_t frame = keys.GetKeyWhen(i);
        found.emplace_back(frame, keys.GetValue(frame).Buffer());
    }
    return found;
}

using KeyList = std::vector<std::pair<int32_t, std::string>>;

TEST(SwitchLayerVocabularyTest, EveryPhonemeCodeFrom33To122MapsToItsViseme)
{
    // The letters and the two punctuation characters that show a mouth shape; every other code
    // in the range (digits, the rest of the punctuation, the remaining letters) rests.
    const std::map<std::string, std::string> rows = {
        {"AI", "ACHI^acei"}, {"E", "Ey"},   {"O", "RWru"}, {"U", "OUo"},
        {"L", "DTl"},        {"FV", "Fv"},  {"MBP", "bmp"}, {"WQ", "w"},
        {"etc", "!GJNSZdjknstz"},           {"rest", "BKLMPQVXYfghqx"},
    };
    // Every code starts as "rest" and the rows then overwrite their own characters, so digits and
    // the punctuation that no row names are checked too.
    std::map<int32_t, std::string> expected;
    for (int32_t code = 33; code <= 122; ++code)
        expected[code] = "rest";
    for (const auto& [viseme, characters] : rows) {
        for (char c : characters)
            expected[static_cast<unsigned char>(c)] = viseme;
    }
    // The rows name every letter exactly once.
    std::string letters;
    // Only letters are counted, so "^" and "!" drop out. The total must be 2 * 26 = 52; a letter
    // left out of the rows would otherwise pass unnoticed as "rest".
    for (const auto& row : rows) {
        for (char c : row.second)
            letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? std::string(1, c) : "";
    }
    EXPECT_EQ(letters.size(), 52u);
    for (int32_t code = 33; code <= 122; ++code)
        EXPECT_STREQ(SwitchLayer::PhonemeToViseme(code), expected[code].c_str()) << code;

    EXPECT_STREQ(SwitchLayer::PhonemeToViseme('b'), "MBP");
    EXPECT_STREQ(SwitchLayer::PhonemeToViseme('A'), "AI");
    EXPECT_STREQ(SwitchLayer::PhonemeToViseme('B'), "rest");
    // 32 and 123 are the codes just outside the table on either side. The others check that
    // negative and large codes are answered without an index into it.
    for (int32_t outside : {-1, 0, 10, 32, 123, 200, 1000})
        EXPECT_STREQ(SwitchLayer::PhonemeToViseme(outside), "rest") << outside;
}

TEST(SwitchLayerVocabularyTest, VisemesRankByExactName)
{
    // Rank 0 does not mean an unknown name: "AI", "E" and "WQ" are visemes and share it with
    // misspelt names and null. A different case or a trailing blank is enough to lose the rank.
    const std::pair<const char*, int32_t> ranks[] = {
        {"rest", 10}, {"U", 9}, {"L", 8}, {"MBP", 7}, {"O", 6}, {"FV", 5}, {"etc", 4},
        {"AI", 0},    {"E", 0}, {"WQ", 0}, {"Rest", 0}, {"rest ", 0}, {"", 0}, {nullptr, 0},
    };
    for (const auto& [name, rank] : ranks)
        EXPECT_EQ(SwitchLayer::RankViseme(name), rank) << (name ? name : "(null)");

    const char* names[] = {"AI", "E", "etc", "FV", "L", "MBP", "O", "rest", "U", "WQ"};
    // The count is asserted before the loop because a larger one would read past the ten names
    // above.
    ASSERT_EQ(SwitchLayer::kVisemeCount, 10);
    for (int32_t i = 0; i < SwitchLayer::kVisemeCount; ++i)
        EXPECT_STREQ(SwitchLayer::kVisemes[i], names[i]);
}

TEST(SwitchLayerTest, ContainsVisemesWantsAllTenAsDirectChildren)
{
    SwitchLayer mouth;
    EXPECT_FALSE(mouth.ContainsVisemes());
    // "WQ" is held back, so the later steps can offer it in ways that must not count before adding
    // it properly.
    for (const char* viseme : SwitchLayer::kVisemes) {
        if (std::strcmp(viseme, "WQ") != 0)
            AddNamed(mouth, viseme);
    }
    EXPECT_FALSE(mouth.ContainsVisemes()) << "one missing";
    // A grandchild of the name does not count.
    auto* group = static_cast<GroupLayer*>(AddNamed(mouth, "group", new GroupLayer));
    AddNamed(*group, "WQ");
    EXPECT_FALSE(mouth.ContainsVisemes());
    AddNamed(mouth, "wq");
    EXPECT_FALSE(mouth.ContainsVisemes()) << "names compare exactly";
    AddNamed(mouth, "WQ");
    EXPECT_TRUE(mouth.ContainsVisemes());
}

TEST(SwitchLayerTest, TheSwitchKeysLeadTheChannelTableAndTheBoneLayersFollow)
{
    SwitchLayer layer;
    BoneLayer bones;
    EXPECT_EQ(layer.NumChannels(), 41);
    // The switch puts one channel of its own in front of the bone layer's 40, so each inherited
    // channel sits one id higher than in a plain BoneLayer.
    EXPECT_EQ(layer.NumChannels(), bones.NumChannels() + 1);
    KavoLayerChannel info;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.channelID, 10065);
    EXPECT_STREQ(info.name.Buffer(), "Switch Layer");
    EXPECT_FALSE(info.displayFlagD);
    EXPECT_TRUE(info.separatorAfter);
    EXPECT_EQ(layer.Channel(0, 0, nullptr), &layer.fSwitchKeys);
    // The switch channel has a single part; asking for a second one gives null rather than the
    // first bone channel.
    EXPECT_EQ(layer.Channel(0, 1, nullptr), nullptr);
    for (int32_t id = 1; id < layer.NumChannels(); ++id) {
        KavoLayerChannel mine, theirs;
        layer.GetChannelInfo(id, mine);
        // Id 1 here is matched with id 0 of the bone layer, and so on up to 40 with 39.
        bones.GetChannelInfo(id - 1, theirs);
        EXPECT_EQ(mine.channelID, theirs.channelID) << id;
    }
    // The qualified call bypasses the switch's override on the same object, so equal pointers show
    // that id 1 is handed on as id 0.
    EXPECT_EQ(layer.Channel(1, 0, nullptr), layer.BoneLayer::Channel(0, 0, nullptr));
}

TEST(SwitchLayerTest, ANewSwitchHasOneEmptyKeyAndShowsItsLastChild)
{
    SwitchLayer mouth;
    EXPECT_EQ(mouth.LayerType(), LT_SWITCH);
    EXPECT_EQ(Keys(mouth.fSwitchKeys), (KeyList {{0, ""}}));
    EXPECT_FALSE(mouth.InterpMode());
    EXPECT_EQ(mouth.fSourceFile.Length(), 0);
    // Without children there is nothing to fall back on, so callers must be ready for null.
    EXPECT_EQ(mouth.ActiveSwitchChild(0), nullptr);
    KavoLayer* first = AddNamed(mouth, "first");
    EXPECT_EQ(mouth.ActiveSwitchChild(0), first);
    KavoLayer* last = AddNamed(mouth, "last");
    // The fallback is worked out at each call: it moves from "first" to "last" as soon as the
    // second child is added.
    EXPECT_EQ(mouth.ActiveSwitchChild(0), last);
    mouth.SetValue(0, "first");
    EXPECT_EQ(mouth.ActiveSwitchChild(0), first);
    EXPECT_STREQ(mouth.fSwitchKeys.Value().Buffer(), "first") << "SetValue moves the layer to its frame";
}

class SwitchDataFileTest : public ::testing::Test {
protected:
    // The children stand in the order rest, MBP, AI, which the tests use as indices 0, 1 and 2.
    // The key at 30 is there to be replaced: it shows up in no list expected after a successful
    // load.
    void SetUp() override
    {
        for (const char* name : {"rest", "MBP", "AI"})
            AddNamed(fMouth, name);
        fMouth.SetValue(0, "AI");
        fMouth.SetValue(30, "MBP");
    }
    // Each call writes the same track.txt and so replaces the content of the call before. The
    // returned path stands for that content only until the next call.
    std::string File(const std::string& content)
    {
        const std::string path = fFolder.Join("track.txt");
        test::WriteFile(path, content);
        return path;
    }

    test::TempFolder fFolder {"velmo_switchdata"};
    SwitchLayer fMouth;
};

TEST_F(SwitchDataFileTest, EachLineKeysItsNameAtTheFrameAsWritten)
{
    struct Case {
        const char* what;
        std::string content;
        KeyList keys;
    };
    // Each expected list begins with "AI" at 0 and lacks "MBP" at 30: a load cuts the old keys
    // down to one and then adds the file's. A line needs a leading number and a name to give a
    // key, so "8" alone and "x 3 rest" add nothing, and a last line without a line end still
    // counts.
    const Case cases[] = {
        {"three lines", "KavoSwitch1\n1 rest\n12 MBP\n15 AI\n", {{0, "AI"}, {1, "rest"}, {12, "MBP"}, {15, "AI"}}},
        {"a blank name part gives no key", "KavoSwitch1\n1 rest\n12   \n15 AI\n", {{0, "AI"}, {1, "rest"}, {15, "AI"}}},
        {"blanks around a name go", "KavoSwitch1\n4   MBP \t \n", {{0, "AI"}, {4, "MBP"}}},
        {"names keep inner blanks", "KavoSwitch1\n4 open wide\n", {{0, "AI"}, {4, "open wide"}}},
        {"unreadable numbers skip their lines", "KavoSwitch1\nx 3 rest\n\n\n7 MBP\n-- 9 AI\n10 AI",
         {{0, "AI"}, {7, "MBP"}, {10, "AI"}}},
        {"CR LF line ends", "KavoSwitch1\r\n2 rest\r\n5 MBP\r\n", {{0, "AI"}, {2, "rest"}, {5, "MBP"}}},
        {"a number alone", "KavoSwitch1\n8\n9 rest\n", {{0, "AI"}, {9, "rest"}}},
        {"the last key of a frame holds", "KavoSwitch1\n3 rest\n3 MBP\n", {{0, "AI"}, {3, "MBP"}}},
        {"no pairs", "KavoSwitch1\n", {{0, "AI"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(fMouth.SetSourceFile(File(c.content).c_str()));
        EXPECT_EQ(Keys(fMouth.fSwitchKeys), c.keys);
        // Restore the keys the next case starts from.
        fMouth.fSwitchKeys.Clear(0);
        fMouth.SetValue(0, "AI");
        fMouth.SetValue(30, "MBP");
    }
}

TEST_F(SwitchDataFileTest, KeysGoWhereTheFileSaysWhateverTheLayersOffsetAndTheLayerMovesToItsFrame)
{
    // The offset is set after SetUp has placed its keys, so only the load and the lookups that
    // follow work with it.
    fMouth.timingOffset = 10;
    fMouth.SetCurFrame(5);
    // Local frame 5 plus the offset of 10 is document frame 15, where the file puts "AI". The
    // file's frames are document frames and are stored as 1, 12 and 15, without the offset added.
    ASSERT_TRUE(fMouth.SetSourceFile(File("KavoSwitch1\n1 rest\n12 MBP\n15 AI\n").c_str()));
    EXPECT_STREQ(fMouth.fSwitchKeys.Value().Buffer(), "AI") << "document frame 15";
    EXPECT_EQ(Keys(fMouth.fSwitchKeys), (KeyList {{1, "rest"}, {10, "AI"}, {12, "MBP"}, {15, "AI"}}))
        << "the single key left stands at the offset";
    EXPECT_EQ(fMouth.ActiveSwitchChild(5), fMouth.Layer(2));
    // Local frame 2 is document frame 12, which holds "MBP", the child at index 1.
    EXPECT_EQ(fMouth.ActiveSwitchChild(2), fMouth.Layer(1));
}

TEST_F(SwitchDataFileTest, ALongNameIsCutAndTheRestOfItsLineIsNoLineOfItsOwn)
{
    const std::string name(200, 'n');
    ASSERT_TRUE(fMouth.SetSourceFile(File("KavoSwitch1\n2 " + name + " 77 AI\n5 rest\n").c_str()));
    const KeyList keys = Keys(fMouth.fSwitchKeys);
    // The three keys are the old one at 0 and those at 2 and 5. The 74 characters cut from the
    // name and the "77 AI" after them give no key.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].first, 2);
    // The 127 bytes start right after the number, so they hold one blank and 126 letters; trimming
    // takes the blank away.
    EXPECT_EQ(keys[1].second, name.substr(0, 126)) << "127 bytes of the line, then trimmed";
    EXPECT_EQ(keys[2], (std::pair<int32_t, std::string>(5, "rest")));
}

TEST_F(SwitchDataFileTest, AFileThatIsNotReadLeavesTheKeysAsTheyWere)
{
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    const std::string pipe = fFolder.Join("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = fFolder.Join("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no path", ""},
        {"a missing file", fFolder.Join("missing.txt")},
        {"a wrong header", File("KavoSwitch2\n1 rest\n")},
        {"a header with more after it", File("KavoSwitch1 \n1 rest\n")},
        {"an empty file", File("")},
        {"a named pipe, which would keep the reader waiting", pipe},
        {"a folder", folder},
        {"a device", "/dev/zero"},
    };
    // The keys are taken once, before the loop, so a change made by one case would also show in
    // all the cases after it.
    const KeyList before = Keys(fMouth.fSwitchKeys);
    for (const Case& c : cases) {
        EXPECT_FALSE(fMouth.SetSourceFile(c.path.c_str())) << c.what;
        EXPECT_EQ(Keys(fMouth.fSwitchKeys), before) << c.what;
        EXPECT_STREQ(fMouth.fSourceFile.Buffer(), c.path.c_str()) << "the path is kept: " << c.what;
        // LoadSourceFile takes no path and works from the one just kept, so it has to fail for the
        // same reason.
        EXPECT_FALSE(fMouth.LoadSourceFile()) << c.what;
    }
}

// doc > mouth (switch) > {open (group) > {teeth}, closed}; keys 0 "closed", 10 "open"; written
// as a document and read back, so the layers are the kinds the reader makes.
class SwitchInDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoDoc doc;
        auto* mouth = new SwitchLayer;
        mouth->SetName("mouth");
        doc.AddLayer(mouth);
        auto* open = new GroupLayer;
        open->SetName("open");
        mouth->AddLayer(open);
        // The generic block only carries the vector type into the written text; the reader builds
        // a real MeshLayer from it, which the cast further down confirms.
        auto* teeth = new test::GenericBlockLayer(LT_VECTOR);
        teeth->SetName("teeth");
        open->AddLayer(teeth);
        auto* closed = new test::GenericBlockLayer(LT_VECTOR);
        closed->SetName("closed");
        mouth->AddLayer(closed);
        mouth->SetValue(0, "closed");
        mouth->SetValue(10, "open");
        const std::string text =
            test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
        QV_MemStream stream;
        test::FillStream(stream, text);
        fDoc = std::make_unique<KavoDoc>(stream);
        // These are ASSERTs because the casts and child lookups below would work on a document
        // that was only partly read.
        ASSERT_FALSE(fDoc->fReadError) << stream.ErrorText().Buffer();
        fMouth = dynamic_cast<SwitchLayer*>(fDoc->Layer(0));
        ASSERT_NE(fMouth, nullptr);
        ASSERT_EQ(fMouth->CountLayers(), 2);
        // The pointers come from the document that was read back; the one built above ends with
        // this function. Children keep their written order, so "open" is 0 and "closed" is 1.
        fOpen = fMouth->Layer(0);
        fClosed = fMouth->Layer(1);
        auto* openGroup = dynamic_cast<GroupLayer*>(fOpen);
        ASSERT_NE(openGroup, nullptr);
        fTeeth = openGroup->Layer(0);
        ASSERT_NE(dynamic_cast<MeshLayer*>(fTeeth), nullptr);
        // Selecting the switch itself means that no child holds the selected layer, so visibility
        // rests on the keys until a test selects something else.
        fDoc->SetSelLayer(fMouth);
    }
    bool Shown(KavoLayer* layer, bool ignoreSwitch, int32_t frame)
    {
        return layer->IsVisibleAtFrame(fDoc.get(), true, ignoreSwitch, frame);
    }

    std::unique_ptr<KavoDoc> fDoc;
    SwitchLayer* fMouth = nullptr;
    KavoLayer* fOpen = nullptr;
    KavoLayer* fClosed = nullptr;
    KavoLayer* fTeeth = nullptr;
};

TEST_F(SwitchInDocumentTest, ALayerDeepInsideAChildTheSwitchDoesNotShowIsHidden)
{
    struct Case {
        int32_t frame;
        bool open, closed, teeth;
    };
    // A key holds until the next one, so frame 5 still shows "closed" and the change comes at
    // exactly 10. "teeth" has no key of its own and follows its group "open" in each row.
    const Case cases[] = {{0, false, true, false}, {5, false, true, false}, {10, true, false, true}};
    for (const Case& c : cases) {
        // Both settings must agree here, since they differ only when the selected layer lies
        // inside a child of the switch.
        for (bool ignoreSwitch : {false, true}) {
            SCOPED_TRACE("frame " + std::to_string(c.frame) + (ignoreSwitch ? ", switch followed strictly" : ""));
            EXPECT_EQ(Shown(fOpen, ignoreSwitch, c.frame), c.open);
            EXPECT_EQ(Shown(fClosed, ignoreSwitch, c.frame), c.closed);
            EXPECT_EQ(Shown(fTeeth, ignoreSwitch, c.frame), c.teeth);
        }
    }
    // With interpolation on, the key no longer hides anything: at frame 0 "open" and "teeth" count
    // as visible beside the keyed "closed", even with ignoreSwitch true.
    fMouth->SetInterpMode(true);
    for (KavoLayer* layer : {fOpen, fClosed, fTeeth}) {
        EXPECT_TRUE(Shown(layer, false, 0)) << layer->Name();
        EXPECT_TRUE(Shown(layer, true, 0)) << layer->Name();
    }
}

TEST_F(SwitchInDocumentTest, TheChildHoldingTheSelectedLayerShowsWhileEditingButNotForTheAudioLevel)
{
    // "teeth" lies two levels below the switch, so its group "open" must be found as the child
    // that holds the selection. The key at frame 0 still says "closed".
    fDoc->SetSelLayer(fTeeth);
    // The canvas and the render manager ask with ignoreSwitch false, the audio level with true.
    EXPECT_TRUE(Shown(fOpen, false, 0));
    EXPECT_TRUE(Shown(fTeeth, false, 0));
    EXPECT_FALSE(Shown(fOpen, true, 0));
    EXPECT_FALSE(Shown(fTeeth, true, 0));
    EXPECT_TRUE(Shown(fClosed, false, 0)) << "the keyed child still shows";
}

} // namespace
