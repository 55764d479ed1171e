// Skeletons: the block, hierarchy and selection, deletion with re-parenting, the matrix build,
// control links, locks and the bone-dynamics state.
#include "lib_kavo/geometry/k_skeleton.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Gives each test an empty skeleton and known globals. Auto naming and the recorded script errors
// outlive a single test, so they are reset on both sides of it; tests that count errors rely on
// starting from zero.
class KSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AutoNaming must be off here because the tests that compare written text expect the
        // bones' names exactly as they set them, not generated numbers.
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        KavoGlobals::AutoNaming = false;
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        KavoGlobals::AutoNaming = false;
        ClearRecordedScriptErrors();
    }

    K_Skeleton skeleton;
};

using test::Block;

// A current-version bone record with the given links.
std::string BoneRecord(const char* name, int32_t parent, int32_t angleControl = -1)
{
    // The parent and angle control indices count from the first bone of the block being read, not
    // from the first bone of the skeleton that receives it. Every other field is fixed, so a case
    // that varies a link fails for that link alone.
    return std::string("\"") + name + "\" " + std::to_string(parent) + " " + std::to_string(angleControl) +
           " 1 -1 1 1 -1 1 false 1 1 -1 false " + Block("0") + "10 false 0 0 false -1 1 " + Block("false") +
           "2 2 1 " + Block("1 0") + Block("0") + Block("1") + Block("false") + Block("0 0") + Block("0");
}

bool ReadSkeleton(K_Skeleton& skeleton, const std::string& text, std::string& error)
{
    // The stream lives only for this call, so the error text is copied into the caller's string
    // before it is destroyed.
    QV_MemStream stream;
    test::FillStream(stream, text);
    bool ok = skeleton.Load(stream);
    error = stream.ErrorText().Buffer();
    return ok;
}

} // namespace

TEST_F(KSkeletonTest, ANewSkeletonWritesAFourLineBlock)
{
    EXPECT_EQ(skeleton.fBindingMode, FLEXI_BINDING);
    EXPECT_EQ(skeleton.GetNumBones(), 0);
    EXPECT_EQ(skeleton.Capacity(), 2);
    // The last argument is the indent level: at 1 every line gains one tab compared with the
    // unindented block. FLEXI_BINDING is written as 1.
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { skeleton.Save(stream); }, 1),
              "\t[\n\t\tbinding_mode 1\n\t\tbones 0\n\t]\n");
}

TEST_F(KSkeletonTest, ASkeletonBlockRoundTripsByteForByte)
{
    // The values differ from the defaults so that a field dropped by the writer or the reader
    // shows up: a region binding, a name on the last bone and a scale driver on the middle one.
    skeleton.fBindingMode = REGION_BINDING;
    test::MakeChain(skeleton, 3);
    skeleton.GetBone(2)->SetName("Hand");
    skeleton.GetBone(1)->fScaleControlParent = 0;
    std::string text = test::WrittenText([&](QV_IoStream& stream) { skeleton.Save(stream); });
    // The prefix pins the header: REGION_BINDING is written as 2, and bone records sit one level
    // deeper than the keywords.
    EXPECT_EQ(text.substr(0, 32), "[\n\tbinding_mode 2\n\tbones 3\n\t\t\"\" ");

    K_Skeleton copy;
    std::string error;
    ASSERT_TRUE(ReadSkeleton(copy, text, error)) << error;
    EXPECT_EQ(copy.GetNumBones(), 3);
    EXPECT_EQ(copy.fBindingMode, REGION_BINDING);
    EXPECT_EQ(copy.GetBone(2)->fParent, 1);
    EXPECT_EQ(copy.GetBone(1)->fScaleControlParent, 0);
    // The bone's back pointer must name the skeleton it was read into, not the one that was saved.
    EXPECT_EQ(copy.GetBone(2)->fSkeleton, &copy);
    // Writing the copy again compares every saved field at once, including those with no check of
    // their own above.
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { copy.Save(stream); }), text);
}

TEST_F(KSkeletonTest, ABlockReadIntoBonesAppendsAndShiftsItsIndices)
{
    test::MakeChain(skeleton, 3);
    // The skeleton already holds bones 0 to 2, so the block's bones land at 3 and 4 and its links
    // shift by 3: Tip's parent 0 becomes 3. A link of -1 means none and must stay -1. The line
    // starting with # is skipped by the reader.
    std::string text = "[\n# two more bones\nbinding_mode 1\nbones 2\n" + BoneRecord("Tail", -1) +
                       BoneRecord("Tip", 0, 0) + "]\n";
    std::string error;
    ASSERT_TRUE(ReadSkeleton(skeleton, text, error)) << error;
    ASSERT_EQ(skeleton.GetNumBones(), 5);
    // The capacity after the read is twice the five bones now held.
    EXPECT_EQ(skeleton.Capacity(), 10);
    EXPECT_STREQ(skeleton.GetBone(3)->Name().Buffer(), "Tail");
    EXPECT_EQ(skeleton.GetBone(3)->fParent, -1);
    EXPECT_EQ(skeleton.GetBone(4)->fParent, 3);
    EXPECT_EQ(skeleton.GetBone(4)->fAngleControlParent, 3);
    // The shift applies to the bones just read; links of bones that were there before stay as they
    // were.
    EXPECT_EQ(skeleton.GetBone(1)->fParent, 0);
}

