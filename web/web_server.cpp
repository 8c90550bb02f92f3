/*
 * Serves the dashboard, the metrics and the JSON answers through libmicrohttpd, with a thread for
 * each connection. Access is where requests come in: it makes the checks common to them, then
 * gives an event stream to SendEvents and other paths to Route, whose Answer is turned into a
 * response by Send. Requests run side by side, so the history reader they share is used under its
 * mutex, while the charting files are only written by Start. Start must come before Url, which
 * shows the port that was bound.
 */
#include "web/web_server.h"

#include "core/time_argument.h"

#include "history/history_reader.h"
#include "readings/reading_line.h"
#include "tools/tressel-history/export_format.h"
#include "web/api_json.h"
#include "web/bearer_token.h"
#include "web/dashboard_files.h"
#include "web/metrics_text.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Each connection's thread needs little stack: the largest user is an SQLite query.
constexpr std::size_t kThreadStackBytes = 512 * 1024;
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

// The values of one query argument, in order ("sensor" may come more than once).
std::vector<std::string> ArgumentValues(MHD_Connection* connection, const char* name) {
    // The library takes a plain function pointer, so the callback cannot capture anything; the
    // name and the result travel through its cls pointer.
    struct Gather {
        const char* name;
        std::vector<std::string> values;
    } gather{name, {}};
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, enum MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            auto* g = static_cast<Gather*>(cls);
            if (key != nullptr && std::strcmp(key, g->name) == 0) {
                // An argument without a value, as in ?sensor, has a null value and is kept as an
                // empty text, so it still counts as given.
                g->values.emplace_back(value != nullptr ? value : "");
            }
            return MHD_YES;
        },
        &gather);
    return gather.values;
}

// Created by SendEvents and deleted by CloseEvents. The socket belongs to the library and is only
// looked at here, never closed.
struct EventClient {
    EventStream* stream;
    EventStream::Client* client;
    int fd; // the connection's socket, to see the client go while no event comes
};

// How long the event stream waits for an event before it looks whether the client is still
// there, and how many such waits pass before a comment line keeps the connection alive.
constexpr int kEventWaitMs = 1000;
// With waits of one second, a quiet stream carries a comment line about every 15 seconds.
constexpr int kWaitsBeforeKeepAlive = 15;

