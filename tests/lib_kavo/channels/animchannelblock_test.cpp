// Channel blocks: the written text, reading it back, the older-version conversion and read errors.
#include "lib_kavo/channels/animchannelblock.h"
#include "lib_kavo/channels/animchannelfactory.h"

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Feeds block text to Load and compares what Save writes, for the six channel kinds in a table and
// most closely for the number channel. Written and Read do this in memory; the file cases use a
// temporary folder and check the bytes on disk. Load replaces keys and actions alike and does not
// bring the old actions back when it fails, while the stream holds on to the first error it met.
// Save also changes the channel, since it copies the main line's first value into every action.
// The global default mode is set to smooth, which the expected key lines rely on.
class AnimChannelBlockTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

std::string Written(AnimChannel& channel, bool withActions, int32_t indent = 0)
{
    return test::WrittenText([&](QV_IoStream& stream) { channel.Save(stream, withActions); }, indent);
}

// Reads the text into the channel; the stream's error text lands in error.
bool Read(AnimChannel& channel, const std::string& text, std::string& error, int32_t version = 32)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    bool ok = channel.Load(stream, false);
    // Copied out because the stream, and its text with it, ends with this function.
    error = stream.ErrorText().Buffer();
    return ok;
}

// The block of the document format's example: two keys and the action "wave".
void BuildExample(AnimVal& channel)
{
    // With no action active this goes to the main line; the key at 12 and its linear mode go to
    // the action, which is active by then.
    channel.SetValue(24, 2.5f);
    channel.ActivateAction("wave");
    channel.SetValue(12, 1.0f);
    channel.SetKeyInterp(12, INTERP_LINEAR, 0.1f, 0.5f);
    channel.ClearActiveAction();
}

// A key line holds the frame, the mode, the two setting values and the key's value. Mode 1 is
// smooth, taken from the default, and 0 is linear. The leading tab on each line comes from writing
// at indent 1.
const char* const kExample =
    "\t[\n"
    "\t\tkeys 2\n"
    "\t\t\t0 1 0.1 0.5 0\n"
    "\t\t\t24 1 0.1 0.5 2.5\n"
    "\t\tactions 1\n"
    "\t\t\t\"wave\"\n"
    "\t\t\t[\n"
    "\t\t\t\tkeys 2\n"
    "\t\t\t\t\t0 1 0.1 0.5 0\n"
    "\t\t\t\t\t12 0 0.1 0.5 1\n"
    "\t\t\t]\n"
    "\t]\n";

// One channel kind in the block format: three sample values, the first being the one every
// action starts from, and the reader's source file and failure sites.
struct Kind {
    int32_t type;
    const char* values[3];
    const char* sourceFile;
    int32_t wordSite;
    int32_t keyCountSite;
    // The reads of a key line have consecutive sites that end with this one: the frame at -4, the
    // mode at -3 and the two setting values at -2 and -1. For the number channel that is 65 to 69.
    int32_t keyValueSite;
    // A bad action name fails five further on, so 83 goes with 88.
    int32_t actionCountSite;
};

// The values must be spelled just as Save prints them, since the round trip compares text and not
// numbers.
const Kind kKinds[] = {
    {CHANNEL_VAL, {"0", "2.5", "-1.25"}, "animval", 44, 52, 69, 83},
    {CHANNEL_VEC2, {"0 0", "1.5 -2", "3 4"}, "animvec2", 42, 50, 67, 81},
    {CHANNEL_COLOR, {"0 0 0 1", "1 0.5 0.25 1", "0.2 0.4 0.6 0.8"}, "animcolor", 43, 51, 68, 82},
    {CHANNEL_BOOL, {"false", "true", "true"}, "animbool", 42, 50, 67, 81},
    {CHANNEL_STRING, {"\"\"", "\"left hand\"", "\"B\""}, "animstring", 42, 50, 67, 81},
    {CHANNEL_VEC3, {"0 0 0", "1.5 -2 7", "3 4 5"}, "animvec3", 42, 50, 67, 81},
};

