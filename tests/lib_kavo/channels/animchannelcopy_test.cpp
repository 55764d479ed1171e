// The channel copy: a channel of one object made a copy of another's, keys, values, actions
// and the active action included, sharing nothing with its source afterwards.
#include "lib_kavo/channels/animchannel.h"

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a channel holds, read through its public operations: its own keys and those of each
// action, with the frames, settings and values as text.
std::string Describe(AnimChannel& channel, std::string (*value)(AnimChannel&, int32_t))
{
    std::string text = std::string("'") + channel.Name().Buffer() + "' at " + std::to_string(channel.GetCurFrame());
    AnimChannel* active = channel.ActiveAction();
    // With an action active, the key calls below would answer for that action. Dropping the link
    // first makes them read the channel's own keys.
    channel.ClearActiveAction();
    for (int32_t id = 0; id < channel.CountKeys(); ++id) {
        InterpSetting setting;
        channel.ReadKeyInterpByID(id, setting);
        const int32_t frame = channel.GetKeyWhen(id);
        // The value is evaluated at the key's own frame with no action active, so two channels
        // give equal text only if frames, modes, both settings and values agree.
        text += " [" + std::to_string(frame) + " " + std::to_string(setting.interpMode) + " "
            + std::to_string(setting.val1) + " " + std::to_string(setting.val2) + " " + value(channel, frame) + "]";
    }
    for (int32_t i = 0; i < channel.CountActions(); ++i) {
        AnimChannel* action = channel.ActionAt(i);
        // An action is itself a channel, so the same function describes it. The active one is told
        // apart by address, which lets two texts differ by the choice of active action alone.
        text += std::string(action == active ? " active " : " action ") + Describe(*action, value);
    }
    // Put back as found (ClearActiveAction only drops the link).
    if (active)
        channel.ActivateAction(active->Name().Buffer());
    // The current value is not part of the text, only the current frame is; a test that cares
    // about Value() has to compare it separately.
    return text;
}

// The cast is unchecked here and in the functions below, so each must be passed to Describe
// together with a channel of exactly the class it names.
std::string ValText(AnimChannel& c, int32_t f) { return std::to_string(static_cast<AnimVal&>(c).GetValue(f)); }
std::string Vec2Text(AnimChannel& c, int32_t f)
{
    QV_Vector2 v = static_cast<AnimVec2&>(c).GetValue(f);
    return std::to_string(v.x) + "," + std::to_string(v.y);
}
std::string Vec3Text(AnimChannel& c, int32_t f)
{
    QV_Vector3 v = static_cast<AnimVec3&>(c).GetValue(f);
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}
std::string ColorText(AnimChannel& c, int32_t f)
{
    QV_ColorVector v = static_cast<AnimColor&>(c).GetValue(f);
    return std::to_string(v.r) + "," + std::to_string(v.g) + "," + std::to_string(v.b) + "," + std::to_string(v.a);
}
std::string BoolText(AnimChannel& c, int32_t f) { return static_cast<AnimBool&>(c).GetValue(f) ? "on" : "off"; }
std::string StringText(AnimChannel& c, int32_t f) { return static_cast<AnimString&>(c).GetValue(f).Buffer(); }

// DefaultInterp is a static shared by the whole test program, so it is set before and after each
// test and no result depends on which tests ran earlier.
class AnimChannelCopyTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// Keys at 0, 4 and 10 with a setting of their own on the middle one, two actions (the second
// active, with a key of its own) and the current frame at 4.
template <class Channel, class Value>
void Fill(Channel& channel, const Value& a, const Value& b, const Value& c, const char* name)
{
    channel.SetName(name);
    channel.SetValue(0, a);
    channel.SetValue(4, b);
    channel.SetValue(10, c);
    channel.SetKeyInterp(4, INTERP_LINEAR, 0.25f, 0.75f);
    channel.ActivateAction("walk");
    // While "walk" is active, SetValue writes into that action and the channel's own keys stay at
    // 0, 4 and 10.
    channel.SetValue(3, c);
    channel.ActivateAction("");
    channel.ClearActiveAction();
    channel.ActivateAction("run");
    // "run" stays active when this function returns, so callers that set values or add keys
    // afterwards change this action until they clear it.
    channel.SetValue(7, b);
    channel.SetCurFrame(4);
}

} // namespace

