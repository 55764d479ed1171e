// The server's handlers: the API, the interface pictures, the library page's files and the
// library's pictures, each behind the request rules of the running server.
#include "library/libraryhandlers.h"

#include "framework/core/streams/qv_path.h"
#include "library/contentlibrarycommands.h"
#include "library/dispatchlibraryop.h"
#include "library/libraryfolder.h"
#include "library/libraryrequestguard.h"
#include "library/mgcontentlibraryconnection.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"

#include <civetweb.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers the library server's HTTP requests through four civetweb callbacks that share one frame.
// Each callback passes a lambda to Handle, which gets the service from the callback data, wraps
// the connection and checks host and origin before the lambda runs. The API and library picture
// handlers then also ask for the token, which the interface picture and page handlers do not.
// Files from disk go out through SendFile, and refusals through Refuse.
const std::size_t kFilePiece = 65536;

// The counts go along with the values so that the guard can judge a missing or repeated header
// too. Without a guard nothing is admitted.
bool Admitted(const LibraryRequestGuard* guard, const MgContentLibraryConnection& request)
{
    return guard
        && guard->AdmitsOrigin(request.Header("Host"), request.CountHeaders("Host"), request.Header("Origin"),
                               request.CountHeaders("Origin"));
}

// The temporary string from GetVar lives until the return expression is done, so its buffer is
// valid during the comparison.
bool CarriesToken(const LibraryRequestGuard& guard, MgContentLibraryConnection& request)
{
    return guard.TokenMatches(request.GetVar("token").c_str());
}

// Hands the status back so that a handler can reply and leave in one statement. Civetweb takes a
// non-zero result as a request already answered.
int Refuse(MgContentLibraryConnection& request, int status)
{
    WriteStatusReply(&request, status);
    return status;
}

// Every handler: nothing without the service; "403 Forbidden" for a request from another
// host or origin; else serve answers.
template <class Serve>
int Handle(mg_connection* connection, void* data, Serve serve)
{
    ContentLibraryCommands* service = static_cast<ContentLibraryCommands*>(data);
    // Zero tells civetweb that the request was not handled here, so nothing may have been written
    // before this point.
    if (!service)
        return 0;
    MgContentLibraryConnection request(connection, mg_get_request_info(connection));
    const LibraryRequestGuard* guard = service->Guard();
    // Must stay ahead of serve: Admitted is false for a null guard, which is what allows the
    // dereference below.
    if (!Admitted(guard, request))
        return Refuse(request, 403);
    return serve(*service, *guard, request);
}

// The picture name of an "/assets/" path: after its last '/', before its last '.'.
std::string AssetName(const char* path)
{
    // The folder part goes first, so a dot in a folder name is not taken for the extension:
    // "/assets/v1.2/play.on.png" becomes "play.on.png", then "play.on".
    std::string name(path);
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

const char kPagePrefix[] = "/gui/";

// The kinds of file the library page is made of.
const char* PageContentType(const std::string& name)
{
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = { { "html", "text/html" }, { "htm", "text/html" }, { "js", "text/javascript" },
                   { "css", "text/css" },   { "png", "image/png" } };
    // A name without a dot, or with its only dot in front such as ".html", has no type and is
    // refused by the page handler.
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return nullptr;
    std::string extension = name.substr(dot + 1);
    // The table is in lower case, so "INDEX.HTML" is found as "html". The cast to unsigned char is
    // needed because tolower is undefined for other negative values.
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& kind : kTypes) {
        if (extension == kind.extension)
            return kind.type;
    }
    return nullptr;
}

