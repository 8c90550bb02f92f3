#include "web/web_server.h"

#include "core/time_argument.h"

#include "history/history_reader.h"
#include "readings/export_format.h"
#include "readings/reading_line.h"
#include "web/api_json.h"
#include "web/bearer_token.h"
#include "web/dashboard_files.h"
#include "web/metrics_text.h"
#include "web/reading_buckets.h"
#include "web/readings_stream.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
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
// The charting library's files the page uses; nothing else of the folder is served.
const char* const kDygraphsFiles[] = {"dygraph.min.js", "dygraph.min.css"};

const char* const kPageSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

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

WebServer::Answer ErrorAnswer(unsigned status, const std::string& why) {
    return Json(status, "{\"error\":" + JsonString(why) + "}\n");
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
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
    struct Gather {
        const char* name;
        std::vector<std::string> values;
    } gather{name, {}};
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, enum MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            auto* g = static_cast<Gather*>(cls);
            if (key != nullptr && std::strcmp(key, g->name) == 0) {
                g->values.emplace_back(value != nullptr ? value : "");
            }
            return MHD_YES;
        },
        &gather);
    return gather.values;
}

struct EventClient {
    EventStream* stream;
    EventStream::Client* client;
    int fd; // the connection's socket, to see the client go while no event comes
};

// How long the event stream waits for an event before it looks whether the client is still
// there, and how many such waits pass before a comment line keeps the connection alive.
constexpr int kEventWaitMs = 1000;
constexpr int kWaitsBeforeKeepAlive = 15;

// True when the client closed its side (or the connection broke): nothing is waiting to be
// read and the socket says end of stream. Looks without taking anything from the socket.
bool PeerClosed(int fd) {
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

struct WebServerCallbacks {
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, size_t*, void** state) {
        auto* server = static_cast<WebServer*>(cls);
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
        if (verb != MHD_HTTP_METHOD_GET && !head) {
            answer = server->Refusal(connection, MHD_HTTP_METHOD_NOT_ALLOWED, verb, path,
                                     "only GET and HEAD are served");
            answer.headers["Allow"] = "GET, HEAD";
            return Send(connection, head, std::move(answer));
        }
        if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) >
            static_cast<int>(kHeaderCountBound)) {
            return Send(connection, head,
                        server->Refusal(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, verb,
                                        path, "too many header fields"));
        }
        const char* length =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        if ((length != nullptr && std::strcmp(length, "0") != 0) ||
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding") !=
                nullptr) {
            return Send(connection, head,
                        server->Refusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, verb, path,
                                        "a request here has no body"));
        }
        if (!server->setup_.settings.token.empty() &&
            !BearerTokenMatches(
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization"),
                server->setup_.settings.token)) {
            answer = server->Refusal(connection, MHD_HTTP_UNAUTHORIZED, verb, path,
                                     "no valid bearer token");
            answer.headers["WWW-Authenticate"] = "Bearer realm=\"tressel\"";
            return Send(connection, head, std::move(answer));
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
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(), [](void* cls) { delete static_cast<std::string*>(cls); },
            body);
        if (response == nullptr) {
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
        auto* reader = new EventClient{&server->events_, server->events_.Open(),
                                       info != nullptr ? info->connect_fd : -1};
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
        static_cast<WebServer*>(cls)->log_.Say(text);
    }
};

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
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : setup_.settings.port;
    return true;
}

void WebServer::Stop() {
    if (daemon_ == nullptr) {
        return;
    }
    events_.Stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

WebServer::Answer WebServer::Refusal(MHD_Connection* connection, unsigned status,
                                     const std::string& method, const std::string& path,
                                     const std::string& why) {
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
    if (path == "/healthz") {
        bool healthy = false;
        answer.body = HealthJson(snapshot_.View(), &healthy);
        answer.status = healthy ? MHD_HTTP_OK : MHD_HTTP_SERVICE_UNAVAILABLE;
        return answer;
    }
    return Refusal(connection, MHD_HTTP_NOT_FOUND, "GET", path, "no such page");
}

namespace {

// `step` of /api/readings: whole seconds, 1 to 366 days; 0 when absent.
bool ParseStep(const std::vector<std::string>& values, std::int64_t* stepMs, std::string* error) {
    *stepMs = 0;
    if (values.empty()) {
        return true;
    }
    if (values.size() > 1) {
        *error = "step is given more than once";
        return false;
    }
    constexpr std::int64_t kLongestStepSeconds = 366LL * 86400;
    const std::string& text = values[0];
    std::int64_t seconds = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || problem != std::errc() || end != text.data() + text.size() || seconds < 1 ||
        seconds > kLongestStepSeconds) {
        *error = "step: whole seconds from 1 to " + std::to_string(kLongestStepSeconds) +
                 " are understood";
        return false;
    }
    *stepMs = seconds * 1000;
    return true;
}

} // namespace

WebServer::ReadingsReply WebServer::Readings(MHD_Connection* connection, bool head) {
    const std::string path = "/api/readings";
    ReadingsReply reply;
    auto refuse = [&](unsigned status, const std::string& why) {
        reply.answer = Refusal(connection, status, "GET", path, why);
        return std::move(reply);
    };
    ReadingFilter filter;
    filter.keys = ArgumentValues(connection, "sensor");
    if (filter.keys.empty()) {
        return refuse(MHD_HTTP_BAD_REQUEST, "sensor=KEY is required");
    }
    for (const char* bound : {"from", "to"}) {
        const std::vector<std::string> values = ArgumentValues(connection, bound);
        if (values.size() > 1) {
            return refuse(MHD_HTTP_BAD_REQUEST, std::string(bound) + " is given more than once");
        }
        std::int64_t ms = 0;
        if (values.size() == 1) {
            // The history tool's forms, so a range given there works here unchanged.
            std::string error;
            if (!ParseTimeArgument(values[0], setup_.now ? setup_.now() : 0, &ms, &error)) {
                return refuse(MHD_HTTP_BAD_REQUEST, std::string(bound) + ": " + error);
            }
            (std::string(bound) == "from" ? filter.fromMs : filter.toMs) = ms;
        }
    }
    std::int64_t stepMs = 0;
    std::string error;
    if (!ParseStep(ArgumentValues(connection, "step"), &stepMs, &error)) {
        return refuse(MHD_HTTP_BAD_REQUEST, error);
    }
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
