// The clipboard: text through the window system's, device-independent images kept in the
// process and, where the window system's clipboard takes images, offered there as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Replaces what the clipboard holds (the kept image too). False when the window system
// refused it; needs an open window.
bool SetClipboardText(const char* utf8);
// False when the clipboard holds no text or cannot be read; false too, without asking the
// window system, while other programs read our image from it.
bool GetClipboardText(std::string* utf8);

// A device-independent bitmap (its 40-byte header followed by its rows) for the program, with
// the same image as a PNG file's bytes for other programs: on an X display these are offered
// as "image/png" on the desktop clipboard; elsewhere only the process keeps the image.
// Replaces the text.
bool SetClipboardImage(const uint8_t* bytes, size_t length, const uint8_t* png = nullptr, size_t pngLength = 0);
// False when no image is kept.
bool GetClipboardImage(std::vector<uint8_t>* bytes);
// The PNG kept with the image; false when there is none.
bool GetClipboardImagePng(std::vector<uint8_t>* png);
// True while other programs can read the image from the desktop clipboard.
bool ClipboardImageOnDesktop();

} // namespace Platform
