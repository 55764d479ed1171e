// VectorImporters: the vector file readers and the progress panel that the document's imports call.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"

// Reports how far a long operation is (fraction 0 to 1); done closes the report.
using ProgressCallback = void (*)(bool done, float fraction);

// Text insertion and the panel live above the model; the application installs them. Each is
// null until then: an import without its reader imports nothing, and no progress is shown. The
// SVG and Illustrator readers start out as the program's own, and tests may replace them.
struct VectorImporters {
    // Reads an Illustrator or EPS file into options->fMesh; valueA (cubics sampled at most twice)
    // and valueB (no cut-off at 10000 points) come unchanged from the document's caller. Starts
    // out as the program's own Illustrator reader.
    static void (*ImportIllustratorFile)(int32_t frameHeight, ShapeBuildOptions* options, QV_IoStream& stream,
                                         int32_t valueA, ProgressCallback progress, int32_t valueB);
    // Reads an SVG file of fileSize bytes into options->fMesh, reporting to progress (null
    // allowed) without closing it. False, with the reason and its line in failure, for a file
    // that cannot be read as SVG; the mesh then holds nothing the caller should keep. Starts
    // out as the program's own SVG reader.
    static bool (*ImportSvgFile)(QV_IoStream& stream, int64_t fileSize, ShapeBuildOptions* options,
                                 ProgressCallback progress, QV_String& failure);
    // Turns the text in the named font into shapes of options->fMesh at options->fFrame, sized
    // for the document height: filled, outlined, one fill for all letters, centred
    // horizontally, moved down by line times the font's line height. Progress (null allowed)
    // always ends with (true, 1).
    static void (*TextToShapes)(const char* text, const char* fontName, ShapeBuildOptions* options,
                                int32_t documentHeight, bool fill, bool stroke, bool oneFill, bool centerH,
                                int32_t line, ProgressCallback progress);
    // The process-wide progress panel: moves its bar, closes it when done, and lets one waiting
    // window message through.
    static ProgressCallback SetProgress;
};
