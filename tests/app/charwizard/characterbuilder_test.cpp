// Whole characters built into documents: views, their children, patches, part documents,
// styles and where the character is inserted.
#include "app/charwizard/characterbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/charwizard/characteroutline.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/charactershapes.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Builds whole characters into documents and checks the layer tree that comes out: the views and
// their switch, the order of limbs and patches, the placing of hands and face parts, the styles
// and the insertion point. Layers are turned into short texts, so a whole view compares as one
// list of strings. Part documents are made here from marker-coloured squares and passed through
// the document writer and reader, and the builder must replace the markers with the character's
// own colours. The last tests compare saved documents as text, which needs the random numbers
// seeded before the build.
const rgb_color kSkinMarker = {255, 255, 0, 255};
const rgb_color kHairMarker = {0, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// A square of marker-coloured shape and black line, its points one pixel wide.
MeshLayer* MarkedLayer(const char* name, const rgb_color& fill)
{
    auto* layer = new MeshLayer();
    layer->SetName(name);
    // A throwaway record that only carries the colours and the line width MakeCharacterShape
    // reads; it has nothing to do with the character a test builds.
    CharacterParams painter;
    painter.SkinColor = fill;
    painter.LineColor = kBlack;
    // A width the style tests can recognise: it must still be 0.01 after a restyle that keeps line
    // widths.
    painter.fLineWidth = 0.01f;
    K_Mesh& mesh = layer->Mesh();
    CharacterOutline outline(mesh);
    for (QV_Vector2 p : {QV_Vector2(0, 0), QV_Vector2(0.1f, 0), QV_Vector2(0.1f, 0.1f), QV_Vector2(0, 0.1f)})
        outline.Add(p);
    outline.Close();
    MakeCharacterShape(painter, true, mesh, &fill);
    // Gives each point a width of its own, so a test can tell whether restyling put it back to -1,
    // drew a new one or left the 1.0.
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        mesh.GetPoint(i)->fWidth.SetValue(0, 1.0f);
    return layer;
}

// A part document with vector layers of those names, written by the document writer and read
// back, as the dialog reads one from its file.
std::unique_ptr<KavoDoc> PartDocument(std::vector<std::pair<const char*, rgb_color>> layers)
{
    // The layers go through a save and a load, so the builder gets a document in the state the
    // reader leaves it in, not one put together in memory.
    KavoDoc made;
    for (const auto& entry : layers)
        made.AddLayer(MarkedLayer(entry.first, entry.second));
    QV_MemStream stream;
    stream.Open(0);
    made.WriteDocument(stream, nullptr);
    stream.Rewind();
    auto document = std::make_unique<KavoDoc>();
    // EXPECT_TRUE and not ASSERT_TRUE, because the fatal form can't be used in a function that
    // returns a value. After a failed read the test is marked as failed but still gets the
    // document.
    EXPECT_TRUE(document->ReadDocument(stream));
    return document;
}

// A layer as the children lists name it: patches as "patch <bone> > <target>", groups with
// their children in braces.
std::string Describe(KavoLayer& layer, BoneLayer& owner)
{
    // A patch is named by the bone it hangs on, looked up in the view's skeleton, and by the layer
    // it covers, as in "patch Torso > Pelvis". A missing bone reads "?" and a missing target
    // "none", so a broken patch shows up in the list comparison instead of crashing.
    if (layer.LayerType() == LT_PATCH) {
        auto& patch = static_cast<PatchLayer&>(layer);
        const K_Bone* bone = owner.Skeleton()->GetBone(patch.LayerParentBone());
        const KavoLayer* target = patch.Target();
        return std::string("patch ") + (bone ? bone->Name().Buffer() : "?") + " > " +
               (target ? target->Name() : "none");
    }
    std::string text = layer.Name();
    // Only plain groups are opened up. A switch such as a generic hand is listed by its name
    // alone, so the lists don't change with what the switch holds.
    if (layer.LayerType() == LT_GROUP) {
        auto& group = static_cast<GroupLayer&>(layer);
        text += " {";
        for (int32_t i = 0; i < group.CountLayers(); ++i)
            text += (i ? ", " : "") + Describe(*group.Layer(i), owner);
        text += "}";
    }
    return text;
}

// Rewinds first, so it returns the whole stream wherever the last write or read left it, and
// leaves the position at the end.
std::string TextOf(QV_MemStream& stream)
{
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

std::vector<std::string> Children(BoneLayer& owner)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < owner.CountLayers(); ++i)
        names.push_back(Describe(*owner.Layer(i), owner));
    return names;
}

// A Man built in the dialog's final form into a fresh 720 x 534 document.
struct BuiltMan {
    explicit BuiltMan(int32_t view = VIEW_ALL, bool useSwitch = true, bool walkOnMainTimeline = false)
    {
        // Seeding comes before the build, so random draws made while building repeat from run to
        // run; the comparison with the stored text relies on that.
        QV_Srand(5);
        record.SetPresetMan();
        // The size is set before the build because the document's height is the divisor for line
        // widths.
        document.fWidth = 720;
        document.fHeight = 534;
        result = BuildCharacter(record, &document, true, view, true, walkOnMainTimeline, useSwitch);
    }

    BoneLayer& View(const char* name)
    {
        // Valid only for a man built under a switch, whose children are the views; without one,
        // the result is the view itself. The name must exist, as the pointer found is
        // dereferenced.
        auto* holder = static_cast<GroupLayer*>(result);
        return *static_cast<BoneLayer*>(holder->LayerByName(name));
    }

