/*
 * Checks facts about the preview engine's classes that calling code can lean on: which types can
 * be copied, which derive from which, the number behind each listed flag, and the state of freshly
 * built objects. The static assertions run in the compiler, so a broken copy or inheritance rule
 * stops the build before a test can run. At run time one table compares constants with literals,
 * and the tests after it call setters that share a flag word to see that neighbouring bits
 * survive. The tests build their own objects on the stack and pass no state to one another, so
 * their order doesn't matter.
 */
#include "vantor/filterednoise.h"
#include "vantor/vtbbox.h"
#include "vantor/vtcamera.h"
#include "vantor/vtedge.h"
#include "vantor/vtedgelist.h"
#include "vantor/vtengine.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtmaterialcolor4.h"
#include "vantor/vtframebits.h"
#include "vantor/vtlight.h"
#include "vantor/vtobject.h"
#include "vantor/vtpythoncommand.h"
#include "vantor/vtscene.h"
#include "vantor/vtselectionset.h"
#include "vantor/vtsetiterator.h"
#include "vantor/vttangentthread.h"
#include "vantor/vttext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// Materials copy deeply; edges and edge lists copy their crease records.
static_assert(std::is_base_of<BDependentProvider, VTMaterial>::value, "a material is a dependent");
// The trait looks only at whether a copy constructor can be called. It can't see how deep the copy
// goes, so a constructor that copied pointers alone would still pass here; depth has to be tested
// at run time, as the edge list tests do for crease records.
static_assert(std::is_copy_constructible<VTMaterial>::value, "materials copy deeply");
static_assert(std::is_copy_constructible<VTMaterialColor4>::value, "colours are values");
static_assert(std::is_copy_assignable<VTEdge>::value, "edges copy");
static_assert(std::is_copy_assignable<VTEdgeList>::value, "edge lists copy");
static_assert(std::is_copy_assignable<VTBBox>::value, "boxes copy");
static_assert(std::is_copy_assignable<VTSelectionSet>::value, "selection sets copy");
// An iterator that gained a reference or const member would lose its implicit assignment operator
// and fail here.
static_assert(std::is_copy_assignable<VTSetIterator>::value, "iterators copy");
static_assert(std::is_copy_assignable<VTLight>::value, "lights copy");
static_assert(std::is_copy_assignable<VTPythonCommand>::value, "command records copy");
// Deleting a derived light through a VTLight pointer is undefined behaviour unless the destructor
// is virtual. Dropping the keyword would still compile elsewhere, so the rule is held here.
static_assert(std::has_virtual_destructor<VTLight>::value, "the scene deletes the host's lights");

// Objects and cameras would share their geometries, frame bits their bitmap.
static_assert(std::is_base_of<VTObject, VTCamera>::value, "a camera is an object");
// A camera deleted through a VTObject pointer must run the camera's destructor first. This depends
// on the base class's destructor being virtual, not on anything declared in VTCamera.
static_assert(std::has_virtual_destructor<VTObject>::value, "the scene deletes cameras as objects");
// The negated checks fail as soon as a copy constructor becomes callable, including one the
// compiler generates by itself. A member-by-member copy would leave two objects holding the same
// pointers.
static_assert(!std::is_copy_constructible<VTObject>::value, "objects do not copy");
static_assert(!std::is_copy_constructible<VTCamera>::value, "cameras do not copy");
// Only assignment is ruled out for frame bits here; the check says nothing about copy
// construction.
static_assert(!std::is_copy_assignable<VTFrameBits>::value, "frame bits do not copy");
static_assert(!std::is_copy_constructible<FilteredNoise>::value, "noise lattices do not copy");
static_assert(std::is_base_of<BThread, VTTangentThread>::value, "the tangent worker is a thread");
// Needs a complete type, so it mainly proves that the header still defines VTText as a class and
// not as an alias for something else.
static_assert(std::is_class<VTText>::value, "the host calls VTText");

// One constant to check. Both numbers are uint32_t so that enumerators of unrelated types fit into
// one table.
struct FlagCase {
    // Printed when the comparison fails; without it the message would show two numbers and not say
    // which constant moved.
    const char* name;
    uint32_t value;
    // Written out as a literal and not derived from the header, so a renumbering there can't
    // change both sides at once.
    uint32_t expected;
};

