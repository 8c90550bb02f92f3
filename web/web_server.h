// The web view: an HTTP server (libmicrohttpd, a thread per connection beside its own listening
// thread, off the scan's path) that answers from the snapshot it keeps as one of the program's
// reading sinks and from the history file, read on a connection of its own. Read-only: it
// answers GET and HEAD and changes nothing.
//
//   /               the dashboard page (compiled in), with its script and style
//   /dygraphs/...   the charting library, from where Debian's libjs-dygraphs installs it
//   /metrics        the Prometheus text format
//   /api/sensors    every sensor with its last reading
//   /api/readings   ?sensor=KEY[&sensor=KEY...][&from=T][&to=T][&step=S]: the history's
//                   readings, or with a step their buckets (count, failed, min, max, mean)
//   /api/alarms     active and recent alarms
//   /api/events     server-sent events: readings, alarm events, pass ends
//   /healthz        whether the scan is running (liveness)
//   /readyz         whether the last pass ended lately and the store takes writes (readiness)
//
// No client shuts the others out: a request must be in within a deadline, a new connection takes
// the place of one still waiting for its request when the server or its client is at the bound
// (ConnectionGuard), and event streams have a bound of their own below the server's.
#pragma once

#include "core/rate_limited_log.h"
#include "readings/reading_sink.h"
#include "web/connection_guard.h"
#include "web/event_stream.h"
#include "web/http_settings.h"
#include "web/program_gauges.h"
#include "web/readiness.h"
#include "web/web_snapshot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct MHD_Daemon;
struct MHD_Connection;
class HistoryReader;
class ReadingsStream;
struct ReadingFilter;

inline constexpr const char* kDygraphsFolder = "/usr/share/javascript/dygraphs";
// Bounds of one request: its line and headers together, and how many headers.
inline constexpr std::size_t kRequestBytesBound = 16 * 1024;
inline constexpr unsigned kHeaderCountBound = 64;
// A body is refused (413), but read and thrown away up to this much first, so that the client,
// still sending, gets to read the refusal; past it the connection is closed at once.
inline constexpr std::size_t kDiscardedBodyBound = 16 * 1024 * 1024;
// Readings (or buckets) one /api/readings answer holds at most; a longer range is refused (413).
inline constexpr std::size_t kReadingsAnswerBound = 200000;
// How much of a full /api/readings answer is made at a time.
inline constexpr std::size_t kReadingsBlockBytes = 256 * 1024;

struct WebServerSetup {
    HttpSettings settings;
    std::string historyPath;           // empty: no history (/api/readings answers 404)
    std::string version;               // the build's, for tressel_build_info
    ProgramGaugesSource gauges;        // may be empty
    ReadinessSource readiness;         // empty: /readyz answers 503
    std::function<std::int64_t()> now; // the program's clock (UTC ms)
    std::string dygraphsFolder = kDygraphsFolder;
    std::size_t eventClientBoundBytes = 1 << 20; // past it a client that stopped reading is dropped
    RateLimitedLog::Writer logWriter;            // empty: stderr
    // A request's headers (and a body) must be in within this of the connection's start or of
    // its last answer.
    std::chrono::milliseconds requestDeadline{10000};
};

class WebServer {
  public:
    explicit WebServer(WebServerSetup setup);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and starts serving; false with a one-line error (address in use, no such address).
    bool Start(std::string* error);
    // Ends the event streams and every connection; waits for the server's threads.
    void Stop();

    // The sink to add to the program's readings.
    ReadingSink& Sink() { return snapshot_; }
    const WebSnapshot& Snapshot() const { return snapshot_; }
    const EventStream& Events() const { return events_; }
    // The port it listens on (the one chosen when the settings said 0); 0 before Start.
    int Port() const { return port_; }
    // "http://127.0.0.1:9731/"
    std::string Url() const;

    struct Answer {
        unsigned status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::map<std::string, std::string> headers;
    };

  private:
    friend struct WebServerCallbacks; // the server library's callbacks, in web_server.cpp
    Answer Route(MHD_Connection* connection, const std::string& path);
    // /api/readings: an answer made whole (an error, or buckets), or the stream of a full one.
    struct ReadingsReply {
        Answer answer;
        std::unique_ptr<ReadingsStream> stream;
    };
    // `head`: only the status and headers are wanted, so no answer is read for a full range.
    ReadingsReply Readings(MHD_Connection* connection, bool head);
    ReadingsReply Buckets(MHD_Connection* connection, HistoryReader& history,
                          const ReadingFilter& filter, std::int64_t stepMs);
    Answer Refusal(MHD_Connection* connection, unsigned status, const std::string& method,
                   const std::string& path, const std::string& why);
    // The refusal of a request whose headers are in, decided before any body is read; none when
    // it is to be answered.
    std::optional<Answer> Screen(MHD_Connection* connection, const std::string& method,
                                 const std::string& path, unsigned targetStatus,
                                 const std::string& targetWhy, bool* body);
    // Event streams open at once at most, and connections from one client: all but a quarter
    // of max_connections, or all but 16 of many.
    std::size_t SharedBound() const;
    void WatchDeadlines();

    WebServerSetup setup_;
    EventStream events_;
    WebSnapshot snapshot_{&events_};
    RateLimitedLog log_;
    std::map<std::string, std::string> dygraphs_; // file name -> content, read at Start
    std::unique_ptr<ConnectionGuard> guard_;
    std::thread watchdog_;
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
};
