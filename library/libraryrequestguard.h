// What a request must show before the library service acts on it, for one run of the server.
//
// The server listens on the loopback address only, but every local process, every other user of
// the machine and every page in the user's browser can reach that. So a request is served only
// when its Host names the loopback address and port exactly (a page reached through another
// name that resolves here sends that name), its Origin, when it sends one, is the service's own,
// and it carries the run's secret, which only the library page is given.
#pragma once

#include "platform/brevik/bstring.h"

#include <cstdint>
#include <string>

class LibraryRequestGuard {
public:
    // Makes a new secret of 32 random bytes. libraryFolder: the folder whose pictures may be
    // served (links resolved here); empty for none.
    LibraryRequestGuard(uint16_t port, const char* libraryFolder);

    // 64 hexadecimal characters.
    const BString& Token() const { return fToken; }

    // host and origin: the headers' first values (null when absent) and how often each came.
    bool AdmitsOrigin(const char* host, int hostCount, const char* origin, int originCount) const;
    // Compares in constant time, so the answer's timing tells nothing of the secret.
    bool TokenMatches(const char* given) const;

    // Whether the request path names a picture file (png, jpg, jpeg, gif, bmp) that lies, every
    // link resolved, inside the library folder; then *file is its resolved path.
    bool FindLibraryPicture(const char* requestPath, std::string* file) const;
    // Whether the name ends in one of the served picture extensions.
    static bool IsPictureName(const char* name);

private:
    BString fToken;
    std::string fHost;
    std::string fOrigin;
    std::string fLibraryFolder;
};
