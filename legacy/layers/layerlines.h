// The lines of the current layer blocks the older layers write: a tab, the keyword, a blank, the
// value and the line's end.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

namespace kavo_v4 {
namespace LayerLines {

void BeginLine(QV_IoStream& stream, const char* keyword);
void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag);
void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value);
void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value);
void WriteQuotedLine(QV_IoStream& stream, const char* keyword, const char* text);

} // namespace LayerLines
} // namespace kavo_v4
