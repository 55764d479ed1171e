// The document model's objects in scripts.
#include "scripting/kavo/kavoobjects.h"

#include <mutex>
#include <string>

#include <lua.hpp>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/scriptmutex.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "scripting/modules/guiinterpreters.h"

namespace {

// The retire and forget functions below look the table up by this same name in the interpreters'
// registries.
const char* const kCreatedTable = "KAVO created objects";

// Pushes the registry's table of noted objects, made when asked for and absent.
bool PushCreatedTable(lua_State* interpreter, bool make)
{
    // On true the table is left on the stack for the caller to pop; on false the stack is as it
    // was.
    lua_pushstring(interpreter, kCreatedTable);
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    if (lua_istable(interpreter, -1))
        return true;
    lua_pop(interpreter, 1);
    if (!make)
        return false;
    lua_newtable(interpreter);
    lua_pushstring(interpreter, kCreatedTable);
    // The registry takes the copy, and the original remains as the result.
    lua_pushvalue(interpreter, -2);
    lua_rawset(interpreter, LUA_REGISTRYINDEX);
    return true;
}

// Upvalues of the creation functions: the type name and the light user data of the create or
// destroy function.
const char* UpvalueType(lua_State* interpreter)
{
    return lua_tostring(interpreter, lua_upvalueindex(1));
}

int Create(lua_State* interpreter, bool owned)
{
    const char* typeName = UpvalueType(interpreter);
    tolua_Error error;
    // The first argument must be the class table itself, as in a call with a colon, and nothing
    // may follow it.
    if (!tolua_isusertable(interpreter, 1, typeName, 0, &error) || !tolua_isnoobj(interpreter, 2, &error)) {
        tolua_error(interpreter, "#ferror in function 'new'.", &error);
        return 0;
    }
    auto create = reinterpret_cast<void* (*)()>(lua_touserdata(interpreter, lua_upvalueindex(2)));
    void* object = create();
    // The note is kept by address, apart from the box, so IsScriptCreated can later tell this
    // object from one the program made.
    NoteScriptCreated(interpreter, object);
    tolua_pushusertype(interpreter, object, typeName);
    // Registering the box makes Lua's garbage collection run the type's collector on it. A
    // borrowed object is not freed that way and lasts until it is deleted or its owner destroys
    // it.
    if (owned)
        tolua_register_gc(interpreter, lua_gettop(interpreter));
    return 1;
}

int CreateBorrowed(lua_State* interpreter)
{
    return Create(interpreter, false);
}

int CreateOwned(lua_State* interpreter)
{
    return Create(interpreter, true);
}

int Destroy(lua_State* interpreter)
{
    const char* typeName = UpvalueType(interpreter);
    tolua_Error error;
    if (!tolua_isusertype(interpreter, 1, typeName, 0, &error) || !tolua_isnoobj(interpreter, 2, &error)) {
        tolua_error(interpreter, "#ferror in function 'delete'.", &error);
        return 0;
    }
    void* object = tolua_tousertype(interpreter, 1, nullptr);
    // Nil passes the type test above, so a null object has to be caught here before the destroy
    // function sees it.
    if (!object) {
        tolua_error(interpreter, "invalid 'self' in function 'delete'", nullptr);
        return 0;
    }
    auto destroy = reinterpret_cast<void (*)(void*, lua_State*)>(lua_touserdata(interpreter, lua_upvalueindex(2)));
    // The box and the note are not touched here. Whether the object may go, and what is cleaned up
    // with it, is up to the function bound for the type.
    destroy(object, interpreter);
    return 0;
}

void SetClosure(lua_State* interpreter, int table, const char* name, lua_CFunction function, const char* typeName,
    void* operation)
{
    // The table index must be absolute, since these pushes would shift a relative one. The closure
    // takes the two values above the name as its upvalues, in the order that Create and Destroy
    // read them.
    lua_pushstring(interpreter, name);
    lua_pushstring(interpreter, typeName);
    lua_pushlightuserdata(interpreter, operation);
    lua_pushcclosure(interpreter, function, 2);
    lua_rawset(interpreter, table);
}

} // namespace

void BindScriptCreation(lua_State* interpreter, const char* typeName, void* (*create)(),
    void (*destroy)(void* object, lua_State* interpreter))
{
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        const int table = lua_gettop(interpreter);
        void* creator = reinterpret_cast<void*>(create);
        SetClosure(interpreter, table, "new", CreateBorrowed, typeName, creator);
        SetClosure(interpreter, table, "new_local", CreateOwned, typeName, creator);
        // tolua++ looks up this entry when the class table itself is called, so Type() gives an
        // owned object just as new_local does, while new gives a borrowed one.
        SetClosure(interpreter, table, ".call", CreateOwned, typeName, creator);
        SetClosure(interpreter, table, "delete", Destroy, typeName, reinterpret_cast<void*>(destroy));
    }
    lua_pop(interpreter, 1);
}

