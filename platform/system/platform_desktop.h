// Handing files, folders and web addresses to the desktop's opener.
#pragma once

#include <string>

namespace Platform {

enum PathKind {
    PATH_MISSING = 0,
    PATH_FILE = 1,
    PATH_FOLDER = 2,
    PATH_OTHER = 3,   // a device, socket or pipe
};

// Follows every symbolic link and removes "." and ".." components: *resolved is the absolute
// path of what the path finally names, and the answer its kind (PATH_MISSING when it names
// nothing; then *resolved is left alone).
PathKind ResolvePath(const char* path, std::string* resolved);
// The kind of what the path names, links followed (a link that leads nowhere is PATH_MISSING),
// without resolving the whole path; *isLink, when given, tells whether the path itself is a
// symbolic link.
PathKind FileKind(const char* path, bool* isLink);

// Starts the desktop's opener, "xdg-open" found in PATH, with the target as its one argument
// (an absolute path or a web address, so that it can never read as an option). The opener
// either ends soon, reporting whether it managed, or stays with the program it started; after
// a second it counts as having managed. False when it cannot be started or reports failure.
bool OpenWithDesktop(const char* target);

// The folder under which the original platform's browser plug-in looked for the trust files
// that let a local page talk to a local server (the user's roaming application data). This
// platform has no such plug-in, so nothing would read them: empty.
std::string PluginTrustBaseFolder();

} // namespace Platform