// A block with two keys and one action, written as the channel writes it.
std::string KindBlock(const Kind& kind)
{
    // Used at frame 0 of both the main line and the action: Save overwrites the action's first
    // value with the main line's, so two different values would not come back as written.
    std::string v0 = kind.values[0];
    return "[\n\tkeys 2\n\t\t0 1 0.1 0.5 " + v0 + "\n\t\t24 5 2 -1 " + kind.values[1] +
           "\n\tactions 1\n\t\t\"wave\"\n\t\t[\n\t\t\tkeys 2\n\t\t\t\t0 1 0.1 0.5 " + v0 +
           "\n\t\t\t\t12 0 0.33 0.5 " + kind.values[2] + "\n\t\t]\n]\n";
}

} // namespace

TEST_F(AnimChannelBlockTest, EveryKindRoundTripsByteIdenticalThroughMemoryAndFile)
{
    test::TempFolder folder;
    for (const Kind& kind : kKinds) {
        // NewChannel hands over a raw pointer that the caller owns.
        std::unique_ptr<AnimChannel> channel(NewChannel(kind.type));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->ChannelType(), kind.type);
        std::string text = KindBlock(kind);
        std::string error;
        ASSERT_TRUE(Read(*channel, text, error)) << kind.sourceFile << ": " << error;
        EXPECT_EQ(Written(*channel, true), text) << kind.sourceFile;
        ASSERT_EQ(channel->CountActions(), 1);
        EXPECT_EQ(channel->ActionAt(0)->ChannelType(), kind.type);

        std::string path = folder.Join(std::string(kind.sourceFile) + ".txt");
        {
            // The inner scope ends the stream before the file is read back.
            QV_FileStream out;
            ASSERT_EQ(out.Open(path.c_str(), false), 0);
            channel->Save(out, true);
        }
        std::string written = test::ReadFile(path);
        std::unique_ptr<AnimChannel> copy(NewChannel(kind.type));
        {
            QV_FileStream in;
            ASSERT_EQ(in.Open(path.c_str(), true), 0);
            // The key at 24 is a cycle key, mode 5, whose setting is shifted when text of version
            // 15 is read; version 32 keeps it as written.
            in.SetVersion(32);
            ASSERT_TRUE(copy->Load(in, false)) << kind.sourceFile << ": " << in.ErrorText().Buffer();
        }
        {
            QV_FileStream out;
            ASSERT_EQ(out.Open(path.c_str(), false), 0);
            copy->Save(out, true);
        }
        EXPECT_EQ(test::ReadFile(path), written) << kind.sourceFile;
        EXPECT_EQ(Written(*copy, true), text) << kind.sourceFile;
    }
}

TEST_F(AnimChannelBlockTest, EveryKindReportsItsOwnSites)
{
    for (const Kind& kind : kKinds) {
        struct Case {
            std::string text;
            int32_t site;
        };
        // Stops right after the value and without the closing bracket, so on its own it fails
        // where the next word is expected.
        std::string key = std::string("[ keys 1 0 1 0.1 0.5 ") + kind.values[0];
        // Each text breaks at one chosen read. The fifth repeats frame 0 for its second key, and
        // frames must ascend, so it fails at the frame and not at the value.
        const Case cases[] = {
            {key, kind.wordSite},
            {"[ keys nine", kind.keyCountSite},
            {"[ keys 1 0 1 0.1 0.5 %", kind.keyValueSite},
            {key + " actions many", kind.actionCountSite},
            {"[ keys 2 0 1 0.1 0.5 " + std::string(kind.values[0]) + " 0 1 0.1 0.5 " + kind.values[1],
             kind.keyValueSite - 4},
            {"[ keys 1 0 x", kind.keyValueSite - 3},
            {"[ keys 1 0 1 x", kind.keyValueSite - 2},
            {"[ keys 1 0 1 0.1 x", kind.keyValueSite - 1},
            {key + " actions 1 wave", kind.actionCountSite + 5},
        };
        for (const Case& c : cases) {
            std::unique_ptr<AnimChannel> channel(NewChannel(kind.type));
            std::string error;
            EXPECT_FALSE(Read(*channel, c.text, error)) << c.text;
            EXPECT_EQ(error, test::ReadError(kind.sourceFile, 1, c.site)) << c.text;
            // A failed load still leaves one key behind, even when not a single key line was read.
            EXPECT_EQ(channel->CountKeys(), 1);
        }
    }
}

