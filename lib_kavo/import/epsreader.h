// The Illustrator and EPS reader: path, paint and colour operators and a few header comments of
// the file, drawn through the shape builder. Nothing of the file is ever run as PostScript.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "lib_kavo/geometry/shapebuildoptions.h"

// Reports how far the reading is (fraction 0 to 1); the reader never reports done.
using EpsProgressCallback = void (*)(bool done, float fraction);

// A file that grows the mesh past this many points is cut off unless the caller allows it.
constexpr int32_t kEpsMostPoints = 10000;

// Reads the stream as an Illustrator (up to version 8) or EPS file into options->fMesh at
// options->fFrame, widths for a document frameHeight pixels high. limitSamples caps a cubic at 2
// samples (traced input); allowLarge reads on past kEpsMostPoints. A PDF-based file is refused
// with an alert, as is the rest of a file that grows too large; what was read before stays.
// Progress (null allowed) hears (false, fraction) as the reading goes on.
void ImportIllustratorFile(int32_t frameHeight, ShapeBuildOptions* options, QV_IoStream& stream,
                           int32_t limitSamples, EpsProgressCallback progress, int32_t allowLarge);
