#include "web/web_server.h"

#include "history/history_reader.h"
#include "readings/export_format.h"
#include "readings/reading_line.h"
#include "web/api_json.h"
#include "web/bearer_token.h"
#include "web/dashboard_files.h"
#include "web/library_messages.h"
#include "web/metrics_text.h"
#include "web/readiness.h"
#include "web/reading_buckets.h"
#include "web/readings_query.h"
#include "web/readings_stream.h"
#include "web/request_target.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace {

// Each connection's thread needs little stack: the largest user is an SQLite query.
constexpr std::size_t kThreadStackBytes = 512 * 1024;
// Each connection's memory: the request (ours refuse one past kRequestBytesBound), a record of
// some 64 bytes for each query parameter and header field (at most kQueryParameterBound and
// kHeaderCountBound of them) and the answer's headers. The library refuses a request that does
// not fit by itself; ours come first, with a clear status.
constexpr std::size_t kConnectionMemoryBytes = 64 * 1024;
// The charting library's files the page uses; nothing else of the folder is served.
const char* const kDygraphsFiles[] = {"dygraph.min.js", "dygraph.min.css"};

// The page may load only from this server, apart from images in data: links. Inline styles are
// allowed but inline scripts are not, so script code must stay in files of its own. No other page
// can show this one in a frame.
const char* const kPageSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// A file that cannot be opened sets ok to false, which is how Start tells a file that is not
// installed from an empty one.
std::string ReadFile(const std::string& path, bool* ok) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    *ok = static_cast<bool>(file);
    return content.str();
}

WebServer::Answer Json(unsigned status, std::string body) {
    WebServer::Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// The reason can hold text from the request, such as a sensor key, so JsonString quotes and
// escapes it.
WebServer::Answer ErrorAnswer(unsigned status, const std::string& why) {
    return Json(status, "{\"error\":" + JsonString(why) + "}\n");
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // The address is only used in log lines, so an unknown one becomes a question mark instead of
    // an error.
    if (info == nullptr || info->client_addr == nullptr) {
        return "?";
    }
    char text[INET6_ADDRSTRLEN] = "?";
    if (info->client_addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text,
                  sizeof text);
    } else if (info->client_addr->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr,
                  text, sizeof text);
    }
    return text;
}

// Every query parameter, in order ("sensor" may come more than once).
QueryParameters AllArguments(MHD_Connection* connection) {
    QueryParameters parameters;
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, enum MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            static_cast<QueryParameters*>(cls)->emplace_back(key != nullptr ? key : "",
                                                             value != nullptr ? value : "");
            return MHD_YES;
        },
        &parameters);
    return parameters;
}

// What a request holds between the library's calls: the look at its target (made before the
// library parses it), the refusal decided once its headers are in, and the body thrown away.
struct RequestState {
    TargetCheck target;
    bool screened = false;
    bool body = false;
    std::optional<WebServer::Answer> refusal;
    std::uint64_t bodyBytes = 0;
};

struct EventClient {
    EventStream* stream;
    EventStream::Client* client;
    int fd; // the connection's socket, to see the client go while no event comes
    RateLimitedLog* log;
};

// How long the event stream waits at a time (for an event, or the client to leave), and how long
// without an event before a comment line keeps the connection alive.
constexpr int kEventWaitMs = 1000;
constexpr int kKeepAliveMs = 15000;

