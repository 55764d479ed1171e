// Layers and their records as scripts see them (layerbinding_cases.lua), on a document with a
// vector, a group, a bone and an image layer; the host lends the layers and looks at what the
// bindings cannot show themselves.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <tolua++.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Notes every frame it is set to.
class FrameLog : public KavoLayer {
public:
    void SetCurFrame(int32_t frame) override
    {
        fFrames.push_back(frame);
        KavoLayer::SetCurFrame(frame);
    }
    std::vector<int32_t> fFrames;
};

struct Host {
    KavoDoc doc;
    MeshLayer* vector = nullptr;
    GroupLayer* group = nullptr;
    BoneLayer* bone = nullptr;
    ImageLayer* image = nullptr;
    // Layers the host made outside the document, and those it took back from a group.
    std::vector<std::unique_ptr<KavoLayer>> loose;
    // Layers whose life the cases follow: address and serial.
    std::vector<std::pair<const KavoLayer*, uint64_t>> tracked;
};
Host* gHost = nullptr;

KavoLayer* LayerArgument(lua_State* interpreter, int index)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, index, "KavoLayer", 0, &error))
        luaL_error(interpreter, "argument %d is no layer", index);
    auto* layer = static_cast<KavoLayer*>(tolua_tousertype(interpreter, index, nullptr));
    if (!layer)
        luaL_error(interpreter, "argument %d is nil", index);
    return layer;
}

int Push(lua_State* interpreter, void* object, const char* type)
{
    tolua_pushusertype(interpreter, object, type);
    return 1;
}

// MakeLayer(type): a layer of that kind, the host's, in no document.
int MakeLayer(lua_State* interpreter)
{
    gHost->loose.emplace_back(KavoLayer::CreateLayerOfType(static_cast<int32_t>(luaL_checkinteger(interpreter, 1))));
    return Push(interpreter, gHost->loose.back().get(), "KavoLayer");
}

// FrameLogLayer(frame): a base layer set to the frame that notes the frames it is set to from
// then on; Frames(layer) lists them and starts a new list.
int FrameLogLayer(lua_State* interpreter)
{
    auto log = std::make_unique<FrameLog>();
    log->SetCurFrame(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)));
    log->fFrames.clear();
    gHost->loose.push_back(std::move(log));
    return Push(interpreter, gHost->loose.back().get(), "KavoLayer");
}

int Frames(lua_State* interpreter)
{
    auto* log = dynamic_cast<FrameLog*>(LayerArgument(interpreter, 1));
    lua_newtable(interpreter);
    for (size_t i = 0; log && i < log->fFrames.size(); ++i) {
        lua_pushinteger(interpreter, log->fFrames[i]);
        lua_rawseti(interpreter, -2, static_cast<int>(i) + 1);
    }
    if (log)
        log->fFrames.clear();
    return 1;
}

// PlaceInGroup(layer, group), as a document's or group's own operations place a layer.
int PlaceInGroup(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    auto* group = dynamic_cast<GroupLayer*>(LayerArgument(interpreter, 2));
    lua_pushboolean(interpreter, group && group->AddLayer(layer));
    return 1;
}

// TakeBack(layer): out of its group and document into the host's keeping, not deleted.
int TakeBack(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    if (auto* group = dynamic_cast<GroupLayer*>(layer->Parent()))
        group->RemoveLayer(layer);
    layer->SetDocument(nullptr);
    for (const auto& kept : gHost->loose) {
        if (kept.get() == layer)
            return 0;
    }
    gHost->loose.emplace_back(layer);
    return 0;
}

// DeleteFromDocument(layer): a top layer of the document, removed and deleted.
int DeleteFromDocument(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    auto& layers = gHost->doc.fLayers;
    layers.erase(std::remove(layers.begin(), layers.end(), layer), layers.end());
    gHost->doc.RebuildLayerList();
    delete layer;
    return 0;
}

// Track(layer) -> number; Alive(number) -> whether that layer still lives.
int Track(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    gHost->tracked.emplace_back(layer, layer->Serial());
    lua_pushinteger(interpreter, static_cast<lua_Integer>(gHost->tracked.size()));
    return 1;
}

int Alive(lua_State* interpreter)
{
    const auto& entry = gHost->tracked.at(static_cast<size_t>(luaL_checkinteger(interpreter, 1)) - 1);
    lua_pushboolean(interpreter, KavoLayer::IsLive(entry.first, entry.second));
    return 1;
}

