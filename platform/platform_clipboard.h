// The clipboard: text through the window system's, device-independent images kept in the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Replaces what the clipboard holds (the kept image too). False when the window system
// refused it; needs an open window.
bool SetClipboardText(const char* utf8);
// False when the clipboard holds no text or cannot be read.
bool GetClipboardText(std::string* utf8);

// A device-independent bitmap: its 40-byte header followed by its rows. Replaces the text.
bool SetClipboardImage(const uint8_t* bytes, size_t length);
// False when no image is kept.
bool GetClipboardImage(std::vector<uint8_t>* bytes);

} // namespace Platform
