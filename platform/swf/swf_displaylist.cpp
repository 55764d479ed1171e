// Display list of a movie or clip.
#include "platform/swf/swf_displaylist.h"

#include "platform/swf/swf_character.h"
#include "platform/swf/swf_displayitem.h"

#include <algorithm>

namespace {

// Keeps the items placed in a movie or clip and turns their changes into control events, which
// SwfWriteControlEvent encodes as tags. Add gives an item its depth, Remove reports items already
// placed, and PendingEvents lists the changed ones without touching them. Commit has to follow
// once those events are taken: it clears the change marks and makes later events moves instead of
// placements.
constexpr int kMaxDepth = 65535;

SwfControlEvent PlacementOf(const SWFDisplayItem_s& item)
{
    SwfControlEvent event;
    event.fKind = item.fPlaced ? SwfControlEvent::MOVE : SwfControlEvent::PLACE;
    event.fCharacter = item.fCharacter;
    event.fDepth = item.fDepth;
    event.fMatrix = SwfMatrix::Compose(item.fScaleX, item.fScaleY, item.fDegrees, SwfPixelsToTwips(item.fX),
                                       SwfPixelsToTwips(item.fY));
    event.fHasColor = item.fHasColor;
    std::copy(item.fColor, item.fColor + 4, event.fColor);
    return event;
}

} // namespace

bool SwfWriteControlEvent(const SwfControlEvent& event, const SwfIdResolver& ids, std::vector<uint8_t>& tags)
{
    SwfBitWriter body;
    switch (event.fKind) {
    case SwfControlEvent::SHOW_FRAME:
        // A frame tag has no body; it is appended after the switch.
        break;
    case SwfControlEvent::LABEL:
        body.String(event.fLabel.c_str());
        SwfAppendTag(tags, SWF_TAG_FRAME_LABEL, body.Data());
        return true;
    case SwfControlEvent::REMOVE:
        body.UI16(event.fDepth);
        SwfAppendTag(tags, SWF_TAG_REMOVE_OBJECT2, body.Data());
        return true;
    case SwfControlEvent::PLACE:
    case SwfControlEvent::MOVE: {
        bool place = event.fKind == SwfControlEvent::PLACE;
        uint16_t id = place ? ids.IdOf(event.fCharacter.get()) : 0;
        // Id 0 means the character is not defined in this movie; nothing has been appended to tags
        // at this point.
        if (place && id == 0)
            return false;
        // Flags: colour transform 0x08, matrix 0x04, character 0x02, move 0x01.
        body.UI8((event.fHasColor ? 0x08 : 0) | 0x04 | (place ? 0x02 : 0x01));
        body.UI16(event.fDepth);
        if (place)
            body.UI16(id);
        // Written for every placement and move, even an identity, so that an item returning to its
        // origin replaces its old matrix.
        body.Matrix(event.fMatrix);
        if (event.fHasColor)
            body.ColorTransform(event.fColor);
        SwfAppendTag(tags, SWF_TAG_PLACE_OBJECT2, body.Data());
        return true;
    }
    }
    SwfAppendTag(tags, SWF_TAG_SHOW_FRAME, body.Data());
    return true;
}

SwfDisplayList::SwfDisplayList() = default;
SwfDisplayList::~SwfDisplayList() = default;

SWFDisplayItem SwfDisplayList::Add(const std::shared_ptr<SwfCharacter>& character)
{
    if (!character)
        return nullptr;
    // One above the highest live item, so a new item is drawn in front of the others.
    int depth = fTopDepth + 1;
    if (depth > kMaxDepth)
        return nullptr;
    fTopDepth = depth;
    auto item = std::make_unique<SWFDisplayItem_s>();
    item->fList = this;
    item->fCharacter = character;
    item->fDepth = static_cast<uint16_t>(depth);
    // fLive points at the item while fItems owns it. Removal takes it out of fLive only, so the
    // handle can still be asked for fRemoved afterwards.
    fLive.push_back(item.get());
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

bool SwfDisplayList::Remove(SWFDisplayItem item, std::vector<SwfControlEvent>& events)
{
    if (!item || item->fList != this || item->fRemoved)
        return false;
    // An item that was never committed has no placement to undo, so it goes without an event.
    if (item->fPlaced) {
        SwfControlEvent event;
        event.fKind = SwfControlEvent::REMOVE;
        event.fDepth = item->fDepth;
        events.push_back(event);
    }
    item->fRemoved = true;
    fLive.erase(std::find(fLive.begin(), fLive.end(), item));
    // Frees the top depths for reuse. With depths 1, 2 and 3, removing 2 keeps the top at 3;
    // removing 3 next lowers it to 1, and the next item gets 2. The remove event must therefore
    // reach the output before that item's placement.
    if (item->fDepth == fTopDepth) {
        fTopDepth = 0;
        for (const SWFDisplayItem_s* live : fLive)
            fTopDepth = std::max(fTopDepth, static_cast<int>(live->fDepth));
    }
    return true;
}

void SwfDisplayList::PendingEvents(std::vector<SwfControlEvent>& events) const
{
    for (const SWFDisplayItem_s* item : fLive) {
        if (item->fChanged)
            events.push_back(PlacementOf(*item));
    }
}

void SwfDisplayList::Commit()
{
    // Covers unchanged items too, which are already placed. Calling this before the pending events
    // are collected would lose the changes.
    for (SWFDisplayItem_s* item : fLive) {
        item->fPlaced = true;
        item->fChanged = false;
    }
}

void SwfDisplayList::Characters(std::vector<std::shared_ptr<SwfCharacter>>& out) const
{
    // A character placed twice is listed twice.
    for (const SWFDisplayItem_s* item : fLive)
        out.push_back(item->fCharacter);
}
