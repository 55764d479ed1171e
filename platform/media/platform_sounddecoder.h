// Sound of any file the movie library reads (movies, compressed audio), decoded to 16-bit samples.
#pragma once

#include <cstdint>

namespace Platform {

// Interleaved 16-bit samples at the file's own rate and channel count. The samples belong to
// the record until FreeDecodedSound.
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    int16_t* samples = nullptr;
};

// Decodes the first sound stream of path, keeping at most maxFrames frames (and never more
// samples than a 32-bit count holds). False, with nothing kept, when the file has no sound
// stream or cannot be decoded.
bool DecodeSoundFile(const char* path, int64_t maxFrames, DecodedSound& sound);
void FreeDecodedSound(DecodedSound& sound);

} // namespace Platform
