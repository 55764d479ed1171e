// The layer tree view's drags: when a press becomes a drag, the drop indicator, where dropped
// layers go, the drop of several layers (all of them or none), the keyed order of ordered
// groups, particle parents built again, and the history and changed flag after a drop.
#include "tests/app/palettes/layerview_fixture.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "lib_kavo/layers/particle/particlelayer.h"

using namespace layerviewtest;
using clicktest::Describe;

namespace {

using Codes = std::vector<int32_t>;
using Rows = std::vector<std::string>;

KavoLayer* FindIn(const std::vector<KavoLayer*>& layers, const std::string& name)
{
    for (KavoLayer* layer : layers) {
        if (name == layer->Name())
            return layer;
        if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
            std::vector<KavoLayer*> children;
            for (int32_t i = 0; i < group->CountLayers(); ++i)
                children.push_back(group->Layer(i));
            if (KavoLayer* found = FindIn(children, name))
                return found;
        }
    }
    return nullptr;
}

// Records the frames it is moved to.
class RecordingParticles : public ParticleLayer {
public:
    void SetCurFrame(int32_t frame) override
    {
        fFrames.push_back(frame);
        ParticleLayer::SetCurFrame(frame);
    }
    std::vector<int32_t> fFrames;
};

class LayerDrops : public LayerViewTest {
protected:
    KavoLayer* Named(const char* name) { return FindIn(fDocument.fLayers, name); }

    // A new empty document in place of the old one.
    void Renew()
    {
        fView->SetDocument(nullptr);
        fDocument.~KavoDoc();
        new (&fDocument) KavoDoc;
    }

    // Bottom first: A, the expanded group G of g0 and g1, the collapsed group C of k0, and D.
    void BuildTree()
    {
        GroupLayer* closed = NewGroup("C", { "k0" });
        closed->Expand(false);
        Build({ NewVector("A"), NewGroup("G", { "g0", "g1" }), closed, NewVector("D") });
    }

    // A point on the layer's row in its upper or lower half, or below the last row.
    QV_Point On(const char* name, bool upper) { return NamePoint(Named(name), upper); }
    QV_Point BelowTheRows() const { return QV_Point(40, fView->RowCount() * fView->RowHeight() + 5); }

    // Makes the layer current with a history to lose, then drags it from its name to the point.
    void DragCurrent(const char* name, QV_Point to)
    {
        fDocument.SetSelLayer(Named(name));
        fDocument.PrepUndo(Named(name));
        fDocument.fDirty = false;
        fScroller->fWhats.clear();
        Drag(On(name, true), to);
    }
};

} // namespace

TEST_F(LayerDrops, APressBecomesADragBeyondThreePixels)
{
    BuildTree();
    struct Case {
        int32_t dx, dy;
        bool drags;
    } cases[] = { { 3, 3, false }, { -3, -3, false }, { 4, 0, true }, { 0, -4, true }, { 3, 4, true } };
    for (const Case& c : cases) {
        const QV_Point from = On("D", true);
        Press(from);
        fView->MouseMoved(from.x + c.dx, from.y + c.dy, 0, nullptr);
        EXPECT_TRUE(fView->IsPressed());
        EXPECT_EQ(fView->IsDragging(), c.drags) << c.dx << "," << c.dy;
        EXPECT_EQ(fView->DragPoint(), c.drags ? QV_Point(from.x + c.dx, from.y + c.dy) : from);
        fScroller->fWhats.clear();
        Release(from);
        EXPECT_FALSE(fView->IsPressed());
        EXPECT_FALSE(fView->IsDragging());
        EXPECT_EQ(fScroller->fWhats, (c.drags ? Codes{ 1006, 1001 } : Codes{ 1006 })) << "a click, or a drop on its own row";
    }
    EXPECT_EQ(RowNames(), (Rows{ "D", "C", "G", "  g1", "  g0", "A" })) << "nothing moved";
}