// Measures the file before sending, because the header with its Content-Length has to go out ahead
// of the first byte. Until that header is written a failure can still be answered with 404.
int SendFile(MgContentLibraryConnection& request, const std::string& path, const char* contentType)
{
    std::FILE* file = Platform::OpenFile(path.c_str(), "rb");
    if (!file)
        return Refuse(request, 404);
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell reports failure as -1, which must not reach Content-Length.
    if (length < 0) {
        std::fclose(file);
        return Refuse(request, 404);
    }
    char header[256];
    std::snprintf(header, sizeof header,
                  "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %ld\r\n"
                  "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
                  contentType, length);
    request.WriteText(header);
    static_assert(kFilePiece <= 0x7fffffff, "pieces fit a write");
    std::string piece(kFilePiece, '\0');
    std::size_t got;
    // Ends when fread delivers nothing more or the client takes no more. The status line is
    // already out by then, so the result stays 200 either way. A file of 150000 bytes goes in
    // pieces of 65536, 65536 and 18928.
    while ((got = std::fread(&piece[0], 1, kFilePiece, file)) > 0) {
        if (request.WriteBytes(piece.data(), static_cast<int32_t>(got)) <= 0)
            break;
    }
    std::fclose(file);
    return 200;
}

} // namespace

int ContentLibraryApiHandler(mg_connection* connection, void* data)
{
    return Handle(connection, data, [](ContentLibraryCommands& service, const LibraryRequestGuard& guard,
                                       MgContentLibraryConnection& request) {
        // The body is read before the first GetVar, and a body that cannot be read ends the
        // request with 413 before token or operation are looked at.
        if (!request.ReadBody())
            return Refuse(request, 413);
        if (!CarriesToken(guard, request))
            return Refuse(request, 403);
        BString op = request.GetVar("op");
        // Without this answer the page would see only a broken connection.
        if (op.IsEmpty() || !DispatchLibraryOp(&service, op.c_str(), &request))
            return Refuse(request, 400);
        return 200;
    });
}

int ContentLibraryAssetHandler(mg_connection* connection, void* data)
{
    return Handle(connection, data, [](ContentLibraryCommands& service, const LibraryRequestGuard&,
                                       MgContentLibraryConnection& request) {
        const char* path = request.Path();
        // AssetName builds a std::string from the path, which must not be null.
        if (!path || !*path)
            return Refuse(request, 404);
        if (!service.GetAsset(&request, AssetName(path).c_str()))
            return Refuse(request, 404);
        return 200;
    });
}

int ContentLibraryFileHandler(mg_connection* connection, void* data)
{
    return Handle(connection, data, [](ContentLibraryCommands&, const LibraryRequestGuard& guard,
                                       MgContentLibraryConnection& request) {
        const char* path = request.Path();
        // The name is judged before the token, so a path that is no picture name gets 404 with or
        // without a token.
        if (!LibraryRequestGuard::IsPictureName(path))
            return Refuse(request, 404);
        if (!CarriesToken(guard, request))
            return Refuse(request, 403);
        std::string file;
        if (!guard.FindLibraryPicture(path, &file))
            return Refuse(request, 404);
        // The path object and its MIME type are temporaries that last until SendFile returns, so
        // the buffer stays valid while the header is written.
        return SendFile(request, file, QV_Path(file.c_str()).GetMimeType().Buffer());
    });
}

int ContentLibraryPageHandler(mg_connection* connection, void* data)
{
    return Handle(connection, data, [](ContentLibraryCommands& service, const LibraryRequestGuard&,
                                       MgContentLibraryConnection& request) {
        const char* path = request.Path();
        // sizeof counts the closing zero, so 6 - 1 = 5 characters are compared and then skipped:
        // "/gui/index.html" leaves "index.html".
        if (!path || std::strncmp(path, kPagePrefix, sizeof kPagePrefix - 1) != 0)
            return Refuse(request, 404);
        const std::string name(path + sizeof kPagePrefix - 1);
        const char* type = PageContentType(name);
        // Only files directly in the page folder are served: "/gui/js/app.js" leaves "js/app.js",
        // whose separator makes it no plain name.
        if (!IsPlainEntryName(name.c_str()) || !type)
            return Refuse(request, 404);
        const BString folder = service.GetGuiFolder();
        // With an empty folder the path built below would start at the root of the file system.
        if (folder.IsEmpty())
            return Refuse(request, 404);
        const std::string file = std::string(folder.c_str()) + "/" + name;
        // Starts as true so that the file is refused unless FileKind clears it. Links are not
        // followed here, even to a regular file.
        bool isLink = true;
        if (Platform::FileKind(file.c_str(), &isLink) != Platform::PATH_FILE || isLink)
            return Refuse(request, 404);
        return SendFile(request, file, type);
    });
}
