// Movie clips (sprites): a timeline of their own with shapes or clips placed in it, frame
// labels and frames, written as one DefineSprite when the clip is added to a movie.
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_character.h"
#include "platform/swf/swf_displaylist.h"

#include <memory>
#include <vector>

SWFMovieClip newSWFMovieClip();
void destroySWFMovieClip(SWFMovieClip clip);
// The clip has at least this many frames; missing ones are written empty.
void SWFMovieClip_setNumberOfFrames(SWFMovieClip clip, int frames);
// Places a shape (which this ends) or another clip in the clip's current frame. Null for none,
// for a clip that would contain itself, or when the depths are used up.
SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFShape shape);
SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFMovieClip child);
// Names the current frame.
void SWFMovieClip_labelFrame(SWFMovieClip clip, const char* label);
// Closes the current frame.
void SWFMovieClip_nextFrame(SWFMovieClip clip);

class SwfClipData : public SwfCharacter {
public:
    SwfDisplayList fList;
    std::vector<SwfControlEvent> fEvents;
    int fFrames = 0;
    int fDeclaredFrames = 0;

    bool Contains(uint64_t serial) const;
    void Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const override;
    bool WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const override;
};

struct SWFMovieClip_s {
    std::shared_ptr<SwfClipData> fData = std::make_shared<SwfClipData>();
};
