// ChannelGroupChecks: the check box per channel group of a layer that the key dialogs show, and
// the walk over the groups those boxes (or the whole document) choose.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

class AnimChannel;
class KavoDoc;
class KavoLayer;
class QV_CheckBox;
class QV_LayoutView;

// What a walk hands on: a channel and its layer's total timing offset, so that document frame
// f is channel frame f + offset.
using ChannelVisitor = std::function<void(AnimChannel& channel, int32_t offset)>;

// The table holds one box per group the layer listed when it was built, however many that is;
// a group beyond the table counts as unchecked. Every walk hands each channel on once, even
// where two groups list it (All Channels repeats every other group), so no key is changed
// twice by one command.
class ChannelGroupChecks {
public:
    // Columns 24 apart, rows 8 apart: a row per group of the layer, its icon (with the group's
    // name as the tip) beside an unlabelled box. A column ends after a group that is followed
    // by a gap. Nothing without a layer.
    void Build(QV_LayoutView* layout, KavoLayer* layer);

    int32_t CountBoxes() const { return static_cast<int32_t>(fBoxes.size()); }
    // Null outside the table. The boxes are views of the dialog.
    QV_CheckBox* Box(int32_t group) const;
    bool IsChecked(int32_t group) const;
    void EnableAll(bool enabled);

    // The checked groups of the layer, with the document (so its camera groups give the
    // camera); a selection-based group right after a checked group is skipped, the group
    // before it covering all of those elements. Child layers are not visited.
    void VisitChosen(KavoLayer* layer, KavoDoc* document, const ChannelVisitor& visit) const;
    // Every group but All Channels and the selection-based ones, taken without a document (the
    // document's camera is handled once, by the caller); then, with recurse, the children of
    // group, bone, switch and particle layers in order.
    static void VisitAll(KavoLayer* layer, bool recurse, const ChannelVisitor& visit);
    // VisitAll with recursion on every top-level layer in order, then the document's camera
    // channels (tracking, zoom, roll, pan/tilt) with offset 0.
    static void VisitDocument(KavoDoc* document, const ChannelVisitor& visit);

private:
    using Visited = std::unordered_set<const AnimChannel*>;
    static void VisitGroup(KavoLayer* layer, int32_t group, int32_t subChannels, KavoDoc* document, int32_t offset,
                           Visited& visited, const ChannelVisitor& visit);
    static void VisitAllInto(KavoLayer* layer, bool recurse, Visited& visited, const ChannelVisitor& visit);

    // Not owned: views of the dialog the boxes were built into.
    std::vector<QV_CheckBox*> fBoxes;
};
