// The tests' side of HTTP: one request on a fresh loopback connection (HTTP/1.0, so the answer
// ends with the connection), and an event-stream reader. Requests are written as bytes, so a test
// can send what no well-behaved client would.
#pragma once

#include "tests/support/free_port.h"

#include <string>
#include <vector>

struct HttpAnswer {
    int status = 0;      // 0: no answer (refused, closed, timed out)
    std::string headers; // the header lines as received
    std::string body;
    // The value of header `name` (case-insensitive), empty when absent.
    std::string Header(const std::string& name) const;
};

// Sends `request` as it is to address:port and reads the answer until the server closes, at most
// `timeoutMs`.
HttpAnswer SendRaw(const std::string& address, int port, const std::string& request,
                   int timeoutMs = 10000);
// GET `target` with the given extra header lines ("Name: value").
HttpAnswer Get(int port, const std::string& target, const std::vector<std::string>& headers = {},
               const std::string& address = "127.0.0.1");

// An open GET of /api/events; Next gives the events as they come.
class EventReader {
  public:
    EventReader(int port, const std::vector<std::string>& headers = {},
                const std::string& address = "127.0.0.1", int receiveBufferBytes = 0);
    ~EventReader();
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // The next event's name and data; false when none came within `timeoutMs` or the stream ended.
    bool Next(std::string* name, std::string* data, int timeoutMs = 10000);
    const std::string& Headers() const { return headers_; }

  private:
    int fd_ = -1;
    std::string buffer_;
    std::string headers_;
};

// One connection kept open, from a chosen loopback source address (any 127.x.y.z, so a test can
// be several clients), for requests in a row, a request left unfinished, or a body sent on.
class RawConnection {
  public:
    RawConnection(const std::string& address, int port, const std::string& source = "");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // All of `bytes`, unless the connection fails or a send blocks past `timeoutMs`.
    bool Send(const std::string& bytes, int timeoutMs = 10000);
    // The next answer: its headers and a body of its Content-Length; status 0 when none came.
    HttpAnswer ReadAnswer(int timeoutMs = 10000);
    // True when the server closed the connection (or reset it) within `timeoutMs`.
    bool ClosedByServer(int timeoutMs);

  private:
    int fd_ = -1;
    std::string buffer_;
};
