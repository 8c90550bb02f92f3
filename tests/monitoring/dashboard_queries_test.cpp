// The package's dashboard and alert rules against a real Prometheus scraping the demo network:
// every query of every panel returns series, and the rules load, evaluate without error and
// raise the alarm alert for an alarm the monitor has raised.
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* kPrometheus = "/usr/bin/prometheus";

std::string UrlEncode(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

QJsonObject JsonOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// Every panel's queries: title, expression.
std::vector<std::pair<std::string, std::string>> DashboardQueries() {
    QFile file(TRESSEL_DASHBOARD);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError problem{};
    const QJsonDocument dashboard = QJsonDocument::fromJson(file.readAll(), &problem);
    EXPECT_EQ(problem.error, QJsonParseError::NoError) << problem.errorString().toStdString();
    std::vector<std::pair<std::string, std::string>> queries;
    for (const QJsonValue panel : dashboard.object()["panels"].toArray()) {
        for (const QJsonValue target : panel.toObject()["targets"].toArray()) {
            queries.emplace_back(panel.toObject()["title"].toString().toStdString(),
                                 target.toObject()["expr"].toString().toStdString());
        }
    }
    return queries;
}

// The result of an instant query; an empty array when it failed.
QJsonArray Query(int port, const std::string& expression) {
    const QJsonObject answer =
        JsonOf(Get(port, "/api/v1/query?query=" + UrlEncode(expression)).body);
    return answer["status"].toString() == "success" ? answer["data"].toObject()["result"].toArray()
                                                    : QJsonArray();
}

TEST(Monitoring, EveryDashboardQueryAndEveryAlertRuleWorksOnTheDemo) {
    if (!std::filesystem::exists(kPrometheus)) {
        GTEST_SKIP() << kPrometheus
                     << " is missing: install Debian's prometheus (scripts/setup.sh)";
    }
    const auto queries = DashboardQueries();
    ASSERT_GE(queries.size(), 10u);

    // The demo on the virtual clock, its passes back to back, with a history store (whose write
    // errors a panel shows) and the Office thermometer (21.5 degrees) above an alarm's limit.
    ScratchFolder folder("tressel-monitoring");
    std::filesystem::create_directories(folder.File(".config/tressel"));
    folder.Write(".config/tressel/alarms.toml",
                 "[[alarm]]\nsensor = \"44454D4F01-D6000000004711A2-temperature\"\nhigh = 20\n");
    const int port = FreeLoopbackPort();
    ChildProcess monitor(TRESSEL_SENSOR_PATH,
                         InFolder(folder,
                                  {"--headless", "--history", folder.File("history.sqlite"),
                                   "--http", "127.0.0.1:" + std::to_string(port)},
                                  kVirtualClock));

    const int prometheusPort = FreeLoopbackPort();
    const std::string config = folder.Write("prometheus.yml", "global:\n  evaluation_interval: 1s\n"
                                                              "rule_files: ['" TRESSEL_RULES "']\n"
                                                              "scrape_configs:\n"
                                                              "  - job_name: tressel\n"
                                                              "    scrape_interval: 1s\n"
                                                              "    static_configs:\n"
                                                              "      - targets: ['127.0.0.1:" +
                                                                  std::to_string(port) + "']\n");
    ChildSetup setup;
    setup.args = {"--config.file=" + config, "--storage.tsdb.path=" + folder.File("tsdb"),
                  "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                  "--log.level=warn"};
    setup.workDir = folder.Path();
    ChildProcess prometheus(kPrometheus, setup);
    ASSERT_TRUE(prometheus.Started());

    // Rates want two scrapes at least; three make sure (60 s at most).
    bool scraped = false;
    for (int i = 0; i < 600 && !scraped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        scraped =
            !Query(prometheusPort, "count_over_time(tressel_passes_total[1m]) >= 3").isEmpty();
    }
    ASSERT_TRUE(scraped) << "Prometheus scraped no passes";

    for (const auto& [panel, expression] : queries) {
        EXPECT_FALSE(Query(prometheusPort, expression).isEmpty())
            << "panel '" << panel << "': " << expression << " gives no series";
    }

    // The rules: all loaded, evaluated without error, and the alarm's alert firing (it has no
    // `for`, so one evaluation after the scrape raises it; 30 s at most).
    bool alarmAlert = false;
    QJsonArray rules;
    for (int i = 0; i < 300 && !alarmAlert; ++i) {
        rules = JsonOf(Get(prometheusPort, "/api/v1/rules").body)["data"]
                    .toObject()["groups"]
                    .toArray()[0]
                    .toObject()["rules"]
                    .toArray();
        for (const QJsonValue rule : rules) {
            alarmAlert = alarmAlert || (rule.toObject()["name"] == "TresselAlarmActive" &&
                                        rule.toObject()["state"] == "firing");
        }
        if (!alarmAlert) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(alarmAlert) << "the raised alarm raised no alert";
    EXPECT_EQ(rules.size(), 5);
    for (const QJsonValue rule : rules) {
        EXPECT_EQ(rule.toObject()["health"].toString().toStdString(), "ok")
            << rule.toObject()["name"].toString().toStdString() << ": "
            << rule.toObject()["lastError"].toString().toStdString();
    }
    prometheus.Signal(SIGTERM);
    prometheus.Wait(30);
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(30).status, 0);
}

} // namespace
