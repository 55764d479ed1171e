// The names of older records: quoted texts of at most 255 characters.
#pragma once

#include "framework/core/forward.h"

namespace kavo_v4 {

// The quoted reader refuses a text that fills its buffer but one byte, so the buffer holds 257.
bool ReadLegacyName(QV_IoStream& stream, QV_String& name);

} // namespace kavo_v4