// True when the client closed its side (or the connection broke): nothing is waiting to be
// read and the socket says end of stream. Looks without taking anything from the socket.
bool PeerClosed(int fd) {
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Would-block means that the connection is open and quiet, and an interrupted call says
    // nothing about the peer, so both count as still there. Other errors count as gone.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

struct WebServerCallbacks {
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, size_t*, void** state) {
        auto* server = static_cast<WebServer*>(cls);
        // Only its address is used, as a mark that is not null.
        static int seen;
        if (*state == nullptr) {
            // The first call of a request: its headers are in. A GET's answer goes out now; a
            // body sent along is not read (the connection closes after the answer).
            *state = &seen;
        }
        const std::string path = url != nullptr ? url : "";
        const std::string verb = method != nullptr ? method : "";
        const bool head = verb == MHD_HTTP_METHOD_HEAD;
        WebServer::Answer answer;
        // The method, header and body checks come before the token check, so a request that fails
        // one of them gets 405, 431 or 413 whether or not it carries a token.
        if (verb != MHD_HTTP_METHOD_GET && !head) {
            answer = server->Refusal(connection, MHD_HTTP_METHOD_NOT_ALLOWED, verb, path,
                                     "only GET and HEAD are served");
            answer.headers["Allow"] = "GET, HEAD";
            return Send(connection, head, std::move(answer));
        }
        // Called without a callback, the library just returns the number of header fields.
        if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) >
            static_cast<int>(kHeaderCountBound)) {
            return Send(connection, head,
                        server->Refusal(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, verb,
                                        path, "too many header fields"));
        }
        const char* length =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        // A length of 0 announces no body and passes. A chunked body has no length, which is why
        // Transfer-Encoding is looked at as well.
        if ((length != nullptr && std::strcmp(length, "0") != 0) ||
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding") !=
                nullptr) {
            return Send(connection, head,
                        server->Refusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, verb, path,
                                        "a request here has no body"));
        }
        // Once a token is set it is asked for on every path, the page and /healthz included, and
        // also when listening on 127.0.0.1. Anything added for clients without a token would have
        // to come before this check.
        if (!server->setup_.settings.token.empty() &&
            !BearerTokenMatches(
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization"),
                server->setup_.settings.token)) {
            answer = server->Refusal(connection, MHD_HTTP_UNAUTHORIZED, verb, path,
                                     "no valid bearer token");
            answer.headers["WWW-Authenticate"] = "Bearer realm=\"tressel\"";
            return Send(connection, head, std::move(answer));
        }
        // Stands after the token check, so the stream is covered by it too. It does not go through
        // Route because an Answer holds a finished body, and this one stays open.
        if (path == "/api/events" && !head) {
            return SendEvents(server, connection);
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

    static MHD_Result SendEvents(WebServer* server, MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        // Open comes before the response is made, so events published in the meantime are already
        // queued for this client.
        auto* reader = new EventClient{&server->events_, server->events_.Open(),
                                       info != nullptr ? info->connect_fd : -1};
        // The length is not known in advance, so the library keeps asking ReadEvents for more, in
        // blocks of up to 4096 bytes. The response takes over the reader and releases it through
        // CloseEvents.
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 4096, &ReadEvents, reader, &CloseEvents);
        if (response == nullptr) {
            // No response will call CloseEvents in this case, and the client would stay in the
            // stream's list, collecting events that nobody reads.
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
        // This may block for about 15 seconds, which holds up no other client because each
        // connection has its own thread.
        for (int wait = 0; wait < kWaitsBeforeKeepAlive; ++wait) {
            const long n = reader->stream->Read(reader->client, out, max, kEventWaitMs);
            if (n == -1) {
                return MHD_CONTENT_READER_END_WITH_ERROR; // it fell behind: dropped
            }
            if (n == -2) {
                return MHD_CONTENT_READER_END_OF_STREAM;
            }
            if (n > 0) {
                return n;
            }
            // Looked at only after a wait that brought no event. While events flow, a broken
            // connection shows when the library writes to it.
            if (reader->fd >= 0 && PeerClosed(reader->fd)) {
                return MHD_CONTENT_READER_END_WITH_ERROR; // gone: its slot is free again
            }
        }
        // In an event stream a line that starts with a colon is a comment, which browsers skip, so
        // the dashboard sees no event. Sending it also gives the connection some traffic.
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
        // A message longer than 511 bytes is cut, and the text still ends properly.
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string text = line;
        // Say would write a line feed as \x0a, so those at the end of the library's messages are
        // taken off first.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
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
    // The files are read once, here. A missing one does not stop the server; its path answers 404
    // instead, and installing it later has no effect until the server is started again.
    for (const char* name : kDygraphsFiles) {
        bool ok = false;
        std::string content = ReadFile(setup_.dygraphsFolder + "/" + name, &ok);
        if (ok) {
            dygraphs_[name] = std::move(content);
        }
    }
    // Both are declared at this level because address points into one of them and must stay valid
    // until the daemon has started.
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
    // The options are a variable argument list that the compiler cannot check, so each value must
    // have exactly the type the library reads, hence the casts to unsigned. MHD_OPTION_END must
    // stay last.
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(setup_.settings.port), nullptr, nullptr,
        &WebServerCallbacks::Access, this,
        // The logger first, so that the library's own messages at start go through it too.
        MHD_OPTION_EXTERNAL_LOGGER, &WebServerCallbacks::Log, this, MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(setup_.settings.maxConnections),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(setup_.settings.idleSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestBytesBound, MHD_OPTION_THREAD_STACK_SIZE,
        kThreadStackBytes, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        *error = "http: cannot listen on " + host + ":" + std::to_string(setup_.settings.port) +
                 " (in use, or no such address here)";
        return false;
    }
    // With port 0 the system picks a free port, so the library is asked for the real one, which
    // Url then shows.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : setup_.settings.port;
    return true;
}

void WebServer::Stop() {
    // Lets the destructor call Stop again after an explicit one, or after a Start that failed.
    if (daemon_ == nullptr) {
        return;
    }
    // Must come first: stopping the daemon waits for the connection threads, and those of event
    // streams may be asleep in Read. This wakes them, and ReadEvents then reports the end of the
    // stream.
    events_.Stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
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
    if (path.rfind("/dygraphs/", 0) == 0) {
        // The prefix has 10 characters, and what follows is only a key into the map that Start
        // filled. A request therefore never names a path on disk, and /dygraphs/../x simply finds
        // nothing.
        const auto found = dygraphs_.find(path.substr(10));
        if (found == dygraphs_.end()) {
            return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path,
                           "not served (is libjs-dygraphs installed?)");
        }
        // What does not end in .js is sent as a style sheet, which fits the two names in
        // kDygraphsFiles. Another kind of file there would need its own type here.
        const bool script = path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0;
        answer.contentType = script ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8";
        answer.body = found->second;
        return answer;
    }
    if (path == "/metrics") {
        answer.contentType = kMetricsContentType;
        // Without a source, the default gauges have both flags off, and MetricsText leaves out the
        // history and MQTT families.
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
    if (path == "/api/readings") {
        return Readings(connection);
    }
    if (path == "/healthz") {
        bool healthy = false;
        answer.body = HealthJson(snapshot_.View(), &healthy);
        // The status repeats the verdict of the body, so a monitor can go by 200 or 503 without
        // parsing JSON.
        answer.status = healthy ? MHD_HTTP_OK : MHD_HTTP_SERVICE_UNAVAILABLE;
        return answer;
    }
    return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path, "no such page");
}