TEST_F(AnimChannelCopyTest, TwoLayersNumberChannelsShareNothingAfterTheCopy)
{
    // The source lives on the heap so that it can be destroyed in the middle of the test while the
    // target, a local, goes on being used.
    auto source = std::make_unique<MeshLayer>();
    MeshLayer target;
    Fill(source->fRotationZ, 1.0f, 2.5f, -4.0f, "spin");
    // The target starts with a key, an action and an active link of its own, which the copy has to
    // replace rather than merge with.
    target.fRotationZ.SetValue(20, 9.0f);
    target.fRotationZ.ActivateAction("old");
    target.fRotationZ.SetValue(2, 8.0f);

    const std::string before = Describe(source->fRotationZ, ValText);
    AnimVal* identity = &target.fRotationZ;
    target.fRotationZ = source->fRotationZ;
    EXPECT_EQ(identity, &target.fRotationZ);
    EXPECT_EQ(Describe(target.fRotationZ, ValText), before);
    ASSERT_NE(target.fRotationZ.ActiveAction(), nullptr);
    EXPECT_STREQ(target.fRotationZ.ActiveAction()->Name().Buffer(), "run");
    // Equal descriptions could also come from a shared action, so the addresses are compared: the
    // copy must own a separate "run" and link to that one.
    EXPECT_NE(target.fRotationZ.ActiveAction(), source->fRotationZ.ActiveAction());
    EXPECT_EQ(target.fRotationZ.FindAction("old"), nullptr);
    // Describe leaves the current value out, so it is checked here.
    EXPECT_EQ(target.fRotationZ.Value(), source->fRotationZ.Value());

    // A key added to the source, through its active action or not, stays the source's.
    source->fRotationZ.SetValue(12, 3.0f);
    // The key at 12 went into the active "run". Clearing the link sends the next one, at 15, to
    // the channel's own keys, so both places are changed before the target is compared.
    source->fRotationZ.ClearActiveAction();
    source->fRotationZ.SetValue(15, 3.0f);
    EXPECT_EQ(Describe(target.fRotationZ, ValText), before);
    // Growing the target leaves the source alone, and destroying the source leaves the target.
    for (int32_t frame = 30; frame < 40; ++frame)
        target.fRotationZ.SetValue(frame, 1.0f);
    EXPECT_FALSE(source->fRotationZ.HasKey(35));
    // From here on, anything the target still shared with the source would be freed memory.
    source.reset();
    // "run" is still active in the target, because Describe puts the link back. It held keys at 0
    // and 7, the one at 0 made on activation, and the loop added 30 to 39, which gives 12.
    EXPECT_EQ(target.fRotationZ.CountKeys(), 2 + 10) << "the active action's keys";
    EXPECT_FLOAT_EQ(target.fRotationZ.GetValue(7), 2.5f);
}

TEST_F(AnimChannelCopyTest, ACopyOntoItselfOrFromAnotherKindChangesNothing)
{
    AnimVal channel;
    Fill(channel, 1.0f, 2.0f, 3.0f, "self");
    const std::string before = Describe(channel, ValText);
    AnimVal& same = channel;
    // Source and destination are one object, so a copy that emptied its destination first would
    // have nothing left to read.
    channel = same;
    EXPECT_EQ(Describe(channel, ValText), before);
    AnimVec2 other;
    // CopyFrom accepts a channel of another class, so the mismatch shows only at run time, where
    // the call leaves the destination as it was.
    channel.CopyFrom(other);
    EXPECT_EQ(Describe(channel, ValText), before);
}

TEST_F(AnimChannelCopyTest, AChannelCopiedFromOneOfItsOwnActionsTakesItWhole)
{
    AnimVal channel;
    Fill(channel, 1.0f, 2.0f, 3.0f, "main");
    // The pointer is owned by the channel and is valid only until the copy below replaces the
    // actions.
    AnimChannel* walk = channel.FindAction("walk");
    ASSERT_NE(walk, nullptr);
    // The text has to be taken before the copy, since afterwards there is no "walk" left to
    // describe.
    const std::string action = Describe(*walk, ValText);
    channel.CopyFrom(*walk);
    // The action is gone with the channel's former actions; the address sanitizer checks it
    // was read only before.
    EXPECT_EQ(Describe(channel, ValText), action);
    // The action list is taken from the source as well. "walk" had no actions, so the channel ends
    // with none and "run" is gone too.
    EXPECT_EQ(channel.CountActions(), 0);
}