TEST_F(AnimChannelBlockTest, KeylessChannelsOfEveryKindEvaluateToTheirZeroValue)
{
    std::string error;
    AnimVec2 vec2;
    // Stored first so that the zero read below must come from the loaded block and not from a
    // fresh channel. The other kinds here do the same.
    vec2.SetValue(0, QV_Vector2(1, 1));
    ASSERT_TRUE(Read(vec2, "[ keys 0 ]", error));
    EXPECT_FLOAT_EQ(vec2.GetValue(3).x, 0.0f);
    AnimVec3 vec3;
    vec3.SetValue(0, QV_Vector3(1, 1, 1));
    ASSERT_TRUE(Read(vec3, "[ keys 0 ]", error));
    EXPECT_FLOAT_EQ(vec3.GetValue(3).z, 0.0f);
    AnimColor color;
    QV_ColorVector white;
    color.SetValue(0, white);
    ASSERT_TRUE(Read(color, "[ keys 0 ]", error));
    QV_ColorVector black = color.GetValue(3);
    EXPECT_FLOAT_EQ(black.r, 0.0f);
    // The zero colour is opaque: alpha is 1 here and 255 in the byte form that Value returns.
    EXPECT_FLOAT_EQ(black.a, 1.0f);
    EXPECT_EQ(color.Value().a, 255);
    AnimString text;
    text.SetValue(0, QV_String("x"));
    ASSERT_TRUE(Read(text, "[ keys 0 ]", error));
    EXPECT_EQ(text.GetValue(3), "");
    // Filled in beforehand to show that all three outputs are overwritten.
    QV_String before("x"), after("y");
    float fraction = 3.0f;
    text.GetValueParts(3, before, after, fraction);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");
    EXPECT_FLOAT_EQ(fraction, 0.0f);
}

TEST_F(AnimChannelBlockTest, StringKeysWithQuotesSaveAndReopen)
{
    AnimString channel;
    channel.SetValue(4, QV_String("say \"hi\" now"));
    std::string text = Written(channel, false);
    // Strings stand between double quotes in the text, so inner ones are written as single quotes.
    // The change is lasting: the copy holds single quotes and differs from the value that was set.
    EXPECT_NE(text.find("\"say 'hi' now\""), std::string::npos);
    AnimString copy;
    std::string error;
    ASSERT_TRUE(Read(copy, text, error)) << error;
    EXPECT_EQ(copy.GetValue(4), "say 'hi' now");
    EXPECT_EQ(copy.CountKeys(), 2);
}

TEST_F(AnimChannelBlockTest, AChannelIsWrittenAsTheDocumentedBlock)
{
    AnimVal channel;
    BuildExample(channel);
    EXPECT_EQ(Written(channel, true, 1), kExample);
}

