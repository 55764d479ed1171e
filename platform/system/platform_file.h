// File system calls of the platform: paths are UTF-8, the separator is '/'.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace Platform {

constexpr char kPathSeparator = '/';

// Opens a file with a C stdio mode ("r", "rb", "wb", "w+"). Text mode does not exist on this
// platform: writers that must produce CR LF line ends call WriteText. For reading, only a path
// that passes IsReadableRegularFile opens.
std::FILE* OpenFile(const char* path, const char* mode);

// Opens a new file at path for writing ("wb" or "w+b"), the temporary file a save writes before
// it replaces the real one. Whatever stands at path (a stale temporary, or a link someone planted
// there) is removed first, never followed, and the file is then created only if it is new.
std::FILE* CreateFreshFile(const char* path, const char* mode);

// Whether the path (links followed) names a regular file that opens for reading. Paths come from
// documents: a named pipe would keep a reader waiting, a device such as /dev/zero never ends and
// merely opening some devices does something, so every reader of such a path asks this first
// (OpenFile does, and so does the movie library's input). Nothing but a regular file is opened.
bool IsReadableRegularFile(const char* path);

// Writes bytes, turning every line feed into carriage return plus line feed on disk, as the
// text mode of the original platform did. Returns how many of the given bytes were written.
std::size_t WriteText(std::FILE* file, const void* bytes, std::size_t count);
// The same line ends in memory: copies count bytes to out (room for 2 * count) with every line
// feed made CR LF, and answers how many bytes it wrote.
std::size_t ConvertLineEndsToCrLf(const char* text, std::size_t count, char* out);

// The whole file (opened as OpenFile does) into bytes; false when it cannot be opened or read, or
// holds more than maxBytes (bytes then holds nothing).
bool ReadWholeFile(const char* path, std::string& bytes, std::size_t maxBytes = static_cast<std::size_t>(-1));

// Creates one folder; false when it fails or already exists.
bool CreateFolder(const char* path);

// Whether the folder that holds path, with every link and "." or ".." resolved, is folder
// itself or lies below it. False when either folder does not exist. Writers of names taken from
// documents ask this before they write.
bool IsInsideFolder(const char* path, const char* folder);

// Symbolic links stand in for shell shortcuts.
bool ReadSymbolicLink(const char* path, char* target, std::size_t targetSize);
bool CreateSymbolicLink(const char* target, const char* linkPath);

struct FolderListing;
// Null when the folder cannot be listed.
FolderListing* OpenFolder(const char* path);
// The next entry name, "." and ".." included; null at the end.
const char* NextFolderEntry(FolderListing* listing);
void CloseFolder(FolderListing* listing);

// Flushes the file at from to the disk and renames it over to in one step, so readers of to
// see either the old file or the whole new one. False when either step fails (from is kept).
bool ReplaceFile(const char* from, const char* to);
// Removes a file (not a folder); false when it fails.
bool RemoveFile(const char* path);
// Removes an empty folder; false when it fails or the folder holds anything.
bool RemoveEmptyFolder(const char* path);

} // namespace Platform
