// Marks what leaves libvantor.so; the library is built with hidden visibility, so nothing else
// does.
#pragma once

#define VANTOR_EXPORT __attribute__((visibility("default")))