TEST_F(AnimChannelBlockTest, AWrittenBlockReadsBackToTheSameChannel)
{
    AnimVal channel;
    BuildExample(channel);
    channel.SetValue(30, -0.125f);
    channel.SetKeyInterp(30, INTERP_NOISY, 0.333333f, 12.75f);
    std::string text = Written(channel, true);

    AnimVal copy;
    // Old content that Load must clear away: a key past the written ones and an action that is
    // still active.
    copy.SetValue(50, 9.0f);
    copy.ActivateAction("stale");
    std::string error;
    ASSERT_TRUE(Read(copy, text, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Written(copy, true), text);
    EXPECT_EQ(copy.CountKeys(), 3);
    EXPECT_EQ(copy.ActiveAction(), nullptr);
    ASSERT_EQ(copy.CountActions(), 1);
    EXPECT_EQ(copy.ActionAt(0)->Name(), "wave");
    EXPECT_FLOAT_EQ(copy.GetValue(30), -0.125f);
    InterpSetting setting{};
    copy.GetKeyInterp(30, setting);
    EXPECT_EQ(setting.interpMode, INTERP_NOISY);
    // Settings pass through decimal text, so a small tolerance is allowed.
    EXPECT_NEAR(setting.val1, 0.333333f, 1e-6f);
}

TEST_F(AnimChannelBlockTest, ActionsAreWrittenOnlyWhenAskedForAndOneOfThemPlays)
{
    AnimVal channel;
    BuildExample(channel);
    std::string withoutActions = Written(channel, false);
    EXPECT_EQ(withoutActions.find("actions"), std::string::npos);

    AnimVal idle;
    idle.ActivateAction("idle");
    idle.ClearActiveAction();
    // An action with just its key at 0 has a duration of 0, so no actions section is written and a
    // reload would lose the action.
    EXPECT_EQ(Written(idle, true), "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n]\n");

    // Once one action plays, every action is written, also the idle one.
    AnimVal mixed;
    mixed.ActivateAction("idle");
    // Needed before the next name: while idle is active, the action plays would not be created.
    mixed.ClearActiveAction();
    mixed.ActivateAction("plays");
    mixed.SetValue(1, 1.0f);
    mixed.ClearActiveAction();
    std::string text = Written(mixed, true);
    EXPECT_NE(text.find("actions 2"), std::string::npos);
    EXPECT_NE(text.find("\"idle\""), std::string::npos);
}

TEST_F(AnimChannelBlockTest, SavingCopiesTheFirstValueIntoEveryAction)
{
    AnimVal channel;
    channel.ActivateAction("a");
    channel.SetValue(2, 1.0f);
    channel.ClearActiveAction();
    // Set behind the channel's back, as evaluation through a reference does for a moment.
    static_cast<AnimVal*>(channel.FindAction("a"))->SetValue(0, 77.0f);
    channel.SetValue(0, 5.0f);
    std::string text = Written(channel, true);
    EXPECT_EQ(text.find("77"), std::string::npos);
}

TEST_F(AnimChannelBlockTest, EmptyBlocksAndBlocksWithoutKeys)
{
    AnimVal channel;
    channel.SetValue(0, 3.0f);
    channel.SetValue(10, 4.0f);
    channel.ActivateAction("a");
    std::string error;
    ASSERT_TRUE(Read(channel, "[\n]\n", error));
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.CountActions(), 0);
    // The value at 10 was 4 before; now the first key's 3 holds there. An empty block thus keeps
    // the first value, unlike a block that says keys 0.
    EXPECT_FLOAT_EQ(channel.GetValue(10), 3.0f);

    AnimVal keyless;
    keyless.SetValue(0, 3.0f);
    keyless.SetCurFrame(4);
    ASSERT_TRUE(Read(keyless, "[ keys 0 ]", error));
    EXPECT_EQ(keyless.CountKeys(), 0);
    EXPECT_EQ(keyless.Duration(), 0);
    EXPECT_FLOAT_EQ(keyless.GetValue(5), 0.0f);
    // The value cached for frame 4 was 3, so Load has to refresh the cache as well.
    EXPECT_FLOAT_EQ(keyless.Value(), 0.0f);
    EXPECT_FALSE(keyless.HasKey(0));
    // 0 is also the answer when there is no key at all, so callers have to ask CountKeys before
    // they use the ID.
    EXPECT_EQ(keyless.GetClosestKeyID(3), 0);
    EXPECT_EQ(keyless.GetKeyInterpMode(0), INTERP_SMOOTH);
    // Setting a mode on a channel without keys does nothing, as the block written next shows.
    keyless.SetKeyInterp(0, INTERP_STEP, 0, 0);
    EXPECT_EQ(Written(keyless, true), "[\n\tkeys 0\n]\n");
    // Storing a value gives it its first key again.
    keyless.SetValue(7, 2.0f);
    // The new key goes to the frame asked for; none is made at 0.
    EXPECT_EQ(keyless.CountKeys(), 1);
    EXPECT_EQ(keyless.GetKeyWhen(0), 7);
}

TEST_F(AnimChannelBlockTest, CycleKeysOfOlderDocumentsCountOneFrameMore)
{
    struct Case {
        const char* line;
        int32_t version;
        float val1, val2;
    };
    // At version 15 a cycle key, mode 5, is converted on reading. With a start of 4 in the second
    // value, that start becomes 5; with -1 there, the first value drops from 3 to 2. Either way
    // the cycle gets one frame shorter. Version 16 and the mode 4 key are read unchanged.
    const Case cases[] = {
        {"5 5 0.1 4 1", 15, 0.1f, 5.0f},
        {"5 5 0.1 4 1", 16, 0.1f, 4.0f},
        {"5 5 3 -1 1", 15, 2.0f, -1.0f},
        {"5 5 3 -1 1", 16, 3.0f, -1.0f},
        {"5 4 3 -1 1", 15, 3.0f, -1.0f},
    };
    for (const Case& c : cases) {
        AnimVal channel;
        std::string error;
        ASSERT_TRUE(Read(channel, std::string("[ keys 2 0 1 0.1 0.5 0 ") + c.line + " ]", error, c.version));
        InterpSetting setting{};
        channel.GetKeyInterp(5, setting);
        EXPECT_FLOAT_EQ(setting.val1, c.val1) << c.line << " v" << c.version;
        EXPECT_FLOAT_EQ(setting.val2, c.val2) << c.line << " v" << c.version;
    }
}

