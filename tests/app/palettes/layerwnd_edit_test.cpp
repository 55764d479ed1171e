// The layers panel changing layers: duplicates and their names, deleting with a question,
// converting groups, particles on and off, the switch child, and the panel without a document.
#include <algorithm>

#include "app/palettes/layerview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/app/palettes/layerwndtest.h"
#include "tests/lib_kavo/geometry_fixtures.h"

namespace {

using test::LayersRun;

} // namespace

// Covers the naming of copies case by case, along with the place, the selection and the undo level
// that duplicating leaves behind.
TEST_F(LayersRun, ADuplicateRaisesTheNameNumberAndGoesAboveItsSource)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        // A number after the last space is raised by one, so Layer 9 gives Layer 10, and a name
        // without one gets a 2. Arm 3b counts as 3 and loses its b, giving Arm 4. The bare 12 has
        // no name before it, so it is taken as a name and becomes 12 2.
        const struct {
            const char* name;
            const char* copy;
        } cases[] = {
            { "Layer 9", "Layer 10" }, { "Head", "Head 2" }, { "Head 2", "Head 3" }, { "Arm 3b", "Arm 4" }, { "12", "12 2" },
        };
        for (const auto& c : cases) {
            KavoDoc document;
            document.AddLayer(Vector("Low"));
            document.AddLayer(Vector(c.name));
            document.AddLayer(Vector("High"));
            document.SetSelLayer(document.Layer(1));
            // The level is read after this record is made, so the last check fails if duplicating
            // adds a level and also if it drops one.
            document.PrepUndo(document.Layer(1));
            const int32_t undoLevel = document.fUndoLevel;
            // Declared after the document, so it is destroyed first: its destructor takes the
            // document away from the panel while the document still exists. The other tests keep
            // the same order.
            Installed panel(window, &document);
            panel->Send(LayerWnd::kDuplicate);
            // Index 0 is the bottom of the list, so the copy at index 2 lies directly above its
            // source at index 1.
            EXPECT_EQ(Names(document), (std::vector<std::string>{ "Low", c.name, c.copy, "High" }));
            EXPECT_EQ(document.fSelLayer, document.Layer(2));
            EXPECT_EQ(document.fUndoLevel, undoLevel);
        }
    });
}

TEST_F(LayersRun, ADuplicateInASwitchBecomesItsChildAndKeepsItsProfileCurve)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        auto* switcher = NewGroup<SwitchLayer>("Switch", { "A", "B" });
        document.AddLayer(switcher);
        MeshLayer* profile = Vector("Profile");
        document.AddLayer(profile);
        // The outline belongs to a top-level layer outside the switch, so duplicating A does not
        // duplicate it.
        K_Curve* outline = test::MakeCurve(profile->Mesh(), { { 0, 0 }, { 0.5f, 0.5f } }, false);
        auto* curved = static_cast<MeshLayer*>(switcher->Layer(0));
        test::MakeCurve(curved->Mesh(), { { 0, 0 }, { 0.2f, 0 }, { 0.2f, 0.2f } }, false)->SetProfileCurve(profile, outline);
        document.SetSelLayer(curved);
        Installed panel(window, &document);
        panel->Send(LayerWnd::kDuplicate);
        ASSERT_EQ(Names(document, switcher), (std::vector<std::string>{ "A", "A 2", "B" }));
        // The switch picks its child by name, so the value has to be the new name, not the
        // source's.
        EXPECT_EQ(switcher->GetValue(document.CurFrame()), QV_String("A 2"));
        auto* copy = static_cast<MeshLayer*>(switcher->Layer(1));
        // Stops here if the curve was not copied, since the next line reads curve 0.
        ASSERT_EQ(copy->Mesh().GetNumCurves(), 1);
        // The copied curve has to point at the very same outline object, neither at nothing nor at
        // a copy of it.
        EXPECT_EQ(copy->Mesh().GetCurve(0)->fResolvedProfile, outline);
    });
}

TEST_F(LayersRun, DeletingAsksFirstAndSkipsChildrenOfDeletedGroups)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        GroupLayer* group = NewGroup("Group", { "Child", "Other child" });
        document.AddLayer(Vector("Keep"));
        document.AddLayer(group);
        document.AddLayer(Vector("Loose"));
        // The group and its first child are both selected. Deleting the group already takes the
        // child with it, so going through the selection must not delete that child a second time.
        for (KavoLayer* layer : { static_cast<KavoLayer*>(group), group->Layer(0), document.Layer(2) })
            layer->SetSecondarySelection(true);
        document.SetSelLayer(group);
        Installed panel(window, &document);

        // The answer is an index into the buttons Yes and No, so 1 is No.
        Alerts().answers.push_back(1);
        panel->Send(LayerWnd::kDelete);
        EXPECT_EQ(document.CountLayers(), 3) << "No deletes nothing";
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "Are you sure you want to delete the selected layer(s)?");
        EXPECT_EQ(Alerts().shown[0].detail, "This action cannot be undone.");
        EXPECT_EQ(Alerts().shown[0].buttons, (std::vector<std::string>{ "Yes", "No" }));

        // No answer is queued this time; the expected deletion relies on the alert then giving
        // Yes.
        panel->Send(LayerWnd::kDelete);
        // Other child was never selected but goes with its group, and Loose goes by its own
        // selection.
        EXPECT_EQ(Names(document), std::vector<std::string>{ "Keep" });
        EXPECT_EQ(document.fUndoLevel, 0);
        EXPECT_FALSE(panel->Button(LayerWnd::DELETE_LAYER)->IsEnabled()) << "the only top-level layer";
    });
}

