// One request of the embedded server and its reply.
#pragma once

#include "library/contentlibraryconnection.h"

#include <cstddef>
#include <string>

struct mg_connection;
struct mg_request_info;

class MgContentLibraryConnection : public ContentLibraryConnection {
public:
    // The largest request body read; a longer one is refused whole.
    static constexpr long long kMaxBodyBytes = 16LL * 1024 * 1024;

    MgContentLibraryConnection(mg_connection* connection, const mg_request_info* request);

    bool IsValid() override;
    BString GetVar(const char* name) override;
    int WriteXmlHeader() override;
    int WritePngHeader(int32_t length) override;
    // In pieces of 10000 bytes, each one formatted write of the server.
    int WriteText(const char* text) override;
    int WriteBytes(const void* bytes, int32_t count) override;

    // Reads the request body once, at most kMaxBodyBytes: false when it is longer, announced so
    // (then nothing is read) or found so while reading. Later calls answer the first verdict.
    bool ReadBody();
    // The first value of a request header (name without regard to case); null when absent.
    const char* Header(const char* name) const;
    int CountHeaders(const char* name) const;
    // The decoded path of the request, with "." and ".." already resolved; null when none.
    const char* Path() const;

protected:
    // The two ways the server writes: one formatted write of a text, and one raw write.
    virtual int SendFormatted(const char* text);
    virtual int SendRaw(const void* bytes, std::size_t count);

private:
    // Each piece by one formatted write; the bytes written in all.
    int SendPieces(const char* const* pieces, std::size_t count);

    mg_connection* fConnection;
    const mg_request_info* fRequest;
    std::string fBody;
    bool fBodyRead;
    bool fBodyFits;
};
