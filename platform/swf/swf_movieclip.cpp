// Movie clips keep their timeline as control events, because the ids of the characters they
// place are only known in the movie the clip is written into.
#include "platform/swf/swf_movieclip.h"

#include "platform/swf/swf_bitwriter.h"
#include "platform/swf/swf_shape.h"

#include <algorithm>

namespace {

// Collects a clip's timeline as events and turns it into a sprite definition when a movie asks for
// one. Closing a frame moves the display list's pending events into the timeline, commits them and
// adds a ShowFrame event. The movie first asks for the dependencies and defines them, so their ids
// exist by the time the definition is written.
constexpr int kMaxFrames = 65535;

SWFDisplayItem AddCharacter(SWFMovieClip clip, const std::shared_ptr<SwfCharacter>& character)
{
    if (!clip || !character)
        return nullptr;
    return clip->fData->fList.Add(character);
}

} // namespace

// Searches the children and, through child clips, all levels below. It ends because
// SWFMovieClip_add refuses any clip that would close a ring.
bool SwfClipData::Contains(uint64_t serial) const
{
    std::vector<std::shared_ptr<SwfCharacter>> children;
    Dependencies(children);
    for (const auto& child : children) {
        if (child->Serial() == serial)
            return true;
        auto* clip = dynamic_cast<const SwfClipData*>(child.get());
        if (clip && clip->Contains(serial))
            return true;
    }
    return false;
}

void SwfClipData::Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const
{
    // Characters placed in a closed frame count even if removed since, because the timeline still
    // places them. The display list adds those still waiting; one character may be listed twice,
    // which the movie's id lookup absorbs.
    for (const SwfControlEvent& event : fEvents) {
        if (event.fKind == SwfControlEvent::PLACE)
            out.push_back(event.fCharacter);
    }
    fList.Characters(out);
}

bool SwfClipData::WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const
{
    // What was placed or labelled since the last frame closed counts as one more frame.
    std::vector<SwfControlEvent> events = fEvents;
    // Remembered before the pending events join, to tell whether they added anything. The timeline
    // itself stays unchanged, as events is a copy.
    std::size_t closed = events.size();
    fList.PendingEvents(events);
    int frames = fFrames;
    bool openFrame = events.size() > closed
        || (!events.empty() && events.back().fKind != SwfControlEvent::SHOW_FRAME);
    if (openFrame && frames < kMaxFrames) {
        // A default event is a ShowFrame, here and in the padding below.
        events.emplace_back();
        frames++;
    }
    for (; frames < std::min(fDeclaredFrames, kMaxFrames); frames++)
        events.emplace_back();
    SwfBitWriter out;
    out.UI16(id);
    out.UI16(static_cast<uint32_t>(frames));
    std::vector<uint8_t> control;
    for (const SwfControlEvent& event : events) {
        // Nothing has reached tags at this point, so a failure leaves them untouched.
        if (!SwfWriteControlEvent(event, ids, control))
            return false;
    }
    // The sprite's inner tag list needs an end tag of its own.
    SwfAppendTag(control, SWF_TAG_END, {});
    out.Bytes(control.data(), control.size());
    SwfAppendTag(tags, SWF_TAG_DEFINE_SPRITE, out.Data());
    return true;
}

SWFMovieClip newSWFMovieClip()
{
    return new SWFMovieClip_s;
}

void destroySWFMovieClip(SWFMovieClip clip)
{
    delete clip;
}

void SWFMovieClip_setNumberOfFrames(SWFMovieClip clip, int frames)
{
    if (clip)
        clip->fData->fDeclaredFrames = std::min(std::max(frames, 0), kMaxFrames);
}

SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFShape shape)
{
    if (!shape)
        return nullptr;
    SWFShape_end(shape);
    return AddCharacter(clip, shape->fData);
}

SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFMovieClip child)
{
    // Refuses the clip itself and any child that already holds it at some level, as neither could
    // be defined before the other.
    if (!clip || !child || child->fData == clip->fData || child->fData->Contains(clip->fData->Serial()))
        return nullptr;
    return AddCharacter(clip, child->fData);
}

void SWFMovieClip_labelFrame(SWFMovieClip clip, const char* label)
{
    if (!clip)
        return;
    SwfControlEvent event;
    event.fKind = SwfControlEvent::LABEL;
    event.fLabel = label ? label : "";
    // Goes straight into the timeline, so a label precedes the placements of its frame, which wait
    // for nextFrame.
    clip->fData->fEvents.push_back(event);
}

void SWFMovieClip_nextFrame(SWFMovieClip clip)
{
    if (!clip || clip->fData->fFrames >= kMaxFrames)
        return;
    SwfClipData& data = *clip->fData;
    // The order counts: events are collected, then marked as written, then closed by the ShowFrame
    // that displays them.
    data.fList.PendingEvents(data.fEvents);
    data.fList.Commit();
    data.fEvents.emplace_back();
    data.fFrames++;
}