    KavoDoc document;
    CharacterParams record;
    KavoLayer* result = nullptr;
};

} // namespace

TEST(CharacterBuilderTest, AllViewsGoUnderOneSwitchShowingFrontThreeQuarters)
{
    BuiltMan man;
    ASSERT_NE(man.result, nullptr);
    ASSERT_EQ(man.result->LayerType(), LT_SWITCH);
    auto& holder = static_cast<SwitchLayer&>(*man.result);
    EXPECT_STREQ(holder.Name(), "Man");
    EXPECT_TRUE(holder.IsExpanded());
    ASSERT_EQ(holder.CountLayers(), 5);
    const char* const order[5] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
    // The holder's order, from front to back. The single-view test relies on each child's name
    // also being the switch value that shows it.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(holder.Layer(i)->Name(), order[i]);
        EXPECT_EQ(holder.Layer(i)->LayerType(), LT_BONE);
        EXPECT_TRUE(holder.Layer(i)->HasPose("Walk")) << order[i];
    }
    // The switch value is a child's name, so the view shown at frame 0 is the second in the list,
    // not the first.
    EXPECT_STREQ(holder.SwitchValues().GetValue(0).Buffer(), "Front 3/4");
    const QV_Vector3 scale = holder.fScale.GetValue(0);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    EXPECT_NEAR(holder.Origin().x, 0.0f, 1e-7f);
    EXPECT_NEAR(holder.Origin().y, -0.458288f, 1e-6f);
    EXPECT_TRUE(holder.HasPose("Walk"));
    ASSERT_EQ(man.document.CountLayers(), 1);
    EXPECT_EQ(man.document.Layer(0), man.result);

    // The walk lives in its action: the main timeline keeps the rest pose.
    BoneLayer& side = man.View("Side");
    // A null pose name selects the main timeline, so the counts below are for its channels and not
    // for the Walk action's. One key at most means the bone doesn't move there.
    side.ActivatePose(nullptr, false);
    const K_Skeleton& skeleton = *side.Skeleton();
    for (int32_t i = 0; i < skeleton.GetNumBones(); ++i)
        EXPECT_LE(skeleton.GetBone(i)->fAnimAngle.CountKeys(), 1) << skeleton.GetBone(i)->Name().Buffer();
}

TEST(CharacterBuilderTest, OneViewIsABoneLayerOrASwitchShowingIt)
{
    {
        // Without a switch there is no holder to carry the character's name, so the view's layer
        // combines both, as "Man - Side".
        BuiltMan man(VIEW_SIDE, false);
        ASSERT_EQ(man.result->LayerType(), LT_BONE);
        EXPECT_STREQ(man.result->Name(), "Man - Side");
    }
    for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
        BuiltMan man(view, true);
        ASSERT_EQ(man.result->LayerType(), LT_SWITCH);
        auto& holder = static_cast<SwitchLayer&>(*man.result);
        ASSERT_EQ(holder.CountLayers(), 1);
        // With one view the switch must name its only child; a fixed value such as "Front 3/4"
        // would show nothing in the other views.
        EXPECT_STREQ(holder.SwitchValues().GetValue(0).Buffer(), holder.Layer(0)->Name());
    }
}