TEST_F(AnimChannelBlockTest, EachFailingReadNamesItsSite)
{
    struct Case {
        const char* text;
        int32_t site;
    };
    // A negative count is refused as a count, and text that ends where a value is due fails at the
    // same site as a bad value.
    const Case cases[] = {
        {"[ keys 1 0 1 0.1 0.5 0", 44},
        {"[ keys x", 52},
        {"[ keys -1 ]", 52},
        {"[ keys 1 x", 65},
        {"[ keys 1 0 x", 66},
        {"[ keys 1 0 1 x", 67},
        {"[ keys 1 0 1 0.1 x", 68},
        {"[ keys 1 0 1 0.1 0.5 x", 69},
        {"[ keys 1 0 1 0.1 0.5", 69},
        {"[ keys 1 0 1 0.1 0.5 0 actions x", 83},
        {"[ keys 1 0 1 0.1 0.5 0 actions 1 x", 88},
        // A broken action block reports its own failure first.
        {"[ keys 1 0 1 0.1 0.5 0 actions 1 \"a\" [ keys 1 0 1 0.1 0.5 x", 69},
    };
    for (const Case& c : cases) {
        AnimVal channel;
        std::string error;
        EXPECT_FALSE(Read(channel, c.text, error)) << c.text;
        EXPECT_EQ(error, test::ReadError("animval", 1, c.site)) << c.text;
    }
}

TEST_F(AnimChannelBlockTest, AMissingKeyLineFailsAtTheFrameAndLeavesOneKey)
{
    AnimVal channel;
    channel.ActivateAction("old");
    std::string error;
    EXPECT_FALSE(Read(channel, "[\n\tkeys 3\n\t\t0 1 0.1 0.5 4\n\t\t10 1 0.1 0.5 5\n]\n", error));
    EXPECT_EQ(error, test::ReadError("animval", 5, 65));
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.CountActions(), 0);
    EXPECT_EQ(channel.ActiveAction(), nullptr);
    // The first key did get read, so its 4 is what remains; the second key and the old action are
    // gone.
    EXPECT_FLOAT_EQ(channel.GetValue(20), 4.0f);
}

TEST_F(AnimChannelBlockTest, AnUnknownWordFailsWithItsLine)
{
    AnimVal channel;
    std::string error;
    EXPECT_FALSE(Read(channel, "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n\tbogus 3\n]\n", error));
    // This message gives the word and its line, without the reader's source file and site.
    EXPECT_EQ(error, "Unknown keyword: bogus at line 4");
}

TEST_F(AnimChannelBlockTest, OnlyTheFirstErrorOfAStreamIsKept)
{
    QV_MemStream stream;
    stream.Open(0);
    std::string text = "[ keys x ] [ wrong ]";
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    AnimVal first;
    AnimVal second;
    EXPECT_FALSE(first.Load(stream, false));
    // A second reader of the same stream fails too, but does not put its own error in place of the
    // first.
    EXPECT_FALSE(second.Load(stream, false));
    EXPECT_EQ(std::string(stream.ErrorText().Buffer()), test::ReadError("animval", 1, 52));
}

TEST_F(AnimChannelBlockTest, KeyFramesThatDoNotAscendAreRejected)
{
    // One text repeats a frame and the other steps back. GetClosestKeyID halves its way through
    // the keys, which works only on ascending frames.
    const char* const texts[] = {
        "[ keys 2 10 1 0.1 0.5 0 10 1 0.1 0.5 1 ]",
        "[ keys 3 0 1 0.1 0.5 0 20 1 0.1 0.5 1 5 1 0.1 0.5 2 ]",
    };
    for (const char* text : texts) {
        AnimVal channel;
        std::string error;
        EXPECT_FALSE(Read(channel, text, error)) << text;
        EXPECT_EQ(error, test::ReadError("animval", 1, 65)) << text;
        EXPECT_EQ(channel.CountKeys(), 1);
    }
}

