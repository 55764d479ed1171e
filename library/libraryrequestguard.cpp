// The per-run secret, the Host and Origin rules and the library pictures a request may have.
#include "library/libraryrequestguard.h"

#include "library/libraryfolder.h"
#include "platform/brevik/buuid.h"
#include "platform/system/platform_desktop.h"

#include <cctype>
#include <cstring>

namespace {

const int kSecretBytes = 32;

// The extension without its dot, in lower case: "/pics/Cat.JPG" gives "jpg". A dot before the last
// slash belongs to a folder name, so "/a.b/c" gives an empty string.
std::string LowerExtension(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which bytes above 127 would be where char is
    // signed; hence the cast.
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return extension;
}

} // namespace

LibraryRequestGuard::LibraryRequestGuard(uint16_t port, const char* libraryFolder)
    : fToken(MakeRandomHexString(kSecretBytes))
{
    fHost = "127.0.0.1:" + std::to_string(port);
    fOrigin = "http://" + fHost;
    std::string resolved;
    // A folder that does not resolve leaves fLibraryFolder empty, and FindLibraryPicture then
    // refuses every path.
    if (libraryFolder && *libraryFolder && Platform::ResolvePath(libraryFolder, &resolved) == Platform::PATH_FOLDER)
        fLibraryFolder = resolved;
}

bool LibraryRequestGuard::AdmitsOrigin(const char* host, int hostCount, const char* origin, int originCount) const
{
    if (hostCount != 1 || !host || fHost != host)
        return false;
    // Browsers leave Origin out of many plain GET requests, so its absence is accepted.
    if (originCount == 0)
        return true;
    return originCount == 1 && origin && fOrigin == origin;
}

bool LibraryRequestGuard::TokenMatches(const char* given) const
{
    if (!given)
        return false;
    const char* token = fToken.c_str();
    std::size_t length = static_cast<std::size_t>(fToken.Length());
    std::size_t givenLength = std::strlen(given);
    // Every byte of the secret is compared whatever the given text holds.
    unsigned difference = givenLength == length ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        // Past the end of a shorter text zeros are compared, so given is never read beyond its
        // terminator.
        unsigned char other = i < givenLength ? static_cast<unsigned char>(given[i]) : 0u;
        difference |= static_cast<unsigned>(other ^ static_cast<unsigned char>(token[i]));
    }
    // Without the length test an empty token would match an empty text.
    return length > 0 && difference == 0;
}

bool LibraryRequestGuard::IsPictureName(const char* name)
{
    if (!name)
        return false;
    std::string extension = LowerExtension(name);
    return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif" || extension == "bmp";
}

bool LibraryRequestGuard::FindLibraryPicture(const char* requestPath, std::string* file) const
{
    if (fLibraryFolder.empty() || !requestPath || requestPath[0] != '/' || !IsPictureName(requestPath))
        return false;
    std::string resolved;
    std::string path = fLibraryFolder + requestPath;
    if (ResolveInsideFolder(path.c_str(), fLibraryFolder, &resolved) != Platform::PATH_FILE)
        return false;
    // Checked again on the resolved name, since a link called "a.png" may lead to a file of
    // another kind.
    if (!IsPictureName(resolved.c_str()))
        return false;
    if (file)
        *file = resolved;
    return true;
}
