// The part documents the program ships in its "Character Wizard" folder: every file the presets
// name is there after the build and reads, holds the layers the builder looks for, is drawn in
// the marker colours and black lines, and builds into every view near the anchors it fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/charwizard/characterbuilder.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/characterpartlist.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_file.h"

namespace {

// The build copies the folder beside the program, where the dialog looks for it.
std::string PartsFolder()
{
    // VELMO_PROGRAM is the program's path, supplied by the build. Its folder is used instead of
    // the working directory, so the tests can be started from anywhere.
    return std::string(QV_Path(VELMO_PROGRAM).Folder().Buffer()) + "/Character Wizard";
}

// The builder finds layers by these exact names, including the space and the slash in "Front 3/4".
const std::vector<std::string> kViews = {"Front", "Back", "Side", "Front 3/4", "Back 3/4"};

std::vector<std::string> Prefixed(const char* prefix)
{
    // The prefix has to bring its own space: "Hair " gives "Hair Front", and an empty prefix gives
    // the plain view names.
    std::vector<std::string> names;
    for (const std::string& view : kViews)
        names.push_back(prefix + view);
    return names;
}

std::vector<std::string> LeftAndRight()
{
    // Gives ten names, a left and a right one for each view, such as "Left Side" and "Right Side".
    std::vector<std::string> names;
    for (const std::string& view : kViews) {
        names.push_back("Left " + view);
        names.push_back("Right " + view);
    }
    return names;
}

std::vector<std::string> HeadsAndHair()
{
    // Gives ten names, the five plain views for the head itself and five with "Hair " in front,
    // since hair is drawn on layers of its own.
    std::vector<std::string> names = Prefixed("");
    for (const std::string& hair : Prefixed("Hair "))
        names.push_back(hair);
    return names;
}

// Each kind's folder, the files the presets (and for head props the popup) name, and every name
// of the builder's candidate lists for the kind over the five views.
struct Kind {
    const char* folder;
    // This must be the folder's complete set of documents. A test compares its size with the count
    // of the part list, so a document added to the folder has to be added here too.
    std::vector<const char*> files;
    // Also a complete set: each document of the kind must hold these layers and no others.
    std::vector<std::string> layers;
};

const std::vector<Kind>& Kinds()
{
    // Built on the first call and then shared by reference, so callers may keep references to its
    // entries for the whole run.
    static const std::vector<Kind> kinds = {
        {"Hands", {"Square.velm", "Female Red Nails.velm", "Simple.velm", "Long Fingers.velm"}, LeftAndRight()},
        {"Feet", {"Bowling Shoes.velm", "Female Sandals.velm", "Simple.velm"}, LeftAndRight()},
        {"Heads", {"Boy Spiky.velm", "Woman Curls.velm", "Boy Short Wavy.velm", "Girl Pigtails.velm", "Chunk.velm"},
         HeadsAndHair()},
        {"Mouths",
         {"Velmo Boy.velm", "Female Velmo Pink.velm", "Cartoon Black.velm", "Female Velmo Red.velm", "Cartoon Red.velm",
          "Moustache.velm"},
         Prefixed("")},
        {"Eyes", {"Basic Velmo.velm", "Female Velmo Brown.velm", "Cartoon Simple.velm", "Animated Toon.velm"},
         LeftAndRight()},
        {"Noses", {"Velmo Basic.velm", "Simple.velm", "Toon.velm", "Round.velm"}, Prefixed("")},
        {"Head Props", {"Cap.velm", "Bow.velm"}, Prefixed("")},
    };
    return kinds;
}

std::string PathOf(const Kind& kind, const char* file)
{
    return PartsFolder() + "/" + kind.folder + "/" + file;
}

bool SameRgb(const rgb_color& a, const rgb_color& b)
{
    // Alpha is left out, so a marker fill still counts when its opacity differs.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Pure yellow stands for skin and pure cyan for hair. Shapes filled with these are recoloured for
// the character, while other fills are the part's own.
const rgb_color kSkinMarker = {255, 255, 0, 255};
const rgb_color kHairMarker = {0, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

rgb_color FillOf(K_Shape& shape)
{
    // Styles are animated values, so the colour is read at frame 0.
    return shape.fMyStyle.fFillCol.GetValue(0).AsColorStruct();
}

// The parts of each built-in preset by file name, null for none: hands, feet, head, mouth,
// eyes, nose.
struct PresetParts {
    const char* name;
    void (CharacterParams::*preset)();
    // Positions follow the enum below, kPresetKinds and the array of document pointers in
    // PartLists::Apply. All four have to change together.
    const char* files[6];
};

// A null stands for a part that the preset goes without: the creature has no feet, head or nose
// document, and the mannequin has none at all.
const PresetParts kPresets[] = {
    {"Man", &CharacterParams::SetPresetMan,
     {"Square.velm", "Bowling Shoes.velm", "Boy Spiky.velm", "Velmo Boy.velm", "Basic Velmo.velm", "Velmo Basic.velm"}},
    {"Woman", &CharacterParams::SetPresetWoman,
     {"Female Red Nails.velm", "Female Sandals.velm", "Woman Curls.velm", "Female Velmo Pink.velm",
      "Female Velmo Brown.velm", "Velmo Basic.velm"}},
    {"Boy", &CharacterParams::SetPresetBoy,
     {"Simple.velm", "Bowling Shoes.velm", "Boy Short Wavy.velm", "Cartoon Black.velm", "Cartoon Simple.velm",
      "Simple.velm"}},
    {"Girl", &CharacterParams::SetPresetGirl,
     {"Female Red Nails.velm", "Female Sandals.velm", "Girl Pigtails.velm", "Female Velmo Red.velm",
      "Female Velmo Brown.velm", "Toon.velm"}},
    {"Creature", &CharacterParams::SetPresetCreature,
     {"Long Fingers.velm", nullptr, nullptr, "Cartoon Red.velm", "Animated Toon.velm", nullptr}},
    {"Bighead", &CharacterParams::SetPresetBighead,
     {"Long Fingers.velm", "Simple.velm", "Chunk.velm", "Moustache.velm", "Cartoon Simple.velm", "Round.velm"}},
    {"Mannequin", &CharacterParams::SetPresetMannequin, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};

enum { HANDS, FEET, HEADS, MOUTHS, EYES, NOSES };
const char* const kPresetKinds[6] = {"Hands", "Feet", "Heads", "Mouths", "Eyes", "Noses"};

// The part lists of the folder beside the program, as the dialog keeps them.
struct PartLists {
    // One list per entry of kPresetKinds, in the same order, so lists[kind] and files[kind] speak
    // of the same part. Head props are not among them, as no preset names one.
    PartLists()
    {
        for (const char* kind : kPresetKinds)
            lists.push_back(std::make_unique<CharacterPartList>((PartsFolder() + "/" + kind).c_str()));
    }

    // The preset with its documents, found by file name as the dialog finds them.
    void Apply(const PresetParts& preset, CharacterParams& record)
    {
        (record.*preset.preset)();
        // Pointers to the record's own fields let one loop fill all six. Their order must match
        // kPresetKinds, or a document would land in the wrong slot without any type error.
        KavoDoc** documents[6] = {&record.HandDoc, &record.FeetDoc, &record.HeadDoc,
                                  &record.MouthDoc, &record.EyesDoc, &record.NoseDoc};
        for (int32_t kind = 0; kind < 6; ++kind) {
            *documents[kind] = preset.files[kind] ? lists[kind]->Find(preset.files[kind]) : nullptr;
            if (preset.files[kind]) {
                ASSERT_NE(*documents[kind], nullptr) << preset.files[kind];
                // Find falls back on the first document when a name is missing, so a result that
                // is not null proves little. Comparing the name makes sure that the right file was
                // found.
                EXPECT_STREQ((*documents[kind])->Name().Buffer(), preset.files[kind]);
            }
        }
    }

    // The record receives plain pointers to documents from these lists, so a PartLists object has
    // to outlive the records it fills. The tests declare it first for that reason.
    std::vector<std::unique_ptr<CharacterPartList>> lists;
};

// A part layer of a built view, where its drawing lands in the bone layer's axes.
struct Placed {
    // Null when the part was not found. Points is then empty and Bounds returns false, so callers
    // can check for a missing part through either of them.
    KavoLayer* layer = nullptr;
    QV_Matrix transform;

    QV_Vector2 At(float x, float y) const
    {
        // The drawing is flat, so z starts at 0. TransformPoint changes the point in place, and
        // the z it ends with is dropped.
        QV_Vector3 point(x, y, 0.0f);
        transform.TransformPoint(point);
        return QV_Vector2(point.x, point.y);
    }

    // The drawing's points as they land; none when the layer is not a vector layer.
    std::vector<QV_Vector2> Points() const
    {
        std::vector<QV_Vector2> points;
        // The type is checked before the cast to MeshLayer below, which would be invalid for a
        // group or bone layer.
        if (!layer || layer->LayerType() != LT_VECTOR)
            return points;
        K_Mesh& mesh = static_cast<MeshLayer*>(layer)->Mesh();
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
            // Point positions are animated too. Frame 0 is read here, the same frame at which
            // FindPart takes the transforms.
            const QV_Vector2 drawn = mesh.GetPoint(i)->fAnimPos.GetValue(0);
            points.push_back(At(drawn.x, drawn.y));
        }
        return points;
    }

    // The box of every point of the drawing; false when the layer holds no points.
    bool Bounds(QV_Vector2& low, QV_Vector2& high) const
    {
        // The points are transformed before the box is taken, so the box is aligned to the bone
        // layer's axes even when the part is rotated.
        const std::vector<QV_Vector2> points = Points();
        if (points.empty())
            return false;
        // The starting box is inside out, so the first point replaces both corners. Points (1, 2)
        // and (3, -1) give low (1, -1) and high (3, 2).
        low = QV_Vector2(1e30f, 1e30f);
        high = QV_Vector2(-1e30f, -1e30f);
        for (const QV_Vector2& p : points) {
            low = QV_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
            high = QV_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        return true;
    }

    QV_Vector2 Centre() const
    {
        // This is the mean of the points and not the middle of the box, so it leans towards where
        // points are dense. Points (0, 0), (2, 0) and (4, 3) give (2, 1). Without points it is (0,
        // 0), which avoids dividing by zero.
        QV_Vector2 sum(0.0f, 0.0f);
        const std::vector<QV_Vector2> points = Points();
        for (const QV_Vector2& p : points)
            sum = sum + p;
        return points.empty() ? sum : sum * (1.0f / static_cast<float>(points.size()));
    }
};

// The child of the bone layer, or of its head group for the head's own parts, with the
// transforms that carry it into the bone layer.
Placed FindPart(BoneLayer& view, KavoDoc& document, const char* name, bool inHead)
{
    Placed placed;
    // With the identity as its start, the result can be used even when the part is not found.
    placed.transform.Identity();
    GroupLayer* parent = &view;
    QV_Matrix group;
    group.Identity();
    if (inHead) {
        // "Head" names two things: the group in the bone layer and the drawing inside that group.
        // The type check makes sure that the group was found before the search goes on within it.
        KavoLayer* head = view.LayerByName("Head");
        if (!head || head->LayerType() != LT_GROUP)
            return placed;
        head->GetLayerTransform(0, group, &document);
        parent = static_cast<GroupLayer*>(head);
    }
    // Searching from the parent picked above keeps the two apart: with inHead set, "Head" here
    // means the drawing in the group.
    placed.layer = parent->LayerByName(name);
    if (placed.layer) {
        QV_Matrix own;
        placed.layer->GetLayerTransform(0, own, &document);
        // The layer's own transform acts first, then its group's.
        placed.transform = group;
        // The order matters. If the layer moves by (1, 0) and its group doubles sizes, the origin
        // must land on (2, 0); multiplying the other way round would give (1, 0). For parts
        // outside the head, group is still the identity and only the layer's own transform counts.
        placed.transform.Multiply(own);
    }
    return placed;
}

} // namespace

TEST(CharacterPartDocumentsTest, EveryNamedFileIsBesideTheProgramAndReads)
{
    for (const Kind& kind : Kinds()) {
        for (const char* file : kind.files) {
            SCOPED_TRACE(PathOf(kind, file));
            ASSERT_TRUE(Platform::IsReadableRegularFile(PathOf(kind, file).c_str()));
            QV_FileStream stream;
            // The second argument opens the file for reading, and 0 means success.
            ASSERT_EQ(stream.Open(PathOf(kind, file).c_str(), true), 0);
            KavoDoc document;
            // The return value and the document's own error flag are checked separately, so a
            // problem recorded during reading fails the test even if ReadDocument returns true.
            EXPECT_TRUE(document.ReadDocument(stream));
            EXPECT_FALSE(document.fReadError);
        }
        // The dialog's list of the folder finds each by its name and reads it.
        CharacterPartList list((PartsFolder() + "/" + kind.folder).c_str());
        // Equal counts mean that the folder holds no document which the table above leaves out.
        EXPECT_EQ(list.Count(), static_cast<int32_t>(kind.files.size())) << kind.folder;
        for (const char* file : kind.files) {
            KavoDoc* found = list.Find(file);
            ASSERT_NE(found, nullptr) << file;
            // The name is compared because Find answers an unknown name with the first document
            // instead of null.
            EXPECT_STREQ(found->Name().Buffer(), file);
        }
    }
}

TEST(CharacterPartDocumentsTest, EachDocumentHoldsEveryLayerNameTheBuilderLooksFor)
{
    for (const Kind& kind : Kinds()) {
        CharacterPartList list((PartsFolder() + "/" + kind.folder).c_str());
        for (const char* file : kind.files) {
            SCOPED_TRACE(std::string(kind.folder) + "/" + file);
            KavoDoc* document = list.Find(file);
            ASSERT_NE(document, nullptr);
            for (const std::string& name : kind.layers) {
                KavoLayer* layer = document->LayerByName(name.c_str());
                // A missing layer ends the test here, because the next line uses the pointer.
                ASSERT_NE(layer, nullptr) << name;
                EXPECT_EQ(layer->LayerType(), LT_VECTOR) << name;
            }
            // The names in the table differ from one another and were all found, so an equal count
            // rules out any extra layer.
            EXPECT_EQ(document->CountLayers(), static_cast<int32_t>(kind.layers.size()));
            // A head's own mouth, nose or eyes would replace the ones the user chooses.
            if (std::string(kind.folder) == "Heads") {
                for (const char* face : {"Mouth", "Nose", "Eyes"})
                    EXPECT_EQ(document->LayerByName(face), nullptr) << face;
            }
        }
    }
}

TEST(CharacterPartDocumentsTest, LayersAreDrawnInMarkerFillsFillsOfTheirOwnAndBlackLines)
{
    for (const Kind& kind : Kinds()) {
        CharacterPartList list((PartsFolder() + "/" + kind.folder).c_str());
        const std::string folder = kind.folder;
        for (const char* file : kind.files) {
            KavoDoc* document = list.Find(file);
            ASSERT_NE(document, nullptr);
            for (int32_t i = 0; i < document->CountLayers(); ++i) {
                auto* layer = static_cast<MeshLayer*>(document->Layer(i));
                const std::string name = layer->Name();
                SCOPED_TRACE(folder + "/" + file + ": " + name);
                // Mesh is only called after this check, since it exists on vector layers alone.
                ASSERT_EQ(layer->LayerType(), LT_VECTOR);
                K_Mesh& mesh = layer->Mesh();
                ASSERT_GT(mesh.GetNumShapes(), 0);
                // Collected over all shapes of the layer: a single shape in the marker colour is
                // enough, and the other shapes may have fills of their own.
                bool skin = false, hair = false;
                for (int32_t s = 0; s < mesh.GetNumShapes(); ++s) {
                    K_Shape& shape = *mesh.GetShape(s);
                    EXPECT_GT(shape.GetNumEdges(), 0);
                    EXPECT_TRUE(shape.fHasOutline);
                    EXPECT_TRUE(SameRgb(shape.fMyStyle.fLineCol.GetValue(0).AsColorStruct(), kBlack)) << s;
                    // A shape without a fill can still carry a fill colour in its style. It must
                    // not count as skin or hair, because that colour is not drawn.
                    if (shape.fHasFill) {
                        skin = skin || SameRgb(FillOf(shape), kSkinMarker);
                        hair = hair || SameRgb(FillOf(shape), kHairMarker);
                    }
                }
                // What is skin or hair takes the character's colour.
                if (folder == "Hands" || (folder == "Heads" && name.compare(0, 5, "Hair ") != 0)) {
                    EXPECT_TRUE(skin);
                }
                // Hair layers are told apart by the five characters "Hair ". A skin fill is not
                // allowed on them, so hair never takes the skin colour.
                if (folder == "Heads" && name.compare(0, 5, "Hair ") == 0) {
                    EXPECT_TRUE(hair);
                    EXPECT_FALSE(skin);
                }
            }
        }
    }
}

TEST(CharacterPartDocumentsTest, EachPresetBuildsItsPartsInEveryViewNearTheirAnchors)
{
    PartLists lists;
    const char* const viewNames[5] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
    // Position v stands for the same view in viewNames, in this array and among the children of
    // the built switch layer. The checks below rely on that order when they decide which parts a
    // view should show.
    const int32_t views[5] = {VIEW_FRONT, VIEW_FRONT34, VIEW_SIDE, VIEW_BACK34, VIEW_BACK};
    for (const PresetParts& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        // Seeded again for each preset, so its result does not depend on how many numbers the
        // presets before it have drawn.
        QV_Srand(3);
        CharacterParams record;
        lists.Apply(preset, record);
        KavoDoc document;
        // The document gets its size before the build, because BuildCharacter is handed this
        // document to build for.
        document.SetShape(720, 534);
        KavoLayer* built = BuildCharacter(record, &document, true, VIEW_ALL, false, true, true);
        ASSERT_NE(built, nullptr);
        // VIEW_ALL gives a switch layer with one bone layer per view, whereas a single view gives
        // the bone layer itself, as the next test uses it.
        ASSERT_EQ(built->LayerType(), LT_SWITCH);
        auto* all = static_cast<SwitchLayer*>(built);
        ASSERT_EQ(all->CountLayers(), 5);
        const bool creature = record.CharacterType == CHAR_CREATURE;
        // Mouth, eyes and nose are sized as a share of what carries the face. That is the head,
        // except for the creature, whose face sits on its torso.
        const float face = creature ? record.fTorsoShare : record.fHeadShare;
        for (int32_t v = 0; v < 5; ++v) {
            SCOPED_TRACE(viewNames[v]);
            ASSERT_EQ(all->Layer(v)->LayerType(), LT_BONE);
            auto& view = *static_cast<BoneLayer*>(all->Layer(v));
            // The creature's face is not expected in the two back views. For the other presets the
            // face parts are looked for in all five views.
            const bool faceShown = !creature || (views[v] != VIEW_BACK && views[v] != VIEW_BACK34);
            // A part is wanted when its document is set and the view shows it. In the side view
            // only "Eye R" is wanted. The size is the part's nominal length in the bone layer's
            // units and sets the distance allowed below.
            const struct {
                const char* name;
                bool wanted, inHead;
                float size;
            } parts[] = {
                {"Hand L", record.HandDoc != nullptr, false, record.HandLength.value},
                {"Hand R", record.HandDoc != nullptr, false, record.HandLength.value},
                {"Foot L", record.FeetDoc != nullptr, false, record.FootLength.value},
                {"Foot R", record.FeetDoc != nullptr, false, record.FootLength.value},
                {"Head", record.HeadDoc != nullptr && !creature, true, record.fHeadShare},
                {"Hair", record.HeadDoc != nullptr && !creature, true, record.fHeadShare},
                {"Mouth", record.MouthDoc != nullptr && faceShown, true, record.MouthSize.value * face},
                {"Eye L", record.EyesDoc != nullptr && faceShown && views[v] != VIEW_SIDE, true,
                 record.EyeSize.value * face},
                {"Eye R", record.EyesDoc != nullptr && faceShown, true, record.EyeSize.value * face},
                {"Nose", record.NoseDoc != nullptr && faceShown, true, record.NoseSize.value * face},
            };
            for (const auto& part : parts) {
                SCOPED_TRACE(part.name);
                Placed placed = FindPart(view, document, part.name, part.inHead);
                // Nothing is claimed about a part that is not wanted: it may be there or not.
                if (!part.wanted)
                    continue;
                ASSERT_NE(placed.layer, nullptr);
                ASSERT_EQ(placed.layer->LayerType(), LT_VECTOR);
                QV_Vector2 low, high;
                ASSERT_TRUE(placed.Bounds(low, high));
                EXPECT_TRUE(std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
                            std::isfinite(high.y));
                // Width and height must both be above zero, which catches a part scaled flat in
                // one direction.
                EXPECT_GT(high.x - low.x, 0.0f);
                EXPECT_GT(high.y - low.y, 0.0f);
                // The drawing's own origin is the point that the builder fits to the body, so
                // where it lands is the anchor.
                const QV_Vector2 anchor = placed.At(0.0f, 0.0f);
                // The point of a box farthest from any anchor is one of its corners, so four
                // checks cover the whole drawing. With a HandLength of 0.127, no corner may be
                // more than 0.254 away.
                for (const QV_Vector2& corner : {low, high, QV_Vector2(low.x, high.y), QV_Vector2(high.x, low.y)})
                    EXPECT_LE((corner - anchor).Mag(), 2.0f * part.size);
            }
        }
    }
}

TEST(CharacterPartDocumentsTest, HandsFollowTheirBonesAndToesPointTheWayACharacterIsTurned)
{
    PartLists lists;
    const int32_t views[5] = {VIEW_FRONT, VIEW_FRONT34, VIEW_SIDE, VIEW_BACK34, VIEW_BACK};
    for (const PresetParts& preset : kPresets) {
        // Both documents are needed, so the creature, which has no feet, and the mannequin, which
        // has neither, are passed over.
        if (!preset.files[HANDS] || !preset.files[FEET])
            continue;
        SCOPED_TRACE(preset.name);
        for (int32_t view : views) {
            SCOPED_TRACE(view);
            QV_Srand(3);
            CharacterParams record;
            lists.Apply(preset, record);
            KavoDoc document;
            // The cast relies on a single view being built, which returns a bone layer and not a
            // switch layer.
            auto* built = static_cast<BoneLayer*>(BuildCharacter(record, &document, true, view, false, true, false));
            ASSERT_NE(built, nullptr);
            for (const char* hand : {"Hand L", "Hand R"}) {
                Placed placed = FindPart(*built, document, hand, false);
                ASSERT_NE(placed.layer, nullptr) << hand;
                // The hand layer is bound to a bone by index, and that index is looked up in the
                // skeleton of the same view.
                const K_Bone& bone = *built->Skeleton()->GetBone(placed.layer->LayerParentBone());
                // In its own axes a bone runs from the origin along x for its length. The rest
                // matrix carries both ends into the bone layer's axes, where the drawing was
                // placed as well.
                QV_Vector3 wrist(0.0f, 0.0f, 0.0f), tip(bone.fLength, 0.0f, 0.0f);
                bone.fRestMatrix.TransformPoint(wrist);
                bone.fRestMatrix.TransformPoint(tip);
                // The drawing hangs from the wrist along the bone.
                const QV_Vector2 along = placed.Centre() - QV_Vector2(wrist.x, wrist.y);
                const QV_Vector2 bonePath(tip.x - wrist.x, tip.y - wrist.y);
                // The dot product must exceed 0.8 times both lengths, which keeps the angle
                // between drawing and bone below about 37 degrees. For a bone along (1, 0), a
                // centre at (3, 1) passes with 3 against 2.53, and one at (1, 1) fails with 1
                // against 1.13. Multiplying instead of dividing means that a zero length fails the
                // test without a division by zero.
                EXPECT_GT(along.x * bonePath.x + along.y * bonePath.y, 0.8f * along.Mag() * bonePath.Mag()) << hand;
            }
            // Seen straight from the front or back, a foot has no side for its toes to point to,
            // so only the turned views are checked.
            if (view == VIEW_FRONT || view == VIEW_BACK)
                continue;
            for (const char* foot : {"Foot L", "Foot R"}) {
                Placed placed = FindPart(*built, document, foot, false);
                QV_Vector2 low, high;
                // This fails for a missing foot too, since Bounds returns false without a layer.
                ASSERT_TRUE(placed.Bounds(low, high)) << foot;
                const QV_Vector2 ankle = placed.At(0.0f, 0.0f);
                // The foot must reach more than twice as far to the right of the ankle as to the
                // left. With the ankle at 0.50 and the heel at 0.45, the toes must lie beyond
                // 0.60. All three turned views expect the same direction.
                EXPECT_GT(high.x - ankle.x, 2.0f * (ankle.x - low.x)) << foot;
            }
        }
    }
}