// Quality(layer[, flags]): the quality flags, set first when given.
int Quality(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    if (!lua_isnoneornil(interpreter, 2))
        layer->qualityFlags = static_cast<int32_t>(luaL_checkinteger(interpreter, 2));
    lua_pushinteger(interpreter, layer->qualityFlags);
    return 1;
}

// HsvCached(layer[, fill]): whether the HSV picture holds pixels; with fill, it gets some.
int HsvCached(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    if (lua_toboolean(interpreter, 2))
        layer->hsvImageCache.Allocate(4, 4, 32);
    lua_pushboolean(interpreter, layer->hsvImageCache.Width() > 0);
    return 1;
}

// ScriptState(layer[, loaded, name]): the script-loaded flag and the bound name, set first when
// given.
int ScriptState(lua_State* interpreter)
{
    KavoLayer* layer = LayerArgument(interpreter, 1);
    if (lua_gettop(interpreter) >= 3) {
        layer->scriptLoaded = lua_toboolean(interpreter, 2) != 0;
        layer->scriptGlobalName.Set(luaL_checkstring(interpreter, 3));
    }
    lua_pushboolean(interpreter, layer->scriptLoaded);
    lua_pushstring(interpreter, layer->scriptGlobalName.Buffer());
    return 2;
}

// StyleCodes(style[, fill, line, layer]): the render style's three codes, set first when given.
int StyleCodes(lua_State* interpreter)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, 1, "KavoRenderStyle", 0, &error))
        return luaL_error(interpreter, "argument 1 is no render style");
    auto* style = static_cast<KavoRenderStyle*>(tolua_tousertype(interpreter, 1, nullptr));
    if (lua_gettop(interpreter) >= 4) {
        style->fFillStyle = static_cast<int32_t>(luaL_checkinteger(interpreter, 2));
        style->fLineStyle = static_cast<int32_t>(luaL_checkinteger(interpreter, 3));
        style->fLayerStyle = static_cast<int32_t>(luaL_checkinteger(interpreter, 4));
    }
    lua_pushinteger(interpreter, style->fFillStyle);
    lua_pushinteger(interpreter, style->fLineStyle);
    lua_pushinteger(interpreter, style->fLayerStyle);
    return 3;
}

// Density(layer): the density of the layer's own physics options.
int Density(lua_State* interpreter)
{
    lua_pushnumber(interpreter, LayerArgument(interpreter, 1)->physicsOptions.fDensity);
    return 1;
}

// ChannelInfo(layer, i): id, name and sub-channel count of the layer's entry, from the layer.
int ChannelInfo(lua_State* interpreter)
{
    KavoLayerChannel info;
    LayerArgument(interpreter, 1)->GetChannelInfo(static_cast<int32_t>(luaL_checkinteger(interpreter, 2)), info);
    lua_pushinteger(interpreter, info.channelID);
    lua_pushstring(interpreter, info.name.Buffer());
    lua_pushinteger(interpreter, info.subChannelCount);
    return 3;
}

