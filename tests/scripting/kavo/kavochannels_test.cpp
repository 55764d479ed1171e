// The channels as scripts see them: the key operations of every channel, the six value kinds
// with their value field, and the interpolation record, on the channels of a small layer and
// point (kavochannels_cases.lua).
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/scripting/modules/scriptcases.h"

#include <tolua++.h>

#include <memory>
#include <string>

namespace {

// The host's side of the case file: a document with a vector layer holding one curve of two
// points, and a group layer, whose channels the cases reach as globals.
struct Host {
    std::unique_ptr<KavoDoc> doc;
    MeshLayer* layer = nullptr;
    GroupLayer* group = nullptr;
    InterpSetting setting { 0, 0.0f, 0.0f };
    // A channel of no kind.
    AnimChannel plain;
};
Host* gHost = nullptr;

void SetChannel(lua_State* interpreter, const char* name, AnimChannel* channel, const char* typeName)
{
    tolua_pushusertype(interpreter, channel, typeName);
    lua_setglobal(interpreter, name);
}

AnimChannel* ChannelNamed(const char* name)
{
    KavoLayer& layer = *gHost->layer;
    K_Point* point = gHost->layer->Mesh().GetPoint(0);
    const struct {
        const char* name;
        AnimChannel* channel;
    } channels[] = {
        { "Val", &layer.fRotationZ }, { "Vec3", &layer.fTranslation }, { "Color", &layer.fShadowColor },
        { "Bool", &layer.fVisibility }, { "Vec2", &point->fAnimPos }, { "Width", &point->fWidth },
        { "Str", &gHost->group->fLayerOrdering },
    };
    for (const auto& entry : channels) {
        if (std::string(entry.name) == name)
            return entry.channel;
    }
    return nullptr;
}

// Fresh(): a new document, its channels as made, DefaultInterp smooth, pushed as Val (AnimVal,
// the layer's z rotation), Vec3, Color, Bool, Vec2 (the point's position), Width (its width)
// and Str (the group's layer order); Base is Val pushed as a plain AnimChannel.
int Fresh(lua_State* interpreter)
{
    KavoGlobals::DefaultInterp = INTERP_SMOOTH;
    gHost->doc = std::make_unique<KavoDoc>();
    gHost->layer = new MeshLayer;
    gHost->doc->AddLayer(gHost->layer);
    gHost->layer->Mesh().AddPoint(QV_Vector2(0.5f, 0.25f), -1, 0);
    gHost->group = new GroupLayer;
    gHost->doc->AddLayer(gHost->group);
    const char* const kinds[][2] = { { "Val", "AnimVal" }, { "Vec3", "AnimVec3" }, { "Color", "AnimColor" },
        { "Bool", "AnimBool" }, { "Vec2", "AnimVec2" }, { "Width", "AnimVal" }, { "Str", "AnimString" } };
    for (const auto& kind : kinds)
        SetChannel(interpreter, kind[0], ChannelNamed(kind[0]), kind[1]);
    SetChannel(interpreter, "Plain", &gHost->plain, "AnimChannel");
    return 0;
}

// Keyless(name): the channel read from a block without keys.
int Keyless(lua_State* interpreter)
{
    AnimChannel* channel = ChannelNamed(luaL_checkstring(interpreter, 1));
    QV_MemStream stream;
    stream.Open(0);
    const std::string text = "[ keys 0 ]\n";
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    stream.SetVersion(32);
    lua_pushboolean(interpreter, channel && channel->Load(stream, false) && channel->CountKeys() == 0);
    return 1;
}

// Activate(name, action[, inner]): makes the action active on the channel, and the inner one
// active on that action; "" leaves every action of the chain inactive.
int Activate(lua_State* interpreter)
{
    AnimChannel* channel = ChannelNamed(luaL_checkstring(interpreter, 1));
    const char* action = luaL_checkstring(interpreter, 2);
    if (!action[0]) {
        while (AnimChannel* active = channel->ActiveAction()) {
            channel->ClearActiveAction();
            channel = active;
        }
        return 0;
    }
    channel->ActivateAction(action);
    if (lua_isstring(interpreter, 3))
        channel->ActiveAction()->ActivateAction(lua_tostring(interpreter, 3));
    return 0;
}

// OwnKeys(name[, action[, inner]]): the frames of the keys that the channel, its action or
// that action's inner action holds itself, as a text "0 4 10".
int OwnKeys(lua_State* interpreter)
{
    AnimChannel* owner = ChannelNamed(luaL_checkstring(interpreter, 1));
    for (int argument = 2; argument <= 3 && owner && lua_isstring(interpreter, argument); ++argument)
        owner = owner->FindAction(lua_tostring(interpreter, argument));
    if (!owner)
        return luaL_error(interpreter, "no such action");
    // The key questions would follow an active action.
    if (owner->ActiveAction())
        return luaL_error(interpreter, "an action is active");
    std::string frames;
    for (int32_t id = 0; id < owner->CountKeys(); ++id)
        frames += (id ? " " : "") + std::to_string(owner->GetKeyWhen(id));
    lua_pushstring(interpreter, frames.c_str());
    return 1;
}

// SetCurFrame(name, frame) as the channel's owner does.
int SetCurFrame(lua_State* interpreter)
{
    ChannelNamed(luaL_checkstring(interpreter, 1))->SetCurFrame(static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
    return 0;
}

// Setting() pushes the host's interpolation record; SettingValues() answers what it holds.
int Setting(lua_State* interpreter)
{
    tolua_pushusertype(interpreter, &gHost->setting, "InterpSetting");
    return 1;
}

int SettingValues(lua_State* interpreter)
{
    lua_pushinteger(interpreter, gHost->setting.interpMode);
    lua_pushnumber(interpreter, gHost->setting.val1);
    lua_pushnumber(interpreter, gHost->setting.val2);
    return 3;
}

class KavoChannelsTest : public kavotest::KavoScriptTest {
protected:
    void TearDown() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        KavoScriptTest::TearDown();
    }
};

TEST_F(KavoChannelsTest, ScriptsReadAndChangeChannelsAsTheLayerAndPointHoldThem)
{
    Host host;
    gHost = &host;
    for (const auto& function : { std::make_pair("Fresh", Fresh), std::make_pair("Keyless", Keyless),
             std::make_pair("Activate", Activate), std::make_pair("OwnKeys", OwnKeys),
             std::make_pair("SetCurFrame", SetCurFrame), std::make_pair("RangeLines", kavotest::RangeLines),
             std::make_pair("Setting", Setting), std::make_pair("SettingValues", SettingValues) })
        lua_register(L(), function.first, function.second);
    scripttest::RunScriptCases(*fState, "kavochannels_cases.lua", kavotest::KavoCaseFolder());
    Run("Val, Vec3, Color, Bool, Vec2, Width, Str = nil collectgarbage('collect')");
    host.doc.reset();
    gHost = nullptr;
}

} // namespace