TEST_F(LayerDrops, TheDropIndicatorMarksTheRowEdgeAndHighlightsTheParent)
{
    BuildTree();
    const int32_t r = fView->RowHeight();
    const int32_t right = fView->Width() - 1;
    const rgb_color red{ 255, 0, 0, 255 };
    const QV_Point plainSpot(right - 6, RowTop(Named("G")) + r / 2);
    const rgb_color before = ViewPixel(plainSpot.x, plainSpot.y);
    const auto highlighted = [&](uint8_t under, uint8_t over) { return static_cast<uint8_t>((under * 191 + over * 64) / 255); };
    const rgb_color expected{ highlighted(before.r, 255), highlighted(before.g, 0), highlighted(before.b, 0), 255 };
    fDocument.SetSelLayer(Named("A"));
    Press(On("A", true));

    // The upper half of a child's row: its top edge, with the group's row highlighted.
    const int32_t childTop = RowTop(Named("g1"));
    fView->MouseMoved(40, childTop + r / 2, 0, nullptr);
    ASSERT_TRUE(fView->IsDragging());
    for (int32_t x : { 0, 40, right }) {
        EXPECT_TRUE(clicktest::SameColor(ViewPixel(x, childTop), red)) << x;
        EXPECT_TRUE(clicktest::SameColor(ViewPixel(x, childTop - 1), red)) << x;
    }
    // The ticks narrow inwards: 8, 6 and 4 pixels high.
    const struct {
        int32_t column, first, last;
    } ticks[] = { { 0, -4, 3 }, { 1, -3, 2 }, { 2, -2, 1 }, { right, -4, 3 }, { right - 2, -2, 1 } };
    for (const auto& tick : ticks) {
        EXPECT_TRUE(clicktest::SameColor(ViewPixel(tick.column, childTop + tick.first), red)) << tick.column;
        EXPECT_TRUE(clicktest::SameColor(ViewPixel(tick.column, childTop + tick.last), red)) << tick.column;
        EXPECT_FALSE(clicktest::SameColor(ViewPixel(tick.column, childTop + tick.last + 1), red)) << tick.column;
    }
    const rgb_color shownHighlight = ViewPixel(plainSpot.x, plainSpot.y);
    EXPECT_LE(std::abs(shownHighlight.r - expected.r) + std::abs(shownHighlight.g - expected.g) +
                  std::abs(shownHighlight.b - expected.b),
              6)
        << Describe(shownHighlight) << " for " << Describe(expected);

    // The lower half of a top-level row: its bottom edge, nothing highlighted.
    const int32_t topRow = RowTop(Named("D"));
    fView->MouseMoved(40, topRow + r / 2 + 1, 0, nullptr);
    EXPECT_TRUE(clicktest::SameColor(ViewPixel(40, topRow + r), red));
    EXPECT_TRUE(clicktest::SameColor(ViewPixel(40, topRow + r - 1), red));
    EXPECT_FALSE(clicktest::SameColor(ViewPixel(40, topRow), red));
    EXPECT_TRUE(clicktest::SameColor(ViewPixel(plainSpot.x, plainSpot.y), before)) << "no highlight";

    // Below the rows (fewer of them, so that the edge shows): the last row's bottom edge. Over
    // its own row: nothing.
    static_cast<GroupLayer*>(Named("G"))->Expand(false);
    fView->MouseMoved(40, BelowTheRows().y, 0, nullptr);
    const int32_t lastBottom = RowTop(Named("A")) + r;
    EXPECT_TRUE(clicktest::SameColor(ViewPixel(40, lastBottom), red));
    fView->MouseMoved(40, RowTop(Named("A")) + 3, 0, nullptr);
    EXPECT_FALSE(clicktest::SameColor(ViewPixel(40, lastBottom), red));
    EXPECT_FALSE(clicktest::SameColor(ViewPixel(40, RowTop(Named("A"))), red));
    Release(QV_Point(40, RowTop(Named("A")) + 3));
    EXPECT_EQ(RowNames(), (Rows{ "D", "C", "G", "A" }));
}

