// The document model's objects in scripts: which of them a collector or delete may free, and
// the boxes retired when the program destroys an object a script still holds.
#pragma once

#include <tolua++.h>

#include "lib_kavo/forward.h"
#include "scripting/forward.h"
#include "scripting/modules/scriptvaluerelease.h"

// Installed as the document model's KavoObjectDestroyedHook when KAVO opens: the boxes of the
// object in every interpreter are retired, so later use raises "object no longer exists".
void RetireKavoObject(const void* object, const char* family);

// Installed as the document model's KavoObjectAdoptedHook: a document or group took the object
// over, so what a script made of it is its owner's now and no collector or delete frees it.
void ForgetKavoCreated(const void* object, const char* family);

// The collector of the classes whose objects scripts only borrow. tolua++ frees an owned
// object with free() when its class has no collector, and tolua.takeownership marks any box
// owned; this frees nothing.
int KeepBorrowedObject(lua_State* interpreter);

// Sets the collector of the class and of its "const " form.
void SetScriptCollector(lua_State* interpreter, const char* typeName, lua_CFunction collector);

// The constructors of the creatable classes note what they made. Only a noted object is freed
// by its class's collector or by delete; an object the program destroys is forgotten.
void NoteScriptCreated(lua_State* interpreter, const void* object);
bool IsScriptCreated(lua_State* interpreter, const void* object);
void ForgetScriptCreated(lua_State* interpreter, const void* object);

// False while an owner would delete the object itself: a layer in a document or a group.
inline bool HasNoOwner(const void*)
{
    return true;
}
bool HasNoOwner(const KavoLayer* layer);

// A layer that a document or group holds is never deleted by a script: delete prints
// "KavoLayer:delete - layer in use" and leaves it. Nothing for other objects.
inline bool ReportInUse(const void*)
{
    return false;
}
bool ReportInUse(const KavoLayer* layer);

// The boxes of the members that a record's fields lent (its codes, its name) are retired with
// it, so a script that kept one gets "object no longer exists". Nothing for other objects.
inline void RetireMemberBoxes(lua_State*, const void*) {}
void RetireMemberBoxes(lua_State* interpreter, const KavoRenderStyle* style);
void RetireMemberBoxes(lua_State* interpreter, const KavoLayerChannel* channel);

// The collector of a creatable class: deletes a collected object that a script made and no
// owner took since, nothing else. Nothing for a box holding null.
template <class T>
int CollectScriptCreated(lua_State* interpreter)
{
    T* object = static_cast<T*>(tolua_tousertype(interpreter, 1, nullptr));
    if (!object || !IsScriptCreated(interpreter, object) || !HasNoOwner(object))
        return 0;
    ForgetScriptCreated(interpreter, object);
    RetireMemberBoxes(interpreter, object);
    delete object;
    return 0;
}

// delete of a creatable class; self is the value boxed at index 1. Refuses, with an error,
// an object that no script made or that an owner took.
void RefuseScriptDelete(lua_State* interpreter);
template <class T>
void DeleteScriptCreated(T* self, lua_State* interpreter)
{
    if (ReportInUse(self))
        return;
    if (!IsScriptCreated(interpreter, self) || !HasNoOwner(self))
        RefuseScriptDelete(interpreter);
    ForgetScriptCreated(interpreter, self);
    ReleaseScriptValue(interpreter, 1);
    RetireMemberBoxes(interpreter, self);
    delete self;
}

// new, new_local, the call of the class table and delete of a creatable class, put into its
// class table with the checks and texts of generated constructors: argument 1 the class table
// (new) or the object (delete), nothing after it. new gives an object the script must delete;
// new_local and the call mark it owned, so the collector of the class deletes it.
void BindScriptCreation(lua_State* interpreter, const char* typeName, void* (*create)(),
    void (*destroy)(void* object, lua_State* interpreter));

template <class T>
void BindScriptCreation(lua_State* interpreter, const char* typeName)
{
    BindScriptCreation(
        interpreter, typeName, []() -> void* { return new T(); },
        [](void* object, lua_State* state) { DeleteScriptCreated(static_cast<T*>(object), state); });
}
