// Adding a sound track to a finished movie file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// Sound as a WAV file describes and holds it: the format record's fields and the sample data.
struct SoundTrack {
    int formatTag = 1;
    int channels = 0;
    int sampleRate = 0;
    int bytesPerSecond = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    const uint8_t* data = nullptr;
    size_t bytes = 0;
};

// Rewrites the finished movie at moviePath with the sound as a further stream, interleaved
// by time, through a file beside it that then replaces the movie. The movie is left as it was
// when this fails: a format the container cannot carry, an unreadable movie, a write error.
bool AddSoundTrack(const char* moviePath, const SoundTrack& track);

} // namespace Platform