TEST(CharacterBuilderTest, EachViewListsItsChildrenInDrawingOrder)
{
    BuiltMan man;
    // In Front each patch follows the limb it joins and covers the limb before it in the chain, as
    // "patch Shin L > Thigh L" does. The belt, the head and the arms come after the legs.
    const std::vector<std::string> front = {
        "Pelvis", "Torso", "patch Torso > Pelvis", "Thigh L", "patch Thigh L > Pelvis", "Shin L",
        "patch Shin L > Thigh L", "Foot L", "patch Foot L > Shin L", "Thigh R", "patch Thigh R > Pelvis", "Shin R",
        "patch Shin R > Thigh R", "Foot R", "patch Foot R > Shin R", "Belt", "Head {Head}", "Upper Arm L",
        "patch Upper Arm L > Torso", "Forearm L", "patch Forearm L > Upper Arm L", "Hand L",
        "patch Hand L > Forearm L", "Upper Arm R", "patch Upper Arm R > Torso", "Forearm R",
        "patch Forearm R > Upper Arm R", "Hand R", "patch Hand R > Forearm R"};
    // In Back the limbs are listed from the tip inward, and most patches cover the outer limb
    // itself, as in "patch Shin L > Shin L". As in Front, a patch comes after both layers of its
    // joint, so the thigh patches wait for the pelvis.
    const std::vector<std::string> back = {
        "Forearm R", "Hand R", "patch Hand R > Forearm R", "Upper Arm R", "patch Forearm R > Forearm R",
        "Forearm L", "Hand L", "patch Hand L > Forearm L", "Upper Arm L", "patch Forearm L > Forearm L",
        "Head {Head}", "Foot R", "Shin R", "patch Foot R > Foot R", "Thigh R", "patch Shin R > Shin R", "Foot L",
        "Shin L", "patch Foot L > Foot L", "Thigh L", "patch Shin L > Shin L", "Pelvis", "Torso",
        "patch Thigh R > Thigh R", "patch Thigh L > Thigh L", "patch Torso > Pelvis", "Belt",
        "patch Upper Arm R > Upper Arm R", "patch Upper Arm L > Upper Arm L"};
    // The side and turned views share the left limbs before the trunk and the right limbs after
    // it. They differ only in where the left shoulder and hip patches go, so the common halves are
    // written once.
    const std::vector<std::string> leftHalf = {"Upper Arm L", "Forearm L", "patch Forearm L > Upper Arm L",
                                               "Hand L", "patch Hand L > Forearm L", "Thigh L", "Shin L",
                                               "patch Shin L > Thigh L", "Foot L", "patch Foot L > Shin L",
                                               "Pelvis", "Torso"};
    const std::vector<std::string> rightHalf = {
        "Head {Head}", "Thigh R", "patch Thigh R > Pelvis", "Belt", "Shin R", "patch Shin R > Thigh R", "Foot R",
        "patch Foot R > Shin R", "Upper Arm R", "patch Upper Arm R > Torso", "Forearm R",
        "patch Forearm R > Upper Arm R", "Hand R", "patch Hand R > Forearm R"};
    std::vector<std::string> turned = leftHalf;
    // In the turned views the left shoulder and hip patches come after the trunk and cover the
    // limb, whereas the side view covers the trunk.
    turned.insert(turned.end(), {"patch Thigh L > Thigh L", "patch Torso > Pelvis", "patch Upper Arm L > Upper Arm L"});
    turned.insert(turned.end(), rightHalf.begin(), rightHalf.end());
    std::vector<std::string> side = leftHalf;
    // The inserts must run in this order: index 7 counts the shoulder patch just added at 1. After
    // it Thigh L stands at 6, so the hip patch lands between Thigh L and Shin L.
    side.insert(side.begin() + 1, "patch Upper Arm L > Torso");
    side.insert(side.begin() + 7, "patch Thigh L > Pelvis");
    side.push_back("patch Torso > Pelvis");
    side.insert(side.end(), rightHalf.begin(), rightHalf.end());

    EXPECT_EQ(Children(man.View("Front")), front);
    EXPECT_EQ(Children(man.View("Back")), back);
    EXPECT_EQ(Children(man.View("Side")), side);
    EXPECT_EQ(Children(man.View("Front 3/4")), turned);
    EXPECT_EQ(Children(man.View("Back 3/4")), turned);
}

TEST(CharacterBuilderTest, PatchesSitOnTheirJointsAtTheirSizes)
{
    BuiltMan man;
    BoneLayer& front = man.View("Front");
    const CharacterParams& r = man.record;
    const struct {
        const char* patch;
        float size;
    } joints[] = {
        {"patch Torso > Pelvis", 0.25f},
        {"patch Upper Arm L > Torso", 1.5f * r.fArmWidthTop},
        {"patch Forearm R > Upper Arm R", 1.5f * r.fArmWidthMid},
        {"patch Hand L > Forearm L", 1.5f * r.fArmWidthEnd},
        {"patch Thigh R > Pelvis", 1.5f * r.fLegWidthTop},
        {"patch Shin L > Thigh L", 1.5f * r.fLegWidthMid},
        {"patch Foot R > Shin R", 1.5f * r.fLegWidthEnd},
    };
    for (const auto& joint : joints) {
        SCOPED_TRACE(joint.patch);
        PatchLayer* found = nullptr;
        // Searches by the described text, so the patch is found by its bone and target wherever it
        // stands in the list.
        for (int32_t i = 0; i < front.CountLayers(); ++i) {
            if (Describe(*front.Layer(i), front) == joint.patch)
                found = static_cast<PatchLayer*>(front.Layer(i));
        }
        ASSERT_NE(found, nullptr);
        // A patch at scale 1 measures 0.1, so its scale is the wanted size over 0.1.
        EXPECT_NEAR(found->fScale.GetValue(0).x, joint.size / 0.1f, 1e-5f);
        const K_Bone& bone = *front.Skeleton()->GetBone(found->LayerParentBone());
        // The bone's own origin taken through its rest matrix is the joint, so the patch sits at
        // the start of the bone it hangs on.
        QV_Vector3 origin(0, 0, 0);
        bone.fRestMatrix.TransformPoint(origin);
        EXPECT_NEAR(found->fTranslation.GetValue(0).x, origin.x, 1e-6f);
        EXPECT_NEAR(found->fTranslation.GetValue(0).y, origin.y, 1e-6f);
    }
    // A waist of 0.25 gives exactly 2.5.
    EXPECT_EQ(static_cast<PatchLayer*>(front.Layer(2))->fScale.GetValue(0).x, 2.5f);
}