// The entries written in hex are single bits and can be combined within their class, but the same
// bit means something else in another: 0x10 is kBackCull for a material, kPickObject for a scene
// and kSmoothEdge for an edge. The light and noise kinds are consecutive numbers from 0 and must
// be compared, never combined: kSpotLight | kPointLight is 1 | 2 = 3, which is kImageLight. A new
// flag needs a row here to be covered.
const FlagCase kFlags[] = {
    {"VTMaterial::kSmooth", VTMaterial::kSmooth, 0x1},
    {"VTMaterial::kSilhouette", VTMaterial::kSilhouette, 0x2},
    {"VTMaterial::kDrawPolys", VTMaterial::kDrawPolys, 0x4},
    {"VTMaterial::kDrawWires", VTMaterial::kDrawWires, 0x8},
    {"VTMaterial::kBackCull", VTMaterial::kBackCull, 0x10},
    {"VTMaterial::kLightLines", VTMaterial::kLightLines, 0x20},
    {"VTMaterial::kTexture", VTMaterial::kTexture, 0x40},
    {"VTMaterial::kToon", VTMaterial::kToon, 0x80},
    {"VTMaterial::kOutline", VTMaterial::kOutline, 0x100},
    {"VTMaterial::kPick", VTMaterial::kPick, 0x200},
    {"VTMaterial::kHairMaterial", VTMaterial::kHairMaterial, 0x400},
    {"VTMaterial::kNonBodyPart", VTMaterial::kNonBodyPart, 0x800},
    {"VTMaterial::kKsIgnoreTexture", VTMaterial::kKsIgnoreTexture, 0x1000},
    {"VTMaterial::kReflectMultLights", VTMaterial::kReflectMultLights, 0x2000},
    {"VTMaterial::kReflectMultKD", VTMaterial::kReflectMultKD, 0x4000},
    {"VTMaterial::kSetFromScript", VTMaterial::kSetFromScript, 0x8000},
    {"VTMaterial::kAnimateable", VTMaterial::kAnimateable, 0x10000},
    {"VTMaterial::kInCurrentSelection", VTMaterial::kInCurrentSelection, 0x20000},
    {"VTMaterial::kInheritStyleFromObject", VTMaterial::kInheritStyleFromObject, 0x40000},
    {"VTMaterial::kInheritStyleFromObjectParent", VTMaterial::kInheritStyleFromObjectParent, 0x80000},
    {"VTMaterial::kInheritStyleFromScene", VTMaterial::kInheritStyleFromScene, 0x100000},
    {"VTMaterial::kForceOpaque", VTMaterial::kForceOpaque, 0x200000},
    {"VTMaterial::kLineColorFromObject", VTMaterial::kLineColorFromObject, 0x400000},
    {"VTMaterial::kBlackLines", VTMaterial::kBlackLines, 0x800000},
    {"VTMaterial::kDepthOnly", VTMaterial::kDepthOnly, 0x1000000},
    {"VTMaterial::kNormalsOnly", VTMaterial::kNormalsOnly, 0x2000000},
    {"VTMaterial::kVertexColorsOnly", VTMaterial::kVertexColorsOnly, 0x4000000},
    {"VTScene::kChanged", VTScene::kChanged, 0x1},
    {"VTScene::kPickPolys", VTScene::kPickPolys, 0x2},
    {"VTScene::kPickEdges", VTScene::kPickEdges, 0x4},
    {"VTScene::kPickVerts", VTScene::kPickVerts, 0x8},
    {"VTScene::kPickObject", VTScene::kPickObject, 0x10},
    {"VTScene::kPickAxes", VTScene::kPickAxes, 0x20},
    {"VTScene::kPickShadows", VTScene::kPickShadows, 0x40},
    {"VTScene::kControlMeshVisible", VTScene::kControlMeshVisible, 0x80},
    {"VTScene::kSurfaceVisible", VTScene::kSurfaceVisible, 0x100},
    {"VTScene::kDrawDropShadows", VTScene::kDrawDropShadows, 0x200},
    {"VTScene::kDepthCueOn", VTScene::kDepthCueOn, 0x400},
    {"VTScene::kCameraTrackingOn", VTScene::kCameraTrackingOn, 0x800},
    {"VTScene::kNeedsShadowRedraw", VTScene::kNeedsShadowRedraw, 0x1000},
    {"VTScene::kPickZObjects", VTScene::kPickZObjects, 0x2000},
    {"VTLight::kChanged", VTLight::kChanged, 0x1},
    {"VTLight::kOn", VTLight::kOn, 0x2},
    {"VTLight::kHWShadow", VTLight::kHWShadow, 0x4},
    {"VTLight::kHWShadowDirty", VTLight::kHWShadowDirty, 0x8},
    {"VTLight::kTypeChanged", VTLight::kTypeChanged, 0x10},
    {"kInfiniteLight", kInfiniteLight, 0},
    {"kSpotLight", kSpotLight, 1},
    {"kPointLight", kPointLight, 2},
    {"kImageLight", kImageLight, 3},
    {"FilteredNoise::kSignedNoise", FilteredNoise::kSignedNoise, 0},
    {"FilteredNoise::kAbsoluteNoise", FilteredNoise::kAbsoluteNoise, 1},
    {"FilteredNoise::kRidgedNoise", FilteredNoise::kRidgedNoise, 2},
    {"FilteredNoise::kRawLattice", FilteredNoise::kRawLattice, 3},
    {"FilteredNoise::kRadialGradient", FilteredNoise::kRadialGradient, 4},
    {"VTObject::kChanged", VTObject::kChanged, 0x1},
    {"VTObject::kVisible", VTObject::kVisible, 0x2},
    {"VTObject::kSilhouetteDirty", VTObject::kSilhouetteDirty, 0x4},
    {"VTObject::kCastsShadow", VTObject::kCastsShadow, 0x8},
    {"VTObject::kTypeCurve", VTObject::kTypeCurve, 0x10},
    {"VTObject::kIgnoreZBufferEdges", VTObject::kIgnoreZBufferEdges, 0x20},
    {"VTObject::kTypeHair", VTObject::kTypeHair, 0x40},
    {"VTObject::kWorldvertsExternalSet", VTObject::kWorldvertsExternalSet, 0x80},
    {"VTObject::kTypeCamera", VTObject::kTypeCamera, 0x100},
    {"VTObject::kTypeLight", VTObject::kTypeLight, 0x200},
    {"VTEdge::kOpenEdge", VTEdge::kOpenEdge, 0x1},
    {"VTEdge::kBoundaryEdge", VTEdge::kBoundaryEdge, 0x2},
    {"VTEdge::kCreaseEdge", VTEdge::kCreaseEdge, 0x4},
    {"VTEdge::kWeldedEdge", VTEdge::kWeldedEdge, 0x8},
    {"VTEdge::kSmoothEdge", VTEdge::kSmoothEdge, 0x10},
    {"VTEdge::kEdgeOrderedProperly", VTEdge::kEdgeOrderedProperly, 0x20},
    {"VTEdge::kP1V1Classified", VTEdge::kP1V1Classified, 0x40},
    {"VTEdge::kP1V2Classified", VTEdge::kP1V2Classified, 0x80},
    {"VTEdge::kP2V1Classified", VTEdge::kP2V1Classified, 0x100},
    {"VTEdge::kP2V2Classified", VTEdge::kP2V2Classified, 0x200},
    {"VTEdge::kClosingEdgeP1", VTEdge::kClosingEdgeP1, 0x400},
    {"VTEdge::kClosingEdgeP2", VTEdge::kClosingEdgeP2, 0x800},
    {"VTEdge::kStartingEdgeP1", VTEdge::kStartingEdgeP1, 0x1000},
    {"VTEdge::kStartingEdgeP2", VTEdge::kStartingEdgeP2, 0x2000},
    {"VTEdge::kFacingForward", VTEdge::kFacingForward, 0x4000},
    {"VTEdge::kEdgeWalkDone", VTEdge::kEdgeWalkDone, 0x8000},
    {"VTEdge::kMtlBoundaryEdge", VTEdge::kMtlBoundaryEdge, 0x10000},
    {"VTEdge::kAppFlagged", VTEdge::kAppFlagged, 0x20000},
};

