// MakeTempFilePath and GetTempFolder over the platform's private temporary folder, and the
// removal of temporary files at the end of a run and of stale ones at start-up.
#include "framework/core/application/tempfilepath.h"

#include "framework/core/application/qv_app.h"
#include "platform/system/platform_tempfile.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr char kPrefix[] = "qv_temp_";
// Files younger than this may belong to another instance that is still running.
constexpr int64_t kStaleSeconds = 24 * 60 * 60;

std::mutex gMadeMutex;
// Folder -> names of the files made there in this run.
std::map<std::string, std::set<std::string>> gMade;
// The paths as they were answered.
std::set<std::string> gMadePaths;

void RememberMade(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    std::lock_guard<std::mutex> hold(gMadeMutex);
    gMade[path.substr(0, slash)].insert(path.substr(slash + 1));
}

// The name itself, or the name followed by '.' and an extension.
bool IsMadeOrNamedAfter(const std::set<std::string>& made, const char* name)
{
    const char* dot = std::strchr(name, '.');
    // Made names hold no '.', so the part before the first one is the made name.
    return made.count(dot ? std::string(name, static_cast<size_t>(dot - name)) : std::string(name)) > 0;
}

} // namespace

QV_String GetTempFolder()
{
    if (gApp)
        return gApp->TempFolder();
    return QV_String(Platform::PrivateTempFolder(nullptr).c_str());
}

QV_String MakeTempFilePath()
{
    return MakeTempFilePath(nullptr);
}

QV_String MakeTempFilePath(const char* extension)
{
    QV_String folder = GetTempFolder();
    if (folder.IsEmpty())
        return QV_String();
    const std::string suffix = extension && *extension ? std::string(".") + extension : std::string();
    std::string path = Platform::CreateTempFile(folder.Buffer(), kPrefix, suffix.c_str());
    // Remembered without the extension: the end of the run removes the name and what is named
    // after it.
    if (!path.empty()) {
        RememberMade(path.substr(0, path.size() - suffix.size()));
        std::lock_guard<std::mutex> hold(gMadeMutex);
        gMadePaths.insert(path);
    }
    return QV_String(path.c_str());
}

bool IsTempFileOfThisRun(const char* path)
{
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> hold(gMadeMutex);
    return gMadePaths.count(path) > 0;
}

void RemoveTempFiles()
{
    std::map<std::string, std::set<std::string>> made;
    {
        std::lock_guard<std::mutex> hold(gMadeMutex);
        made.swap(gMade);
        gMadePaths.clear();
    }
    for (const auto& entry : made) {
        const std::set<std::string>& names = entry.second;
        Platform::RemoveFolderFiles(entry.first.c_str(), [&names](const char* name, int64_t) {
            return IsMadeOrNamedAfter(names, name);
        });
    }
}

void RemoveStaleTempFiles()
{
    QV_String folder = GetTempFolder();
    if (folder.IsEmpty())
        return;
    Platform::RemoveFolderFiles(folder.Buffer(), [](const char* name, int64_t ageSeconds) {
        return std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 && ageSeconds > kStaleSeconds;
    });
}