TEST(CharacterBuilderTest, ACreatureHasNoHeadBeltOrHairAndNoFaceFromBehind)
{
    // The document has a part for every view, Back and Back 3/4 included, so the empty head group
    // seen from behind is the builder's choice and not a lack of parts.
    auto faces = PartDocument({{"Front", kSkinMarker},
                               {"Back", kSkinMarker},
                               {"Side", kSkinMarker},
                               {"Front 3/4", kSkinMarker},
                               {"Back 3/4", kSkinMarker},
                               {"Left Front", kSkinMarker},
                               {"Right Front", kSkinMarker}});
    KavoDoc document;
    CharacterParams record;
    record.SetPresetCreature();
    record.MouthDoc = faces.get();
    record.NoseDoc = faces.get();
    record.EyesDoc = faces.get();
    KavoLayer* result = BuildCharacter(record, &document, true, VIEW_ALL, true, false, true);
    auto& holder = static_cast<GroupLayer&>(*result);
    const float shoulders = 0.5f * record.ShoulderWidth.value + record.ArmWidth.value;
    float waist = 0.0f;
    for (int32_t i = 0; i < holder.CountLayers(); ++i) {
        auto& view = static_cast<BoneLayer&>(*holder.Layer(i));
        SCOPED_TRACE(view.Name());
        const K_Skeleton& skeleton = *view.Skeleton();
        EXPECT_EQ(skeleton.GetNumBones(), 14);
        // The trunk's widest measure, worked out again for each view as the largest of the
        // shoulder half width and the lengths of the first two bones.
        waist = std::fmax(shoulders, std::fmax(skeleton.GetBone(0)->fLength, skeleton.GetBone(1)->fLength));
        for (int32_t b = 0; b < skeleton.GetNumBones(); ++b)
            EXPECT_STRNE(skeleton.GetBone(b)->Name().Buffer(), "Head");
        EXPECT_EQ(view.LayerByName("Belt"), nullptr);
        // The group is called Head although a creature has no head bone and no head drawing; it
        // still holds the face parts.
        auto* head = static_cast<GroupLayer*>(view.LayerByName("Head"));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->LayerByName("Head"), nullptr);
        EXPECT_EQ(head->LayerByName("Hair"), nullptr);
        const bool behind = std::string(view.Name()) == "Back" || std::string(view.Name()) == "Back 3/4";
        EXPECT_EQ(head->CountLayers() == 0, behind);
        if (!behind) {
            EXPECT_NE(head->LayerByName("Mouth"), nullptr);
        }
        // The creature's waist patch covers its widest trunk.
        for (int32_t c = 0; c < view.CountLayers(); ++c) {
            if (Describe(*view.Layer(c), view) != "patch Torso > Pelvis")
                continue;
            // Undoes the division by 0.1 to get the patch's size back, which must be either the
            // usual 0.25 or the widest trunk measure.
            const float size = 0.1f * view.Layer(c)->fScale.GetValue(0).x;
            EXPECT_TRUE(std::fabs(size - 0.25f) < 1e-6f || std::fabs(size - waist) < 1e-6f) << size;
        }
    }
}

TEST(CharacterBuilderTest, HandsAreGenericSwitchesOrPlacedCopies)
{
    {
        // With no hand document each hand is a switch with a single vector layer. Switch, child,
        // switch value and bone all carry the same name, so renaming one of them breaks the link
        // to the others.
        BuiltMan man(VIEW_FRONT, false);
        auto& view = static_cast<BoneLayer&>(*man.result);
        for (const char* name : {"Hand L", "Hand R"}) {
            auto* hand = static_cast<SwitchLayer*>(view.LayerByName(name));
            ASSERT_NE(hand, nullptr);
            ASSERT_EQ(hand->LayerType(), LT_SWITCH);
            ASSERT_EQ(hand->CountLayers(), 1);
            EXPECT_STREQ(hand->Layer(0)->Name(), name);
            EXPECT_EQ(hand->Layer(0)->LayerType(), LT_VECTOR);
            EXPECT_STREQ(hand->SwitchValues().GetValue(0).Buffer(), name);
            const K_Bone* bone = view.Skeleton()->GetBone(hand->LayerParentBone());
            ASSERT_NE(bone, nullptr);
            EXPECT_STREQ(bone->Name().Buffer(), name);
        }
    }
    // The last name has spaces around it on purpose: the side view must still find its right hand,
    // which shows that names are trimmed before they are matched.
    auto hands = PartDocument({{"Left Front", kSkinMarker},
                               {"Right Front", kSkinMarker},
                               {"Left Side", kSkinMarker},
                               {" Right Side ", kSkinMarker}});
    for (int32_t view : {VIEW_FRONT, VIEW_SIDE}) {
        KavoDoc document;
        CharacterParams record;
        record.SetPresetMan();
        record.HandDoc = hands.get();
        auto* built = static_cast<BoneLayer*>(BuildCharacter(record, &document, true, view, false, true, false));
        KavoLayer* left = built->LayerByName("Hand L");
        KavoLayer* right = built->LayerByName("Hand R");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->LayerType(), LT_VECTOR);
        // The build fills fBones and fBoneIndex in the record, so the placement is checked against
        // the very bones the hands were attached to.
        const K_Bone& bone = *record.fBones[CHAR_BONE_HAND_L];
        EXPECT_EQ(left->LayerParentBone(), record.fBoneIndex[CHAR_BONE_HAND_L]);
        QV_Vector3 origin(0, 0, 0), tip(bone.fLength, 0, 0);
        bone.fRestMatrix.TransformPoint(origin);
        bone.fRestMatrix.TransformPoint(tip);
        EXPECT_NEAR(left->fTranslation.GetValue(0).x, origin.x, 1e-6f);
        EXPECT_NEAR(left->fTranslation.GetValue(0).y, origin.y, 1e-6f);
        // The angle is measured from the upward axis: a bone pointing straight up gives atan2(0,
        // 1) = 0, and one pointing to the right gives atan2(-1, 0), a quarter turn clockwise. The
        // hand is therefore drawn upright and turned along its bone.
        EXPECT_NEAR(left->fRotationZ.GetValue(0), std::atan2(-(tip.x - origin.x), tip.y - origin.y), 1e-5f);
        EXPECT_NEAR(left->fScale.GetValue(0).x, 0.5f * record.HandLength.value, 1e-6f);
    }
    // Names match trimmed, and with their case.
    CharacterParams record;
    KavoDoc document;
    // The record must know its target document before a part is extracted, as the copy is made for
    // that document.
    record.fDoc = &document;
    // The copy isn't added to any document here, so the unique_ptr owns it. A name that isn't
    // found, or a null document, gives null and leaves nothing to release.
    std::unique_ptr<KavoLayer> trimmed(ExtractPartLayer(record, hands.get(), "Right Side"));
    ASSERT_NE(trimmed, nullptr);
    EXPECT_STREQ(trimmed->Name(), " Right Side ");
    EXPECT_EQ(ExtractPartLayer(record, hands.get(), "right side"), nullptr);
    EXPECT_EQ(ExtractPartLayer(record, nullptr, "Left Front"), nullptr);
}