// ChannelFields(layer): { name, class, the layer's own channel } for every channel field.
int ChannelFields(lua_State* interpreter)
{
    KavoLayer* l = LayerArgument(interpreter, 1);
    const std::pair<const char*, AnimChannel*> fields[] = {
        { "fTranslation", &l->fTranslation }, { "fScale", &l->fScale }, { "fRotationX", &l->fRotationX },
        { "fRotationY", &l->fRotationY }, { "fRotationZ", &l->fRotationZ }, { "fFlipH", &l->fFlipH },
        { "fFlipV", &l->fFlipV }, { "fShear", &l->fShear }, { "fFollowing", &l->fFollowing },
        { "fPhysicsNudge", &l->fPhysicsNudge }, { "fVisibility", &l->fVisibility }, { "fBlur", &l->fBlur },
        { "fAlpha", &l->fAlpha }, { "fLayerShadow", &l->fLayerShadow }, { "fShadowAngle", &l->fShadowAngle },
        { "fShadowOffset", &l->fShadowOffset }, { "fShadowBlur", &l->fShadowBlur },
        { "fShadowExpansion", &l->fShadowExpansion }, { "fShadowColor", &l->fShadowColor },
        { "fShadowNoiseAmp", &l->fShadowNoiseAmp }, { "fShadowNoiseScale", &l->fShadowNoiseScale },
        { "fLayerShading", &l->fLayerShading }, { "fShadingAngle", &l->fShadingAngle },
        { "fShadingOffset", &l->fShadingOffset }, { "fShadingBlur", &l->fShadingBlur },
        { "fShadingContraction", &l->fShadingContraction }, { "fShadingColor", &l->fShadingColor },
        { "fShadingNoiseAmp", &l->fShadingNoiseAmp }, { "fShadingNoiseScale", &l->fShadingNoiseScale },
        { "fPerspectiveShadow", &l->fPerspectiveShadow }, { "fPerspectiveBlur", &l->fPerspectiveBlur },
        { "fPerspectiveScale", &l->fPerspectiveScale }, { "fPerspectiveShear", &l->fPerspectiveShear },
        { "fPerspectiveColor", &l->fPerspectiveColor }, { "fMotionBlur", &l->fMotionBlur },
        { "fMotionBlurFrames", &l->fMotionBlurFrames }, { "fMotionBlurSkip", &l->fMotionBlurSkip },
        { "fMotionBlurAlphaStart", &l->fMotionBlurAlphaStart }, { "fMotionBlurAlphaEnd", &l->fMotionBlurAlphaEnd },
        { "fMotionBlurRadius", &l->fMotionBlurRadius }, { "fLayerOutline", &l->fLayerOutline },
        { "fOutlineWidth", &l->fOutlineWidth }, { "fOutlineColor", &l->fOutlineColor },
    };
    static const char* const kClasses[] = { "", "AnimVal", "AnimVec2", "AnimColor", "AnimBool", "AnimString", "AnimVec3" };
    lua_newtable(interpreter);
    int n = 0;
    for (const auto& field : fields) {
        const char* kind = kClasses[field.second->ChannelType()];
        lua_newtable(interpreter);
        lua_pushstring(interpreter, field.first);
        lua_rawseti(interpreter, -2, 1);
        lua_pushstring(interpreter, kind);
        lua_rawseti(interpreter, -2, 2);
        tolua_pushusertype(interpreter, field.second, kind);
        lua_rawseti(interpreter, -2, 3);
        lua_rawseti(interpreter, -2, ++n);
    }
    return 1;
}

void SetGlobalObject(lua_State* interpreter, const char* name, void* object, const char* type)
{
    tolua_pushusertype(interpreter, object, type);
    lua_setglobal(interpreter, name);
}

class LayerBindingTest : public kavotest::KavoScriptTest {};

TEST_F(LayerBindingTest, ScriptsReadAndChangeLayersAndTheirRecords)
{
    Host host;
    gHost = &host;
    host.vector = new MeshLayer;
    host.vector->SetName("Vector");
    host.vector->Mesh().AddLonePoint(QV_Vector2(0.0f, 0.0f), 0);
    host.vector->Mesh().AppendPoint(QV_Vector2(1.0f, 0.0f), 0);
    host.doc.AddLayer(host.vector);
    host.group = new GroupLayer;
    host.group->SetName("Group");
    host.doc.AddLayer(host.group);
    host.bone = new BoneLayer;
    host.bone->SetName("Bone");
    host.doc.AddLayer(host.bone);
    host.image = new ImageLayer;
    host.image->SetName("Image");
    host.doc.AddLayer(host.image);
    SetGlobalObject(L(), "Doc", &host.doc, "KavoDoc");
    SetGlobalObject(L(), "Vector", host.vector, "KavoLayer");
    SetGlobalObject(L(), "Group", host.group, "KavoLayer");
    SetGlobalObject(L(), "Bone", host.bone, "KavoLayer");
    SetGlobalObject(L(), "Image", host.image, "KavoLayer");
    SetGlobalObject(L(), "Curve", host.vector->Mesh().GetCurve(0), "K_Curve");
    kavotest::RunKavoCases(*fState, "layerbinding_cases.lua",
        { { "MakeLayer", MakeLayer }, { "FrameLogLayer", FrameLogLayer }, { "Frames", Frames },
            { "PlaceInGroup", PlaceInGroup }, { "TakeBack", TakeBack }, { "DeleteFromDocument", DeleteFromDocument },
            { "Track", Track }, { "Alive", Alive }, { "Quality", Quality }, { "HsvCached", HsvCached },
            { "ScriptState", ScriptState }, { "Density", Density }, { "StyleCodes", StyleCodes }, { "ChannelInfo", ChannelInfo },
            { "ChannelFields", ChannelFields } });
    Run("collectgarbage('collect')");
    host.loose.clear();
    gHost = nullptr;
}

} // namespace
