// ChannelGroupChecks: the rows of boxes and the two walks over a layer's channel groups.
#include "app/dialogs/channelgroupchecks.h"

#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

// Builds a table of check boxes from a layer's channel groups and passes the channels behind those
// groups to a visitor. A box's place in fBoxes is its group's index, which links Build to
// VisitChosen. The walks over a chosen layer and over a whole layer tree both end in VisitGroup,
// where a set of channels already seen stops repeats. VisitDocument runs the tree walk for each
// top-level layer and then adds the camera.
constexpr int32_t kColumnSpacing = 24;
constexpr int32_t kRowSpacing = 8;
// The group that only repeats every other group of the layer.
constexpr int32_t kAllChannelsID = 10021;

} // namespace

void ChannelGroupChecks::Build(QV_LayoutView* layout, KavoLayer* layer)
{
    // Forgets the boxes of an earlier build without deleting them, as they belong to the dialog's
    // layout.
    fBoxes.clear();
    if (!layer)
        return;
    const int32_t groups = layer->NumChannels();
    if (groups <= 0)
        return;
    fBoxes.reserve(static_cast<size_t>(groups));
    // The outer row holds the columns; each column holds one small row per group.
    layout->PushH(QV_View::ALIGN_CENTER, kColumnSpacing);
    layout->PushV(QV_View::ALIGN_TOP, kRowSpacing);
    KavoLayerChannel info;
    bool gapBefore = false;
    for (int32_t i = 0; i < groups; ++i) {
        layer->GetChannelInfo(i, info);
        // Acts on the flag of the group before, so a new column opens just when another group
        // follows. With a separator after group 2 of five, groups 0 to 2 share one column and 3
        // and 4 the next; a separator after the last group leaves no empty column.
        if (gapBefore) {
            layout->Pop();
            layout->PushV(QV_View::ALIGN_TOP, kRowSpacing);
        }
        gapBefore = info.separatorAfter;
        layout->PushH(QV_View::ALIGN_LEFT, kRowSpacing);
        // The picture is only drawn; the interface keeps it.
        auto* icon = new QV_StaticPicture(const_cast<QV_BaseImage*>(info.icon), info.name.Buffer());
        layout->AddChild(icon, QV_View::ALIGN_CENTER);
        auto* box = new QV_CheckBox("", 0, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        layout->AddChild(box, QV_View::ALIGN_CENTER);
        layout->Pop();
        fBoxes.push_back(box);
    }
    // Closes the last column, then the row of columns, leaving the layout where the caller had it.
    layout->Pop();
    layout->Pop();
}

QV_CheckBox* ChannelGroupChecks::Box(int32_t group) const
{
    if (group < 0 || group >= CountBoxes())
        return nullptr;
    return fBoxes[static_cast<size_t>(group)];
}

bool ChannelGroupChecks::IsChecked(int32_t group) const
{
    const QV_CheckBox* box = Box(group);
    return box && box->Value();
}

void ChannelGroupChecks::EnableAll(bool enabled)
{
    for (QV_CheckBox* box : fBoxes)
        box->Enable(enabled);
}

void ChannelGroupChecks::VisitGroup(KavoLayer* layer, int32_t group, int32_t subChannels, KavoDoc* document,
                                    int32_t offset, Visited& visited, const ChannelVisitor& visit)
{
    for (int32_t sub = 0; sub < subChannels; ++sub) {
        AnimChannel* channel = layer->Channel(group, sub, document);
        // The insertion reports true just the first time a channel is met, so a channel listed by
        // two groups is visited once, in the earlier one.
        if (channel && visited.insert(channel).second)
            visit(*channel, offset);
    }
}

void ChannelGroupChecks::VisitChosen(KavoLayer* layer, KavoDoc* document, const ChannelVisitor& visit) const
{
    if (!layer)
        return;
    const int32_t offset = layer->TotalTimingOffset();
    Visited visited;
    KavoLayerChannel info;
    // The count is asked again for every group: a visit may change what the layer lists.
    for (int32_t i = 0; i < layer->NumChannels(); ++i) {
        if (!IsChecked(i))
            continue;
        layer->GetChannelInfo(i, info);
        // The first group has no group before it, hence the test for i > 0 ahead of the look back.
        if (info.selectionBased && i > 0 && IsChecked(i - 1))
            continue;
        VisitGroup(layer, i, info.subChannelCount, document, offset, visited, visit);
    }
}

void ChannelGroupChecks::VisitAll(KavoLayer* layer, bool recurse, const ChannelVisitor& visit)
{
    Visited visited;
    VisitAllInto(layer, recurse, visited, visit);
}

// The set is shared down the recursion, while the timing offset is asked of each layer anew, so
// children get their own total. A null child ends at once.
void ChannelGroupChecks::VisitAllInto(KavoLayer* layer, bool recurse, Visited& visited, const ChannelVisitor& visit)
{
    if (!layer)
        return;
    const int32_t offset = layer->TotalTimingOffset();
    KavoLayerChannel info;
    for (int32_t i = 0; i < layer->NumChannels(); ++i) {
        layer->GetChannelInfo(i, info);
        if (info.channelID == kAllChannelsID || info.selectionBased)
            continue;
        VisitGroup(layer, i, info.subChannelCount, nullptr, offset, visited, visit);
    }
    // The type test comes first; the cast then gives access to the child list.
    if (!recurse || !layer->IsGroupType())
        return;
    auto* group = dynamic_cast<GroupLayer*>(layer);
    if (!group)
        return;
    for (int32_t i = 0; i < group->CountLayers(); ++i)
        VisitAllInto(group->Layer(i), recurse, visited, visit);
}

void ChannelGroupChecks::VisitDocument(KavoDoc* document, const ChannelVisitor& visit)
{
    if (!document)
        return;
    for (KavoLayer* layer : document->fLayers)
        VisitAll(layer, true, visit);
    AnimChannel* camera[] = { &document->fCameraTrack, &document->fCameraZoom, &document->fCameraRoll,
                              &document->fCameraPanTilt };
    // The camera channels are members of the document, so none is null, and they run on document
    // frames, hence offset 0.
    for (AnimChannel* channel : camera)
        visit(*channel, 0);
}
