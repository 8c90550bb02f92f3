/*
 * Runs a real Prometheus, VictoriaMetrics or InfluxDB server as a child process and reads back
 * what it holds in one common form. The constructor fixes the port and writes the configuration,
 * Start launches the server and waits until it answers, Table gives the settings a pusher needs to
 * reach it, and Samples queries it. Port and folder stay the same for the object's life, so a
 * server stopped and started again is found at the same URL with its earlier data. UseTls has to
 * come before Start and Table, since both take the scheme from it.
 */
#include "test_receiver.h"

#include "tests/web/http_test_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

const char* ProgramOf(ReceiverKind kind) {
    switch (kind) {
    case ReceiverKind::Prometheus:
        return "/usr/bin/prometheus";
    case ReceiverKind::VictoriaMetrics:
        return "/usr/bin/victoria-metrics";
    case ReceiverKind::InfluxDb:
        return "/usr/bin/influxd";
    }
    // Reached only by a value outside the cases above. No file has an empty path, so Installed()
    // would then be false.
    return "";
}

// The write callback for curl: the bytes come without a terminating zero, so the length must be
// used, and returning any other number than was handed in makes curl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// "channel1" of a line-protocol field, "1" of its channel; "" for a value of its own.
std::string ChannelOfField(const std::string& field) {
    return field.rfind("channel", 0) == 0 ? field.substr(7) : "";
}

} // namespace

// The value takes no part, so two samples of the same sensor, channel and time count as equal when
// sorting and in set operations, even if their values differ. SampleDifference builds on this to
// tell a changed value from a missing sample.
bool HeldSample::operator<(const HeldSample& other) const {
    return std::tie(sensor, channel, timeMs) < std::tie(other.sensor, other.channel, other.timeMs);
}

// A sample without a channel shows an empty place between the slash and the at sign, and the value
// has six decimals, such as 21.500000.
std::string SampleText(const HeldSample& sample) {
    return sample.sensor + "/" + sample.channel + "@" + std::to_string(sample.timeMs) + "=" +
           std::to_string(sample.value);
}

std::string UrlEncoded(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and a sign-extended byte would
    // print more than two hex digits. A space becomes %20 and an opening brace %7B.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string HttpGetBody(int port, const std::string& target) {
    return HttpGetBody("http://127.0.0.1:" + std::to_string(port) + target, "");
}

// Returns "" for every failure: no connection, a timeout or any status but 200. Samples() then
// parses nothing and reports no samples, so a caller that polls simply tries again.
std::string HttpGetBody(const std::string& url, const std::string& caFile) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (!caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps curl from using signals for its timeouts, which is needed in programs with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        // An error page or half an answer may already have been collected; it must not be parsed
        // as data.
        body.clear();
    }
    curl_easy_cleanup(curl);
    return body;
}

TestReceiver::TestReceiver(ReceiverKind kind)
    : kind_(kind), folder_("tressel-receiver"), port_(FreeLoopbackPort()) {
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    if (kind_ == ReceiverKind::Prometheus) {
        // A backlog sent after an outage may be older than what came since.
        folder_.Write("prometheus.yml", "storage:\n  tsdb:\n    out_of_order_time_window: 3650d\n");
    }
    if (kind_ == ReceiverKind::InfluxDb) {
        const std::string data = folder_.File("influx");
        // InfluxDB opens a second listener besides HTTP, at the top-level bind-address. It gets a
        // free port of its own, so that it does not collide with another server on the default
        // one.
        folder_.Write("influxdb.conf",
                      "reporting-disabled = true\nbind-address = \"127.0.0.1:" +
                          std::to_string(FreeLoopbackPort()) + "\"\n[meta]\n  dir = \"" + data +
                          "/meta\"\n[data]\n  dir = \"" + data + "/data\"\n  wal-dir = \"" + data +
                          "/wal\"\n  query-log-enabled = false\n[http]\n  bind-address = \"" +
                          listen + "\"\n  log-enabled = false\n");
    }
}

TestReceiver::~TestReceiver() {
    // Runs before the members are destroyed, so the server has ended by the time its scratch
    // folder goes.
    Stop();
}

bool TestReceiver::Installed() const {
    return std::filesystem::exists(ProgramOf(kind_));
}

