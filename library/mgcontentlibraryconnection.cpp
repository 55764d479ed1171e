// The embedded server's side of a library request: variables, headers, body and replies.
#include "library/mgcontentlibraryconnection.h"

#include <civetweb.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The server's formatted write holds at most 16383 bytes per call.
const int kTextPiece = 10000;

// The decoded value of name in an url-encoded text, or false when the name is absent.
bool FindVar(const char* data, std::size_t length, const char* name, BString* value)
{
    if (!data || length == 0)
        return false;
    // Decoding never lengthens a value ("a%20b" becomes "a b"), so the whole text's length plus a
    // terminator is always room enough.
    std::vector<char> decoded(length + 1);
    int got = mg_get_var(data, length, name, decoded.data(), decoded.size());
    // Negative means the name was not found. A name present with an empty value gives 0, which
    // counts as found.
    if (got < 0)
        return false;
    *value = BString(decoded.data(), got);
    return true;
}

} // namespace

// Both pointers are borrowed and must outlive this object. fBodyFits starts true, so an invalid
// connection is not reported as having too long a body.
MgContentLibraryConnection::MgContentLibraryConnection(mg_connection* connection, const mg_request_info* request)
    : fConnection(connection), fRequest(request), fBodyRead(false), fBodyFits(true)
{
}

bool MgContentLibraryConnection::IsValid()
{
    return fConnection && fRequest;
}

bool MgContentLibraryConnection::ReadBody()
{
    if (fBodyRead || !IsValid())
        return fBodyFits;
    // Set before the first read, so a refused or empty body is not read a second time.
    fBodyRead = true;
    // The server answers -1 both for a chunked body and for none, so only a stated length is
    // known before reading; the reading stops one byte past the limit.
    if (fRequest->content_length > kMaxBodyBytes) {
        fBodyFits = false;
        return false;
    }
    char buffer[16384];
    for (;;) {
        int got = mg_read(fConnection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        // Tested before appending, so fBody never exceeds the limit. With 16777000 bytes held,
        // another 300 would make 16777300, above 16777216: the part already read is dropped, so
        // that GetVar cannot take values from a truncated body.
        if (static_cast<long long>(fBody.size()) + got > kMaxBodyBytes) {
            fBody.clear();
            fBodyFits = false;
            break;
        }
        fBody.append(buffer, static_cast<std::size_t>(got));
    }
    return fBodyFits;
}

BString MgContentLibraryConnection::GetVar(const char* name)
{
    BString value;
    if (!IsValid() || !name)
        return value;
    // The verdict is not looked at here: a refused body is empty, so the search goes on to the
    // query string. A caller that must turn away such a request has to ask ReadBody itself.
    ReadBody();
    // The body wins over the query string, even when its value is empty.
    if (FindVar(fBody.data(), fBody.size(), name, &value))
        return value;
    const char* query = fRequest->query_string;
    if (query)
        FindVar(query, std::strlen(query), name, &value);
    return value;
}

const char* MgContentLibraryConnection::Header(const char* name) const
{
    if (!fConnection || !name)
        return nullptr;
    return mg_get_header(fConnection, name);
}

// Header answers only the first value, so a repeated header shows up only in this count;
// LibraryRequestGuard::AdmitsOrigin relies on it to refuse duplicates.
int MgContentLibraryConnection::CountHeaders(const char* name) const
{
    if (!fRequest || !name)
        return 0;
    int count = 0;
    for (int i = 0; i < fRequest->num_headers; ++i) {
        const char* header = fRequest->http_headers[i].name;
        if (header && mg_strcasecmp(header, name) == 0)
            ++count;
    }
    return count;
}

// The pointer belongs to the server's request data and is not to be freed or kept after the
// request.
const char* MgContentLibraryConnection::Path() const
{
    return fRequest ? fRequest->local_uri : nullptr;
}

int MgContentLibraryConnection::WriteXmlHeader()
{
    if (!IsValid())
        return 0;
    static const char* const kPieces[] = {
        "HTTP/1.1 200 OK\r\n",
        "Content-type: text/xml\r\n",
        "Expires: -1: \r\n",
        "Cache-Control: no-store,no-cache,must-revalidate\r\n",
        "Cache-Control: post-check=o,pre-check=o\r\n",
        "Pragma: no-cache\r\n",
        "\r\n",
    };
    return SendPieces(kPieces, sizeof kPieces / sizeof kPieces[0]);
}

int MgContentLibraryConnection::WritePngHeader(int32_t length)
{
    if (!IsValid())
        return 0;
    // The longest line, with an 11-character negative number, takes 29 characters and the
    // terminator.
    char lengthLine[48];
    std::snprintf(lengthLine, sizeof lengthLine, "Content-Length: %d\r\n", static_cast<int>(length));
    // Not static, unlike the XML header's pieces, because lengthLine differs with each call.
    const char* const pieces[] = {
        "HTTP/1.1 200 OK\r\n",
        "Content-Type: image/png\r\n",
        lengthLine,
        "Connection: keep-alive\r\n",
        "Accept-Ranges: bytes\r\n",
        "\r\n",
    };
    return SendPieces(pieces, sizeof pieces / sizeof pieces[0]);
}

int MgContentLibraryConnection::WriteText(const char* text)
{
    if (!IsValid() || !text)
        return 0;
    std::size_t length = std::strlen(text);
    int total = 0;
    char piece[kTextPiece + 1];
    // A text of 25000 bytes goes out as 10000, 10000 and 5000. A cut may fall inside a UTF-8
    // character, which does no harm because the client receives the bytes joined again.
    for (std::size_t done = 0; done < length; done += kTextPiece) {
        std::size_t count = length - done < static_cast<std::size_t>(kTextPiece) ? length - done : kTextPiece;
        std::memcpy(piece, text + done, count);
        piece[count] = 0;
        total += SendFormatted(piece);
    }
    return total;
}

int MgContentLibraryConnection::WriteBytes(const void* bytes, int32_t count)
{
    if (!IsValid() || !bytes || count <= 0)
        return 0;
    // The server's result is passed on as it is, so it can be negative on an error, whereas
    // SendFormatted turns failures into 0.
    return SendRaw(bytes, static_cast<std::size_t>(count));
}

int MgContentLibraryConnection::SendPieces(const char* const* pieces, std::size_t count)
{
    int total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += SendFormatted(pieces[i]);
    return total;
}

int MgContentLibraryConnection::SendFormatted(const char* text)
{
    // The text is an argument and not the format, so percent signs in it are sent unchanged.
    int written = mg_printf(fConnection, "%s", text);
    return written > 0 ? written : 0;
}

int MgContentLibraryConnection::SendRaw(const void* bytes, std::size_t count)
{
    return mg_write(fConnection, bytes, count);
}
