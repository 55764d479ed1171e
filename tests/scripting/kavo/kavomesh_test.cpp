// Meshes and bones as scripts see them: scripts build their meshes through K_Mesh's own members
// and edit bones through their fields (kavomesh_cases.lua).
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"

#include <tolua++.h>

#include <memory>
#include <vector>

namespace {

struct Host {
    std::vector<std::unique_ptr<K_Mesh>> meshes;
    std::vector<std::unique_ptr<K_Bone>> bones;
};
Host* gHost = nullptr;

K_Mesh* MeshArgument(lua_State* interpreter)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, 1, "K_Mesh", 0, &error))
        luaL_error(interpreter, "argument 1 is no mesh");
    return static_cast<K_Mesh*>(tolua_tousertype(interpreter, 1, nullptr));
}

// NewMesh(): an empty mesh of the host's.
int NewMesh(lua_State* interpreter)
{
    gHost->meshes.push_back(std::make_unique<K_Mesh>());
    tolua_pushusertype(interpreter, gHost->meshes.back().get(), "K_Mesh");
    return 1;
}

// NewBone(): a bone of the host's, made at frame 0.
int NewBone(lua_State* interpreter)
{
    gHost->bones.push_back(std::make_unique<K_Bone>(0));
    tolua_pushusertype(interpreter, gHost->bones.back().get(), "K_Bone");
    return 1;
}

// AddShape(mesh, curveID): an outlined shape over every segment of the curve, on top.
int AddShape(lua_State* interpreter)
{
    K_Mesh* mesh = MeshArgument(interpreter);
    const auto curveID = static_cast<int32_t>(luaL_checkinteger(interpreter, 2));
    K_Curve* curve = mesh->GetCurve(curveID);
    if (!curve)
        return luaL_error(interpreter, "no curve %d", curveID);
    auto* shape = new K_Shape;
    for (int32_t segment = 0; segment < curve->GetNumSegments(); ++segment)
        shape->AppendEdge(curveID, segment, 0);
    shape->fHasFill = false;
    shape->fHasOutline = true;
    mesh->AddShape(shape);
    tolua_pushusertype(interpreter, shape, "K_Shape");
    return 1;
}

// Join(mesh, curveID, pointID): appends an existing point to the end of the curve, so that two
// curves share it.
int Join(lua_State* interpreter)
{
    K_Mesh* mesh = MeshArgument(interpreter);
    K_Curve* curve = mesh->GetCurve(static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
    K_Point* point = mesh->GetPoint(static_cast<int32_t>(luaL_checkinteger(interpreter, 3)));
    if (!curve || !point)
        return luaL_error(interpreter, "no such curve or point");
    curve->AddPoint(point, curve->GetNumPoints(), 0);
    return 0;
}

class KavoMeshTest : public kavotest::KavoScriptTest {};

TEST_F(KavoMeshTest, ScriptsBuildAndEditMeshesAndSetBoneFields)
{
    Host host;
    gHost = &host;
    kavotest::RunKavoCases(*fState, "kavomesh_cases.lua",
                           {{"NewMesh", NewMesh}, {"NewBone", NewBone}, {"AddShape", AddShape}, {"Join", Join}});
    Run("collectgarbage('collect')");
    KavoGlobals::NewShapeProperties = nullptr;
    host.meshes.clear();
    host.bones.clear();
    gHost = nullptr;
}

} // namespace