TEST_F(AnimChannelCopyTest, ANumberChannelTakesItsWidthRule)
{
    AnimVal source;
    source.SetWidthFlag(true);
    source.SetValue(0, -1.0f);
    source.SetValue(10, -1.0f);
    // Negative keys carry no width of their own, so under the width flag the reference passed as
    // second argument comes back instead of -1.
    EXPECT_FLOAT_EQ(source.GetValue(5, 0.75f), 0.75f);
    AnimVal target;
    target = source;
    EXPECT_TRUE(target.WidthFlag());
    // The last usable reference came along: a call without one evaluates as with 0.75.
    EXPECT_FLOAT_EQ(target.GetValue(5), 0.75f);
}

TEST_F(AnimChannelCopyTest, EveryKindCopiesItsValuesAndActions)
{
    // The typed channels are held through base pointers, so that one loop can test them all. Each
    // entry must pair both channels with the text function of their class, and deleting through
    // the base needs its virtual destructor.
    struct Kind {
        const char* name;
        std::unique_ptr<AnimChannel> source;
        std::unique_ptr<AnimChannel> target;
        std::string (*value)(AnimChannel&, int32_t);
    };
    std::vector<Kind> kinds;
    {
        auto s = std::make_unique<AnimVec2>();
        // Filling happens before the move into the list, because SetValue takes the class's own
        // value type and is called on the concrete channel.
        Fill(*s, QV_Vector2(1, 2), QV_Vector2(3, 4), QV_Vector2(-5, 6), "vec2");
        kinds.push_back({ "AnimVec2", std::move(s), std::make_unique<AnimVec2>(), Vec2Text });
    }
    {
        auto s = std::make_unique<AnimVec3>();
        Fill(*s, QV_Vector3(1, 2, 3), QV_Vector3(4, 5, 6), QV_Vector3(-7, 8, 9), "vec3");
        kinds.push_back({ "AnimVec3", std::move(s), std::make_unique<AnimVec3>(), Vec3Text });
    }
    {
        auto s = std::make_unique<AnimColor>();
        QV_ColorVector a, b, c;
        a.Set(0.1f, 0.2f, 0.3f, 1.0f);
        b.Set(0.5f, 0.5f, 0.5f, 0.5f);
        c.Set(1.0f, 0.0f, 0.25f, 0.75f);
        Fill(*s, a, b, c, "colour");
        kinds.push_back({ "AnimColor", std::move(s), std::make_unique<AnimColor>(), ColorText });
    }
    {
        auto s = std::make_unique<AnimBool>();
        Fill(*s, true, false, true, "flag");
        kinds.push_back({ "AnimBool", std::move(s), std::make_unique<AnimBool>(), BoolText });
    }
    {
        auto s = std::make_unique<AnimString>();
        // If the copy shared this text's storage, the description taken after the source is
        // destroyed would read freed memory.
        Fill(*s, QV_String("a text long enough to live on the heap"), QV_String("b"), QV_String("c"), "text");
        kinds.push_back({ "AnimString", std::move(s), std::make_unique<AnimString>(), StringText });
    }
    for (Kind& kind : kinds) {
        // Adds the kind's name to a failure inside the loop, where the line number alone would not
        // tell which entry failed.
        SCOPED_TRACE(kind.name);
        const std::string before = Describe(*kind.source, kind.value);
        kind.target->CopyFrom(*kind.source);
        EXPECT_EQ(Describe(*kind.target, kind.value), before);
        // AddKey can be called through the base class, as it takes no value. The key lands in the
        // active "run", and the target must still match the text taken before it.
        kind.source->AddKey(25);
        kind.source.reset();
        EXPECT_EQ(Describe(*kind.target, kind.value), before);
    }
    // The assignment of each class is the same copy.
    AnimString text;
    text.SetValue(3, QV_String("three"));
    AnimString copied;
    // The variable is declared first and assigned afterwards, because an initialiser would call
    // the copy constructor instead of the assignment.
    copied = text;
    EXPECT_STREQ(copied.GetValue(3).Buffer(), "three");
    AnimColor colour;
    colour.SetValue(2, rgb_color{ 255, 0, 0, 255 });
    AnimColor colourCopy;
    colourCopy = colour;
    // A byte of 255 becomes exactly 1.0, so no tolerance is needed.
    EXPECT_EQ(colourCopy.GetValue(2).r, 1.0f);
}