// True when the client closed its side or the connection broke, whatever it sent before that
// is still unread. Takes nothing from the socket.
bool PeerClosed(int fd) {
    pollfd watched{.fd = fd, .events = POLLRDHUP, .revents = 0};
    return poll(&watched, 1, 0) > 0 &&
           (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

struct WebServerCallbacks {
    // Called once a request's line is in, before the library splits its query.
    static void* Target(void*, const char* uri, MHD_Connection*) {
        auto* request = new RequestState;
        if (uri != nullptr) {
            request->target = CheckRequestTarget(uri, kRequestBytesBound);
            char* question =
                request->target.status != 0 ? std::strchr(const_cast<char*>(uri), '?') : nullptr;
            if (question != nullptr && question[1] != '\0') {
                // The library parses the query next, into the connection's bounded memory, and
                // closes the connection unanswered when it does not fit: a refused query is cut
                // off in the library's own (writable) buffer so the refusal can be sent.
                question[1] = '\0';
            }
        }
        return request;
    }

    static void Completed(void* cls, MHD_Connection* connection, void** state,
                          MHD_RequestTerminationCode) {
        delete static_cast<RequestState*>(*state);
        *state = nullptr;
        static_cast<WebServer*>(cls)->guard_->Waiting(connection);
    }

    static void Connection(void* cls, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<WebServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            server->guard_->Opened(connection, info != nullptr ? info->connect_fd : -1,
                                   PeerAddress(connection));
        } else {
            server->guard_->Closed(connection);
        }
    }

    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, size_t* uploadSize,
                             void** state) {
        auto* server = static_cast<WebServer*>(cls);
        auto* request = static_cast<RequestState*>(*state);
        if (request == nullptr) {
            request = new RequestState;
            *state = request;
        }
        const std::string path = url != nullptr ? url : "";
        const std::string verb = method != nullptr ? method : "";
        const bool head = verb == MHD_HTTP_METHOD_HEAD;
        if (!request->screened) {
            // Its headers are in. Answered at the next call, once the library has taken the
            // whole request, so that the connection can carry the next one.
            request->screened = true;
            request->refusal = server->Screen(connection, verb, path, request->target.status,
                                              request->target.why, &request->body);
            if (!request->body) {
                server->guard_->Answering(connection);
            }
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            // A body is refused; it is read and dropped so the client, still sending, reads the
            // refusal (within the request deadline, and up to a bound).
            request->bodyBytes += *uploadSize;
            *uploadSize = 0;
            if (request->bodyBytes <= kDiscardedBodyBound) {
                return MHD_YES;
            }
        }
        server->guard_->Answering(connection);
        if (request->refusal) {
            return Send(connection, head, std::move(*request->refusal));
        }
        if (path == "/api/events" && !head) {
            return SendEvents(server, connection);
        }
        if (path == "/api/readings") {
            WebServer::ReadingsReply reply = server->Readings(connection, head);
            if (reply.stream == nullptr || head) {
                return Send(connection, head, std::move(reply.answer));
            }
            return SendStream(connection, std::move(reply.stream));
        }
        return Send(connection, head, server->Route(connection, path));
    }

    static MHD_Result Send(MHD_Connection* connection, bool head, WebServer::Answer answer) {
        // The body goes to the library as it is (a day of readings is tens of megabytes): it
        // frees it with the response.
        auto* body = new std::string(head ? std::string() : std::move(answer.body));
        // The response points into the string's own memory, so the string must live as long as the
        // response does; the callback deletes it at the end.
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(), [](void* cls) { delete static_cast<std::string*>(cls); },
            body);
        if (response == nullptr) {
            // Without a response the callback never runs, so the string is freed here.
            delete body;
            return MHD_NO;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
        for (const auto& [name, value] : answer.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        const MHD_Result result = MHD_queue_response(connection, answer.status, response);
        // Gives up only this function's reference. A queued response holds its own until it is
        // sent; if queueing failed, this frees the response and the body with it.
        MHD_destroy_response(response);
        return result;
    }

    // The full answer of a range of readings, made as the connection takes it. Its length is not
    // known ahead: HTTP/1.1 clients get it chunked, HTTP/1.0 ones until the connection closes.
    static MHD_Result SendStream(MHD_Connection* connection,
                                 std::unique_ptr<ReadingsStream> stream) {
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, kReadingsBlockBytes, &ReadStream, stream.get(),
            [](void* cls) { delete static_cast<ReadingsStream*>(cls); });
        if (response == nullptr) {
            return MHD_NO;
        }
        stream.release(); // the response owns it now
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
        const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return result;
    }

    static ssize_t ReadStream(void* cls, uint64_t, char* out, size_t max) {
        const long n = static_cast<ReadingsStream*>(cls)->Read(out, max);
        if (n < 0) {
            // The file could not be read on: cut the answer short rather than end it as if whole.
            return MHD_CONTENT_READER_END_WITH_ERROR;
        }
        return n == 0 ? MHD_CONTENT_READER_END_OF_STREAM : static_cast<ssize_t>(n);
    }

    static MHD_Result SendEvents(WebServer* server, MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        EventStream::Client* client = server->events_.Open(server->SharedBound());
        if (client == nullptr) {
            // The rest of the connections stay for the page, /metrics and /healthz.
            WebServer::Answer answer =
                server->Refusal(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "GET", "/api/events",
                                "as many event streams are open as are served");
            answer.headers["Retry-After"] = "10";
            return Send(connection, false, std::move(answer));
        }
        auto* reader = new EventClient{&server->events_, client,
                                       info != nullptr ? info->connect_fd : -1, &server->log_};
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 4096, &ReadEvents, reader, &CloseEvents);
        if (response == nullptr) {
            CloseEvents(reader);
            return MHD_NO;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return result;
    }

    static ssize_t ReadEvents(void* cls, uint64_t, char* out, size_t max) {
        auto* reader = static_cast<EventClient*>(cls);
        const int wake = EventStream::WakeFd(reader->client);
        const auto keepAlive =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeepAliveMs);
        while (std::chrono::steady_clock::now() < keepAlive) {
            const bool watched = reader->fd >= 0 && wake >= 0;
            // Waits on the client's socket beside its queue, so a client that leaves frees its
            // slot at once, not at the next event.
            const long n =
                reader->stream->Read(reader->client, out, max, watched ? 0 : kEventWaitMs);
            if (n == -1) {
                // Said here: the library's own line for the cut stream is not logged.
                reader->log->Say("/api/events: a client stopped reading and was dropped");
                return MHD_CONTENT_READER_END_WITH_ERROR;
            }
            if (n == -2) {
                return MHD_CONTENT_READER_END_OF_STREAM;
            }
            if (n > 0) {
                return n;
            }
            if (watched) {
                pollfd both[2] = {{.fd = reader->fd, .events = POLLRDHUP, .revents = 0},
                                  {.fd = wake, .events = POLLIN, .revents = 0}};
                poll(both, 2, kEventWaitMs);
                eventfd_t count = 0;
                eventfd_read(wake, &count);
            }
            if (reader->fd >= 0 && PeerClosed(reader->fd)) {
                return MHD_CONTENT_READER_END_WITH_ERROR; // gone: its slot is free again
            }
        }
        static const char kKeepAlive[] = ": keep-alive\n\n";
        const std::size_t n = std::min(max, sizeof kKeepAlive - 1);
        std::memcpy(out, kKeepAlive, n);
        return static_cast<ssize_t>(n);
    }

    static void CloseEvents(void* cls) {
        auto* reader = static_cast<EventClient*>(cls);
        // Close frees the client's queue, so it must come before the reader that holds the two
        // pointers is deleted.
        reader->stream->Close(reader->client);
        delete reader;
    }

    static void Log(void* cls, const char* format, va_list arguments) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string text = line;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (SaysClientWentAway(text)) {
            return; // a client closing its connection is no fault
        }
        static_cast<WebServer*>(cls)->log_.Say(text);
    }
};

