// The display list of a movie or clip: gives each new item the depth above every item still
// shown (so later items lie above earlier ones and depths restart once all are removed), and
// turns placements, changes and removals into control tags frame by frame.
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_bitwriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SwfIdResolver;

struct SwfControlEvent {
    enum Kind { PLACE, MOVE, REMOVE, LABEL, SHOW_FRAME };
    Kind fKind = SHOW_FRAME;
    std::shared_ptr<SwfCharacter> fCharacter;
    uint16_t fDepth = 0;
    SwfMatrix fMatrix;
    bool fHasColor = false;
    float fColor[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    std::string fLabel;
};

// Appends the tag of one event; false when a placed character has no id in the movie.
bool SwfWriteControlEvent(const SwfControlEvent& event, const SwfIdResolver& ids, std::vector<uint8_t>& tags);

class SwfDisplayList {
public:
    SwfDisplayList();
    ~SwfDisplayList();
    SwfDisplayList(const SwfDisplayList&) = delete;
    SwfDisplayList& operator=(const SwfDisplayList&) = delete;

    // Null when every depth the format has is taken.
    SWFDisplayItem Add(const std::shared_ptr<SwfCharacter>& character);
    // A placed item gets a removal event; one not placed yet just goes. False for an item of
    // another list or one removed before.
    bool Remove(SWFDisplayItem item, std::vector<SwfControlEvent>& events);
    // The place and move events of new and changed items, in the order they were added.
    void PendingEvents(std::vector<SwfControlEvent>& events) const;
    // Marks every pending event as written.
    void Commit();
    // The characters of the items still shown.
    void Characters(std::vector<std::shared_ptr<SwfCharacter>>& out) const;

private:
    // Owns every item ever added, removed ones too, so that handles stay valid for the list's life.
    std::vector<std::unique_ptr<SWFDisplayItem_s>> fItems;
    // The items shown or waiting to be shown, not owned.
    std::vector<SWFDisplayItem_s*> fLive;
    // The deepest of them, 0 when there is none.
    int fTopDepth = 0;
};