TEST(CharacterBuilderTest, AHeadDocumentsOwnFacePartsOverrideTheChosenOnes)
{
    // The head document brings its own Mouth but no Nose, so of the two chosen documents only the
    // mouth's must be dropped.
    auto head = PartDocument({{"Front", kSkinMarker}, {"Side", kSkinMarker}, {"Hair Front", kHairMarker},
                              {"Mouth", kSkinMarker}});
    auto mouths = PartDocument({{"Front", kSkinMarker}});
    auto noses = PartDocument({{"Front", kSkinMarker}});
    KavoDoc document;
    CharacterParams record;
    record.SetPresetMan();
    record.HeadDoc = head.get();
    record.MouthDoc = mouths.get();
    record.NoseDoc = noses.get();
    auto* built = static_cast<BoneLayer*>(BuildCharacter(record, &document, true, VIEW_FRONT, false, true, false));
    // The build clears the overridden choice in the caller's record, so a record used for a second
    // build no longer has its mouth document.
    EXPECT_EQ(record.MouthDoc, nullptr);
    EXPECT_EQ(record.NoseDoc, noses.get());
    // The group has no Mouth: the chosen document was dropped, and the head document's own Mouth
    // isn't added as a separate part.
    EXPECT_EQ(Describe(*built->LayerByName("Head"), *built), "Head {Head, Nose, Hair}");
    auto* group = static_cast<GroupLayer*>(built->LayerByName("Head"));
    KavoLayer* headCopy = group->LayerByName("Head");
    ASSERT_EQ(headCopy->LayerType(), LT_VECTOR);
    // Marker fills come out in the character's colours, black lines in its line colour.
    K_Shape& skin = *static_cast<MeshLayer*>(headCopy)->Mesh().GetShape(0);
    // The marker is pure yellow, so finding the record's red and green here shows the fill was
    // replaced in the copy.
    EXPECT_EQ(skin.fMyStyle.fFillCol.GetValue(0).AsColorStruct().r, record.SkinColor.r);
    EXPECT_EQ(skin.fMyStyle.fFillCol.GetValue(0).AsColorStruct().g, record.SkinColor.g);
    EXPECT_EQ(skin.fMyStyle.fLineCol.GetValue(0).AsColorStruct().b, record.LineColor.b);
    K_Shape& hair = *static_cast<MeshLayer*>(group->LayerByName("Hair"))->Mesh().GetShape(0);
    EXPECT_EQ(hair.fMyStyle.fFillCol.GetValue(0).AsColorStruct().g, record.HairColor.g);
}