// The other members are built from setup_, because the parameter has been moved from by then. This
// needs setup_ to be declared before events_ and log_ in the class.
WebServer::WebServer(WebServerSetup setup)
    : setup_(std::move(setup)), events_(setup_.eventClientBoundBytes), log_({}, setup_.logWriter) {}

WebServer::~WebServer() {
    Stop();
}

std::string WebServer::Url() const {
    const std::string& address = setup_.settings.address;
    const bool six = address.find(':') != std::string::npos;
    return "http://" + (six ? "[" + address + "]" : address) + ":" + std::to_string(port_) + "/";
}

bool WebServer::Start(std::string* error) {
    for (const char* name : kDygraphsFiles) {
        bool ok = false;
        std::string content = ReadFile(setup_.dygraphsFolder + "/" + name, &ok);
        if (ok) {
            dygraphs_[name] = std::move(content);
        }
    }
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD |
                     MHD_USE_POLL | MHD_USE_ERROR_LOG;
    const std::string& host = setup_.settings.address;
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(setup_.settings.port));
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(setup_.settings.port));
        address = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        *error = "http: '" + host + "' is no numeric IP address";
        return false;
    }
    ConnectionGuard::Bounds bounds;
    bounds.connections = static_cast<std::size_t>(setup_.settings.maxConnections);
    bounds.perClient = SharedBound();
    bounds.requestDeadline = setup_.requestDeadline;
    guard_ = std::make_unique<ConnectionGuard>(bounds, [this](int fd, const std::string& why) {
        shutdown(fd, SHUT_RDWR);
        log_.Say(why);
    });
    // The library's own bound is above the guard's: room for connections just shut and not yet
    // gone, and for the newcomer that takes the place of one.
    const auto hardBound = static_cast<unsigned>(setup_.settings.maxConnections +
                                                 setup_.settings.maxConnections / 2 + 8);
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(setup_.settings.port), nullptr, nullptr,
        &WebServerCallbacks::Access, this,
        // The logger first, so that the library's own messages at start go through it too.
        MHD_OPTION_EXTERNAL_LOGGER, &WebServerCallbacks::Log, this, MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_CONNECTION_LIMIT, hardBound, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(setup_.settings.idleSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemoryBytes, MHD_OPTION_THREAD_STACK_SIZE, kThreadStackBytes,
        MHD_OPTION_NOTIFY_CONNECTION, &WebServerCallbacks::Connection, this,
        MHD_OPTION_NOTIFY_COMPLETED, &WebServerCallbacks::Completed, this,
        MHD_OPTION_URI_LOG_CALLBACK, &WebServerCallbacks::Target, this, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        *error = "http: cannot listen on " + host + ":" + std::to_string(setup_.settings.port) +
                 " (in use, or no such address here)";
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : setup_.settings.port;
    watchStop_ = false;
    watchdog_ = std::thread([this] { WatchDeadlines(); });
    return true;
}