TEST(VTClassesTest, FlagConstantsHaveTheirBits)
{
    // EXPECT and not ASSERT, so that one run reports every constant that has moved.
    for (const FlagCase& c : kFlags)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(VTClassesTest, EdgeSettersTouchOnlyTheirOwnBit)
{
    VTEdge edge;
    // A new edge starts with no bit set, and -1 stands for "none" in its indices because 0 is a
    // valid polygon or edge number.
    EXPECT_EQ(edge.Flags(), 0u);
    EXPECT_EQ(edge.PolyIndex1(), -1);
    EXPECT_EQ(edge.OwnIndex(), -1);
    edge.SetCreaseEdge(true);
    edge.SetAppFlagged(true);
    edge.SetSmoothEdge(true);
    edge.SetCreaseEdge(false);
    // The smooth bit 0x10 and the application bit 0x20000 remain, while the crease bit 0x4 was set
    // and cleared again. A setter that wrote the whole word instead of its own bit would have lost
    // one of the other two.
    EXPECT_EQ(edge.Flags(), 0x20010u);
    EXPECT_TRUE(edge.IsAppFlagged());
    EXPECT_FALSE(edge.IsCreaseEdge());
}

TEST(VTClassesTest, SceneSettersTouchOnlyTheirOwnBit)
{
    VTScene scene;
    // Read from the object and not assumed, because a new scene already has some bits on, the
    // visible surface among them.
    const uint32_t initial = scene.Flags();
    scene.SetPickZObjects(true);
    scene.SetPickObject(false);
    // One bit goes on and one goes off, the rest stay. Starting from 0x190, for example, the
    // result would be 0x2180.
    EXPECT_EQ(scene.Flags(), (initial | 0x2000u) & ~0x10u);
    EXPECT_TRUE(scene.PickZObjects());
    EXPECT_FALSE(scene.PickObject());
    // Neither setter above concerns this bit, so it shows both that it is on by default and that
    // it was left alone.
    EXPECT_TRUE(scene.SurfaceVisible());
}

TEST(VTClassesTest, NewLightAndItsCopy)
{
    VTLight light;
    EXPECT_TRUE(light.IsInfinite());
    EXPECT_EQ(light.ShadowMapSize(), 512);
    EXPECT_TRUE(light.IncludeOGL());
    EXPECT_EQ(light.ShadowStrength(), 1.0f);
    EXPECT_EQ(light.LightColor().Brightness(), 1.0f);
    // Row 3 holds the translation, with 1 in its last column; a transform left all zero would fail
    // here.
    EXPECT_EQ(light.GetTransform()[3][3], 1.0f);
    EXPECT_EQ(light.GetTransform()[3][0], 0.0f);
    light.SetInternalName("Key");
    light.SetHWShadow(true);
    // Copied after the name and the shadow flag were changed, so that a copy that merely took on
    // the constructor's defaults would be noticed.
    VTLight copy(light);
    EXPECT_STREQ(copy.InternalName().c_str(), "Key");
    // Compared with the original and not with a literal, so the check holds whatever bits a new
    // light starts with.
    EXPECT_EQ(copy.Flags(), light.Flags());
}

TEST(VTClassesTest, EngineHasNoScriptEngine)
{
    VTEngine engine;
    EXPECT_EQ(engine.PythonEngine(), nullptr);
    // The 0 returned here doesn't mean that commands can run: looking one up on the next line
    // still gives -1, and the engine pointer is null.
    EXPECT_EQ(engine.InitPython(true), 0);
    EXPECT_EQ(engine.FindAndRunPythonCmd(3), -1);
    // The record keeps its number and name without needing an engine; one built without arguments
    // has number 0.
    VTPythonCommand command(7, "Bevel");
    EXPECT_EQ(command.Id(), 7);
    EXPECT_STREQ(command.Name().c_str(), "Bevel");
    EXPECT_EQ(VTPythonCommand().Id(), 0);
}

} // namespace