TEST(CharacterBuilderTest, CopiesReadBackAsTheyWereWritten)
{
    auto feet = PartDocument({{"Left Front", kSkinMarker}});
    CharacterParams record;
    KavoDoc document;
    record.fDoc = &document;
    std::unique_ptr<KavoLayer> copy(ExtractPartLayer(record, feet.get(), "Left Front"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LayerType(), LT_VECTOR);
    EXPECT_EQ(copy->Document(), &document);
    // Both layers are saved with the same stream version and the same writing document, so a
    // difference in the texts can come only from the layers themselves.
    auto text = [](KavoLayer& layer, const KavoDoc* writer) {
        QV_MemStream stream;
        stream.Open(0);
        stream.SetVersion(32);
        KavoDoc::SetWritingDocument(stream, writer);
        layer.Save(stream);
        return TextOf(stream);
    };
    EXPECT_EQ(text(*copy, feet.get()), text(*feet->Layer(0), feet.get()));
}

TEST(CharacterBuilderTest, StyleSetsWidthsAndMendsZeroDivisors)
{
    // The width of each case as a multiple of the unscaled layer's in a document 500 high (the
    // document's camera takes part in the layer's transform).
    const struct {
        const char* name;
        int32_t height;
        float layerScale;
        bool randomize;
        float relative;
    } cases[] = {
        {"document height 500", 500, 1.0f, false, 1.0f},
        {"document height 0", 0, 1.0f, false, 500.0f},
        // Its transform has no length to divide by: the width over the height alone.
        {"layer scaled to 0", 500, 0.0f, false, 0.0f},
        {"layer at 2", 500, 2.0f, false, 0.5f},
        {"random widths", 500, 1.0f, true, 1.0f},
    };
    float unit = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KavoDoc document;
        document.fHeight = c.height;
        CharacterParams record;
        record.fDoc = &document;
        record.LineWidth = 2.0f;
        record.Scale.value = 1.0f;
        record.ScaleCompensation = true;
        record.RandomizeLineWidth = c.randomize;
        // Held by a unique_ptr because no document takes this layer over; ApplyCharacterStyle only
        // restyles it in place.
        std::unique_ptr<MeshLayer> layer(MarkedLayer("part", kSkinMarker));
        // The scale has to be set before the style is applied, since compensation reads it from
        // the layer at that moment.
        layer->fScale.SetValue(0, QV_Vector3(c.layerScale, c.layerScale, c.layerScale));
        ApplyCharacterStyle(record, layer.get(), false);
        K_Mesh& mesh = layer->Mesh();
        const float width = mesh.GetShape(0)->fMyStyle.fLineWidth;
        ASSERT_TRUE(std::isfinite(width));
        if (unit == 0.0f) {
            unit = width;
            EXPECT_GT(unit, 0.0f);
            // Bounds the unit between 0 and 0.016, four times the plain 2 / 500 = 0.004. The exact
            // number depends on the document's camera, so it is measured and not written down.
            EXPECT_LT(unit, 2.0f / 500.0f * 4.0f);
        }
        // A relative width of 0 marks the case that can't be compensated, where the line keeps the
        // plain 2 / 500 = 0.004.
        const float expected = c.relative > 0.0f ? c.relative * unit : 2.0f / 500.0f;
        EXPECT_NEAR(width, expected, 1e-6f * expected);
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
            const float pointWidth = mesh.GetPoint(i)->fWidth.GetValue(0);
            if (!c.randomize) {
                // Without random widths the 1.0 that MarkedLayer set must be put back to -1, or
                // the points would go on overriding the shape's line width.
                EXPECT_EQ(pointWidth, -1.0f);
                continue;
            }
            EXPECT_GE(pointWidth, 0.75f * expected);
            EXPECT_LE(pointWidth, 1.5f * expected);
            EXPECT_EQ(mesh.GetPoint(i)->fTempWidth, pointWidth);
        }
    }
    // Keeping line widths changes colours only.
    KavoDoc document;
    // At this height a restyle would give a width other than the layer's 0.01, so an unchanged
    // value shows that widths really were kept.
    document.fHeight = 100;
    CharacterParams record;
    record.fDoc = &document;
    std::unique_ptr<MeshLayer> layer(MarkedLayer("part", kSkinMarker));
    ApplyCharacterStyle(record, layer.get(), true);
    EXPECT_FLOAT_EQ(layer->Mesh().GetShape(0)->fMyStyle.fLineWidth, 0.01f);
    EXPECT_EQ(layer->Mesh().GetPoint(0)->fWidth.GetValue(0), 1.0f);
    EXPECT_EQ(layer->Mesh().GetShape(0)->fMyStyle.fFillCol.GetValue(0).AsColorStruct().b, record.SkinColor.b);
}

TEST(CharacterBuilderTest, TheCharacterGoesNextToTheCurrentLayer)
{
    {
        SCOPED_TRACE("no current layer");
        KavoDoc document;
        // A layer is already there, so the test can tell that without a current layer the
        // character goes in at index 0, ahead of what exists, and not at the end.
        document.AddLayer(new MeshLayer());
        CharacterParams record;
        KavoLayer* built = BuildCharacter(record, &document, true, VIEW_SIDE, false, true, false);
        ASSERT_EQ(document.CountLayers(), 2);
        EXPECT_EQ(document.Layer(0), built);
        EXPECT_EQ(built->Document(), &document);
    }
    {
        SCOPED_TRACE("a current top-level layer");
        KavoDoc document;
        auto* first = new MeshLayer();
        document.AddLayer(first);
        // A second layer after the current one separates "right after the current layer" from "at
        // the end", which would otherwise be the same place.
        document.AddLayer(new MeshLayer());
        document.fSelLayer = first;
        CharacterParams record;
        KavoLayer* built = BuildCharacter(record, &document, true, VIEW_SIDE, false, true, false);
        ASSERT_EQ(document.CountLayers(), 3);
        EXPECT_EQ(document.Layer(1), built);
    }
    {
        SCOPED_TRACE("a current layer in a group");
        KavoDoc document;
        auto* group = new GroupLayer();
        document.AddLayer(group);
        auto* inside = new MeshLayer();
        group->AddLayer(inside);
        group->AddLayer(new MeshLayer());
        document.fSelLayer = inside;
        CharacterParams record;
        KavoLayer* built = BuildCharacter(record, &document, true, VIEW_SIDE, false, true, false);
        // The document must still have one top-level layer: the character joins the current
        // layer's group and isn't placed beside the group.
        ASSERT_EQ(document.CountLayers(), 1);
        ASSERT_EQ(group->CountLayers(), 3);
        EXPECT_EQ(group->Layer(1), built);
    }
}

TEST(CharacterBuilderTest, ASavedCharacterReadsBackUnchanged)
{
    BuiltMan man;
    QV_MemStream first;
    first.Open(0);
    man.document.WriteDocument(first, nullptr);
    first.Rewind();
    KavoDoc reread;
    // Reads what was just written and writes it again; equal texts mean the reader lost or altered
    // nothing that the writer puts out.
    ASSERT_TRUE(reread.ReadDocument(first));
    QV_MemStream second;
    second.Open(0);
    reread.WriteDocument(second, nullptr);
    EXPECT_EQ(TextOf(first), TextOf(second));
}

