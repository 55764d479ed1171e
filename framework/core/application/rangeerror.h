// The one report of an index or argument outside what an operation accepts.
#pragma once

// Prints "<where> - out of range" (where is "Class:Operation") on the script console.
void PrintRangeError(const char* where);

// Prints the range error and answers the caller's fallback, so a guard is one line:
//     if (id < 0 || id >= count)
//         return RangeError("AnimChannel:GetKeyWhen", 0);
template <typename T>
T RangeError(const char* where, T fallback)
{
    PrintRangeError(where);
    return fallback;
}

inline void RangeError(const char* where) { PrintRangeError(where); }
