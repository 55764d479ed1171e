// LayerView: presses on the rows (visibility, selection, expanding, context menus) and the drag
// and drop that moves layers or keys an ordered group's drawing order.
#include "app/palettes/layerview.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/mainwindow/kavownd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// The layer and the other children of its parent, or the top-level layers.
std::vector<KavoLayer*> Siblings(KavoDoc& document, const KavoLayer* layer)
{
    // A top-level layer has no parent, and the cast of null stays null, so it falls through to the
    // document's list. Either way the caller gets a copy of the list.
    auto* parent = dynamic_cast<GroupLayer*>(layer->Parent());
    if (!parent)
        return document.fLayers;
    std::vector<KavoLayer*> siblings;
    for (int32_t i = 0; i < parent->CountLayers(); ++i)
        siblings.push_back(parent->Layer(i));
    return siblings;
}

GroupLayer* AsGroup(KavoLayer* layer)
{
    return layer && layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr;
}

// A particle layer builds its particles again from the start.
void RestartParticles(KavoLayer* layer, int32_t frame)
{
    if (!layer || layer->LayerType() != LT_PARTICLE)
        return;
    // Going to frame 0 first forces the rebuild; the second step then brings the layer to the
    // wanted frame and is not needed when that is 0.
    layer->SetCurFrame(0);
    if (frame != 0)
        layer->SetCurFrame(frame);
}

} // namespace

// The order of the tests decides what a press means. The eye column comes first and leaves the
// selection alone. Then the selection and the current layer are updated, so the triangle and the
// context menu act on a layer that has already been selected. Only a press that none of these use
// up is remembered as the possible start of a drag.
void LayerView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message*)
{
    if (!fDocument)
        return;
    const Hit hit = HitTest(x, y);
    KavoLayer* layer = hit.layer;
    if (!layer)
        return;
    if (x > fMargin && x < fMargin + IconWidth()) {
        ToggleVisibility(layer, modifiers);
        return;
    }
    // True means that a control click took the layer out of the selection, so it must not become
    // current or start a drag.
    if (Select(layer, modifiers))
        return;
    if (layer != fDocument->fSelLayer)
        MakeCurrent(layer, modifiers);
    if (GroupLayer* group = AsGroup(layer)) {
        // The clickable strip reaches one margin past the triangle on both sides. With an eye of
        // 16, a triangle of 10, a margin of 5 and no indentation it covers x from 22 to 40, while
        // the triangle is drawn from 26 to 35.
        const int32_t from = hit.indent + IconWidth() + fMargin;
        const int32_t to = hit.indent + IconWidth() + TriangleWidth() + 3 * fMargin;
        if (x > from && x < to) {
            group->Expand(!group->IsExpanded());
            ToParent(1005);
            ToParent(1006);
            return;
        }
    }
    if (button == MOUSE_BUTTON_RIGHT) {
        OpenContextMenu(layer, x, y);
        return;
    }
    fPressed = true;
    fDragging = false;
    fDragPoint = QV_Point(x, y);
    fPressedLayer = layer;
}

// A plain click flips one layer. With alt a hidden layer is just shown, while a visible one
// toggles solo among its siblings. If three of four siblings show, the count is 3 and the others
// hide; at the next alt click the count is 1 and all four show.
void LayerView::ToggleVisibility(KavoLayer* layer, int32_t modifiers)
{
    if (!(modifiers & MODIFIER_ALT)) {
        layer->SetVisible(!layer->IsVisible());
    } else if (!layer->IsVisible()) {
        layer->SetVisible(true);
    } else {
        // Solo: the others hide, or, when this one shows alone already, all show again.
        const std::vector<KavoLayer*> siblings = Siblings(*fDocument, layer);
        const auto shown = std::count_if(siblings.begin(), siblings.end(), [](KavoLayer* s) { return s->IsVisible(); });
        for (KavoLayer* sibling : siblings)
            sibling->SetVisible(shown < 2);
        // The loop hid this layer along with its siblings, so it has to be shown again.
        layer->SetVisible(true);
    }
    ToParent(1006);
    ToParent(1001);
    // The timeline shows the same layers but is not on this view's message path, so it is told
    // separately; both the window and the panel may be absent.
    KavoWnd* mainWindow = TheMainWindow();
    if (mainWindow && mainWindow->timelinePanel)
        mainWindow->timelinePanel->SendWhat(1006);
}

