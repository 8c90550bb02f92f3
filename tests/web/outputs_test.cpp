// The pushers' status on a real run: a pusher to an address where nothing listens shows its
// retrying state in /api/outputs and, red, on the dashboard; its secret is in neither.
#include "tests/web/headless_page.h"
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// An unusual text, so that finding it in an answer, the page or the error output can only mean the
// token itself was shown.
constexpr const char* kToken = "s3cret-push-token";

// A remote-write pusher to a loopback port nothing listens on, with short waits.
std::string DeadReceiverConfig() {
    return "[remote_write]\nurl = \"http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
           "/api/v1/write\"\ntoken = \"" + kToken +
           "\"\nretry_max_seconds = 1\ntimeout_seconds = 2\n";
}

// /api/outputs once its first pusher says it retries (at most 30 s); empty when it never does.
QJsonObject RetryingOutputs(const RunningMonitor& monitor, std::string* body) {
    // 300 rounds of 100 ms. `body` gets the latest answer each time, so a test that fails can
    // print what the API said last. A failed request or a body that is no JSON parses to an empty
    // object and counts as not yet.
    for (int i = 0; i < 300; ++i) {
        const HttpAnswer answer = Get(monitor.Port(), "/api/outputs");
        *body = answer.body;
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
        const QJsonArray outputs = root.value("outputs").toArray();
        if (answer.status == 200 && !outputs.isEmpty() &&
            outputs.first().toObject().value("state").toString().startsWith("retrying: ")) {
            return root;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

TEST(OutputsStatus, APusherWithNothingListeningSaysItRetriesInTheApi) {
    RunningMonitor monitor(DeadReceiverConfig());
    ASSERT_TRUE(monitor.WaitUntilRunning());
    std::string body;
    const QJsonObject root = RetryingOutputs(monitor, &body);
    ASSERT_FALSE(root.isEmpty()) << body;
    const QJsonArray outputs = root.value("outputs").toArray();
    ASSERT_EQ(outputs.size(), 1) << body;
    const QJsonObject push = outputs.first().toObject();
    EXPECT_EQ(push.value("output").toString(), "remote_write");
    EXPECT_TRUE(push.value("line").toString().contains("retrying: ")) << body;
    // toInt(-1) gives -1 for a missing field, so 0 must really be there. A batch still being
    // retried is neither sent nor failed, hence both counts are 0 while the queue is not empty.
    EXPECT_EQ(push.value("sent_batches").toInt(-1), 0) << body;
    EXPECT_EQ(push.value("failed_batches").toInt(-1), 0) << body;
    EXPECT_GT(push.value("queued").toInt(), 0) << body; // the batch it keeps trying
    // True for a JSON null only; a missing key would be undefined and fail.
    EXPECT_TRUE(push.value("last_success_ms").isNull()) << body;
    EXPECT_EQ(body.find(kToken), std::string::npos) << body;
    const Finished run = monitor.Stop();
    EXPECT_EQ(run.err.find(kToken), std::string::npos) << run.err;
}

TEST(OutputsStatus, TheDashboardShowsAFailingPusherInRed) {
    if (!std::filesystem::exists(kChromium)) {
        GTEST_SKIP() << kChromium << " is missing: install Debian's chromium (scripts/setup.sh)";
    }
    RunningMonitor monitor(DeadReceiverConfig());
    ASSERT_TRUE(monitor.WaitUntilRunning());
    std::string body;
    // Waits on the API first, so that the page's own wait covers only loading and drawing.
    ASSERT_FALSE(RetryingOutputs(monitor, &body).isEmpty()) << body;
    HeadlessPage page(monitor.Folder(), 1200, 900);
    ASSERT_TRUE(page.Started()) << page.Problem();
    const std::string line = "document.querySelector('#output-list li')";
    // The hidden test comes first and stops the && early: with no list item querySelector gives
    // null, and reading textContent from it would throw.
    ASSERT_TRUE(page.Load("http://127.0.0.1:" + std::to_string(monitor.Port()) + "/",
                          "!document.getElementById('outputs').hidden && " + line +
                              ".textContent.startsWith('remote_write: retrying: ')",
                          60))
        << page.Problem() << "\n"
        << page.Html();
    EXPECT_TRUE(page.Check(line + ".classList.contains('failing')")) << page.Html();
    // The class alone would not prove the colour. getComputedStyle gives it in rgb form, whatever
    // notation the style sheet uses.
    EXPECT_TRUE(page.Check("getComputedStyle(" + line + ").color === 'rgb(183, 28, 28)'"))
        << page.Html();
    EXPECT_EQ(page.Html().find(kToken), std::string::npos);
}

} // namespace