void WebServer::Stop() {
    if (daemon_ == nullptr) {
        return;
    }
    {
        std::lock_guard lock(watchMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    watchdog_.join();
    events_.Stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

std::size_t WebServer::SharedBound() const {
    // A quarter of the connections, 16 at most, always stays for other clients and for plain
    // requests (enough for a page, a scrape and a health check).
    const auto bound = static_cast<std::size_t>(setup_.settings.maxConnections);
    return std::max<std::size_t>(1, bound - std::min<std::size_t>(bound / 4, 16));
}

void WebServer::WatchDeadlines() {
    const auto tick = std::clamp<std::chrono::milliseconds>(
        setup_.requestDeadline / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(500));
    std::unique_lock lock(watchMutex_);
    while (!watchWake_.wait_for(lock, tick, [this] { return watchStop_; })) {
        guard_->ShutOverdue();
    }
}

std::optional<WebServer::Answer> WebServer::Screen(MHD_Connection* connection,
                                                   const std::string& method,
                                                   const std::string& path, unsigned targetStatus,
                                                   const std::string& targetWhy, bool* body) {
    struct Tally {
        unsigned fields = 0;
        std::size_t bytes = 0;
        std::vector<std::string> lengths; // every Content-Length given
    } tally;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, enum MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            auto* t = static_cast<Tally*>(cls);
            const std::string name = key != nullptr ? key : "";
            const std::string text = value != nullptr ? value : "";
            ++t->fields;
            t->bytes += name.size() + text.size() + 4; // ": " and the line end
            if (strcasecmp(name.c_str(), MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
                t->lengths.push_back(text);
            }
            return MHD_YES;
        },
        &tally);
    bool conflicting = false;
    for (const std::string& length : tally.lengths) {
        conflicting = conflicting || length != tally.lengths.front();
    }
    *body = conflicting || (!tally.lengths.empty() && tally.lengths.front() != "0") ||
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                        MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
    auto refuse = [&](unsigned status, const std::string& why) {
        Answer answer = Refusal(connection, status, method, path, why);
        if (*body) {
            // Where the body ends is not sure (or it was not all read): no next request.
            answer.headers[MHD_HTTP_HEADER_CONNECTION] = "close";
        }
        return answer;
    };
    if (targetStatus != 0) {
        return refuse(targetStatus, targetWhy);
    }
    if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD) {
        Answer answer = refuse(MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD are served");
        answer.headers["Allow"] = "GET, HEAD";
        return answer;
    }
    if (tally.fields > kHeaderCountBound) {
        return refuse(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "too many header fields");
    }
    if (tally.bytes > kRequestBytesBound) {
        return refuse(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                      "the header fields are larger than " + std::to_string(kRequestBytesBound) +
                          " bytes");
    }
    if (conflicting) {
        return refuse(MHD_HTTP_BAD_REQUEST, "conflicting Content-Length header fields");
    }
    if (*body) {
        return refuse(MHD_HTTP_CONTENT_TOO_LARGE, "a request here has no body");
    }
    if (!setup_.settings.token.empty() &&
        !BearerTokenMatches(
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization"),
            setup_.settings.token)) {
        Answer answer = refuse(MHD_HTTP_UNAUTHORIZED, "no valid bearer token");
        answer.headers["WWW-Authenticate"] = "Bearer realm=\"tressel\"";
        return answer;
    }
    return std::nullopt;
}

WebServer::Answer WebServer::Refusal(MHD_Connection* connection, unsigned status,
                                     const std::string& method, const std::string& path,
                                     const std::string& why) {
    // The client gets its answer each time, but the log line may be held back by the limit. Method
    // and path come from the client; Say escapes any control bytes in them.
    log_.Say(std::to_string(status) + " " + method + " " + path + " from " +
             PeerAddress(connection) + ": " + why);
    return ErrorAnswer(status, why);
}

WebServer::Answer WebServer::Route(MHD_Connection* connection, const std::string& path) {
    Answer answer;
    if (path == "/" || path == "/index.html") {
        answer.contentType = "text/html; charset=utf-8";
        answer.body = kDashboardHtml;
        answer.headers["Content-Security-Policy"] = kPageSecurityPolicy;
        return answer;
    }
    if (path == "/dashboard.js") {
        answer.contentType = "text/javascript; charset=utf-8";
        answer.body = kDashboardScript;
        return answer;
    }
    if (path == "/dashboard.css") {
        answer.contentType = "text/css; charset=utf-8";
        answer.body = kDashboardStyle;
        return answer;
    }
    // Browsers ask for /favicon.ico whatever the page names; both get the one picture.
    if (path == "/favicon.svg" || path == "/favicon.ico") {
        answer.contentType = "image/svg+xml";
        answer.body = kDashboardIcon;
        return answer;
    }
    if (path.rfind("/dygraphs/", 0) == 0) {
        const auto found = dygraphs_.find(path.substr(10));
        if (found == dygraphs_.end()) {
            return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path,
                           "not served (is libjs-dygraphs installed?)");
        }
        const bool script = path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0;
        answer.contentType = script ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8";
        answer.body = found->second;
        return answer;
    }
    if (path == "/metrics") {
        answer.contentType = kMetricsContentType;
        const ProgramGauges gauges = setup_.gauges ? setup_.gauges() : ProgramGauges{};
        answer.body = MetricsText(snapshot_.View(), gauges, setup_.version);
        return answer;
    }
    if (path == "/api/sensors") {
        answer.body = SensorsJson(snapshot_.View(), setup_.now ? setup_.now() : 0);
        return answer;
    }
    if (path == "/api/alarms") {
        answer.body = AlarmsJson(snapshot_.View());
        return answer;
    }
    if (path == "/api/outputs") {
        answer.body = OutputsJson(setup_.gauges ? setup_.gauges() : ProgramGauges{});
        return answer;
    }
    if (path == "/healthz") {
        bool healthy = false;
        answer.body = HealthJson(snapshot_.View(), &healthy);
        answer.status = healthy ? MHD_HTTP_OK : MHD_HTTP_SERVICE_UNAVAILABLE;
        return answer;
    }
    if (path == "/readyz") {
        Readiness readiness;
        readiness.reason = "the program tells no readiness";
        if (setup_.readiness) {
            readiness = setup_.readiness();
        }
        answer.body = ReadinessJson(readiness);
        answer.status = readiness.ready ? MHD_HTTP_OK : MHD_HTTP_SERVICE_UNAVAILABLE;
        return answer;
    }
    return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path, "no such page");
}

