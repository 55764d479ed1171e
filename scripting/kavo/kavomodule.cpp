// The script module KAVO: tolua++'s set-up, the type names, the generated binding with its
// collectors, and the argument of trusted layer scripts.
#include "scripting/kavo/kavomodule.h"

#include <cstddef>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoscriptobjects.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/kavophysicsoptions.h"
#include "scripting/gui/scriptcollectors.h"
#include "scripting/kavo/kavoevents.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/kavoobjects.h"
#include "scripting/kavo/layermembers.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/layerscripthost.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/modules/qvmodule.h"

#include "kavo_bind.h"

namespace {

// The classes in the order they are registered, the framework's types that the wrappers take
// and give, and the three render-style codes, which scripts see only as objects.
const char* const kTypeNames[] = {
    "XGraphics", "KavoView", "KavoGlobals", "MouseEvent", "KeyEvent", "InputDeviceEvent", "QV_FontPreview",
    "QV_MeshPreview", "InterpSetting", "AnimChannel", "AnimVal", "AnimVec2", "AnimColor", "AnimBool",
    "AnimString", "AnimVec3", "KavoRenderStyle", "KavoLayerChannel", "KavoPhysicsOptions", "KavoLayer",
    "MeshLayer", "AudioLayer", "NoteLayer", "TrackingPoint", "ImageLayer", "GroupLayer", "BoneLayer",
    "SwitchLayer", "ParticleLayer", "Mesh3DOptions", "GorveActorGroup", "Mesh3DLayer", "KavoDoc", "K_Point",
    "K_Curve", "K_Style", "K_Shape", "K_PointGroup", "K_Mesh", "K_Bone", "K_Skeleton", "K_Face3D",
    "K_Material3D", "K_Mesh3D", "ScriptInterface", "ScriptPrefs",
    "QV_ColorVector", "QV_TextList", "QV_Graphics", "QV_Vector2", "QV_Message", "QV_Path", "rgb_color",
    "QV_Vector3", "QV_String", "QV_Matrix", "QV_Point", "QV_View",
    "KavoFillRenderStyle", "KavoLineRenderStyle", "KavoLayerRenderStyle",
};

static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == 61, "the module's type names");
// The first names of kTypeNames are the classes.
constexpr size_t kClassCount = 46;

bool IsCreatable(const std::string& name)
{
    return name == "KavoRenderStyle" || name == "KavoLayerChannel" || name == "KavoPhysicsOptions" || name == "KavoLayer";
}

// The four classes that scripts create free what they made; every other class of the module
// only lends its objects and frees nothing, even when a script marks a box its own.
void SetCollectors(lua_State* interpreter)
{
    for (size_t i = 0; i < kClassCount; ++i) {
        if (!IsCreatable(kTypeNames[i]))
            SetScriptCollector(interpreter, kTypeNames[i], KeepBorrowedObject);
    }
    SetScriptCollector(interpreter, "KavoRenderStyle", CollectScriptCreated<KavoRenderStyle>);
    SetScriptCollector(interpreter, "KavoLayerChannel", CollectScriptCreated<KavoLayerChannel>);
    SetScriptCollector(interpreter, "KavoPhysicsOptions", CollectScriptCreated<KavoPhysicsOptions>);
    SetScriptCollector(interpreter, "KavoLayer", CollectScriptCreated<KavoLayer>);
    // Values returned by value are freed by the collectors of QV's classes, or of these
    // stand-ins until QV opens; never by tolua++'s free().
    SetMissingValueCollectors(interpreter);
}

} // namespace

// The host asks only for documents the user trusts; asking again here keeps the interface, with
// its file, clipboard and layer operations, from any document that is not, whoever calls. Even a
// trusted document's script runs in the middle of a walk over the tree, so its interface keeps
// the tree's shape.
bool MakeLayerScriptInterface(KavoDoc* document, KavoLayer* layer, LayerScriptArgument* argument)
{
    if (!document || !argument || !KavoGlobals::AllowLayerScripts || document->ScriptTrust() != SCRIPT_TRUST_ALLOWED)
        return false;
    auto* scriptInterface = new ScriptInterface(document, nullptr);
    scriptInterface->ServeLayerScript(layer);
    argument->object = scriptInterface;
    argument->typeName = "ScriptInterface";
    argument->release = [](void* object) { delete static_cast<ScriptInterface*>(object); };
    return true;
}

int OpenKavoModule(lua_State* interpreter)
{
    const int top = lua_gettop(interpreter);
    tolua_open(interpreter);
    // Deleted layers retire their boxes in every interpreter that can hold them.
    NoteInterpreter(interpreter, "KAVO interpreter");
    RegisterQvScriptTypes(interpreter);
    RegisterKavoScriptTypes(interpreter);
    NotePreviewsOf(interpreter);
    // The binding sets up tolua++ and registers its types again, both harmless repeats.
    tolua_kavo_open(interpreter);
    BindEventRecordViews(interpreter);
    LayerMembers::BindLayerRecords(interpreter);
    SetCollectors(interpreter);
    KavoObjectDestroyedHook = RetireKavoObject;
    KavoObjectAdoptedHook = ForgetKavoCreated;
    SetLayerScriptArgumentMaker(MakeLayerScriptInterface);
    lua_settop(interpreter, top);
    return 1;
}

void RegisterKavoScriptTypes(lua_State* interpreter)
{
    for (const char* name : kTypeNames)
        tolua_usertype(interpreter, name);
}