// Each broken block is read into a skeleton that already holds one bone. The load must fail,
// report where it stopped, and take back the bones it had added, leaving the old one usable.
TEST_F(KSkeletonTest, BrokenBlocksFailWithTheirSiteAndLeaveNoBonesBehind)
{
    // One broken text together with the two things its error message must carry: the site number
    // and the line where reading stopped.
    struct Case {
        std::string text;
        int32_t site;
        // Where reading stops: the line of this text's last occurrence.
        std::string stop;
    };
    // A malformed mode, a bad or repeated count, and a bad bone list each report their own site.
    // Link errors are reported at the closing bracket because a parent may come later in the
    // block, so links can be judged only once all bones are read.
    const Case cases[] = {
        // The text ends before the closing bracket: no word can be read at the end.
        {"[\nbinding_mode 1\nbones 1\n" + BoneRecord("A", -1), 62, ""},
        {"[\nbinding_mode x\n]\n", 74, "x"},
        {"[\nbones -1\n]\n", 78, "bones"},
        {"[\nbones 2\n" + BoneRecord("A", -1) + "\"B\" 0 -1\n]\n", 88, "]"},
        // A second count would overwrite the bones already read.
        {"[\nbones 1\n" + BoneRecord("A", -1) + "bones 1\n" + BoneRecord("B", -1) + "]\n", 78, "bones"},
        // Parent links that form a cycle or name no bone, and control links that name none.
        {"[\nbones 2\n" + BoneRecord("A", 1) + BoneRecord("B", 0) + "]\n", 88, "]"},
        {"[\nbones 2\n" + BoneRecord("A", 0) + BoneRecord("B", -1) + "]\n", 88, "]"},
        {"[\nbones 2\n" + BoneRecord("A", -1) + BoneRecord("B", 2) + "]\n", 88, "]"},
        {"[\nbones 1\n" + BoneRecord("A", -1, 4) + "]\n", 88, "]"},
        {"[\nbones 1\n" + BoneRecord("A", -2) + "]\n", 88, "]"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.text.substr(0, 24));
        K_Skeleton target;
        test::MakeChain(target, 1);
        std::string error;
        EXPECT_FALSE(ReadSkeleton(target, expected.text, error));
        // The last occurrence is the one that matters: in the repeated count case the word bones
        // appears twice, and reading stops at the second.
        size_t stop = expected.text.rfind(expected.stop);
        int32_t line = 1 + static_cast<int32_t>(std::count(expected.text.begin(), expected.text.begin() + stop, '\n'));
        EXPECT_EQ(error, test::ReadError("k_skeleton", line, expected.site));
        EXPECT_EQ(target.GetNumBones(), 1);
        // The slot after the surviving bone must be empty as well; a correct count alone would not
        // show a stale pointer left behind it.
        EXPECT_EQ(target.GetBone(1), nullptr);
        // The bone present before keeps working: a full update walks only real bones.
        target.UpdateBoneMatrix(-1);
    }
    K_Skeleton target;
    std::string error;
    // An unknown keyword gives a message of its own, without a site. The binding mode read on the
    // line before it stays in force, so a failed load takes back its bones but not this setting.
    EXPECT_FALSE(ReadSkeleton(target, "[\nbinding_mode 2\nwings 2\n]\n", error));
    EXPECT_EQ(error, "Unknown keyword: wings at line 3");
    EXPECT_EQ(target.fBindingMode, 2);
}

TEST_F(KSkeletonTest, BonesAreAddedNamedAndFound)
{
    // With auto naming on, an unnamed bone is named after its position counted from 1. The bone
    // with its own name keeps it but still takes a position, so the next generated name is 3, not
    // 2.
    KavoGlobals::AutoNaming = true;
    K_Bone* first = skeleton.AddBone(0);
    K_Bone* named = new K_Bone(0);
    named->SetName("Own");
    skeleton.AppendBone(named);
    K_Bone* third = skeleton.AddBone(4);
    EXPECT_STREQ(first->Name().Buffer(), "1");
    EXPECT_STREQ(named->Name().Buffer(), "Own");
    EXPECT_STREQ(third->Name().Buffer(), "3");
    // The third bone no longer fits the initial capacity of 2, which doubles to 4.
    EXPECT_EQ(skeleton.Capacity(), 4);
    EXPECT_EQ(skeleton.GetBoneID(third), 2);
    EXPECT_EQ(skeleton.GetBoneID(nullptr), -1);
    EXPECT_EQ(skeleton.GetBone(3), nullptr);
    EXPECT_EQ(skeleton.GetBone(-1), nullptr);
    EXPECT_EQ(third->fSkeleton, &skeleton);
    // Emptying removes the bones but keeps the capacity, so refilling up to four bones needs no
    // growth.
    skeleton.Empty();
    EXPECT_EQ(skeleton.GetNumBones(), 0);
    EXPECT_EQ(skeleton.Capacity(), 4);
}

