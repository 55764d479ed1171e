// Skeletons as scripts see them: the skeleton of a bone layer, built, queried, posed and cut
// down by the case script (skeleton_cases.lua).
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"

#include <tolua++.h>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<BoneLayer>>* gLayers = nullptr;

// NewSkeleton(): the empty skeleton of a new bone layer of the host's.
int NewSkeleton(lua_State* interpreter)
{
    gLayers->push_back(std::make_unique<BoneLayer>());
    tolua_pushusertype(interpreter, gLayers->back()->Skeleton(), "K_Skeleton");
    return 1;
}

class KavoSkeletonTest : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        KavoGlobals::AutoNaming = false;
        gLayers = &fLayers;
    }
    void TearDown() override
    {
        Run("collectgarbage('collect')");
        fLayers.clear();
        gLayers = nullptr;
        KavoGlobals::AutoNaming = false;
        KavoScriptTest::TearDown();
    }

    std::vector<std::unique_ptr<BoneLayer>> fLayers;
};

TEST_F(KavoSkeletonTest, ScriptsQueryEditAndPoseABoneLayersSkeleton)
{
    kavotest::RunKavoCases(*fState, "skeleton_cases.lua", {{"NewSkeleton", NewSkeleton}});
}

} // namespace
