// Damaged vector layer blocks: every cut, hostile word and random edit ends the read cleanly, and
// what reads is used the way the program would next (frame, flatness, channels, bodies, outlines).
#include "lib_kavo/layers/vector/meshlayer.h"

#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Puts a layer just read from a damaged block through the calls a loaded document would make. The
// layer belongs to the caller and outlives this function, so everything local that it is tied to,
// the group and the physics world, has to be let go again before returning.
void UseLayer(MeshLayer& layer)
{
    GroupLayer group;
    group.fEnablePhysics.SetValue(0, true);
    group.AddLayer(&layer);
    // The last frame lies far beyond the source layer's latest key, at frame 6, so lookups past
    // the end of the keys are covered too.
    for (int32_t frame : {0, 5, 50000})
        layer.SetCurFrame(frame);
    layer.IsFlat();
    KavoLayerChannel info;
    for (int32_t id = 0; id < layer.NumChannels(); ++id) {
        layer.GetChannelInfo(id, info);
        // The count comes from damaged data: the cap of 64 keeps a huge value from stalling the
        // test, and a negative one gives no passes.
        for (int32_t sub = 0; sub < std::min(info.subChannelCount, 64); ++sub)
            layer.Channel(id, sub, nullptr);
    }
    Platform::PhysicsWorld world({0.0f, -10.0f}, true);
    int32_t groupCounter = 17;
    int32_t boneGroup = 0;
    layer.CreatePhysicsBodies(5, &world, groupCounter, boneGroup);
    for (int32_t i = 0; i < layer.fMesh.GetNumShapes(); ++i) {
        layer.IsOutlineClosed(layer.fMesh.GetShape(i));
        layer.ShapeHasBoneBoundPoint(layer.fMesh.GetShape(i));
    }
    // The text is thrown away; what matters is that a layer with odd contents can still be
    // written.
    test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
    // Done while the world still exists, since the bodies were created in it.
    layer.ResetPhysics();
    group.RemoveLayer(&layer);
    layer.SetParent(nullptr);
}

} // namespace

TEST(HostileMeshLayerBlocks, CorruptedBlocksEndCleanly)
{
    MeshLayer source;
    source.fNoisyLines = true;
    source.f3DMode = VECTOR3D_EXTRUDE;
    source.fFillTexture = "/textures/paper.png";
    K_Mesh& mesh = source.fMesh;
    test::ShapeOver(mesh, test::Square(mesh, 0, 0, 1), true);
    K_Curve* wave = test::MakeCurve(mesh, {{2, 0}, {3, 1}, {4, 0}, {3, -1}}, true);
    test::ShapeOver(mesh, wave, true, {3, 1, 0, 2});
    test::ShapeOver(mesh, test::MakeCurve(mesh, {{0, 3}, {1, 4}, {2, 3}}, false), false);
    // A key away from frame 0 puts animated point data into the block, so the corruptions reach
    // that too.
    mesh.GetPoint(2)->fAnimPos.SetValue(6, QV_Vector2(1.5f, 1.5f));
    const std::string block = test::WrittenText([&source](QV_IoStream& stream) { source.Save(stream); });

    test::HostileReader<MeshLayer> reader = {[] { return std::make_unique<MeshLayer>(); },
                                             [](MeshLayer& layer, QV_IoStream& stream) { return layer.Load(stream); },
                                             UseLayer, true};
    test::ExpectEveryCorruptionReadsCleanly(reader, block, test::Corruptions(block, 2501, 600, 120, 120));
}
