// The fuzz input as a file on disk, for the readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the bytes to one file of this process in a private temporary folder, named
// "input.<extension>" (the readers pick the format by the extension), and answers its path.
// The folder goes when the process ends.
std::string InputFile(const uint8_t* data, size_t size, const char* extension);

}  // namespace fuzz
