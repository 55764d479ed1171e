// The soundtrack of a frame range as a temporary WAV file, for the movie exports and the
// preview movie.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"

class KavoDoc;

// Mixes the document's sound of frames start to end into a new file "qv_temp_....wav" in the
// private temporary folder and answers its path; empty, with no file left, when there is no
// sound to mix or the file cannot be written. Safe from any thread: each call makes its own file.
QV_String WriteTempWavFile(KavoDoc* document, int32_t startFrame, int32_t endFrame);
