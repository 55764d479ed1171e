// Marks what leaves a shared library built with brevik inside: the library itself is compiled with
// hidden visibility, so everything else stays private to it.
#pragma once

#define BREVIK_EXPORT __attribute__((visibility("default")))