// Updates the secondary selection before MouseDown changes the current layer, so the old current
// one can still join it. A plain press on a layer already in the selection leaves it whole, which
// lets several layers be dragged together; if no drag follows, MouseUp clears it.
bool LayerView::Select(KavoLayer* layer, int32_t modifiers)
{
    KavoLayer* current = fDocument->fSelLayer;
    if (modifiers & MODIFIER_CONTROL) {
        if (layer->SecondarySelection()) {
            layer->SetSecondarySelection(false);
            RedrawAndShow();
            return true;
        }
        // The current layer is marked as well, so the selection holds both it and the layer just
        // added.
        layer->SetSecondarySelection(true);
        if (current)
            current->SetSecondarySelection(true);
    } else if (modifiers & MODIFIER_SHIFT) {
        fDocument->ClearSecondarySelection();
        if (current)
            current->SetSecondarySelection(true);
        layer->SetSecondarySelection(true);
        SelectRange(current, layer);
    } else if (!layer->SecondarySelection()) {
        fDocument->ClearSecondarySelection();
    }
    return false;
}

// Every row met between the two rows' inner halves, one pixel row at a time, is the run of
// rows from the first below the upper row to the last above the lower one.
void LayerView::SelectRange(KavoLayer* from, KavoLayer* to)
{
    // With rows of 21, rows 1 and 4 give a start of 21 + 21 + 10 = 52, in row 2, and an end of 104
    // - 10 = 94, whose last pixel is in row 4. That row was marked by Select already. For
    // neighbouring rows the start is not before the end, and nothing is left to mark.
    QV_Rect upper = RowRect(from);
    QV_Rect lower = RowRect(to);
    if (lower.top < upper.top)
        std::swap(upper, lower);
    const int32_t start = upper.top + fRowHeight + fRowHeight / 2;
    const int32_t end = lower.bottom - fRowHeight / 2;
    if (start >= end)
        return;
    const std::vector<Row> rows = Rows();
    // The same division as in HitTest; the index is then capped at the last row.
    auto indexAt = [&](int32_t y) { return y < 0 ? 0 : y / fRowHeight; };
    const int32_t last = std::min(indexAt(end - 1), static_cast<int32_t>(rows.size()) - 1);
    for (int32_t i = indexAt(start); i <= last; ++i)
        rows[static_cast<size_t>(i)].layer->SetSecondarySelection(true);
}

void LayerView::MakeCurrent(KavoLayer* layer, int32_t modifiers)
{
    // A solo moves to the layer clicked.
    const std::vector<KavoLayer*> siblings = Siblings(*fDocument, layer);
    // Exactly one visible sibling counts as a solo. All are hidden here, and the clicked layer is
    // shown further down, so the solo follows the click.
    if (std::count_if(siblings.begin(), siblings.end(), [](KavoLayer* s) { return s->IsVisible(); }) == 1) {
        for (KavoLayer* sibling : siblings)
            sibling->SetVisible(false);
    }
    // This goes out while the old layer is still current, and 1005 follows after the change;
    // swapping them would alter what a receiver finds in the document.
    ToParent(1008);
    layer->SetVisible(true);
    // With shift the current layer stays, so it remains the fixed end of the range for the next
    // shift click.
    if (!(modifiers & MODIFIER_SHIFT))
        fDocument->SetSelLayer(layer);
    RedrawAndShow();
    ToParent(1005);
}

