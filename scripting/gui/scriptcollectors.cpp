// The stand-in collectors of the framework's value types.
#include "scripting/gui/scriptcollectors.h"

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"

namespace {

// For values that own something their destructor frees.
template <class T>
int DeleteScriptValueObject(lua_State* interpreter)
{
    // T must be the very class the script object was made as, because the delete runs T's
    // destructor and nothing here checks the type. A null pointer needs no test, since delete
    // ignores it.
    delete static_cast<T*>(tolua_tousertype(interpreter, 1, nullptr));
    return 0;
}

} // namespace

void SetMissingValueCollectors(lua_State* interpreter)
{
    // SetMissingCollector skips a name without a metatable, so these calls take effect only for
    // types already registered in this interpreter. A collector that is already there stays, so a
    // repeated call changes nothing.
    SetMissingCollector(interpreter, "rgb_color", FreeScriptRecord<rgb_color>);
    SetMissingCollector(interpreter, "QV_Point", FreeScriptRecord<QV_Point>);
    SetMissingCollector(interpreter, "QV_Rect", FreeScriptRecord<QV_Rect>);
    SetMissingCollector(interpreter, "QV_Vector2", FreeScriptRecord<QV_Vector2>);
    SetMissingCollector(interpreter, "QV_Vector3", FreeScriptRecord<QV_Vector3>);
    SetMissingCollector(interpreter, "QV_Matrix", FreeScriptRecord<QV_Matrix>);
    // FreeScriptRecord would not compile for a type whose destructor does work, so these two go
    // through delete.
    SetMissingCollector(interpreter, "QV_ColorVector", DeleteScriptValueObject<QV_ColorVector>);
    SetMissingCollector(interpreter, "QV_String", DeleteScriptValueObject<QV_String>);
}
