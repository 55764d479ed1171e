// OpenWithShell and OpenUrlInBrowser: what may be opened is decided here, before anything is
// handed to the desktop's opener.
#include "framework/core/application/shellopen.h"

#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/core/streams/qv_path.h"
#include "platform/system/platform_desktop.h"

#include <cctype>
#include <string>

namespace {

// Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
// prefix ends the loop at its terminating zero, which differs from the prefix character there.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

// "scheme:" at the start, as in every address; a path never starts that way here.
bool HasScheme(const char* text)
{
    if (!std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    const char* p = text + 1;
    // A slash ends the scan, so "a/b:c" counts as a path, while "C:/a" counts as having a scheme
    // and must then pass as a web address.
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.')
        ++p;
    return *p == ':';
}

bool IsHostChar(unsigned char ch)
{
    return std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '%' || ch >= 0x80;
}

bool IsValidPort(const std::string& port)
{
    if (port.empty() || port.size() > 5)
        return false;
    for (char ch : port) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    }
    return true;
}

// Splits the port off and checks both parts. In "[::1]:8080" the bracket closes at 4, the colon
// stands at 5 and the port is "8080". Without brackets the first colon splits, so "::1" fails on
// its empty name and "a:b:80" on its port "b:80".
bool IsValidHostAndPort(const std::string& hostPort)
{
    std::string host = hostPort;
    size_t portColon = std::string::npos;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        for (size_t i = 1; i < close; ++i) {
            unsigned char ch = static_cast<unsigned char>(host[i]);
            if (!std::isxdigit(ch) && ch != ':' && ch != '.')
                return false;
        }
        // After the bracket only a port may follow: "[::1]x" is refused here.
        if (close + 1 < host.size() && host[close + 1] != ':')
            return false;
        portColon = close + 1 < host.size() ? close + 1 : std::string::npos;
    } else {
        portColon = host.find(':');
        std::string name = host.substr(0, portColon);
        if (name.empty())
            return false;
        for (char ch : name) {
            if (!IsHostChar(static_cast<unsigned char>(ch)))
                return false;
        }
    }
    return portColon == std::string::npos || IsValidPort(host.substr(portColon + 1));
}

// Files that an opener shows rather than runs.
bool IsOpenableFile(const QV_Path& path)
{
    QV_String category = path.MimeCategory();
    if (category == "image" || category == "video" || category == "audio" || category == "text")
        return true;
    if (path.GetMimeType() == "application/x-vnd.qv_kavodoc")
        return true;
    QV_String extension = path.Extension();
    return extension == "pdf" || extension == "swf";
}

void AlertFailedPdf(const QV_Path& path)
{
    QV_String name = path.FileName();
    if (name.IsEmpty())
        name = path;
    Alert(nullptr, ALERT_EXCLAMATION, Localize("/Strings/Application/FailedToOpenTheFile=Failed to open the file:"),
          name.Buffer(),
          Localize("/Strings/Application/InstallAdobeReader=Check to make sure you have Adobe Reader installed."),
          Localize("/Strings/OK=OK"), nullptr, nullptr);
}

} // namespace

bool IsWebAddress(const char* text)
{
    if (!text)
        return false;
    size_t schemeLength = 0;
    if (StartsWithNoCase(text, "http://"))
        schemeLength = 7;
    else if (StartsWithNoCase(text, "https://"))
        schemeLength = 8;
    else
        return false;
    // The whole text is checked, path and query included. The unsigned type matters: as negative
    // chars, UTF-8 bytes would compare below the blank and be refused.
    for (const char* p = text; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch <= ' ' || ch == 0x7f || ch == '\\')
            return false;
    }
    std::string rest(text + schemeLength);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials may precede the host; the host is what follows the last '@'.
    size_t at = authority.rfind('@');
    return IsValidHostAndPort(at == std::string::npos ? authority : authority.substr(at + 1));
}

bool OpenWithShell(const char* target)
{
    if (!target || !*target)
        return false;
    QV_Path path(target);
    bool opened = false;
    if (HasScheme(target)) {
        opened = IsWebAddress(target) && Platform::OpenWithDesktop(target);
    } else {
        path.ConvertSlashes();
        std::string resolved;
        Platform::PathKind kind = Platform::ResolvePath(path.Buffer(), &resolved);
        // The type is judged on the resolved path and that same path is opened, so a link named
        // like an image does not pass for one when it leads to a program. Folders need no type
        // test.
        if (kind == Platform::PATH_FOLDER || (kind == Platform::PATH_FILE && IsOpenableFile(QV_Path(resolved.c_str()))))
            opened = Platform::OpenWithDesktop(resolved.c_str());
    }
    // Reached from both branches, so a PDF that was missing or refused raises the alert as well as
    // one the opener did not take.
    if (!opened && path.Extension() == "pdf")
        AlertFailedPdf(path);
    return opened;
}

bool OpenUrlInBrowser(const char* address)
{
    // The check comes first and answers false for null, so the opener is never handed a null or
    // refused address.
    return IsWebAddress(address) && Platform::OpenWithDesktop(address);
}