TEST_F(LayersRun, ConvertingAGroupKeepsItsChildrenAndPlaceAndEmptiesTheHistory)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        // Both conversions run on a document of their own, because the first one uses up the
        // group.
        for (int32_t command : { LayerWnd::kToBone, LayerWnd::kToSwitch }) {
            KavoDoc document;
            document.AddLayer(Vector("Low"));
            GroupLayer* group = NewGroup("Group", { "A", "B" });
            // A key on frame 7 gives the group animation that the converted layer has to carry
            // over.
            group->fTranslation.SetValue(7, QV_Vector3(0.5f, 0, 0));
            document.AddLayer(group);
            document.AddLayer(Vector("High"));
            document.SetSelLayer(group);
            // Puts something into the undo history, so that the level of 0 at the end shows it was
            // emptied.
            document.PrepUndo(group);
            Installed panel(window, &document);
            panel->Send(command);
            ASSERT_EQ(Names(document), (std::vector<std::string>{ "Low", "Group", "High" }));
            // Fetched again from the document: the group pointer is not used after the command, as
            // the conversion may have replaced that object.
            KavoLayer* made = document.Layer(1);
            EXPECT_EQ(made->LayerType(), command == LayerWnd::kToBone ? LT_BONE : LT_SWITCH);
            EXPECT_EQ(document.fSelLayer, made);
            EXPECT_EQ(Names(document, static_cast<GroupLayer*>(made)), (std::vector<std::string>{ "A", "B" }));
            EXPECT_TRUE(made->fTranslation.HasKey(7));
            EXPECT_EQ(document.fUndoLevel, 0);
        }
    });
}

TEST_F(LayersRun, ParticlesAndSwitchChildrenAreKeyedUnderOneUndoLevel)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        auto* particles = NewGroup<ParticleLayer>("Particles", { "P" });
        auto* switcher = NewGroup<SwitchLayer>("Switch", { "A", "B" });
        document.AddLayer(particles);
        document.AddLayer(switcher);
        document.SetCurFrame(6);
        // With an offset the layer's own frame differs from the document's frame 6, so a key set
        // without regard to the offset is caught below.
        particles->SetTimingOffset(2);
        Installed panel(window, &document);

        document.SetSelLayer(particles);
        const int32_t frame = KavoLayer::OffsetFrame(6, particles->TotalTimingOffset());
        // Read before the command, so the test checks a flip and does not depend on the default
        // value.
        const bool was = particles->fParticleActivation.GetValue(frame);
        panel->fToOwner.clear();
        panel->Send(LayerWnd::kParticlesOnOff);
        EXPECT_EQ(particles->fParticleActivation.GetValue(frame), !was);
        EXPECT_TRUE(particles->fParticleActivation.HasKey(frame));
        EXPECT_EQ(document.fUndoLevel, 1);
        // Comparing the whole list checks the order of the codes and that none is sent twice.
        EXPECT_EQ(panel->fToOwner, (std::vector<int32_t>{ 1001, 10075, 1000 }));

        document.SetSelLayer(switcher);
        panel->fToOwner.clear();
        // As the tree view's context menu gives it.
        QV_Message choice(LayerWnd::kFirstSwitchChild + 1);
        // The number added to the first code is the child's index, so 1 means B. The message goes
        // to the view, which has to pass it on to the panel.
        panel->View()->HandleMessage(&choice);
        EXPECT_EQ(switcher->GetValue(6), QV_String("B"));
        EXPECT_EQ(document.fUndoLevel, 2);
        EXPECT_EQ(panel->fToOwner, (std::vector<int32_t>{ 1001, 1006, 10065, 1000 }));

        panel->fToOwner.clear();
        // The switch has children 0 and 1 only, so index 2 is past the end: the value, the undo
        // level and the messages must all stay as they were.
        panel->Send(LayerWnd::kFirstSwitchChild + 2);
        EXPECT_EQ(switcher->GetValue(6), QV_String("B"));
        EXPECT_EQ(document.fUndoLevel, 2);
        EXPECT_TRUE(panel->fToOwner.empty());
    });
}

TEST_F(LayersRun, WithoutADocumentTheButtonsAreOffAndCommandsDoNothing)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Installed panel(window, nullptr);
        for (int32_t i = 0; i < LayerWnd::BUTTON_COUNT; ++i)
            EXPECT_FALSE(panel->Button(static_cast<LayerWnd::ButtonIndex>(i))->IsEnabled()) << i;
        for (int32_t command : { 5001, 5002, 5003, 5004, 5006, 5007, 5010, 5011, 5012, 5015, 5017, 5018, 5019, 5030, 5100 })
            panel->Send(command, command == 5011 || command == 5018 ? "x.png" : nullptr);
        // The list is not cleared beforehand, so docking a panel without a document must not send
        // anything either.
        EXPECT_TRUE(panel->fToOwner.empty());
        EXPECT_TRUE(Alerts().shown.empty());
        EXPECT_TRUE(Dialogs().requests.empty());
    });
}

TEST_F(LayersRun, TheRefreshScrollsTheShownLayerIntoView)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        for (int32_t i = 0; i < 40; ++i)
            document.AddLayer(Vector("Row"));
        // The top row is selected while the refresh names the bottom one, so the scrolling has to
        // follow showLayer and not the selection.
        document.SetSelLayer(document.Layer(39));
        Installed panel(window, &document);
        EXPECT_TRUE(panel->Button(LayerWnd::DELETE_LAYER)->IsEnabled());
        // Built by hand because Send can only attach a path, not a layer pointer.
        QV_Message refresh(1006);
        refresh.SetPtr("showLayer", document.Layer(0));
        panel->HandleMessage(&refresh);
        EXPECT_GT(panel->Scroller()->fScrollY, 0) << "the bottom row is shown";
    });
}