WebServer::ReadingsReply WebServer::Readings(MHD_Connection* connection, bool head) {
    const std::string path = "/api/readings";
    ReadingsReply reply;
    auto refuse = [&](unsigned status, const std::string& why) {
        reply.answer = Refusal(connection, status, "GET", path, why);
        return std::move(reply);
    };
    ReadingsQuery query;
    std::string error;
    if (!ParseReadingsQuery(AllArguments(connection), setup_.now ? setup_.now() : 0, &query,
                            &error)) {
        return refuse(MHD_HTTP_BAD_REQUEST, error);
    }
    const ReadingFilter& filter = query.filter;
    const std::int64_t stepMs = query.stepMs;
    if (setup_.historyPath.empty()) {
        return refuse(MHD_HTTP_NOT_FOUND, "no history is kept");
    }
    // A connection of its own for each answer: a long one read by a slow client holds up no
    // other, and each is used by its connection's thread alone.
    std::unique_ptr<HistoryReader> history = HistoryReader::Open(setup_.historyPath, &error);
    if (history == nullptr) {
        // Not written yet (before the first pass) or unreadable: said, tried again next time.
        return refuse(MHD_HTTP_SERVICE_UNAVAILABLE, error);
    }
    for (const std::string& key : filter.keys) {
        if (!history->HasSensor(key)) {
            return refuse(MHD_HTTP_NOT_FOUND, "no sensor " + key);
        }
    }
    if (stepMs > 0) {
        return Buckets(connection, *history, filter, stepMs);
    }
    std::int64_t count = 0;
    if (!history->CountReadings(filter, &count, &error)) {
        return refuse(MHD_HTTP_INTERNAL_SERVER_ERROR, error);
    }
    if (count > static_cast<std::int64_t>(kReadingsAnswerBound)) {
        return refuse(MHD_HTTP_CONTENT_TOO_LARGE,
                      "more than " + std::to_string(kReadingsAnswerBound) +
                          " readings: ask for a shorter range or a step");
    }
    if (head) {
        return reply; // the full answer's status, with nothing read
    }
    std::unique_ptr<ReadingCursor> cursor = history->Readings(filter, &error);
    if (cursor == nullptr) {
        return refuse(MHD_HTTP_INTERNAL_SERVER_ERROR, error);
    }
    auto stream = std::make_unique<ReadingsStream>(
        std::move(history), std::move(cursor), [this](const std::string& why) {
            log_.Say("/api/readings cut short, the history could not be read on: " + why);
        });
    if (!stream->Prime(kReadingsBlockBytes)) {
        return refuse(MHD_HTTP_INTERNAL_SERVER_ERROR, stream->Error());
    }
    reply.stream = std::move(stream);
    return reply;
}

