// The group's editing-view drawing: the draw mode each child sees, which children are drawn,
// the mask level and transform around them, and the overlay pass.
#include "lib_kavo/layers/group/grouplayer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/support/test_files.h"

namespace {

using test::SameColor;

// Holds a copy of the drawing state at the moment of one child's draw. The mode of -1 means
// nothing has been recorded, as the tests use no negative draw mode.
struct DrawSeen {
    int32_t mode = -1;
    int32_t maskLevel = 0;
    bool maskSet = false;
    QV_Matrix matrix;
};

// Records what the group hands it; a group-type probe stands in for a nested group's type.
class ModeProbe : public KavoLayer {
public:
    explicit ModeProbe(int32_t type = LT_UNKNOWN) : fType(type) {}
    int32_t LayerType() const override { return fType; }
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        // The mode, mask level and transform are copied here because the group changes all three
        // as it goes on: by the time the test looks, the mode has moved on and the mask and
        // transform are popped.
        DrawSeen seen;
        seen.mode = *drawMode;
        seen.maskLevel = graphics->fMaskLevel;
        // The mask pointer is tested first because there may be no mask buffer at all. The bit is
        // sampled in the first element alone, which is enough to tell a mask that starts filled
        // from one that starts empty.
        seen.maskSet = graphics->fMask && (graphics->fMask[0] & graphics->fMaskBit) != 0;
        seen.matrix = graphics->CurrentTransform();
        fSeen.push_back(seen);
    }
    // Gives the mode of the latest draw, or -1 if the probe was never drawn. Tests that check for
    // "not drawn" clear the record first, or an earlier draw would still answer.
    int32_t Mode() const { return fSeen.empty() ? -1 : fSeen.back().mode; }

    int32_t fType;
    std::vector<DrawSeen> fSeen;
};

class GroupDraw : public test::LayerRenderTest {
protected:
    void SetUp() override
    {
        LayerRenderTest::SetUp();
        // The quality flags are global and several tests change them, so they are kept here and
        // put back in TearDown for the tests that follow.
        fSavedFlags = KavoGlobals::QualityFlags;
        fGroup = new GroupLayer;
        fDoc.AddLayer(fGroup);
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedFlags; }

    // Adds the probe as the group's newest child. Children are drawn in the order they are added,
    // so a test that calls this for below, current and above gets them in that stacking order.
    ModeProbe* Child(int32_t type = LT_UNKNOWN)
    {
        auto* child = new ModeProbe(type);
        fGroup->AddLayer(child);
        return child;
    }
    // The mode the caller sees afterwards.
    int32_t Draw(int32_t mode, KavoLayer* current, GroupLayer* group = nullptr)
    {
        // The mode is a by-value parameter whose address goes to the group, so whatever the group
        // writes there is what this returns, while the caller's own variable stays as it was.
        int32_t editState = 0;
        (group ? group : fGroup)->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, current, &editState, nullptr);
        return mode;
    }

    // The origin (0, 0) lies at the centre of the canvas; the marker is a small cross there.
    int32_t PixelsNearCentre(const rgb_color& color) const
    {
        // Counts matches in a 9 by 9 pixel window, so a result lies between 0 and 81. Callers test
        // only for zero or more than zero and don't depend on the marker's exact shape.
        int32_t found = 0;
        const int32_t cx = fCanvas.Width() / 2, cy = fCanvas.Height() / 2;
        for (int32_t y = cy - 4; y <= cy + 4; ++y) {
            for (int32_t x = cx - 4; x <= cx + 4; ++x)
                found += SameColor(PixelOf(fCanvas, x, y), color) ? 1 : 0;
        }
        return found;
    }

    GroupLayer* fGroup = nullptr;
    int32_t fSavedFlags = 0;
};

