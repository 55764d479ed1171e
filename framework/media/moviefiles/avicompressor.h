// The AVI compressors offered to the user, the options chosen for them and the chooser hook.
#pragma once

#include <cstdint>

class QV_Wnd;

// One entry of the chooser's list: the name shown and the movie library's encoder behind it.
// pixelFormat, when not empty, is the only input the encoder is fed, which fixes the frame
// depths it takes (a compressor for 256-colour frames takes only 8-bit frames). takesQuality
// tells whether the encoder follows the options' quality.
struct AviCompressor {
    const char* name;
    const char* encoder;
    const char* pixelFormat;
    bool takesQuality;
};

// The compressors in the chooser's order; the first, Motion JPEG, is the default. Compressors
// whose encoder this machine's movie library lacks are left out of the count.
int32_t CountAviCompressors();
// Null for an index out of range.
const AviCompressor* AviCompressorAt(int32_t index);
// The index of the compressor with that encoder and pixel format; -1 when none.
int32_t FindAviCompressor(const char* encoder, const char* pixelFormat);

// What the chooser leaves behind. New options are the default compressor at its own quality.
struct AviCompressOptions {
    int32_t compressor = 0;
    // 0 (smallest) ... 10000 (best); -1 the compressor's default.
    int32_t quality = -1;
    // Bytes per second the compressor aims at; 0 sets no limit.
    int32_t bytesPerSecond = 0;
};

// The options of the last successful choice, offered again by the next chooser; held tells
// whether a choice has been made in this run.
extern AviCompressOptions SavedAviOptions;
extern bool SavedAviOptionsHeld;

// Shows the options for the parent window, starting from options; true with the options
// chosen, false when cancelled. Until the window layer installs its dialog the chooser
// answers at once, keeping the options it was given, so exports run without asking.
using AviCompressorChooser = bool (*)(AviCompressOptions& options, QV_Wnd* parent);
// Null restores the chooser that answers at once.
void SetAviCompressorChooser(AviCompressorChooser chooser);
bool ChooseAviCompressor(AviCompressOptions& options, QV_Wnd* parent);