namespace {

// Every face part in every view, and a head with its hair.
struct FacedMan {
    // Neither document has a 3/4 entry, yet the turned views are tested with them and must still
    // show a face. "Left Side" is missing too, in keeping with the side view having only Eye R.
    explicit FacedMan(int32_t view)
        : head(PartDocument({{"Front", kSkinMarker},
                             {"Back", kSkinMarker},
                             {"Side", kSkinMarker},
                             {"Hair Front", kHairMarker},
                             {"Hair Back", kHairMarker},
                             {"Hair Side", kHairMarker}})),
          faces(PartDocument({{"Front", kSkinMarker},
                              {"Back", kSkinMarker},
                              {"Side", kSkinMarker},
                              {"Left Front", kSkinMarker},
                              {"Right Front", kSkinMarker},
                              {"Left Back", kSkinMarker},
                              {"Right Back", kSkinMarker},
                              {"Right Side", kSkinMarker}}))
    {
        record.SetPresetMan();
        record.HeadDoc = head.get();
        record.MouthDoc = record.EyesDoc = record.NoseDoc = record.HeadPropDoc = faces.get();
        // Both corrections are non-zero and different, so the position tests notice when one is
        // left out or applied to the wrong axis.
        record.FacialVerticalCorrection.value = 0.1f;
        record.FacialHorizontalCorrection.value = 0.05f;
        built = static_cast<BoneLayer*>(BuildCharacter(record, &document, true, view, false, true, false));
        group = static_cast<GroupLayer*>(built->LayerByName("Head"));
    }

    // Needs a part that exists in the view, as the layer found is dereferenced: "Eye L", for one,
    // is absent in the side view.
    QV_Vector3 At(const char* name) { return group->LayerByName(name)->fTranslation.GetValue(0); }

    // Declared before the record, which keeps plain pointers to these documents; members are
    // destroyed in reverse order, so the documents outlive it.
    std::unique_ptr<KavoDoc> head, faces;
    KavoDoc document;
    CharacterParams record;
    BoneLayer* built = nullptr;
    GroupLayer* group = nullptr;
};

} // namespace

TEST(CharacterBuilderTest, TheHeadGroupHoldsHeadFaceAndHairInTheViewsOrder)
{
    // From behind, the face parts come before the head, and from the front and side after it. Back
    // 3/4 has no Hair, because the document offers hair only for the straight views.
    const struct {
        int32_t view;
        const char* group;
    } cases[] = {
        {VIEW_FRONT, "Head {Head, Mouth, Eye L, Nose, Eye R, Hair, Head Prop}"},
        {VIEW_BACK, "Head {Mouth, Eye L, Nose, Eye R, Head, Hair, Head Prop}"},
        {VIEW_SIDE, "Head {Head, Mouth, Nose, Eye R, Hair, Head Prop}"},
        {VIEW_BACK34, "Head {Mouth, Eye L, Nose, Eye R, Head, Head Prop}"},
    };
    for (const auto& c : cases) {
        FacedMan man(c.view);
        ASSERT_NE(man.group, nullptr);
        EXPECT_EQ(Describe(*man.group, *man.built), c.group);
        EXPECT_EQ(man.group->LayerParentBone(), man.record.fBoneIndex[CHAR_BONE_HEAD]);
    }
}

TEST(CharacterBuilderTest, FacePartsSitAtTheirHeightsAndOffsets)
{
    for (int32_t view : {VIEW_FRONT, VIEW_BACK, VIEW_SIDE, VIEW_FRONT34, VIEW_BACK34}) {
        SCOPED_TRACE(view);
        FacedMan man(view);
        const CharacterParams& r = man.record;
        const K_Bone& head = *r.fBones[CHAR_BONE_HEAD];
        const float H = head.fLength, W = H, ES = r.EyeSpacing.value, FH = r.FacialHorizontalCorrection.value;
        QV_Vector3 p0(0, 0, 0), p1(H, 0, 0);
        head.fRestMatrix.TransformPoint(p0);
        head.fRestMatrix.TransformPoint(p1);
        // Goes the fraction h along the head bone in its rest position, 0 being its start and 1
        // its tip. Heights outside that range continue on the same line.
        auto base = [&](float h) { return QV_Vector3(p0.x + (p1.x - p0.x) * h, p0.y + (p1.y - p0.y) * h, 0); };
        const float lift = r.FacialVerticalCorrection.value * H;
        const bool turned = view == VIEW_FRONT34 || view == VIEW_BACK34;
        // The sideways offset grows with the turn and is 0 in Front and Back. With a correction of
        // 0.05 the mouth moves 0.45 * W in the side view and 0.19 + 0.02375 = 0.21375 * W in the
        // turned ones.
        const float mouthX = view == VIEW_SIDE ? 0.4f * W + FH * W : turned ? 0.19f * W + 0.475f * FH * W : 0;
        const QV_Vector3 mouth = man.At("Mouth");
        EXPECT_NEAR(mouth.x, base(r.MouthHeight.value).x + mouthX, 1e-5f);
        EXPECT_NEAR(mouth.y, base(r.MouthHeight.value).y + lift, 1e-5f);
        // The head prop gets no vertical correction.
        const QV_Vector3 prop = man.At("Head Prop");
        EXPECT_NEAR(prop.y, base(r.HeadPropHeight.value).y, 1e-5f);
        // The side view has one eye, moved back by half the eye spacing. The pair checks below
        // would look for an Eye L that isn't there, so the loop moves on.
        if (view == VIEW_SIDE) {
            EXPECT_NEAR(man.At("Eye R").x, base(r.EyeHeight.value).x + 0.475f * W + FH * W - 0.5f * ES * W, 1e-5f);
            continue;
        }
        const QV_Vector3 left = man.At("Eye L"), right = man.At("Eye R");
        // Only the straight Back view swaps the eyes; both turned views keep Eye L at the larger
        // x. The turned views also tilt the pair, by 0.06 of its spacing, in opposite directions.
        const float apart = view == VIEW_FRONT ? ES * H : view == VIEW_BACK ? -ES * H : ES * W;
        const float tilt = view == VIEW_FRONT34 ? 0.06f * ES * H : view == VIEW_BACK34 ? -0.06f * ES * H : 0;
        EXPECT_NEAR(left.x - right.x, apart, 1e-5f);
        EXPECT_NEAR(left.y - right.y, tilt, 1e-5f);
        // The mean of the two heights cancels the tilt, so the eyes' common height is checked
        // separately from their difference.
        EXPECT_NEAR(0.5f * (left.y + right.y), base(r.EyeHeight.value).y + lift, 1e-5f);
        EXPECT_NEAR(man.group->LayerByName("Eye L")->fScale.GetValue(0).x, r.EyeSize.value * r.fHeadShare, 1e-6f);
    }
}

