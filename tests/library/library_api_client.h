// Calls of the running library service's API over real HTTP with its secret: the variables sent
// form-encoded in the body, the reply's XML read back into plain elements.
#pragma once

#include "tests/library/capturing_connection.h"
#include "tests/support/http_client.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace test {

using ApiVars = std::vector<std::pair<std::string, std::string>>;

// Form encoding: letters, digits and "-_.~" as they are, everything else as %XX.
inline std::string FormEncode(const std::string& text)
{
    std::string out;
    for (unsigned char ch : text) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-'
            || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
            out += escaped;
        }
    }
    return out;
}

// One API request: the op and the token in the query, the variables in the body.
inline HttpReply CallApi(uint16_t port, const std::string& token, const std::string& op, const ApiVars& vars = {})
{
    std::string body;
    for (const auto& var : vars)
        body += (body.empty() ? "" : "&") + var.first + "=" + FormEncode(var.second);
    std::vector<std::string> headers = { HostHeader(port) };
    if (!body.empty())
        headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return Exchange(port, MakeRequest(body.empty() ? "GET" : "POST",
                                      "/apps/hvl/api.py?op=" + op + "&token=" + FormEncode(token), headers, body),
                    30000);
}

// The root element of an XML reply body; an element without a name when there is none.
inline XmlElement BodyRoot(const std::string& body)
{
    wxMemoryInputStream in(body.data(), body.size());
    wxXmlDocument document;
    if (body.empty() || !document.Load(in) || !document.GetRoot())
        return XmlElement();
    return ReadElement(document.GetRoot());
}

} // namespace test
