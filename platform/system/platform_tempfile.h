// Temporary files: made exclusively, under unpredictable names, in a folder only this user can enter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// The user's private temporary folder "velmo-studio-<user id>" under $TMPDIR (else /tmp),
// created with access for this user only. A folder of that name that is not a real folder
// owned by this user and closed to everyone else is never used: then the folder is
// "<fallbackParent>/Temp", under the same conditions. Empty when neither can be had.
std::string PrivateTempFolder(const char* fallbackParent);

// Creates a new empty file "<folder>/<prefix>XXXXXX<suffix>" with six random characters,
// failing rather than opening a file that already exists; its access is for this user only.
// Answers its path, or empty when it cannot be made.
std::string CreateTempFile(const char* folder, const char* prefix, const char* suffix = "");

// Creates a new folder "<parent>/<prefix>XXXXXX" with six random characters, failing rather
// than taking one that already exists; only this user may enter it (mode 0700). Files made in
// it cannot have been prepared, linked or swapped by anyone else. Answers its path, or empty.
std::string CreateTempFolder(const char* parent, const char* prefix);
// Removes such a folder with the regular files and links directly inside it (a link goes, never
// what it leads to). False when the folder is not a real folder of this user or something in it
// (a folder, say) keeps it from going.
bool RemoveTempFolder(const char* folder);

// Removes the regular files directly inside folder that choose accepts, given each one's name
// and the seconds since it last changed (negative when that lies in the future). Links,
// folders and anything else are never removed, nothing below or outside the folder is
// looked at, and a folder that is itself a link is not entered. Answers how many went.
int RemoveFolderFiles(const char* folder, const std::function<bool(const char* name, int64_t ageSeconds)>& choose);

// Owner-only files for what other users must not read. The folder must be a real folder (not a
// link) owned by this user. The bytes go into a new file beside path, made with access for
// this user only, which then replaces path in one step. False, with path untouched, when the
// folder does not qualify or any step fails.
bool WriteOwnerOnlyFile(const char* path, const void* bytes, std::size_t count);
// Reads such a file: only a regular file (not a link) owned by this user, in a folder that
// qualifies as above. False when there is none or it does not qualify.
bool ReadOwnerOnlyFile(const char* path, std::string& bytes);
// The file's access bits (0600 for an owner-only file); -1 when it cannot be asked.
int FileMode(const char* path);

} // namespace Platform