WebServer::Answer WebServer::Readings(MHD_Connection* connection) {
    const std::string path = "/api/readings";
    ReadingFilter filter;
    filter.keys = ArgumentValues(connection, "sensor");
    if (filter.keys.empty()) {
        return Refusal(connection, MHD_HTTP_BAD_REQUEST, "GET", path, "sensor=KEY is required");
    }
    for (const char* bound : {"from", "to"}) {
        const std::vector<std::string> values = ArgumentValues(connection, bound);
        // A repeated bound is refused rather than one of the two being picked silently. With none
        // given, the filter keeps its own default for that side.
        if (values.size() > 1) {
            return Refusal(connection, MHD_HTTP_BAD_REQUEST, "GET", path,
                           std::string(bound) + " is given more than once");
        }
        std::int64_t ms = 0;
        if (values.size() == 1) {
            // The history tool's forms, so a range given there works here unchanged.
            std::string error;
            if (!ParseTimeArgument(values[0], setup_.now ? setup_.now() : 0, &ms, &error)) {
                return Refusal(connection, MHD_HTTP_BAD_REQUEST, "GET", path,
                               std::string(bound) + ": " + error);
            }
            (std::string(bound) == "from" ? filter.fromMs : filter.toMs) = ms;
        }
    }
    if (setup_.historyPath.empty()) {
        return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path, "no history is kept");
    }
    // Connection threads share one reader, and the lock is held until the answer is built, so
    // history queries run one after the other.
    std::lock_guard lock(historyMutex_);
    std::string error;
    if (history_ == nullptr) {
        history_ = HistoryReader::Open(setup_.historyPath, &error);
        if (history_ == nullptr) {
            // Not written yet (before the first pass) or unreadable: said, tried again next time.
            return Refusal(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "GET", path, error);
        }
    }
    // An unknown key gets a 404, because an empty list would look like a sensor without readings
    // in the range.
    for (const std::string& key : filter.keys) {
        if (!history_->HasSensor(key)) {
            return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path, "no sensor " + key);
        }
    }
    // The whole answer is collected before anything is sent, so an error in the middle of the read
    // can still become an error status.
    std::string body = "[";
    body.reserve(1 << 20);
    std::size_t count = 0;
    const bool read = history_->ForEachReading(
        filter,
        [&](const Reading& reading) {
            // The count goes one past the bound before reading stops. This tells exactly the
            // bound, which is served, from more than the bound, which is refused below.
            if (++count > kReadingsAnswerBound) {
                return false;
            }
            // The separator goes before each reading, so there is no comma after the last. Two
            // readings give "[", A, ",", B and "]" with line feeds between; none at all gives an
            // empty array.
            body += count == 1 ? "\n" : ",\n";
            body += JsonLine(reading);
            body.pop_back(); // its line feed
            return true;
        },
        &error);
    if (!read) {
        history_.reset(); // opened afresh next time
        return Refusal(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "GET", path, error);
    }
    if (count > kReadingsAnswerBound) {
        return Refusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, "GET", path,
                       "more than " + std::to_string(kReadingsAnswerBound) +
                           " readings: ask for a shorter range");
    }
    body += "\n]\n";
    return Json(MHD_HTTP_OK, std::move(body));
}