WebServer::ReadingsReply WebServer::Buckets(MHD_Connection* connection, HistoryReader& history,
                                            const ReadingFilter& filter, std::int64_t stepMs) {
    const std::string path = "/api/readings";
    ReadingsReply reply;
    struct Placed {
        std::size_t sensor; // index into filter.keys
        ReadingBucket bucket;
    };
    std::vector<Placed> buckets;
    std::string error;
    for (std::size_t i = 0; i < filter.keys.size(); ++i) {
        ReadingKind kind = ReadingKind::Temperature;
        history.SensorKind(filter.keys[i], &kind);
        BucketSeries series(stepMs, kind);
        const bool read = history.ForEachPointWhile(
            filter.keys[i], filter.fromMs.value_or(std::numeric_limits<std::int64_t>::min()),
            filter.toMs.value_or(std::numeric_limits<std::int64_t>::max()),
            [&](std::int64_t timeMs, double value, bool good) {
                series.Add(timeMs, value, good);
                return buckets.size() + series.Buckets().size() <= kReadingsAnswerBound;
            },
            &error);
        if (!read) {
            reply.answer = Refusal(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "GET", path, error);
            return reply;
        }
        for (const ReadingBucket& bucket : series.Buckets()) {
            buckets.push_back({i, bucket});
        }
        if (buckets.size() > kReadingsAnswerBound) {
            reply.answer = Refusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, "GET", path,
                                   "more than " + std::to_string(kReadingsAnswerBound) +
                                       " buckets: ask for a longer step or a shorter range");
            return reply;
        }
    }
    // Oldest first; the sensors of one time in the order asked.
    std::stable_sort(buckets.begin(), buckets.end(), [](const Placed& a, const Placed& b) {
        return a.bucket.startMs < b.bucket.startMs;
    });
    std::string body = "[";
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        body += i == 0 ? "\n" : ",\n";
        AppendBucketJson(filter.keys[buckets[i].sensor], buckets[i].bucket, &body);
    }
    body += "\n]\n";
    reply.answer = Json(MHD_HTTP_OK, std::move(body));
    return reply;
}