TEST_F(KSkeletonTest, HierarchyQueriesWalkTheParents)
{
    // 0 <- 1 <- 2, 0 <- 3, 4 alone.
    test::MakeChain(skeleton, 3);
    test::PlaceBone(skeleton, 0, QV_Vector2(1, 0), 1.0f);
    test::PlaceBone(skeleton, -1, QV_Vector2(5, 5), 0.0f);
    // IsBoneChild takes the ancestor first and the descendant second; IsBoneParent takes them the
    // other way round. Both look through any number of levels and count a bone as its own
    // relative, as long as that bone exists.
    EXPECT_TRUE(skeleton.IsBoneChild(0, 2));
    EXPECT_TRUE(skeleton.IsBoneChild(2, 2));
    EXPECT_FALSE(skeleton.IsBoneChild(2, 0));
    EXPECT_FALSE(skeleton.IsBoneChild(-1, 2));
    EXPECT_FALSE(skeleton.IsBoneChild(3, -1));
    EXPECT_TRUE(skeleton.IsBoneParent(2, 0));
    EXPECT_TRUE(skeleton.IsBoneParent(3, 3));
    // Past the bones there is no bone to be its own child.
    EXPECT_FALSE(skeleton.IsBoneChild(5, 5));
    EXPECT_FALSE(skeleton.IsBoneParent(4, 0));

    // Only direct children count: 1 and 3 hang from 0, while 2 is a grandchild. With the second
    // argument true, only free children are considered.
    EXPECT_EQ(skeleton.CountBoneChildren(0, false), 2);
    EXPECT_EQ(skeleton.GetFirstChildBone(0, true), 1);
    // A bone driven by another, or simulated, is not free.
    skeleton.GetBone(1)->fAngleControlParent = 4;
    // Bone 1 now has an angle driver and bone 3 is simulated, so neither child of 0 is free,
    // though both are still counted when freedom is not asked for.
    skeleton.GetBone(3)->fBoneDynamics.SetValue(0, true);
    EXPECT_EQ(skeleton.CountBoneChildren(0, true), 0);
    EXPECT_EQ(skeleton.CountBoneChildren(0, false), 2);
    EXPECT_EQ(skeleton.GetFirstChildBone(0, true), -1);
    EXPECT_EQ(skeleton.GetFirstChildBone(2, false), -1);

    // Index 5 is one past the last bone. These two queries report a bad index, while IsBoneChild
    // and IsBoneParent above answered false without a report, which is why exactly two errors are
    // recorded.
    EXPECT_EQ(skeleton.CountBoneChildren(5, false), 0);
    EXPECT_EQ(skeleton.GetFirstChildBone(-1, false), -1);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Skeleton:CountBoneChildren - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_Skeleton:GetFirstChildBone - out of range");
}

TEST_F(KSkeletonTest, SelectionSpreadsThroughWholeTrees)
{
    test::MakeChain(skeleton, 3);
    test::PlaceBone(skeleton, 0, QV_Vector2(1, 0), 1.0f);
    test::PlaceBone(skeleton, -1, QV_Vector2(5, 5), 0.0f);
    EXPECT_EQ(skeleton.SelectedBoneID(), -1);
    skeleton.GetBone(2)->fSelected = true;
    EXPECT_EQ(skeleton.SelectedBoneID(), 2);
    // A bone's own selection does not make it a bone with a selected ancestor; the search starts
    // at its parent.
    EXPECT_FALSE(skeleton.IsAncestorSelected(2));
    skeleton.GetBone(0)->fSelected = true;
    EXPECT_TRUE(skeleton.IsAncestorSelected(2));
    EXPECT_FALSE(skeleton.IsAncestorSelected(0));
    skeleton.SelectNone();
    skeleton.GetBone(2)->fSelected = true;
    // Starting from leaf 2, the selection climbs to root 0 and also reaches bone 3 on the other
    // branch. Bone 4 is a tree of its own and stays out.
    skeleton.SelectConnected();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(skeleton.GetBone(i)->fSelected) << i;
    EXPECT_FALSE(skeleton.GetBone(4)->fSelected);
    skeleton.SelectInverse();
    EXPECT_EQ(skeleton.SelectedBoneID(), 4);
    skeleton.SelectAll();
    EXPECT_TRUE(skeleton.GetBone(0)->fSelected);

    // A bad index is reported and answered with true. The same happens below, where the index is
    // good but the parent link leads to a bone that does not exist.
    EXPECT_TRUE(skeleton.IsAncestorSelected(9));
    skeleton.GetBone(4)->fParent = 8;
    EXPECT_TRUE(skeleton.IsAncestorSelected(4));
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Skeleton:IsAncestorSelected - out of range");
}

TEST_F(KSkeletonTest, TheNearestBoneIsMeasuredToItsRestSegment)
{
    test::MakeChain(skeleton, 2);
    test::PlaceBone(skeleton, -1, QV_Vector2(3, 0), 0.0f, 2.0f);
    // NearestBone measures to the stored rest base and tip, which only a full update refreshes, so
    // it must run after the bones are placed. The bones then lie from (0, 0) to (0, 1), (0, 1) to
    // (0, 2) and (3, 0) to (5, 0).
    skeleton.UpdateBoneMatrix(-1);
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(0.1f, 0.5f)), 0);
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(0, 2.5f)), 1);
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(4, 0.4f)), 2);
    // Equally far from the end of bone 0 and the start of bone 1: the lower index.
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(0.5f, 1)), 0);
    // There is a limit to how far a bone may be: a point this distant finds none, the same answer
    // an empty skeleton gives.
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(5000000, 0)), -1);
    EXPECT_EQ(K_Skeleton().NearestBone(QV_Vector2()), -1);
}