TEST_F(LayerDrops, DroppedLayersGoWhereTheRowAndItsHalfSay)
{
    // onto null: below the last row.
    struct Case {
        const char* what;
        const char* moved;
        const char* onto;
        bool upper;
        Rows rows;
    } cases[] = {
        { "the lower half of an expanded group's row: its top child", "D", "G", false,
          { "C", "G", "  D", "  g1", "  g0", "A" } },
        { "the lower half of a collapsed group's row: below it", "D", "C", false, { "C", "D", "G", "  g1", "  g0", "A" } },
        { "the upper half of a child's row: above it in its group", "A", "g0", true,
          { "D", "C", "G", "  g1", "  A", "  g0" } },
        { "the upper half of a top-level row: above it", "A", "D", true, { "A", "D", "C", "G", "  g1", "  g0" } },
        { "the lower half of a child's row: below it", "D", "g1", false, { "C", "G", "  g1", "  D", "  g0", "A" } },
        { "below the last row: the bottom-most top-level layer", "D", nullptr, false,
          { "C", "G", "  g1", "  g0", "A", "D" } },
        { "out of a group onto a top-level row", "g1", "C", true, { "D", "g1", "C", "G", "  g0", "A" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Renew();
        BuildTree();
        DragCurrent(c.moved, c.onto ? On(c.onto, c.upper) : BelowTheRows());
        EXPECT_EQ(RowNames(), c.rows);
        EXPECT_EQ(fScroller->fWhats, (Codes{ 1005, 1000, 1006, 1001 }));
        EXPECT_TRUE(fDocument.fDirty);
        EXPECT_FALSE(fDocument.IsUndoable()) << "the history went with the old tree";
        EXPECT_EQ(fDocument.fSelLayer, Named(c.moved));
        EXPECT_FALSE(fView->IsPressed());
    }
}

TEST_F(LayerDrops, AGroupDroppedOntoItsOwnDescendantMovesNothing)
{
    BuildTree();
    DragCurrent("G", On("g0", true));
    EXPECT_EQ(RowNames(), (Rows{ "D", "C", "G", "  g1", "  g0", "A" }));
    EXPECT_EQ(fScroller->fWhats, (Codes{ 1006, 1001 }));
    EXPECT_FALSE(fDocument.fDirty);
    EXPECT_TRUE(fDocument.IsUndoable()) << "nothing changed, nothing forgotten";
}

TEST_F(LayerDrops, SeveralLayersMoveTogetherKeepingTheirStackingOrderOrNotAtAll)
{
    Build({ NewVector("X"), NewGroup("G", { "t0", "t1" }), NewVector("Y") });
    KavoLayer* x = Named("X");
    KavoLayer* y = Named("Y");
    KavoLayer* group = Named("G");

    // Y over X stays Y over X, whichever half they are dropped on.
    y->SetSecondarySelection(true);
    x->SetSecondarySelection(true);
    DragCurrent("Y", On("t1", true));
    EXPECT_EQ(RowNames(), (Rows{ "G", "  Y", "  X", "  t1", "  t0" }));
    EXPECT_EQ(fScroller->fWhats, (Codes{ 1005, 1000, 1005, 1000, 1006, 1001 })) << "one change per layer";
    DragCurrent("Y", On("t0", false));
    EXPECT_EQ(RowNames(), (Rows{ "G", "  t1", "  t0", "  Y", "  X" }));

    // Back out, then X and the group itself onto one of the group's children: the group cannot
    // go there, so X stays where it was too.
    DragCurrent("Y", BelowTheRows());
    EXPECT_EQ(RowNames(), (Rows{ "G", "  t1", "  t0", "Y", "X" }));
    fDocument.ClearSecondarySelection();
    x->SetSecondarySelection(true);
    group->SetSecondarySelection(true);
    DragCurrent("X", On("t0", false));
    EXPECT_EQ(RowNames(), (Rows{ "G", "  t1", "  t0", "Y", "X" })) << "all or none";
    EXPECT_EQ(fScroller->fWhats, (Codes{ 1006, 1001 }));
    EXPECT_FALSE(fDocument.fDirty);
    EXPECT_TRUE(fDocument.IsUndoable());

    // Nor onto a row that is itself part of the selection.
    fDocument.ClearSecondarySelection();
    x->SetSecondarySelection(true);
    y->SetSecondarySelection(true);
    DragCurrent("X", On("Y", true));
    EXPECT_EQ(RowNames(), (Rows{ "G", "  t1", "  t0", "Y", "X" }));
    EXPECT_FALSE(fDocument.fDirty);
}

TEST_F(LayerDrops, InAnOrderedGroupALaterFrameKeysTheOrderInsteadOfMoving)
{
    GroupLayer* ordered = NewGroup("O", { "o0", "o1", "o2" });
    ordered->EnableLayerOrdering(true);
    ordered->GetLayerOrdering().SetValue(0, QV_String("0|1|2|"));
    Build({ NewVector("A"), ordered });
    ordered->SetTimingOffset(2);
    fDocument.SetCurFrame(10);
    ASSERT_TRUE(ordered->IsLayerOrdered());
    AnimString& order = ordered->GetLayerOrdering();

    DragCurrent("o0", On("o2", true));
    ASSERT_EQ(order.CountKeys(), 2);
    EXPECT_EQ(order.GetKeyWhen(1), 12) << "the current frame plus the group's offset";
    EXPECT_EQ(order.GetValue(12), QV_String("1|2|0|"));
    EXPECT_EQ(ordered->Layer(0), Named("o0")) << "the children keep their places";
    EXPECT_EQ(RowNames(), (Rows{ "O", "  o0", "  o2", "  o1", "A" })) << "drawn in the keyed order";
    EXPECT_FALSE(fDocument.IsUndoable());
    EXPECT_TRUE(fDocument.fDirty);

    DragCurrent("o2", On("o1", false));
    EXPECT_EQ(order.GetValue(12), QV_String("2|1|0|")) << "before the target's index below its row";
    EXPECT_EQ(RowNames(), (Rows{ "O", "  o0", "  o1", "  o2", "A" }));
    // Dropped on the group's own row, the moved index comes last without its bar.
    DragCurrent("o1", On("O", false));
    EXPECT_EQ(order.GetValue(12), QV_String("2|0|1"));
    EXPECT_EQ(order.CountKeys(), 2);
    EXPECT_EQ(RowNames(), (Rows{ "O", "  o1", "  o0", "  o2", "A" }));

    // At frame 0 the layer moves.
    fDocument.SetCurFrame(0);
    DragCurrent("o1", On("A", true));
    EXPECT_EQ(ordered->CountLayers(), 2);
    EXPECT_EQ(Named("o1")->Parent(), nullptr);
}

TEST_F(LayerDrops, AParticleLayerLosingOrGainingAChildBuildsItsParticlesAgain)
{
    auto* particles = NewGroup<RecordingParticles>("P", { "p0", "p1" });
    Build({ NewVector("A"), particles });
    fDocument.SetCurFrame(5);
    struct Case {
        const char* what;
        const char* moved;
        const char* onto;
    } cases[] = { { "losing one", "p0", "A" }, { "gaining one", "A", "p1" } };
    for (const Case& c : cases) {
        fDocument.SetSelLayer(Named(c.moved));
        const QV_Point from = On(c.moved, true);
        const QV_Point to = On(c.onto, true);
        Press(from);
        fView->MouseMoved(to.x, to.y, 0, nullptr);
        particles->fFrames.clear();
        Release(to);
        ASSERT_GE(particles->fFrames.size(), 2u) << c.what;
        EXPECT_EQ(particles->fFrames[0], 0) << c.what;
        EXPECT_EQ(particles->fFrames[1], 5) << c.what;
    }
    EXPECT_EQ(RowNames(), (Rows{ "P", "  A", "  p1", "p0" }));
}
