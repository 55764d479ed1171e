// Reads a whole input file of the SWF writer (picture or sound), refusing anything that is not
// a regular file (pipes, devices and folders could block or never end) and files over a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

bool SwfReadWholeFile(const char* path, std::size_t limit, std::vector<uint8_t>& out);
