// A small HTTP client over real loopback sockets for the tests and benchmarks of the library
// service: one connection per request, raw bytes in and out, so that malformed, partial and
// oversized requests can be sent as well.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {

struct HttpReply {
    int status = 0; // 0: no status line came
    std::string head; // the status line and headers
    std::string body;
    std::string raw;

    bool HasHeader(const std::string& name) const
    {
        std::string lowerHead = Lower(head), lowerName = Lower(name) + ":";
        return lowerHead.find("\r\n" + lowerName) != std::string::npos;
    }
    static std::string Lower(std::string text)
    {
        for (char& ch : text)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        return text;
    }
};

// A connected socket to address:port (IPv4, host order) whose reads give up after timeoutMs;
// -1 on failure.
inline int ConnectTo(uint32_t address, uint16_t port, int timeoutMs = 10000)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval timeout{ timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The same to 127.0.0.1.
inline int ConnectLocal(uint16_t port, int timeoutMs = 10000)
{
    return ConnectTo(INADDR_LOOPBACK, port, timeoutMs);
}

// False when the peer stopped taking bytes.
inline bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes (or the read time runs out).
inline std::string ReadAll(int fd)
{
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

inline HttpReply ParseReply(const std::string& raw)
{
    HttpReply reply;
    reply.raw = raw;
    std::size_t end = raw.find("\r\n\r\n");
    reply.head = raw.substr(0, end);
    if (end != std::string::npos)
        reply.body = raw.substr(end + 4);
    if (raw.compare(0, 9, "HTTP/1.1 ") == 0 || raw.compare(0, 9, "HTTP/1.0 ") == 0)
        reply.status = std::atoi(raw.c_str() + 9);
    return reply;
}

// Sends one whole request on a new connection and reads the reply to its end.
inline HttpReply Exchange(uint16_t port, const std::string& request, int timeoutMs = 10000)
{
    int fd = ConnectLocal(port, timeoutMs);
    if (fd < 0)
        return HttpReply();
    SendAll(fd, request);
    std::string raw = ReadAll(fd);
    close(fd);
    return ParseReply(raw);
}

// A request with the given start line target, extra header lines (each without its line end)
// and body.
inline std::string MakeRequest(const std::string& method, const std::string& target,
                               const std::vector<std::string>& headers, const std::string& body = std::string())
{
    std::string request = method + " " + target + " HTTP/1.1\r\n";
    for (const std::string& header : headers)
        request += header + "\r\n";
    if (!body.empty())
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    return request + body;
}

inline std::string HostHeader(uint16_t port)
{
    return "Host: 127.0.0.1:" + std::to_string(port);
}

} // namespace test
