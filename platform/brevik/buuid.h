// Unique texts for naming things.
#pragma once

#include "platform/brevik/brevik_export.h"
#include "platform/brevik/bstring.h"

// A new random (version 4) uuid: 36 characters, lower-case hex in groups of 8-4-4-4-12, from the
// system's random source.
BREVIK_EXPORT BString MakeUuidString();
// 2 x byteCount lower-case hexadecimal characters of the system's random source: a secret that
// nobody can guess (the content library's per-run key).
BREVIK_EXPORT BString MakeRandomHexString(int byteCount);
