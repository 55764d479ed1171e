// One request to the library service and its reply, as the operations see it.
#pragma once

#include "platform/brevik/bstring.h"

#include <cstdint>

class ContentLibraryConnection {
public:
    virtual ~ContentLibraryConnection() = default;

    virtual bool IsValid() = 0;
    // The request variable, from the query or the form body (the body's value when both hold
    // it); empty when absent.
    virtual BString GetVar(const char* name) = 0;
    // Each answers the number of bytes written.
    virtual int WriteXmlHeader() = 0;
    virtual int WritePngHeader(int32_t length) = 0;
    virtual int WriteText(const char* text) = 0;
    virtual int WriteBytes(const void* bytes, int32_t count) = 0;
};

// A whole reply that is only a status: "HTTP/1.1 <status> <reason>", a short text body naming
// the reason (none for 204) and the end of the connection. Answers the bytes written.
int WriteStatusReply(ContentLibraryConnection* connection, int status);
