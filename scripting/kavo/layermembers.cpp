// The layer members whose script form differs from the layer's operation, and the creation of
// the layer records.
#include "scripting/kavo/layermembers.h"

#include <algorithm>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/kavophysicsoptions.h"
#include "scripting/kavo/kavoobjects.h"
#include "scripting/modules/scriptnumber.h"

namespace {

const char* const kBlendError = "error in function 'BlendActions'.";

// The argument error of an entry of the array argument: the entry's type against the one
// expected, in tolua++'s array form.
int ArrayEntryError(lua_State* interpreter, int argument, int entry, const char* expected)
{
    lua_rawgeti(interpreter, argument, entry);
    const char* provided = tolua_typename(interpreter, lua_gettop(interpreter));
    return luaL_error(interpreter, "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n", kBlendError,
        argument, provided, expected);
}

bool EntryIsText(lua_State* interpreter, int argument, int entry)
{
    lua_rawgeti(interpreter, argument, entry);
    tolua_Error error;
    const bool text = !lua_isnil(interpreter, -1) && tolua_isusertype(interpreter, lua_gettop(interpreter), "QV_String", 0, &error);
    lua_pop(interpreter, 1);
    return text;
}

bool EntryIsNumber(lua_State* interpreter, int argument, int entry)
{
    lua_rawgeti(interpreter, argument, entry);
    const bool number = lua_isnumber(interpreter, -1) != 0;
    lua_pop(interpreter, 1);
    return number;
}

} // namespace

namespace LayerMembers {

GroupLayer* Parent(KavoLayer* self)
{
    return static_cast<GroupLayer*>(self->Parent());
}

const char* HsvImage(KavoLayer* self)
{
    return self->HsvImage().Buffer();
}

const char* LayerScript(KavoLayer* self)
{
    return self->LayerScript().Buffer();
}

void AlignWithCamera(KavoLayer* self, int32_t frame, KavoDoc& doc)
{
    self->AlignWithCamera(frame, &doc);
}

const char* PoseName(KavoLayer* self, int32_t index)
{
    if (index < 0 || index >= self->CountActions()) {
        // The layer reports the range error; the script gets nil rather than its empty text.
        self->ActionName(index);
        return nullptr;
    }
    return self->ActionName(index);
}

void ActivatePose(KavoLayer* self, const char* name)
{
    self->ActivatePose(name, true);
}

int BlendActions(lua_State* interpreter)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, 1, "KavoLayer", 0, &error) || !tolua_isnumber(interpreter, 2, 0, &error)
        || !tolua_isboolean(interpreter, 3, 0, &error) || !tolua_isnumber(interpreter, 4, 0, &error)
        || !tolua_istable(interpreter, 5, 0, &error) || !tolua_istable(interpreter, 6, 0, &error)
        || !tolua_isnoobj(interpreter, 7, &error)) {
        tolua_error(interpreter, "#ferror in function 'BlendActions'.", &error);
        return 0;
    }
    auto* self = static_cast<KavoLayer*>(tolua_tousertype(interpreter, 1, nullptr));
    const int32_t frame = ScriptNumberToInt(tolua_tonumber(interpreter, 2, 0));
    const bool additive = tolua_toboolean(interpreter, 3, 0) != 0;
    const int32_t count = std::max(0, ScriptNumberToInt(tolua_tonumber(interpreter, 4, 0)));
    if (!self) {
        tolua_error(interpreter, "invalid 'self' in function 'BlendPoses'", nullptr);
        return 0;
    }
    // Every entry is checked before anything is allocated, so an error leaves nothing behind
    // and a count beyond the tables fails at their end.
    for (int32_t i = 1; i <= count; ++i) {
        if (!EntryIsText(interpreter, 5, i))
            return ArrayEntryError(interpreter, 5, i, "QV_String");
    }
    for (int32_t i = 1; i <= count; ++i) {
        if (!EntryIsNumber(interpreter, 6, i))
            return ArrayEntryError(interpreter, 6, i, "number");
    }
    {
        std::vector<QV_String> names(static_cast<size_t>(count));
        std::vector<const char*> texts(static_cast<size_t>(count));
        std::vector<float> weights(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            names[i] = *static_cast<QV_String*>(tolua_tofieldusertype(interpreter, 5, i + 1, nullptr));
            texts[i] = names[i].Buffer();
            weights[i] = static_cast<float>(tolua_tofieldnumber(interpreter, 6, i + 1, 0));
        }
        self->BlendPoses(frame, additive, count, texts.data(), weights.data());
        // The entries become new texts, which the interpreter owns, and the weights as read.
        for (int32_t i = 0; i < count; ++i) {
            tolua_pushfieldusertype_and_takeownership(interpreter, 5, i + 1, new QV_String(names[i]), "QV_String");
            tolua_pushfieldnumber(interpreter, 6, i + 1, static_cast<lua_Number>(weights[i]));
        }
    }
    return 0;
}

void BindLayerRecords(lua_State* interpreter)
{
    BindScriptCreation<KavoRenderStyle>(interpreter, "KavoRenderStyle");
    BindScriptCreation<KavoLayerChannel>(interpreter, "KavoLayerChannel");
    BindScriptCreation<KavoPhysicsOptions>(interpreter, "KavoPhysicsOptions");
    BindScriptCreation<KavoLayer>(interpreter, "KavoLayer");
}

} // namespace LayerMembers