TEST_F(GroupDraw, LayersBelowAtAndAboveTheCurrentLayerSeeTheirModes)
{
    ModeProbe* below = Child();
    ModeProbe* current = Child();
    ModeProbe* above = Child();
    struct Case {
        int32_t mode, below, current, above, after;
    };
    // In the first row the layer below sees the entry mode 0, the current layer sees 1, the one
    // above sees 3, and 3 is left for the caller. Entry modes 3 and 5 switch in the same way,
    // while 4, 8 and 9 pass through unchanged to all three children.
    const Case cases[] = {
        {0, 0, 1, 3, 3}, {3, 3, 1, 3, 3}, {5, 5, 1, 3, 3},
        {4, 4, 4, 4, 4}, {8, 8, 8, 8, 8}, {9, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry mode " + std::to_string(c.mode));
        EXPECT_EQ(Draw(c.mode, current), c.after);
        EXPECT_EQ(below->Mode(), c.below);
        EXPECT_EQ(current->Mode(), c.current);
        EXPECT_EQ(above->Mode(), c.above);
    }
}

TEST_F(GroupDraw, TheModeAfterANestedCurrentLayerReachesTheOuterGroup)
{
    // The current layer sits one group deeper than the probe above it, so the switch to 3 made
    // inside the inner group has to travel back through the shared mode pointer before the outer
    // group draws its next child.
    auto* inner = new GroupLayer;
    fGroup->AddLayer(inner);
    auto* current = new ModeProbe;
    inner->AddLayer(current);
    ModeProbe* above = Child();
    // A current layer of group type is not turned into mode 1.
    ModeProbe* groupKind = Child(LT_SWITCH);

    EXPECT_EQ(Draw(0, current), 3);
    EXPECT_EQ(current->Mode(), 1);
    EXPECT_EQ(above->Mode(), 3);

    EXPECT_EQ(Draw(0, groupKind), 3);
    EXPECT_EQ(groupKind->Mode(), 0) << "drawn in the mode it found, then the mode becomes 3";
}

TEST_F(GroupDraw, RenderOnlyAndEditOnlyChildrenAreDrawnOnlyWhereTheyBelong)
{
    // Neither child is the current layer in this test, so a missing draw can come only from the
    // render-only or edit-only setting.
    ModeProbe* renderOnly = Child();
    renderOnly->SetRenderOnly(true);
    ModeProbe* editOnly = Child();
    editOnly->SetEditOnly(true);
    struct Case {
        int32_t mode;
        bool renderOnlyDrawn, editOnlyDrawn;
    };
    // Mode 5 draws the render-only child and leaves out the edit-only one; modes 0, 3 and 8 do the
    // reverse, and mode 4 leaves out both.
    const Case cases[] = {{0, false, true}, {3, false, true}, {4, false, false}, {5, true, false}, {8, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // The records are emptied for each case because the check is whether anything was drawn at
        // all, and a draw from the previous row would count.
        renderOnly->fSeen.clear();
        editOnly->fSeen.clear();
        Draw(c.mode, nullptr);
        EXPECT_EQ(!renderOnly->fSeen.empty(), c.renderOnlyDrawn);
        EXPECT_EQ(!editOnly->fSeen.empty(), c.editOnlyDrawn);
    }
}

TEST_F(GroupDraw, OnionSkinOfTheCurrentGroupDrawsEverythingAndThenGoesBack)
{
    ModeProbe* child = Child();
    // With the group itself current, the entry mode 9 becomes 8 for the children and is set back
    // to 9 before returning.
    EXPECT_EQ(Draw(9, fGroup), 9) << "the caller gets its mode back";
    EXPECT_EQ(child->Mode(), 8);
    EXPECT_EQ(Draw(9, nullptr), 9);
    EXPECT_EQ(child->Mode(), 9) << "a group that is not current passes 9 on";
}

TEST_F(GroupDraw, OverlayPassDrawsTheOriginMarkerOrThePathToTheCurrentLayer)
{
    ModeProbe* plain = Child();
    ModeProbe* current = Child();
    ModeProbe* groupKind = Child(LT_BONE);

    // In mode 2 an ordinary child that isn't current is passed over. The current child is drawn,
    // and so is the child of group type, which could have the current layer somewhere below it.
    Draw(2, current);
    EXPECT_TRUE(plain->fSeen.empty());
    EXPECT_EQ(current->Mode(), 2);
    EXPECT_EQ(groupKind->Mode(), 2);

    // The group itself current and selected: only its origin marker, in the inactive colour.
    plain->fSeen.clear();
    current->fSeen.clear();
    // The bit is switched on and the group made the selected layer before the marker is expected;
    // the end of this test takes the bit away again and expects no marker.
    KavoGlobals::QualityFlags |= 0x2;
    fDoc.fSelLayer = fGroup;
    KavoGlobals::InacCol = rgb_color{10, 220, 30, 255};
    Draw(2, fGroup);
    EXPECT_TRUE(plain->fSeen.empty());
    EXPECT_TRUE(current->fSeen.empty());
    EXPECT_GT(PixelsNearCentre(KavoGlobals::InacCol), 0);

    // Not selected for editing: nothing at all.
    FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
    // Just this bit is cleared; the group stays current and selected. The canvas was wiped
    // beforehand, so a matching pixel could come only from the draw that follows.
    KavoGlobals::QualityFlags &= ~0x2;
    Draw(2, fGroup);
    EXPECT_EQ(PixelsNearCentre(KavoGlobals::InacCol), 0);
}

TEST_F(GroupDraw, AMaskingGroupDrawsItsChildrenUnderAMaskLevelOfItsOwn)
{
    ModeProbe* child = Child();
    struct Case {
        int32_t groupMask, layerFlags, globalFlags;
        int32_t level;
        bool set;
    };
    // The bit 0x40 must be set both in the layer's flags and in the global ones for a mask level
    // to appear, as the last two rows show. With both set, show-all starts with the mask bit on
    // and hide-all with it off, while no masking leaves the level at 0.
    const Case cases[] = {
        {GROUP_MASK_SHOW_ALL, 0x40, 0x40, 1, true},
        {GROUP_MASK_HIDE_ALL, 0x40, 0x40, 1, false},
        {GROUP_MASK_NONE, 0x40, 0x40, 0, false},
        {GROUP_MASK_HIDE_ALL, 0, 0x40, 0, false},
        {GROUP_MASK_HIDE_ALL, 0x40, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.groupMask) + " flags " + std::to_string(c.layerFlags) + "/"
                     + std::to_string(c.globalFlags));
        fGroup->fGroupMask = c.groupMask;
        fGroup->qualityFlags = c.layerFlags;
        KavoGlobals::QualityFlags = c.globalFlags;
        Draw(0, nullptr);
        ASSERT_FALSE(child->fSeen.empty());
        EXPECT_EQ(child->fSeen.back().maskLevel, c.level);
        // At level 0 there is no mask of the group's own, so the recorded bit says nothing about
        // this group and is not compared.
        if (c.level > 0) {
            EXPECT_EQ(child->fSeen.back().maskSet, c.set);
        }
        EXPECT_EQ(fGraphics.fMaskLevel, 0) << "popped on leaving";
    }
}

TEST_F(GroupDraw, ChildrenAreDrawnUnderTheGroupsTransform)
{
    ModeProbe* child = Child();
    fGroup->fTranslation.SetValue(0, QV_Vector3(0.5f, -0.25f, 0.0f));
    fGroup->SetCurFrame(0);
    const QV_Matrix before = fGraphics.CurrentTransform();
    // The expected transform is the one in force before the draw with the group's own multiplied
    // onto it, the same nesting a child should find.
    QV_Matrix expected = before;
    QV_Matrix own;
    fGroup->GetLayerTransform(fGroup->LocalFrame(), own, &fDoc);
    expected.Multiply(own);

    Draw(0, nullptr);
    ASSERT_EQ(child->fSeen.size(), 1u);
    QV_Vector3 point(0.0f, 0.0f, 0.0f);
    child->fSeen[0].matrix.TransformPoint(point);
    QV_Vector3 wanted(0.0f, 0.0f, 0.0f);
    expected.TransformPoint(wanted);
    EXPECT_NEAR(point.x, wanted.x, 1e-4f);
    EXPECT_NEAR(point.y, wanted.y, 1e-4f);
    // Comparing point with wanted alone would also pass if both had missed the translation, so the
    // untransformed position shows that the child really moved.
    QV_Vector3 unmoved(0.0f, 0.0f, 0.0f);
    before.TransformPoint(unmoved);
    EXPECT_GT(std::abs(point.x - unmoved.x), 0.1f) << "the translation took effect";
    const QV_Matrix after = fGraphics.CurrentTransform();
    QV_Vector3 back(0.0f, 0.0f, 0.0f);
    after.TransformPoint(back);
    EXPECT_NEAR(back.x, unmoved.x, 1e-6f) << "popped on leaving";
}

// Counts the layer-script calls a drawing makes, with the frame the layer has then.
int gScriptCalls = 0;
int RunScriptFile(const char*) { return 0; }
int BindScript(const char*) { return 0; }
bool CallScript(const char*, KavoDoc*, KavoLayer*)
{
    ++gScriptCalls;
    return true;
}
// The functions are matched to the host's fields by position, so their order here has to follow
// the order of the fields.
const KavoLayerScriptHost kCountingHost = {RunScriptFile, BindScript, CallScript};

TEST_F(GroupDraw, DrawingRunsTheGroupsLayerScript)
{
    test::TempFolder folder;
    const std::string script = folder.Join("group.lua");
    test::WriteFile(script, "function LayerScript(moho) end\n");
    KavoLayerScriptHost::Installed = &kCountingHost;
    // The host and this switch are global. The old switch value is kept and put back at the end,
    // and the host is removed there, so later tests don't run with the counter.
    const bool allowed = KavoGlobals::AllowLayerScripts;
    KavoGlobals::AllowLayerScripts = true;
    fDoc.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    fGroup->SetLayerScript(script.c_str());
    Child();

    // Zeroed after the setup so that calls made while the script was being attached don't count; a
    // single draw must add exactly one.
    gScriptCalls = 0;
    Draw(0, nullptr);
    EXPECT_EQ(gScriptCalls, 1);

    KavoLayerScriptHost::Installed = nullptr;
    KavoGlobals::AllowLayerScripts = allowed;
}

} // namespace