// Only notes the paths. Start passes the certificate and key to VictoriaMetrics alone, while Base
// turns to https for any kind, so for the other two the readiness probe would speak TLS to a plain
// server.
void TestReceiver::UseTls(const std::string& cert, const std::string& key,
                          const std::string& caFile) {
    cert_ = cert;
    key_ = key;
    caFile_ = caFile;
}

std::string TestReceiver::Base() const {
    return (cert_.empty() ? "http://" : "https://") + std::string("127.0.0.1:") +
           std::to_string(port_);
}

// True once the server answers its readiness probe, false if the process did not start or stayed
// silent for about 30 seconds. In the latter case the process is still held, and Stop or the
// destructor ends it.
bool TestReceiver::Start() {
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    ChildSetup setup;
    setup.workDir = folder_.Path();
    switch (kind_) {
    case ReceiverKind::Prometheus:
        setup.args = {"--config.file=" + folder_.File("prometheus.yml"),
                      "--storage.tsdb.path=" + folder_.File("data"),
                      "--web.listen-address=" + listen, "--web.enable-remote-write-receiver"};
        break;
    case ReceiverKind::VictoriaMetrics:
        // The virtual clock's readings are of 2024: a retention that keeps them.
        setup.args = {"-httpListenAddr=" + listen, "-storageDataPath=" + folder_.File("data"),
                      "-retentionPeriod=100y", "-search.disableCache"};
        if (!cert_.empty()) {
            setup.args.insert(setup.args.end(),
                              {"-tls", "-tlsCertFile=" + cert_, "-tlsKeyFile=" + key_});
        }
        break;
    case ReceiverKind::InfluxDb:
        setup.args = {"-config", folder_.File("influxdb.conf")};
        break;
    }
    server_ = std::make_unique<ChildProcess>(ProgramOf(kind_), setup);
    if (!server_->Started()) {
        return false;
    }
    // Each server has its own readiness path: /ping for InfluxDB, /health for VictoriaMetrics and
    // /-/ready for Prometheus.
    const char* probe = kind_ == ReceiverKind::InfluxDb ? "/ping" : "/-/ready";
    if (kind_ == ReceiverKind::VictoriaMetrics) {
        probe = "/health";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A server still starting refuses connections, so failed tries are expected and repeated every
    // 100 ms. The deadline is checked between tries only; the last one may run over it by its own
    // timeout of 2 seconds.
    while (std::chrono::steady_clock::now() < deadline) {
        CURL* curl = curl_easy_init();
        const std::string url = Base() + probe;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (!caFile_.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
        std::string ignored;
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ignored);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 2L);
        long status = 0;
        // Any 2xx counts as ready, because InfluxDB answers /ping with 204; HttpGetBody, which
        // wants exactly 200, would not do here.
        const bool answered =
            curl_easy_perform(curl) == CURLE_OK &&
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 200 &&
            status < 300;
        curl_easy_cleanup(curl);
        if (answered) {
            if (kind_ == ReceiverKind::InfluxDb) {
                // The URL from Table names this database, and InfluxDB 1.x refuses writes to one
                // that does not exist. After a restart the statement is repeated, which InfluxDB
                // accepts for an existing database.
                Body("/query?q=" + UrlEncoded("CREATE DATABASE tressel"));
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Asks the server to end and waits for it, so it can write out its data and free the port before
// the next Start. Without a running server it does nothing, so the destructor may follow an
// explicit Stop.
void TestReceiver::Stop() {
    if (server_) {
        server_->Signal(SIGTERM);
        server_->Wait(30);
        server_.reset();
    }
}

// The text ends inside the table with a newline, so callers can append further settings such as
// token or ca_file. Any protocol but "influx" gets the remote-write table.
std::string TestReceiver::Table(const std::string& protocol) const {
    const std::string base = Base();
    if (protocol == "influx") {
        return "[influx]\nurl = \"" + base + "/write?db=tressel\"\n";
    }
    const std::string path = kind_ == ReceiverKind::Prometheus ? "/api/v1/write" : "/api/v1/write";
    return "[remote_write]\nurl = \"" + base + path + "\"\n";
}

// Brings three different answers into the same form. The result is not sorted, which
// SampleDifference needs; HeldOnceComplete does that.
std::vector<HeldSample> TestReceiver::Samples() const {
    std::vector<HeldSample> samples;
    if (kind_ == ReceiverKind::Prometheus) {
        // Every raw sample of the readings' values (the info series names them, it is no reading):
        // a range far back from far ahead.
        const std::string query = UrlEncoded(
            "{__name__=~\"tressel_.+\",__name__!=\"tressel_sensor_info\",sensor!=\"\"}[36500d]");
        // The query's time is the start of 2100 in seconds; 36500 days back from there reaches
        // January 2000, so readings of 2024 and of today both fall within it.
        const std::string body = Body("/api/v1/query?query=" + query + "&time=4102444800");
        const QJsonArray result =
            QJsonDocument::fromJson(QByteArray::fromStdString(body))["data"]["result"].toArray();
        for (const QJsonValue& series : result) {
            const QJsonObject metric = series["metric"].toObject();
            for (const QJsonValue& point : series["values"].toArray()) {
                // Prometheus gives seconds with a fraction, and the product with 1000 can land
                // just below the whole millisecond, where a plain cast would lose one. The value
                // comes as a string in its JSON.
                samples.push_back({metric["sensor"].toString().toStdString(),
                                   metric["channel"].toString().toStdString(),
                                   std::llround(point[0].toDouble() * 1000),
                                   point[1].toString().toDouble()});
            }
        }
        return samples;
    }
    if (kind_ == ReceiverKind::VictoriaMetrics) {
        const std::string body =
            Body("/api/v1/export?match[]=" +
                 UrlEncoded("{__name__!=\"tressel_sensor_info\",sensor!=\"\"}") +
                 "&start=0&end=4102444800");
        std::istringstream lines(body);
        std::string line;
        // The export is one JSON object per line, each a series with two parallel arrays, values
        // and times in milliseconds.
        while (std::getline(lines, line)) {
            const QJsonObject series =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const QJsonObject metric = series["metric"].toObject();
            const std::string name = metric["__name__"].toString().toStdString();
            // Line-protocol points arrive as measurement_field series.
            std::string channel = metric["channel"].toString().toStdString();
            const std::size_t under = name.rfind('_');
            // "level_channel1" is cut at its last underscore and gives channel "1";
            // "temperature_temperature" gives "". Series sent by remote write start with
            // "tressel_" and carry the channel as a label, so their names are left alone.
            if (channel.empty() && name.rfind("tressel_", 0) != 0 && under != std::string::npos) {
                channel = ChannelOfField(name.substr(under + 1));
            }
            // The length is tested first, since size() - 7 would wrap round for a shorter name.
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "_status") == 0) {
                continue; // the status field is no value
            }
            const QJsonArray values = series["values"].toArray();
            const QJsonArray times = series["timestamps"].toArray();
            for (qsizetype i = 0; i < values.size() && i < times.size(); ++i) {
                samples.push_back({metric["sensor"].toString().toStdString(), channel,
                                   static_cast<long long>(times[i].toDouble()),
                                   values[i].toDouble()});
            }
        }
        return samples;
    }
    // InfluxDB: every point of every measurement, its fields as columns.
    const std::string body = Body("/query?db=tressel&epoch=ms&q=" +
                                  UrlEncoded("SELECT * FROM /.*/ WHERE status = 'ok'"));
    // The query's epoch=ms makes the time column a number of milliseconds instead of a date text,
    // and its WHERE clause leaves out failed readings, which have a status but no value.
    const QJsonArray results =
        QJsonDocument::fromJson(QByteArray::fromStdString(body))["results"].toArray();
    for (const QJsonValue& result : results) {
        for (const QJsonValue& series : result["series"].toArray()) {
            const QJsonArray columns = series["columns"].toArray();
            for (const QJsonValue& row : series["values"].toArray()) {
                std::string sensor;
                long long time = 0;
                std::vector<std::pair<std::string, double>> fields;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const std::string column = columns[c].toString().toStdString();
                    const QJsonValue cell = row[c];
                    if (column == "time") {
                        time = static_cast<long long>(cell.toDouble());
                    } else if (column == "sensor") {
                        sensor = cell.toString().toStdString();
                    } else if (cell.isDouble() && column != "status") {
                        fields.emplace_back(column, cell.toDouble());
                    }
                }
                // Done after the whole row is read, because the channel depends on how many values
                // it had: a lone value gets "", as in StoredSamples.
                for (const auto& [field, value] : fields) {
                    samples.push_back(
                        {sensor, fields.size() > 1 ? ChannelOfField(field) : "", time, value});
                }
            }
        }
    }
    return samples;
}
