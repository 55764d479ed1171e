// Process services: the program file, the XDG folders, the interface language, the instance lock.
#pragma once

#include <string>

namespace Platform {

// The full path of the running program file; empty when the system cannot tell.
std::string ProgramFilePath();

// The per-user application-data folder: $XDG_CONFIG_HOME, else ~/.config; empty when neither
// can be found.
std::string UserDataFolder();
// The per-user folder of desktop data (file types, program entries, icons): $XDG_DATA_HOME,
// else ~/.local/share; empty when neither can be found.
std::string UserDesktopDataFolder();
// The all-users application-data folder: the first entry of $XDG_CONFIG_DIRS, else /etc/xdg.
std::string SharedDataFolder();
// The user's home folder ($HOME); empty when it is not set.
std::string HomeFolder();
// The documents folder: XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs, else
// ~/Documents; empty when no home folder is known.
std::string DocumentsFolder();

// The language of the user interface as the environment names it (LC_ALL, then LC_MESSAGES,
// then LANG, the first one set and not empty), for example "ja_JP.UTF-8"; empty when none is set.
std::string UserInterfaceLanguage();

// Makes a path absolute against the current folder and removes "." and ".." components and
// doubled separators; the path need not exist. An empty path stays empty.
std::string AbsolutePath(const char* path);

bool FolderExists(const char* path);

// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();
// Makes path the process's current folder; false when it cannot be entered.
bool SetCurrentFolder(const char* path);

// A lock file that stands for one running instance. Every instance holds it shared; the first
// lock attempt is exclusive, so it fails exactly when another instance holds the file.
struct InstanceLock;
// Opens and locks "<folder>/<name>.lock", the folder being $XDG_RUNTIME_DIR when it exists,
// else fallbackFolder. *otherHolder tells whether another instance held it. Null when the
// lock file cannot be opened (then *otherHolder is false).
InstanceLock* AcquireInstanceLock(const char* name, const char* fallbackFolder, bool* otherHolder);
void ReleaseInstanceLock(InstanceLock* lock);

} // namespace Platform
