/*
 * Speaks HTTP over plain blocking IPv4 sockets. The helpers in the unnamed namespace open a
 * connection, write a string and append what arrives to a string; the public functions and classes
 * turn that string into answers or events. The two connection classes cut what they have parsed
 * off the front of their buffer and keep the rest, so bytes that came early serve the next call.
 * Read loops run against a deadline fixed at their start, and a network failure shows as status 0,
 * false or a descriptor of -1.
 */
#include "tests/web/http_test_client.h"
#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

int Connect(const std::string& address, int port, int receiveBufferBytes = 0,
            const std::string& source = "") {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    // Set before connect: TCP settles the window scale in the handshake, so a small buffer asked
    // for later would not limit the peer in the same way. 0 keeps the system's default.
    if (receiveBufferBytes > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    }
    if (!source.empty()) {
        // The port stays 0, so the system picks a free one and only the source address is fixed.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of a long string, so the loop goes on from what was accepted.
        // MSG_NOSIGNAL turns a write to a closed connection into an error here; otherwise SIGPIPE
        // would end the whole test program.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads what is there within `timeoutMs`; false at the end of the stream or on time out.
bool ReadSome(int fd, std::string* into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    // Straight into the string's room: an answer may be tens of megabytes.
    constexpr std::size_t kChunk = 256 * 1024;
    const std::size_t had = into->size();
    into->resize(had + kChunk);
    const ssize_t n = recv(fd, into->data() + had, kChunk, 0);
    // Trims the room back to what came. With n at -1 or 0 the string has its old length again, so
    // a failed read leaves no padding behind earlier bytes.
    into->resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
}

std::string Request(const std::string& target, const std::vector<std::string>& headers) {
    std::string text = "GET " + target + " HTTP/1.0\r\nHost: test\r\n";
    for (const std::string& header : headers) {
        text += header + "\r\n";
    }
    return text + "\r\n";
}

} // namespace

std::string HttpAnswer::Header(const std::string& name) const {
    std::string lower = headers;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading line break keeps a name from matching at the end of a longer one. It works for
    // the first header too, since the status line stands before it.
    std::string wanted = "\r\n" + name + ":";
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find(wanted);
    if (at == std::string::npos) {
        return "";
    }
    std::size_t start = at + wanted.size();
    while (start < headers.size() && headers[start] == ' ') {
        ++start;
    }
    return headers.substr(start, headers.find("\r\n", start) - start);
}

HttpAnswer SendRaw(const std::string& address, int port, const std::string& request,
                   int timeoutMs) {
    HttpAnswer answer;
    const int fd = Connect(address, port);
    if (fd < 0) {
        return answer;
    }
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (SendAll(fd, request)) {
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // What is left may round down to 0 or be past; at least 1 ms is asked for, as poll
            // takes a negative time as no limit.
            if (!ReadSome(fd, &received, static_cast<int>(std::max<long>(1, left.count())))) {
                break;
            }
        }
    } else {
        ReadSome(fd, &received, 1000); // it may have answered before it stopped reading
    }
    close(fd);
    const std::size_t end = received.find("\r\n\r\n");
    // Without an HTTP/1.x start and a complete header block the status stays 0, however many bytes
    // came. A body cut off by the deadline is still given as far as it got.
    if (received.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) {
        return answer;
    }
    answer.status = std::atoi(received.c_str() + received.find(' ') + 1);
    answer.headers = received.substr(0, end + 2);
    received.erase(0, end + 4);
    answer.body = std::move(received);
    return answer;
}

HttpAnswer Get(int port, const std::string& target, const std::vector<std::string>& headers,
               const std::string& address) {
    return SendRaw(address, port, Request(target, headers));
}

EventReader::EventReader(int port, const std::vector<std::string>& headers,
                         const std::string& address, int receiveBufferBytes) {
    fd_ = Connect(address, port, receiveBufferBytes);
    // The request is only written here; the answer is first looked at in Next. Connected therefore
    // says nothing of the status the server gave, and Headers() is empty until then.
    if (fd_ >= 0 && !SendAll(fd_, Request("/api/events", headers))) {
        close(fd_);
        fd_ = -1;
    }
}

EventReader::~EventReader() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool EventReader::Next(std::string* name, std::string* data, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0) {
        if (headers_.empty()) {
            const std::size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                headers_ = buffer_.substr(0, end + 2);
                buffer_.erase(0, end + 4);
            }
        }
        std::size_t end;
        // Blocks already in the buffer are handed out before the socket is read, so events that
        // arrived together come from successive calls without waiting. The block "event:
        // pass\ndata: {}" gives the name "pass" and the data "{}".
        while (!headers_.empty() && (end = buffer_.find("\n\n")) != std::string::npos) {
            const std::string block = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            name->clear();
            data->clear();
            std::size_t start = 0;
            while (start < block.size()) {
                const std::size_t stop = std::min(block.find('\n', start), block.size());
                const std::string line = block.substr(start, stop - start);
                if (line.rfind("event: ", 0) == 0) {
                    *name = line.substr(7);
                } else if (line.rfind("data: ", 0) == 0) {
                    *data = line.substr(6);
                }
                start = stop + 1;
            }
            if (!name->empty()) {
                return true; // comments and retry lines are no events
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(fd_, &buffer_, static_cast<int>(left.count()))) {
            return false;
        }
    }
    return false;
}

RawConnection::RawConnection(const std::string& address, int port, const std::string& source)
    : fd_(Connect(address, port, 0, source)) {}

RawConnection::~RawConnection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool RawConnection::Send(const std::string& bytes, int timeoutMs) {
    if (fd_ < 0) {
        return false;
    }
    // 1500 ms becomes 1 s and 500000 µs. The system applies the limit to a single send call, and
    // SendAll may make several.
    const timeval limit{.tv_sec = timeoutMs / 1000, .tv_usec = (timeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return SendAll(fd_, bytes);
}

HttpAnswer RawConnection::ReadAnswer(int timeoutMs) {
    HttpAnswer answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto left = [&] {
        return static_cast<int>(
            std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count()));
    };
    std::size_t end = std::string::npos;
    while (fd_ >= 0 && (end = buffer_.find("\r\n\r\n")) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && ReadSome(fd_, &buffer_, left())) {
    }
    if (end == std::string::npos || buffer_.rfind("HTTP/1.", 0) != 0) {
        return answer;
    }
    answer.status = std::atoi(buffer_.c_str() + buffer_.find(' ') + 1);
    answer.headers = buffer_.substr(0, end + 2);
    buffer_.erase(0, end + 4);
    // A missing Content-Length reads as "", which atol turns into 0: the body is then empty and
    // bytes behind the headers stay in the buffer.
    const std::size_t length =
        static_cast<std::size_t>(std::atol(answer.Header("Content-Length").c_str()));
    while (buffer_.size() < length && std::chrono::steady_clock::now() < deadline &&
           ReadSome(fd_, &buffer_, left())) {
    }
    // Takes this answer's body and no more, so the start of a following answer stays for the next
    // call. When time ran out, substr gives the shorter body there is.
    answer.body = buffer_.substr(0, length);
    buffer_.erase(0, std::min(length, buffer_.size()));
    return answer;
}

bool RawConnection::ClosedByServer(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            // Bytes that still arrive are thrown away and do not reach buffer_, so an answer that
            // matters must be read first. recv gives 0 for an orderly close and -1 for a reset.
            char bytes[4096];
            if (recv(fd_, bytes, sizeof bytes, 0) <= 0) {
                return true;
            }
        }
    }
    return false;
}