TEST_F(KSkeletonTest, DeletingAMiddleBoneReparentsItsChildInPlace)
{
    test::PlaceBone(skeleton, -1, QV_Vector2(0, 0), test::kUp);
    test::PlaceBone(skeleton, 0, QV_Vector2(1, 0), 0.5f);
    K_Bone* c = test::PlaceBone(skeleton, 1, QV_Vector2(1, 0), -0.25f);
    c->fAngleControlParent = 1;
    skeleton.UpdateBoneMatrix(-1);
    // The rest segment is remembered before the deletion, since the child must keep its place on
    // the canvas even though its parent, offset and angle all change.
    QV_Vector2 base = c->fRestBase;
    QV_Vector2 tip = c->fRestTip;

    skeleton.DeleteBone(1, false);
    ASSERT_EQ(skeleton.GetNumBones(), 2);
    EXPECT_EQ(skeleton.GetBone(1), c);
    EXPECT_EQ(c->fParent, 0);
    // The driver was the deleted bone itself, so the control link is cut rather than passed on to
    // another bone.
    EXPECT_EQ(c->fAngleControlParent, -1);
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(c->fRestBase, base.x, base.y);
    test::ExpectPoint(c->fRestTip, tip.x, tip.y);
    // Keyed at frame 0 in the new parent's frame: 1 up the root is 1 along its x axis.
    QV_Vector2 keyed = c->fAnimPos.GetValue(0);
    // The child sat 1 along a bone that was itself 1 along the root and turned by 0.5. In the
    // root's frame that is (1 + cos 0.5, sin 0.5), about (1.878, 0.479).
    EXPECT_NEAR(keyed.x, 1.0f + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(keyed.y, std::sin(0.5f), 1e-5f);
    float angle = c->fAnimAngle.GetValue(0);
    // The two relative angles add up, 0.5 - 0.25 = 0.25, and the keyed result must not be
    // negative.
    EXPECT_GE(angle, 0.0f);
    EXPECT_NEAR(angle, 0.25f, 1e-5f);

    skeleton.DeleteBone(2, false);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Skeleton:DeleteBone - out of range");
}

TEST_F(KSkeletonTest, DeferredDeletionsAreCompactedByTheNextPlainOne)
{
    test::MakeChain(skeleton, 2);
    test::PlaceBone(skeleton, -1, QV_Vector2(2, 0), 0.0f);
    K_Bone* last = test::PlaceBone(skeleton, 2, QV_Vector2(1, 0), 0.0f);
    last->fPosControlParent = 2;
    // With true as the second argument the slot stays and holds null, so the indices of the other
    // bones do not move and GetNumBones still counts 4.
    skeleton.DeleteBone(1, true);
    EXPECT_EQ(skeleton.GetNumBones(), 4);
    EXPECT_EQ(skeleton.GetBone(1), nullptr);
    // Everything that walks the bones passes the hole.
    skeleton.UpdateBoneMatrix(-1);
    skeleton.SelectAll();
    EXPECT_EQ(skeleton.NearestBone(QV_Vector2(2, 0.5f)), 2);
    // The written count is of bones, not slots: 3 out of 4.
    EXPECT_NE(test::WrittenText([&](QV_IoStream& stream) { skeleton.Save(stream); }).find("bones 3\n"),
              std::string::npos);

    // The plain deletion closes its own slot and the one left earlier, so bones 2 and 3 become 0
    // and 1. The parent and position driver of the last bone, both 2, must follow to 0.
    skeleton.DeleteBone(0, false);
    ASSERT_EQ(skeleton.GetNumBones(), 2);
    EXPECT_EQ(skeleton.GetBone(1), last);
    EXPECT_EQ(last->fParent, 0);
    EXPECT_EQ(last->fPosControlParent, 0);
}

// The block counts only the bones there are, so its links must count them too, or the document
// reads back with the wrong parents or not at all.
TEST_F(KSkeletonTest, ASkeletonWithAnEmptySlotWritesTheBlockItsCompactionWould)
{
    // Built twice in the same way, so that the two skeletons differ only in how bone 1 is deleted.
    // The last bone has one driver that survives and one that is deleted.
    auto build = [](K_Skeleton& bones) {
        test::MakeChain(bones, 2);
        test::PlaceBone(bones, -1, QV_Vector2(2, 0), 0.0f);
        K_Bone* last = test::PlaceBone(bones, 2, QV_Vector2(1, 0), 0.0f);
        last->fPosControlParent = 2;
        last->fAngleControlParent = 1;
        bones.UpdateBoneMatrix(-1);
    };
    auto save = [](K_Skeleton& bones) { return test::WrittenText([&](QV_IoStream& stream) { bones.Save(stream); }); };
    build(skeleton);
    skeleton.DeleteBone(1, true);
    const std::string withSlot = save(skeleton);
    K_Skeleton compacted;
    build(compacted);
    compacted.DeleteBone(1, false);
    // Saving renumbers the links for the text only; the checks after this one confirm that the
    // skeleton with the slot is unchanged.
    EXPECT_EQ(withSlot, save(compacted));
    EXPECT_EQ(skeleton.GetBone(3)->fParent, 2) << "the bones in memory keep their links";
    EXPECT_EQ(skeleton.GetBone(3)->fPosControlParent, 2);

    K_Skeleton read;
    std::string error;
    ASSERT_TRUE(ReadSkeleton(read, withSlot, error)) << error;
    ASSERT_EQ(read.GetNumBones(), 3);
    // Bones 0, 2 and 3 were written as 0, 1 and 2, so the last one's parent 2 reads back as 1.
    EXPECT_EQ(read.GetBone(2)->fParent, 1);
    EXPECT_EQ(read.GetBone(2)->fPosControlParent, 1);
    EXPECT_EQ(read.GetBone(2)->fAngleControlParent, -1) << "the deleted driver is gone";
}

TEST_F(KSkeletonTest, RemapBoneIndexPredictsTheIndicesAfterADeletion)
{
    test::MakeChain(skeleton, 3);
    test::PlaceBone(skeleton, -1, QV_Vector2(5, 0), 0.0f);
    // The first argument is the index to follow, the second the bone to be deleted. Higher indices
    // drop by one, and the deleted bone maps to its parent, or to -1 if it is a root or the index
    // names no bone. Nothing is deleted by asking.
    EXPECT_EQ(skeleton.RemapBoneIndex(2, 1), 1);
    EXPECT_EQ(skeleton.RemapBoneIndex(1, 1), 0);
    EXPECT_EQ(skeleton.RemapBoneIndex(3, 3), -1);
    EXPECT_EQ(skeleton.RemapBoneIndex(0, 1), 0);
    EXPECT_EQ(skeleton.RemapBoneIndex(-1, 1), -1);
    EXPECT_EQ(skeleton.RemapBoneIndex(4, 1), -1);
    // The deleted bone's parent may stand above it.
    skeleton.GetBone(0)->fParent = 3;
    // Bone 0 maps to its parent 3, which itself moves down to 2 once slot 0 closes. The parent's
    // index must therefore be adjusted as well.
    EXPECT_EQ(skeleton.RemapBoneIndex(0, 0), 2);
}

TEST_F(KSkeletonTest, APointBoundInTheRestPoseFollowsItsBoneThroughTheChain)
{
    test::MakeChain(skeleton, 3);
    K_Bone* end = skeleton.GetBone(2);
    // fPtMatrix takes a point from the rest pose to the current one, so in the rest pose it
    // changes nothing.
    test::ExpectPoint(test::Apply(end->fPtMatrix, 0.2f, 2.5f), 0.2f, 2.5f);

    // Turning the middle bone a quarter turn swings the point about the middle bone's base.
    skeleton.GetBone(1)->fAngle = test::kUp;
    skeleton.UpdateBoneMatrix(-1);
    // Seen from the middle bone's base at (0, 1) the point is (0.2, 1.5). A quarter turn makes
    // that (-1.5, 0.2), and adding the base back gives (-1.5, 1.2).
    test::ExpectPoint(test::Apply(end->fPtMatrix, 0.2f, 2.5f), -1.5f, 1.2f);
    // fMovedMatrix works from the bone's own frame, where the origin is its base.
    test::ExpectPoint(test::Apply(end->fMovedMatrix, 0, 0), -1, 1);

    // Turning the root too carries the whole chain about the origin.
    skeleton.GetBone(0)->fAngle = 2 * test::kUp;
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(test::Apply(end->fPtMatrix, 0.2f, 2.5f), -1.2f, -1.5f);
    // The two matrices must agree: the rest base through fPtMatrix lands where the bone's own
    // origin lands through fMovedMatrix.
    test::ExpectPoint(test::Apply(end->fPtMatrix, 0, 2), test::Apply(end->fMovedMatrix, 0, 0).x,
                      test::Apply(end->fMovedMatrix, 0, 0).y);
    // The rest segment stays where the rest pose puts it.
    test::ExpectPoint(end->fRestBase, 0, 2);
    test::ExpectPoint(end->fRestTip, 0, 3);
}

TEST_F(KSkeletonTest, AParentsScaleStretchesTheChildsOffsetButNotTheChild)
{
    test::MakeChain(skeleton, 2);
    skeleton.GetBone(0)->fScale = 2.0f;
    skeleton.UpdateBoneMatrix(-1);
    K_Bone* root = skeleton.GetBone(0);
    K_Bone* child = skeleton.GetBone(1);
    // Scale stretches along the bone only: 0.5 up the root becomes 1, while a point 0.5 to its
    // side stays put.
    test::ExpectPoint(test::Apply(root->fPtMatrix, 0, 0.5f), 0, 1);
    test::ExpectPoint(test::Apply(root->fPtMatrix, 0.5f, 0), 0.5f, 0);
    test::ExpectPoint(test::Apply(child->fMovedMatrix, 0, 0), 0, 2);
    test::ExpectPoint(test::Apply(child->fMovedMatrix, 1, 0), 0, 3);
    test::ExpectPoint(test::Apply(child->fPtMatrix, 0, 1), 0, 2);
    // The child's base moves from 1 to 2 with the stretched parent, but the point 0.5 beyond it
    // stays 0.5 beyond it, at 2.5.
    test::ExpectPoint(test::Apply(child->fPtMatrix, 0, 1.5f), 0, 2.5f);
    test::ExpectPoint(test::Apply(child->fPtMatrix, 0.25f, 1.5f), 0.25f, 2.5f);

    // A bone's own scale stretches points along its rest direction about its base.
    child->fScale = 3.0f;
    skeleton.UpdateBoneMatrix(-1);
    // The point lies 0.5 past the rest base, which its own scale of 3 makes 1.5; from the moved
    // base at 2 that gives 3.5. fChildPtMatrix leaves this scale out, so there the point stays at
    // 2.5.
    test::ExpectPoint(test::Apply(child->fPtMatrix, 0.25f, 1.5f), 0.25f, 3.5f);
    test::ExpectPoint(test::Apply(child->fChildPtMatrix, 0.25f, 1.5f), 0.25f, 2.5f);
}

TEST_F(KSkeletonTest, OnlyAFullUpdateRefreshesTheRestSegment)
{
    test::MakeChain(skeleton, 2);
    K_Bone* root = skeleton.GetBone(0);
    root->fAnimPos.SetValue(0, QV_Vector2(1, 0));
    // Updating a single bone rebuilds its rest matrix but leaves the stored rest base and tip
    // alone, so they lag behind until a full update.
    skeleton.UpdateBoneMatrix(0);
    test::ExpectPoint(test::Apply(root->fRestMatrix, 0, 0), 1, 0);
    test::ExpectPoint(root->fRestBase, 0, 0);
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(root->fRestBase, 1, 0);
    test::ExpectPoint(skeleton.GetBone(1)->fRestTip, 1, 2);
}

TEST_F(KSkeletonTest, ANegativeTimingOffsetChoosesTheRestFrameWhenKeyed)
{
    K_Bone* bone = test::PlaceBone(skeleton, -1, QV_Vector2(0, 0), 0.5f);
    bone->fAnimAngle.SetValue(-5, 1.0f);
    bone->fAngle = 1.0f;
    // The angle is keyed to 1 at frame -5, equal to the current angle. With that frame as the rest
    // pose the bone has not turned, so points stay where they are. At -4 there is no key, and the
    // same angle counts as a turn.
    skeleton.fTimingOffset = -5;
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(test::Apply(bone->fPtMatrix, 0.3f, 0.7f), 0.3f, 0.7f);
    skeleton.fTimingOffset = -4;
    skeleton.UpdateBoneMatrix(-1);
    QV_Vector2 turned = test::Apply(bone->fPtMatrix, 0.3f, 0.7f);
    EXPECT_GT(std::fabs(turned.x - 0.3f), 0.01f);
}

TEST_F(KSkeletonTest, AZeroLengthBoneBuildsWithoutDividing)
{
    test::PlaceBone(skeleton, -1, QV_Vector2(1, 1), 0.0f, 0.0f);
    skeleton.GetBone(0)->fScale = 2.0f;
    skeleton.UpdateBoneMatrix(-1);
    QV_Vector2 moved = test::Apply(skeleton.GetBone(0)->fPtMatrix, 2, 1);
    EXPECT_FALSE(std::isnan(moved.x) || std::isnan(moved.y));
    // The point lies 1 to the right of the base at (1, 1), and a scale of 2 puts it 2 to the
    // right. The direction has to come from the angle, as base and tip coincide.
    test::ExpectPoint(moved, 3, 1);
}

TEST_F(KSkeletonTest, ControlLinksMakeABoneFollowItsDriversChange)
{
    test::MakeChain(skeleton, 1);
    K_Bone* driver = skeleton.GetBone(0);
    K_Bone* driven = test::PlaceBone(skeleton, -1, QV_Vector2(3, 0), 0.0f);
    driven->fAngleControlParent = 0;
    driven->fAngleControlScale = 2.0f;
    driven->fPosControlParent = 0;
    driven->fPosControlScale = QV_Vector2(1, -1);
    driven->fScaleControlParent = 0;
    driven->fScaleControlScale = 0.5f;
    driver->fAngle = test::kUp + 0.1f;
    driver->fPos = QV_Vector2(0.5f, 0.25f);
    driver->fScale = 3.0f;
    // Updating the driver alone must also update the driven bone, although the two share no parent
    // link.
    skeleton.UpdateBoneMatrix(0);
    // What is passed on is the driver's change from rest, times the control scale, added to the
    // driven bone's own rest value. Angle: 0 + 0.1 * 2 = 0.2. Position: (3, 0) + (0.5, -0.25).
    // Scale: 1 + (3 - 1) * 0.5 = 2.
    EXPECT_NEAR(driven->fAngle, 0.2f, 1e-5f);
    test::ExpectPoint(driven->fPos, 3.5f, -0.25f);
    EXPECT_NEAR(driven->fScale, 2.0f, 1e-5f);

    // Limits hold for a driven angle.
    driven->fConstraints = true;
    driven->fMaxConstraint = 0.15f;
    skeleton.UpdateBoneMatrix(-1);
    EXPECT_NEAR(driven->fAngle, 0.15f, 1e-5f);
    driver->fAngle = test::kUp - 1.0f;
    skeleton.UpdateBoneMatrix(-1);
    // The driver's change of -1 asks for an angle of -2, which is held at the lower limit.
    EXPECT_NEAR(driven->fAngle, driven->fMinConstraint, 1e-5f);
}

TEST_F(KSkeletonTest, LocksKeyTheParentsTipAndTheBonesDirection)
{
    test::MakeChain(skeleton, 2);
    skeleton.GetBone(1)->fAngle = -test::kUp;
    skeleton.UpdateBoneMatrix(-1);
    skeleton.LockBone(1, 5);
    K_Bone* bone = skeleton.GetBone(1);
    EXPECT_TRUE(bone->fIKLock.GetValue(5));
    EXPECT_FALSE(bone->fIKLock.GetValue(0));
    // The root stands upright with length 1, so its tip, where the lock holds the chain, is (0,
    // 1).
    test::ExpectPoint(bone->fIKParentTarget.GetValue(5), 0, 1);
    // Pointing along +x: 0, brought into 0 to 2 pi.
    EXPECT_NEAR(bone->fIKGlobalAngle.GetValue(5), 0.0f, 1e-5f);

    skeleton.UnlockBone(1, 8);
    EXPECT_FALSE(bone->fIKLock.GetValue(8));
    // Unlocking also keys the target and the angle at its frame, not just the lock flag.
    EXPECT_TRUE(bone->fIKParentTarget.HasKey(8));
    EXPECT_TRUE(bone->fIKGlobalAngle.HasKey(8));

    // A root bone cannot be locked; bad indices change nothing and say so.
    skeleton.LockBone(0, 5);
    // The single key is the one the track starts with: locking a root adds none and, unlike a bad
    // index, reports nothing.
    EXPECT_EQ(skeleton.GetBone(0)->fIKLock.CountKeys(), 1);
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
    skeleton.LockBone(7, 5);
    skeleton.UnlockBone(-1, 5);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Skeleton:LockBone - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_Skeleton:UnlockBone - out of range");
}

// Whatever walks the bones meets the slot a deferred deletion leaves: each must pass it (and
// the members that take its index treat it as no bone) rather than follow a null bone.
TEST_F(KSkeletonTest, EveryWalkOverTheBonesPassesAnEmptySlot)
{
    // 0 <- 1 <- 2, 3 alone; then 1 deleted with its slot kept, so 2 hangs from 0.
    test::MakeChain(skeleton, 3);
    test::PlaceBone(skeleton, -1, QV_Vector2(3, 0), 0.0f);
    skeleton.UpdateBoneMatrix(-1);
    skeleton.DeleteBone(1, true);
    ASSERT_EQ(skeleton.GetBone(1), nullptr);
    ASSERT_EQ(skeleton.GetBone(2)->fParent, 0);
    auto selected = [this] {
        // Bit i stands for slot i, so the empty slot shows as a zero bit and one number tells the
        // whole selection.
        int32_t mask = 0;
        for (int32_t i = 0; i < skeleton.GetNumBones(); ++i) {
            if (K_Bone* bone = skeleton.GetBone(i))
                mask |= bone->fSelected ? 1 << i : 0;
        }
        return mask;
    };
    // One call on the skeleton with the slot, the result it must give and the script error it must
    // record, or null if it must record none.
    struct Walk {
        const char* name;
        std::function<int32_t()> run;
        int32_t expected;
        const char* report;
    };
    // The entries run in order on the same skeleton, and some rely on the one before: inverting
    // gives 0 because everything has just been selected. Keep this order when adding entries.
    const Walk walks[] = {
        {"SelectAll", [&] { skeleton.SelectAll(); return selected(); }, 0b1101, nullptr},
        {"SelectInverse", [&] { skeleton.SelectInverse(); return selected(); }, 0, nullptr},
        {"SelectedBoneID without selection", [&] { return skeleton.SelectedBoneID(); }, -1, nullptr},
        {"SelectConnected",
         [&] {
             // Bone 2 now hangs from 0, so the selection reaches both, while 3 stands alone:
             // 0b0101.
             skeleton.GetBone(2)->fSelected = true;
             skeleton.SelectConnected();
             return selected();
         },
         0b0101, nullptr},
        {"SelectedBoneID", [&] { return skeleton.SelectedBoneID(); }, 0, nullptr},
        {"SelectNone", [&] { skeleton.SelectNone(); return selected(); }, 0, nullptr},
        {"UpdateBoneMatrix(-1)", [&] { skeleton.UpdateBoneMatrix(-1); return 0; }, 0, nullptr},
        {"UpdateBoneMatrix of the slot", [&] { skeleton.UpdateBoneMatrix(1); return 0; }, 0, nullptr},
        {"NearestBone", [&] { return skeleton.NearestBone(QV_Vector2(0.1f, 2.5f)); }, 2, nullptr},
        {"CountBoneChildren of the slot", [&] { return skeleton.CountBoneChildren(1, false); }, 0, nullptr},
        {"CountBoneChildren of its parent", [&] { return skeleton.CountBoneChildren(0, true); }, 1, nullptr},
        {"GetFirstChildBone of the slot", [&] { return skeleton.GetFirstChildBone(1, false); }, -1, nullptr},
        {"IsBoneChild of the slot", [&] { return int32_t(skeleton.IsBoneChild(1, 1)); }, 0, nullptr},
        {"IsBoneParent over the slot", [&] { return int32_t(skeleton.IsBoneParent(2, 0)); }, 1, nullptr},
        {"IsAncestorSelected of the slot", [&] { return int32_t(skeleton.IsAncestorSelected(1)); }, 1,
         "K_Skeleton:IsAncestorSelected - out of range"},
        {"GetBoneID of null", [&] { return skeleton.GetBoneID(nullptr); }, -1, nullptr},
        {"RemapBoneIndex of the slot", [&] { return skeleton.RemapBoneIndex(1, 0); }, -1, nullptr},
        {"RemapBoneIndex above the slot", [&] { return skeleton.RemapBoneIndex(3, 0); }, 1, nullptr},
        {"LockBone of the slot", [&] { skeleton.LockBone(1, 4); return 0; }, 0, "K_Skeleton:LockBone - out of range"},
        {"UnlockBone of the slot", [&] { skeleton.UnlockBone(1, 4); return 0; }, 0,
         "K_Skeleton:UnlockBone - out of range"},
        {"IKAngleSolver of the slot", [&] { skeleton.IKAngleSolver(1, QV_Vector2(1, 1), 1); return 0; }, 0, nullptr},
        {"DeleteBone of the slot", [&] { skeleton.DeleteBone(1, true); return skeleton.GetNumBones(); }, 4,
         "K_Skeleton:DeleteBone - out of range"},
        {"FlexiTransform",
         [&] {
             QV_Vector2 moved;
             skeleton.FlexiTransform(moved, 0.0f, 2.5f);
             return int32_t(std::isfinite(moved.x) && std::isfinite(moved.y));
         },
         1, nullptr},
        {"Save", [&] {
             std::string text = test::WrittenText([&](QV_IoStream& stream) { skeleton.Save(stream); });
             return int32_t(text.find("bones 3\n") != std::string::npos);
         },
         1, nullptr},
        {"SaveDynamicsState",
         [&] {
             // Bone 2 is made simulated so that there is a state to write past the slot. This has
             // to come after the count of free children above, which would otherwise no longer
             // find it.
             skeleton.GetBone(2)->fBoneDynamics.SetValue(0, true);
             QV_MemStream state;
             skeleton.SaveDynamicsState(state);
             skeleton.LoadDynamicsState(state);
             return 0;
         },
         0, nullptr},
    };
    for (const Walk& walk : walks) {
        // Cleared before every entry, so that a report belongs to the call just made.
        ClearRecordedScriptErrors();
        EXPECT_EQ(walk.run(), walk.expected) << walk.name;
        if (walk.report) {
            ASSERT_EQ(RecordedScriptErrorCount(), 1) << walk.name;
            EXPECT_STREQ(RecordedScriptError(0).Buffer(), walk.report) << walk.name;
        } else {
            EXPECT_EQ(RecordedScriptErrorCount(), 0) << walk.name;
        }
    }
    // None of the calls may fill or close the slot, including the refused deletion of the slot
    // itself.
    EXPECT_EQ(skeleton.GetNumBones(), 4);
    EXPECT_EQ(skeleton.GetBone(1), nullptr);
    // The remapped index is where the plain deletion, which closes the slot too, puts the bone.
    K_Bone* last = skeleton.GetBone(3);
    // Slots 0 and 1 both close, so bone 3 ends at 1, as RemapBoneIndex(3, 0) foretold.
    skeleton.DeleteBone(0, false);
    EXPECT_EQ(skeleton.GetBoneID(last), 1);
}

TEST_F(KSkeletonTest, TheDynamicsStateIsStoredForSimulatedBonesOnly)
{
    test::MakeChain(skeleton, 2);
    K_Bone* bone = skeleton.GetBone(1);
    bone->fBoneDynamics.SetValue(0, true);
    bone->fDynBase = QV_Vector2(1, 2);
    bone->fDynTip = QV_Vector2(3, 4);
    bone->fDynAngle = 0.5f;
    bone->fDynTorque = 0.25f;
    bone->fDynVelocity = -1.0f;
    skeleton.GetBone(0)->fDynAngle = 9.0f;

    QV_MemStream stream;
    skeleton.SaveDynamicsState(stream);
    EXPECT_EQ(stream.Version(), 32);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    // The first line is the number of all bones, not of simulated ones. Then comes one line per
    // simulated bone: base, tip, angle, torque and velocity. Bone 0 is not simulated, so its angle
    // of 9 does not appear.
    EXPECT_EQ(text, "2\n1 2 3 4 0.5 0.25 -1\n");

    bone->fDynTip = QV_Vector2();
    bone->fDynVelocity = 7.0f;
    skeleton.GetBone(0)->fDynAngle = 1.0f;
    // The stream has just been read to its end and is not rewound here, so loading has to start
    // from the beginning by itself.
    skeleton.LoadDynamicsState(stream);
    test::ExpectPoint(bone->fDynTip, 3, 4);
    EXPECT_FLOAT_EQ(bone->fDynVelocity, -1.0f);
    // Bone 0 has no entry in the state and keeps the value set after saving.
    EXPECT_FLOAT_EQ(skeleton.GetBone(0)->fDynAngle, 1.0f);

    // A state of another number of bones is ignored.
    skeleton.AddBone(0);
    bone->fDynVelocity = 7.0f;
    skeleton.LoadDynamicsState(stream);
    EXPECT_FLOAT_EQ(bone->fDynVelocity, 7.0f);
    // Nothing was ever written to this stream; loading from it has to return without harm.
    QV_MemStream closed;
    skeleton.LoadDynamicsState(closed);
}