void RetireKavoObject(const void* object, const char* family)
{
    // Scripts run on the user-interface thread under the script mutex. Another thread that
    // destroys an object while a script runs (an export worker's copies) destroys nothing a
    // script was given, and waiting for the mutex there could wait for that very worker.
    std::unique_lock<std::recursive_mutex> lock(ScriptMutex(), std::try_to_lock);
    // The mutex is recursive, so a destructor that runs inside a script on the same thread still
    // gets the lock. With no noted interpreter there is no box or note to clear.
    if (!lock.owns_lock() || !HasNotedInterpreters())
        return;
    RetireObjectBoxes(object, family);
    // The note has to go with the object. A later object at the same address would otherwise pass
    // for one that a script created.
    ForgetInRegistryTables(kCreatedTable, object);
}

void ForgetKavoCreated(const void* object, const char*)
{
    // As RetireKavoObject: a worker that places its own copies never places a script's object.
    std::unique_lock<std::recursive_mutex> lock(ScriptMutex(), std::try_to_lock);
    if (!lock.owns_lock() || !HasNotedInterpreters())
        return;
    // The object lives on under a new owner, so its boxes stay usable, unlike in RetireKavoObject.
    // Only the note and the ownership mark go; with the mark left, collecting the box would free
    // an object the program now holds.
    ForgetInRegistryTables(kCreatedTable, object);
    // tolua++'s own mark of an owned box.
    ForgetInRegistryTables("tolua_gc", object);
}

void SetScriptCollector(lua_State* interpreter, const char* typeName, lua_CFunction collector)
{
    // tolua++ keeps a separate metatable for the const form of a type, so a collector set on only
    // one would miss boxes of the other.
    for (const std::string& name : { std::string(typeName), "const " + std::string(typeName) }) {
        luaL_getmetatable(interpreter, name.c_str());
        if (lua_istable(interpreter, -1)) {
            lua_pushstring(interpreter, ".collector");
            lua_pushcfunction(interpreter, collector);
            lua_rawset(interpreter, -3);
        }
        lua_pop(interpreter, 1);
    }
}

int KeepBorrowedObject(lua_State*)
{
    // Having a collector that does nothing is the point: it takes the place of tolua++'s default,
    // which would call free() on the pointer.
    return 0;
}

void NoteScriptCreated(lua_State* interpreter, const void* object)
{
    PushCreatedTable(interpreter, true);
    // The address is the key, so noting the same object twice leaves one entry.
    lua_pushlightuserdata(interpreter, const_cast<void*>(object));
    lua_pushboolean(interpreter, 1);
    lua_rawset(interpreter, -3);
    lua_pop(interpreter, 1);
}

bool IsScriptCreated(lua_State* interpreter, const void* object)
{
    // Asking does not create the table: if nothing was ever noted, the answer is false and the
    // stack is untouched.
    if (!object || !PushCreatedTable(interpreter, false))
        return false;
    lua_pushlightuserdata(interpreter, const_cast<void*>(object));
    lua_rawget(interpreter, -2);
    // An address that was never noted reads as nil, which counts as false.
    const bool created = lua_toboolean(interpreter, -1) != 0;
    lua_pop(interpreter, 2);
    return created;
}

void ForgetScriptCreated(lua_State* interpreter, const void* object)
{
    if (!PushCreatedTable(interpreter, false))
        return;
    lua_pushlightuserdata(interpreter, const_cast<void*>(object));
    // Storing nil removes the key, and does no harm if it was not there.
    lua_pushnil(interpreter);
    lua_rawset(interpreter, -3);
    lua_pop(interpreter, 1);
}

bool HasNoOwner(const KavoLayer* layer)
{
    // Both must be absent: a layer without a parent that still belongs to a document counts as
    // owned.
    return !layer->Parent() && !layer->Document();
}

bool ReportInUse(const KavoLayer* layer)
{
    if (HasNoOwner(layer))
        return false;
    // This prints a message and raises no Lua error, so the script goes on. The caller must take
    // true as a refusal and leave the layer alone.
    PrintScriptError("KavoLayer:delete - layer in use");
    return true;
}

void RetireMemberBoxes(lua_State* interpreter, const KavoRenderStyle* style)
{
    // The three styles are members with their own addresses and type names, so retiring the render
    // style's box does not reach them. Only this interpreter's boxes are handled.
    RetireBoxesIn(interpreter, &style->fFillStyle, "KavoFillRenderStyle");
    RetireBoxesIn(interpreter, &style->fLineStyle, "KavoLineRenderStyle");
    RetireBoxesIn(interpreter, &style->fLayerStyle, "KavoLayerRenderStyle");
}

void RetireMemberBoxes(lua_State* interpreter, const KavoLayerChannel* channel)
{
    RetireBoxesIn(interpreter, &channel->name, "QV_String");
}

void RefuseScriptDelete(lua_State* interpreter)
{
    // luaL_error does not return, so nothing after a call to this function runs.
    luaL_error(interpreter, "object belongs to the program in function 'delete'");
}
