// The fixed six-decimal text of a float, as "%f" writes it, without the C library's general
// (and slow) formatting for the floats that documents are full of.
#pragma once

#include <cstdint>

// Writes the text of value with six decimals (exact value rounded half to even, as printf does)
// into text, which must hold 64 bytes, and answers its length. No terminating zero.
int32_t FormatFloatFixed6(float value, char* text);
