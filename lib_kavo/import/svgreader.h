// The SVG reader: the markup through expat, the element dispatch and the stack of graphic states.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/core/forward.h"
#include "lib_kavo/geometry/shapebuildoptions.h"

struct SvgGraphicState;

// Reports how far the reading is (fraction 0 to 1); the reader never reports done.
using SvgProgressCallback = void (*)(bool done, float fraction);
// Called for each element that pushed a state, once its own attributes are applied.
using SvgElementObserver = std::function<void(std::string_view name, const SvgGraphicState& state)>;

// Larger files are refused unread.
constexpr int64_t kSvgLargestFile = 256 * 1024 * 1024;

// Reads fileSize bytes of the stream as SVG into options->fMesh. False, with expat's message
// and line in failure, for a file that is not well-formed XML (or breaches expat's limits on
// entity expansion) or is larger than kSvgLargestFile; what the file drew until then stays in
// the mesh for the caller to discard. No external entity or DTD is ever loaded.
bool ImportSvgFile(QV_IoStream& stream, int64_t fileSize, ShapeBuildOptions* options, SvgProgressCallback progress,
                   QV_String& failure);
// The same over text already in memory; the observer (may be empty) sees every pushed state.
bool SvgReadText(const char* text, size_t length, ShapeBuildOptions* options, SvgProgressCallback progress,
                 QV_String& failure, const SvgElementObserver& observer = {});
