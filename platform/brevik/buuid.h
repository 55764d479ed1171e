// Unique texts for naming things.
#pragma once

#include "platform/brevik/brevik_export.h"
#include "platform/brevik/bstring.h"

// A new random (version 4) uuid: 36 characters, lower-case hex in groups of 8-4-4-4-12, from the
// system's random source.
BREVIK_EXPORT BString MakeUuidString();