void LayerView::OpenContextMenu(KavoLayer* layer, int32_t x, int32_t y)
{
    // One menu serves all layers, so the items of the last opening have to go first.
    fContextMenu->RemoveAllItems();
    if (auto* switcher = layer->LayerType() == LT_SWITCH ? dynamic_cast<SwitchLayer*>(layer) : nullptr) {
        // The cap keeps the item messages within 5100 to 5299. A switch without children opens no
        // menu.
        const int32_t count = std::min(switcher->CountLayers(), kMaxSwitchItems);
        if (count == 0)
            return;
        for (int32_t i = 0; i < count; ++i)
            fContextMenu->AddItem(switcher->Layer(i)->Name(), 0, kFirstSwitchChild + i, 0);
        // The active child is found by its name, and the item with that label gets the check mark;
        // an empty value checks none.
        const QV_String& active = switcher->GetValue(fDocument->CurFrame());
        if (!active.IsEmpty())
            fContextMenu->SetCheckedLabel(active.Buffer(), true);
    } else if (auto* particles = layer->LayerType() == LT_PARTICLE ? dynamic_cast<ParticleLayer*>(layer) : nullptr) {
        // The item names what choosing it will do, so running particles offer to be turned off.
        const bool on = particles->fParticleActivation.GetValue(particles->CurFrame());
        fContextMenu->AddItem(on ? Localize("/Windows/Layers/ParticlesOff=Turn Particles Off")
                                 : Localize("/Windows/Layers/ParticlesOn=Turn Particles On"),
                              0, kParticlesOnOff, 0);
    } else {
        return;
    }
    if (QV_Wnd* window = Window()) {
        const QV_Point at = LocalToWindow(QV_Point(x, y));
        fContextMenu->ShowAt(window, at.x, at.y);
    }
}

void LayerView::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fPressed)
        return;
    // Until the drag starts, fDragPoint holds the press point, so the distance is measured from
    // there: 3 pixels is still a click, 4 is a drag. After that it follows the pointer, and moving
    // back does not end the drag.
    if (!fDragging && (std::abs(x - fDragPoint.x) > kDragDistance || std::abs(y - fDragPoint.y) > kDragDistance))
        fDragging = true;
    if (!fDragging)
        return;
    fDragPoint = QV_Point(x, y);
    RedrawAndShow();
}

// A double click ends the press without a drop and asks for the layer's settings. A release
// without a drag is a plain click and reduces the selection, which Select had left whole, unless
// shift or control is held. Any other release is a drop.
void LayerView::MouseUp(int32_t, int32_t, int32_t, int32_t modifiers, QV_Message* event)
{
    bool doubleClick = false;
    if (event)
        event->GetBool("doubleclick", doubleClick);
    if (doubleClick && fPressed) {
        EndPress();
        ToParent(1006);
        ToParent(1001);
        if (fDocument)
            ToParent(kLayerSettings);
        return;
    }
    if (!fPressed)
        return;
    if (!fDragging) {
        if (fDocument && !(modifiers & (MODIFIER_SHIFT | MODIFIER_CONTROL)))
            fDocument->ClearSecondarySelection();
        EndPress();
        ToParent(1006);
        return;
    }
    Drop();
}

// Works out a target row and a side, then moves the whole selection next to it, or just the
// current layer when fewer than two are selected. The press ends and the messages go out even if
// nothing moved, so the drop indicator disappears.
void LayerView::Drop()
{
    KavoLayer* target = nullptr;
    bool upper = false;
    bool atEnd = false;
    std::vector<KavoLayer*> moved;
    if (fDocument) {
        const Hit hit = HitTest(fDragPoint.x, fDragPoint.y);
        target = hit.layer;
        upper = fDragPoint.y < hit.top + fRowHeight / 2 + 1;
        // Below the last row the bottom layer of the document is the target and its lower side is
        // used, whatever the pointer's height.
        if (!target) {
            target = fDocument->fLayers.empty() ? nullptr : fDocument->fLayers.front();
            upper = false;
            atEnd = true;
        }
        // The list runs bottom to top; dropped above a row they go in from the top down, so
        // they keep their stacking order.
        if (fDocument->CountSelectedLayers() >= 2)
            moved = fDocument->fSelectedLayers;
        else if (fDocument->fSelLayer)
            moved.push_back(fDocument->fSelLayer);
        // For A below B, dropping above a target T inserts B and then A next to it, which gives T,
        // A, B from the bottom up; unreversed, B would end up below A.
        if (!atEnd && upper)
            std::reverse(moved.begin(), moved.end());
    }
    // All of them or none: a drop never stops half-way.
    if (target && CanDrop(moved, target)) {
        for (KavoLayer* layer : moved) {
            DropLayer(layer, target, upper, atEnd);
            // The sort runs after each single move, because the next layer may read the drawing
            // order through KeyLayerOrder.
            fDocument->FullDepthSort();
            fDocument->SetDirty();
            ToParent(1005);
            ToParent(1000);
            // The tree's structure changed under the undo snapshots.
            fDocument->PrepUndo(nullptr);
        }
    }
    EndPress();
    ToParent(1006);
    ToParent(1001);
}

