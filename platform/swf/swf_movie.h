// SWF movies: frame size, rate and background, a display list advanced frame by frame, an
// optional MP3 sound stream, saved as a zlib-compressed ("CWS") version 8 file.
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_displaylist.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct SwfSoundData;

SWFMovie newSWFMovie();
void destroySWFMovie(SWFMovie movie);
// Frames per second (the format keeps 8.8 fixed point, up to 255.99).
void SWFMovie_setRate(SWFMovie movie, float rate);
// Frame size in pixels.
void SWFMovie_setDimension(SWFMovie movie, float width, float height);
// The movie has at least this many frames; missing ones are written empty when it is saved.
void SWFMovie_setNumberOfFrames(SWFMovie movie, int frames);
void SWFMovie_setBackground(SWFMovie movie, uint8_t r, uint8_t g, uint8_t b);

// Writes the definition of the shape (which this ends) or clip into the movie, unless it is
// there already, and places it above every item shown. The item belongs to the movie. Null
// when the movie's ids or depths are used up.
SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFShape shape);
SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFMovieClip clip);
// Takes the item off from the current frame on.
void SWFMovie_remove(SWFMovie movie, SWFDisplayItem item);
// Closes the current frame: the item placements and changes, the sound of the frame, ShowFrame.
void SWFMovie_nextFrame(SWFMovie movie);

// The movie plays the stream from the current frame on; skipSeconds starts it that far into
// the sound, at the MP3 frame that holds that moment. Once the sound has begun, later streams
// are ignored. The movie keeps what it needs: the stream may be destroyed before the save.
void SWFMovie_setSoundStream(SWFMovie movie, SWFSoundStream stream);
void SWFMovie_setSoundStreamAt(SWFMovie movie, SWFSoundStream stream, float skipSeconds);

// Writes the movie to a temporary file beside path and renames it over path, so a failed save
// leaves an older file untouched. compression: zlib level 0 to 9. Answers the bytes written,
// or -1.
int SWFMovie_save(SWFMovie movie, const char* path, int compression = 9);

// Where the sound stream stands: the next MP3 frame and the samples handed out so far.
struct SwfSoundCursor {
    std::shared_ptr<const SwfSoundData> fSound;
    int fStartFrame = 0;
    std::size_t fNextMp3Frame = 0;
    int64_t fSamples = 0;
    bool fStarted = false;
};

struct SWFMovie_s {
    uint16_t fRate = 12 * 256; // 8.8 fixed point
    int32_t fWidth = 320 * 20;
    int32_t fHeight = 240 * 20;
    uint8_t fBackground[3] = { 255, 255, 255 };
    int fDeclaredFrames = 0;
    int fFrames = 0;
    SwfDisplayList fList;
    // Everything after the header tags: definitions and frames so far.
    std::vector<uint8_t> fTags;
    std::unordered_map<uint64_t, uint16_t> fIds;
    int fNextId = 1;
    SwfSoundCursor fSound;
};
