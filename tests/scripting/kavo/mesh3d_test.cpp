// 3D models as scripts see them: the mesh of a 3D layer with its faces and materials, built
// and edited by the case script (mesh3d_cases.lua).
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"

#include <tolua++.h>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<Mesh3DLayer>>* gLayers = nullptr;

using kavotest::Argument;

// NewMesh3D(): the mesh of a new 3D layer of the host's.
int NewMesh3D(lua_State* interpreter)
{
    gLayers->push_back(std::make_unique<Mesh3DLayer>());
    tolua_pushusertype(interpreter, &gLayers->back()->fMesh, "K_Mesh3D");
    return 1;
}

// PathText(path[, text]): the text of a QV_Path, set to text first when given; scripts have
// no members of the path itself.
int PathText(lua_State* interpreter)
{
    auto* path = Argument<QV_Path>(interpreter, 1, "QV_Path");
    if (lua_gettop(interpreter) >= 2)
        *path = luaL_checkstring(interpreter, 2);
    lua_pushstring(interpreter, path->Buffer());
    return 1;
}

// TextureCorners(face[, t1, t2, t3, t4]): the face's texture-point indices, which scripts do
// not see, set first when given.
int TextureCorners(lua_State* interpreter)
{
    auto* face = Argument<K_Face3D>(interpreter, 1, "K_Face3D");
    if (lua_gettop(interpreter) >= 5) {
        for (int32_t k = 0; k < 4; ++k)
            face->SetTextureIndex(k, static_cast<int32_t>(luaL_checkinteger(interpreter, 2 + k)));
    }
    for (int32_t k = 0; k < 4; ++k)
        lua_pushinteger(interpreter, face->TextureIndex(k));
    return 4;
}

// EdgeCount(mesh): the length of the edge list, which scripts do not see.
int EdgeCount(lua_State* interpreter)
{
    lua_pushinteger(interpreter, Argument<K_Mesh3D>(interpreter, 1, "K_Mesh3D")->CountEdges());
    return 1;
}

class KavoMesh3DTest : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        gLayers = &fLayers;
    }
    void TearDown() override
    {
        Run("collectgarbage('collect')");
        fLayers.clear();
        gLayers = nullptr;
        KavoScriptTest::TearDown();
    }

    std::vector<std::unique_ptr<Mesh3DLayer>> fLayers;
};

TEST_F(KavoMesh3DTest, ScriptsBuildAndEditA3DLayersModelWithItsFacesAndMaterials)
{
    kavotest::RunKavoCases(*fState, "mesh3d_cases.lua",
                           {{"NewMesh3D", NewMesh3D},
                            {"PathText", PathText},
                            {"TextureCorners", TextureCorners},
                            {"EdgeCount", EdgeCount}});
}

} // namespace