TEST(CharacterBuilderTest, TheBackViewKeepsAnAnklePatchOnlyOverAVectorFoot)
{
    KavoDoc made;
    made.AddLayer(MarkedLayer("Right Back", kSkinMarker));
    // PartDocument makes vector layers only, so this document is built by hand: a vector for the
    // right foot and an empty group for the left.
    auto* groupFoot = new GroupLayer();
    groupFoot->SetName("Left Back");
    made.AddLayer(groupFoot);
    QV_MemStream stream;
    stream.Open(0);
    made.WriteDocument(stream, nullptr);
    stream.Rewind();
    KavoDoc feet;
    ASSERT_TRUE(feet.ReadDocument(stream));
    KavoDoc document;
    CharacterParams record;
    record.SetPresetMan();
    record.FeetDoc = &feet;
    auto* built = static_cast<BoneLayer*>(BuildCharacter(record, &document, true, VIEW_BACK, false, true, false));
    const std::vector<std::string> children = Children(*built);
    auto has = [&](const char* name) { return std::find(children.begin(), children.end(), name) != children.end(); };
    EXPECT_TRUE(has("patch Foot R > Foot R"));
    // In the Back view the ankle patch covers the foot layer itself, so a foot that isn't a vector
    // layer gets none. Its entry in fPartLayers is null for the same reason, while the group is
    // still placed.
    EXPECT_FALSE(has("patch Foot L > Foot L"));
    EXPECT_TRUE(has("Foot L {}"));
    EXPECT_EQ(record.fPartLayers[CHAR_PART_FOOT_R], built->LayerByName("Foot R"));
    EXPECT_EQ(record.fPartLayers[CHAR_PART_FOOT_L], nullptr);
}

TEST(CharacterBuilderTest, ADocumentOfNoHeightGivesFiniteWidths)
{
    KavoDoc document;
    // The height divides the line width, so 0 would give infinite or undefined widths if it were
    // used as it is. Random widths are switched on to carry any such value through to the points.
    document.fHeight = 0;
    CharacterParams record;
    record.SetPresetMan();
    record.RandomizeLineWidth = true;
    BuildCharacter(record, &document, true, VIEW_FRONT, false, true, false);
    EXPECT_TRUE(std::isfinite(record.fLineWidth));
    for (int32_t part = 0; part < CHAR_PART_COUNT; ++part) {
        // An entry may be null for a part without a vector layer of its own, as with a foot that
        // comes from a group, so such parts are skipped.
        const MeshLayer* layer = record.fPartLayers[part];
        if (!layer)
            continue;
        const K_Mesh& mesh = const_cast<MeshLayer*>(layer)->Mesh();
        for (int32_t i = 0; i < mesh.GetNumShapes(); ++i)
            EXPECT_TRUE(std::isfinite(mesh.GetShape(i)->fMyStyle.fLineWidth));
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            EXPECT_TRUE(std::isfinite(mesh.GetPoint(i)->fTempWidth));
    }
}

TEST(CharacterBuilderTest, TheManInAllViewsMatchesItsReviewedText)
{
    BuiltMan man;
    QV_MemStream stream;
    stream.Open(0);
    man.document.WriteDocument(stream, nullptr);
    const std::string text = TextOf(stream);
    const std::string reference = std::string(VELMO_TEST_DATA) + "/../app/charwizard/man_all_views.velm";
    // Opened in binary, so that no line ending is translated and the comparison is byte for byte.
    std::ifstream file(reference, std::ios::binary);
    ASSERT_TRUE(file.good()) << reference;
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // On a difference the new text is saved, so that it can be compared with the stored one using
    // a diff tool.
    if (text != expected) {
        // Written out for review beside the test output.
        std::ofstream actual(std::string(VELMO_TEST_OUTPUT_DIR) + "/man_all_views.velm", std::ios::binary);
        actual << text;
    }
    // EXPECT_TRUE on the comparison and not EXPECT_EQ, which would print both whole documents into
    // the test log.
    EXPECT_TRUE(text == expected) << "differs from " << reference;
}
