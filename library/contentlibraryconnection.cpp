// Status replies of the library service.
#include "library/contentlibraryconnection.h"

#include <cstdio>

namespace {

// Builds a whole status reply in a local buffer and hands it to the connection's WriteText in a
// single call. A status the switch does not list still gets a valid reply, with the reason
// "Error".
const char* ReasonOf(int status)
{
    switch (status) {
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    default: return "Error";
    }
}

} // namespace

int WriteStatusReply(ContentLibraryConnection* connection, int status)
{
    if (!connection)
        return 0;
    const char* reason = ReasonOf(status);
    char reply[256];
    if (status == 204) {
        std::snprintf(reply, sizeof reply, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    } else {
        char body[64];
        // The length includes the newline: 404 gives "404 Not Found" plus the newline, so
        // Content-Length is 14.
        int length = std::snprintf(body, sizeof body, "%d %s\n", status, reason);
        std::snprintf(reply, sizeof reply,
                      "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Length: %d\r\nConnection: close\r\n\r\n%s",
                      status, reason, length, body);
    }
    return connection->WriteText(reply);
}
