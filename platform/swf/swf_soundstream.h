// MP3 sound streams: the file's MPEG audio layer III frames, found by their headers (nothing is
// decoded), handed out to the movie frame by frame.
#pragma once

#include "platform/swf/forward.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Null when the file cannot be read or holds no whole MP3 frame.
SWFSoundStream newSWFSoundStreamFromPath(const char* path);
void destroySWFSoundStream(SWFSoundStream stream);

struct SwfMp3Frame {
    std::size_t fOffset = 0;
    std::size_t fSize = 0;
};

struct SwfSoundData {
    std::vector<uint8_t> fBytes;
    std::vector<SwfMp3Frame> fFrames;
    int fSampleRate = 0;
    int fChannels = 0;
    int fSamplesPerFrame = 0;
};

struct SWFSoundStream_s {
    std::shared_ptr<const SwfSoundData> fData;
};

// Finds the frames of an MP3 file: an ID3v2 tag in front is skipped; the run of frames ends
// at the first bytes that are not a whole frame of the same rate and channel count.
bool SwfParseMp3(std::vector<uint8_t> bytes, SwfSoundData& out);