bool LayerView::CanDrop(const std::vector<KavoLayer*>& moved, const KavoLayer* target) const
{
    // A marked target is itself part of the selection, so there is no fixed place to drop next to.
    if (target->SecondarySelection())
        return false;
    // A target that belongs to a moved group is refused too, since the group would otherwise end
    // up inside itself.
    return std::none_of(moved.begin(), moved.end(),
                        [target](KavoLayer* layer) { return layer == target || layer->IsMyChild(target); });
}

// In an ordered group after frame 0 the tree stays as it is and only the order is keyed. Otherwise
// the layer is first taken out of its old list, so that it is not in two places, and then goes
// into an expanded group hit on its lower half, next to the target in the target's group, or into
// the top level.
void LayerView::DropLayer(KavoLayer* layer, KavoLayer* target, bool upper, bool atEnd)
{
    const int32_t frame = fDocument->CurFrame();
    GroupLayer* parent = AsGroup(layer->Parent());
    if (parent && parent->IsLayerOrdered() && frame > 0) {
        KeyLayerOrder(*parent, layer, target, upper);
        return;
    }
    if (parent) {
        parent->RemoveLayer(layer, false);
        RestartParticles(parent, frame);
    } else {
        std::vector<KavoLayer*>& top = fDocument->fLayers;
        top.erase(std::remove(top.begin(), top.end(), layer), top.end());
    }
    GroupLayer* targetGroup = AsGroup(target);
    if (targetGroup && !atEnd && targetGroup->IsExpanded() && !upper) {
        targetGroup->AddLayer(layer, false);
        return;
    }
    if (GroupLayer* destination = AsGroup(target->Parent())) {
        destination->InsertLayer(layer, target, upper, false);
        RestartParticles(destination, frame);
    } else {
        // The document takes the target first and the layer second, the reverse of the group's
        // InsertLayer above.
        fDocument->InsertLayer(target, layer, upper, false);
    }
}

// Inside a group ordered by its channel a drop at a later frame keys a new order instead:
// the children's indexes in drawing order, the moved one written next to the target's (after
// it above the target's row, before it below), or last when dropped on the group itself.
void LayerView::KeyLayerOrder(GroupLayer& group, KavoLayer* layer, KavoLayer* target, bool upper)
{
    // For children 0, 1, 2 drawn in that order, moving 0 above 2 writes "1|2|0|", below 2 it
    // writes "1|0|2|", and dropping it on the group writes "1|2|0". The numbers are indexes in the
    // group's list, which this does not change.
    const std::string moved = std::to_string(group.LayerIndex(layer));
    std::string text;
    for (int32_t i = 0; target && i < group.CountLayers(); ++i) {
        KavoLayer* child = group.LayerByDepth(i);
        if (!child || child == layer)
            continue;
        const std::string index = std::to_string(group.LayerIndex(child)) + "|";
        if (child == target && !upper)
            text += moved + "|";
        text += index;
        if (child == target && upper)
            text += moved + "|";
    }
    if (target == &group)
        text += moved;
    const int32_t frame = fDocument->CurFrame();
    QV_String value;
    value.Set(text.c_str());
    // The key is placed at the document's frame shifted by the group's timing offset. Setting the
    // frame and sorting come afterwards, so that they work from the new key.
    group.GetLayerOrdering().SetValue(frame + group.TotalTimingOffset(), value);
    group.SetCurFrame(frame);
    group.FullDepthSort(nullptr);
}

// The drag point is left as it was; it counts only while a press is open, and each press sets it
// anew.
void LayerView::EndPress()
{
    fPressed = false;
    fDragging = false;
    fPressedLayer = nullptr;
}

void LayerView::RedrawAndShow()
{
    Redraw(nullptr);
    if (fScroller)
        fScroller->Invalidate();
}