TEST_F(AnimChannelBlockTest, ActionsReadBeforeAFailureAreDestroyed)
{
    AnimVal channel;
    std::string error;
    // Action a is complete by the time b fails, yet it goes too: a failed load keeps no part of
    // the action list.
    EXPECT_FALSE(Read(channel,
                      "[ keys 1 0 1 0.1 0.5 0 actions 3 \"a\" [ keys 2 0 1 0.1 0.5 0 3 1 0.1 0.5 1 ] \"b\" [ keys 1 0 x",
                      error));
    EXPECT_EQ(channel.CountActions(), 0);
    // An action count larger than the actions present fails at the missing name.
    EXPECT_FALSE(Read(channel, "[ keys 1 0 1 0.1 0.5 0 actions 9 \"a\" [ ] ]", error));
    EXPECT_EQ(channel.CountActions(), 0);
}

TEST_F(AnimChannelBlockTest, NestedActionSectionsAreRefusedWithoutRecursing)
{
    // Actions never nest in written text; a crafted file that nests them deeply must not
    // exhaust the stack.
    std::string text = "[ keys 1 0 1 0.1 0.5 0 ";
    for (int32_t i = 0; i < 20000; ++i)
        text += "actions 1 \"a\" [ keys 1 0 1 0.1 0.5 0 ";
    AnimVal channel;
    std::string error;
    EXPECT_FALSE(Read(channel, text, error));
    // The actions word inside the first action is refused at the action count site, so reading
    // stops after one level and the deeper blocks are not entered.
    EXPECT_EQ(error, test::ReadError("animval", 1, 83));
    EXPECT_EQ(channel.CountActions(), 0);
}

TEST_F(AnimChannelBlockTest, AHugeKeyCountDoesNotAllocateAheadOfTheKeys)
{
    AnimVal channel;
    std::string error;
    // More keys than the text can hold: the count itself fails.
    EXPECT_FALSE(Read(channel, "[ keys 2000000000 0 1 0.1 0.5 0 5 1 0.1 0.5 1 ]", error));
    // Site 52 is the count, so no key line was read. A count of 3 over two key lines passes this
    // check and fails at the missing frame instead, so the limit comes from the length of the text
    // and not from the keys in it.
    EXPECT_EQ(error, test::ReadError("animval", 1, 52));
    EXPECT_EQ(channel.CountKeys(), 1);
}

TEST_F(AnimChannelBlockTest, ActionNamesWithQuotesSaveAndReopen)
{
    AnimVal channel;
    channel.ActivateAction("say \"hi\"");
    channel.SetValue(2, 1.0f);
    channel.ClearActiveAction();
    std::string text = Written(channel, true);
    EXPECT_NE(text.find("\"say 'hi'\""), std::string::npos);

    AnimVal copy;
    std::string error;
    ASSERT_TRUE(Read(copy, text, error)) << error;
    ASSERT_EQ(copy.CountActions(), 1);
    // Names compare byte for byte, so after a reload the action no longer answers to the name it
    // was made with.
    EXPECT_EQ(copy.ActionAt(0)->Name(), "say 'hi'");
    EXPECT_EQ(copy.ActionAt(0)->CountKeys(), 2);
}

TEST_F(AnimChannelBlockTest, BlocksRoundTripThroughAFile)
{
    test::TempFolder folder;
    std::string path = folder.Join("channel.txt");
    AnimVal channel;
    BuildExample(channel);
    {
        QV_FileStream out;
        ASSERT_EQ(out.Open(path.c_str(), false), 0);
        channel.Save(out, true);
    }
    std::string written = test::ReadFile(path);
    // Files get a carriage return before the line feed; text written to memory has the line feed
    // alone.
    EXPECT_NE(written.find("keys 2\r\n"), std::string::npos);

    AnimVal copy;
    {
        QV_FileStream in;
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        ASSERT_TRUE(copy.Load(in, false)) << in.ErrorText().Buffer();
        // A stream opened for reading takes no writes.
        copy.Save(in, true);
    }
    // Still the bytes of the first save, so neither Load nor the refused Save touched the file.
    EXPECT_EQ(test::ReadFile(path), written);
    std::string again = folder.Join("again.txt");
    {
        QV_FileStream out;
        ASSERT_EQ(out.Open(again.c_str(), false), 0);
        copy.Save(out, true);
    }
    EXPECT_EQ(test::ReadFile(again), written);
}
