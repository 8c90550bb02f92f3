// The web server in this process on a free loopback port: what each path answers, the bounds of
// a request, the token, the event stream, and a client that stops reading.
#include "tests/web/http_test_client.h"
#include "tests/web/server_in_process.h"

#include "history/history_store.h"
#include "tests/support/pass_feed.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Asks /healthz once before anything is fed to the server, then feeds one reading and a pass end
// and asks every path in the second table. The order matters: the first answer is 503 just because
// no pass has ended, and the same path must turn to 200 afterwards.
TEST(WebServer, EachPathAnswersWithItsStatusAndType) {
    Server s;
    ASSERT_TRUE(s.started);
    struct Case {
        const char* target = "";
        int status = 0;
        const char* type = ""; // prefix of the Content-Type
    };
    const Case before[] = {
        {.target = "/healthz", .status = 503, .type = "application/json"},
    };
    for (const Case& c : before) {
        EXPECT_EQ(Get(s.Port(), c.target).status, c.status) << c.target;
    }
    // The later cases rest on this reading and pass end: they turn /healthz to 200 and give
    // /api/sensors the boiler value looked for below.
    Feed(s.server->Sink()).Accept(Temperature("boiler", 21.5, 1000));
    Feed(s.server->Sink()).PassEnded(1500);
    // The /api/readings cases lack a sensor, give a time that can't be read, give 'from' twice, or
    // end before they begin. Each is a 400 although no history file exists yet, so a bad query is
    // told apart from a missing file, which answers 503 in the next test. The dygraphs cases show
    // that a name not served and a path climbing out of the folder both end as 404.
    const Case cases[] = {
        {.target = "/", .status = 200, .type = "text/html"},
        {.target = "/dashboard.js", .status = 200, .type = "text/javascript"},
        {.target = "/dashboard.css", .status = 200, .type = "text/css"},
        {.target = "/favicon.ico", .status = 200, .type = "image/svg+xml"},
        {.target = "/favicon.svg", .status = 200, .type = "image/svg+xml"},
        {.target = "/dygraphs/dygraph.min.js", .status = 200, .type = "text/javascript"},
        {.target = "/dygraphs/dygraph.js.map", .status = 404, .type = "application/json"},
        {.target = "/dygraphs/../../../etc/passwd", .status = 404, .type = "application/json"},
        {.target = "/metrics", .status = 200, .type = "text/plain; version=0.0.4"},
        {.target = "/api/sensors", .status = 200, .type = "application/json"},
        {.target = "/api/alarms", .status = 200, .type = "application/json"},
        {.target = "/healthz", .status = 200, .type = "application/json"},
        {.target = "/api/readings", .status = 400, .type = "application/json"},
        {.target = "/api/readings?sensor=boiler&from=yesterday",
         .status = 400,
         .type = "application/json"},
        {.target = "/api/readings?sensor=boiler&from=2024-01-01&from=2024-01-02",
         .status = 400,
         .type = "application/json"},
        {.target = "/api/readings?sensor=boiler&from=2024-01-02&to=2024-01-01",
         .status = 400,
         .type = "application/json"},
        {.target = "/nothing", .status = 404, .type = "application/json"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = Get(s.Port(), c.target);
        EXPECT_EQ(answer.status, c.status) << c.target << answer.body;
        // rfind with position 0 can match only at the start, so it gives 0 for a prefix and npos
        // otherwise. A Content-Type with parameters after the listed type, such as a charset,
        // still passes.
        EXPECT_EQ(answer.Header("Content-Type").rfind(c.type, 0), 0u)
            << c.target << ": " << answer.Header("Content-Type");
        // Same origin only: no page elsewhere may read these answers.
        EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "") << c.target;
    }
    const HttpAnswer sensors = Get(s.Port(), "/api/sensors");
    // The search texts have no space after the colon, so they also pin the compact form of the
    // JSON.
    EXPECT_NE(sensors.body.find("\"sensor\":\"boiler\""), std::string::npos) << sensors.body;
    EXPECT_NE(sensors.body.find("\"value\":21.5"), std::string::npos) << sensors.body;
    EXPECT_NE(Get(s.Port(), "/").Header("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
}

// Starts the server without a history file, then writes one through a separate HistoryStore and
// queries it over HTTP. The server isn't restarted in between, so it must find a file that appears
// after its start.
TEST(WebServer, ReadingsComeFromTheHistoryFile) {
    Server s;
    ASSERT_TRUE(s.started);
    EXPECT_EQ(Get(s.Port(), "/api/readings?sensor=boiler").status, 503); // no file yet
    std::string error;
    auto store = HistoryStore::Open(s.folder.File("history.sqlite"), 90, &error);
    ASSERT_NE(store, nullptr) << error;
    // Four passes write boiler values 20 to 23 and flue values 70 to 73 at 0, 1000, 2000 and 3000
    // ms. Each pass is ended 500 ms after its readings, and the queries below count on these exact
    // times.
    for (int pass = 0; pass < 4; ++pass) {
        Feed(*store).Accept(Temperature("boiler", 20 + pass, 1000 * pass));
        Feed(*store).Accept(Temperature("flue", 70 + pass, 1000 * pass));
        Feed(*store).PassEnded(1000 * pass + 500);
    }
    const HttpAnswer some = Get(s.Port(), "/api/readings?sensor=boiler&from=1970-01-01T00:00:01Z"
                                          "&to=1970-01-01T00:00:03Z");
    ASSERT_EQ(some.status, 200) << some.body;
    EXPECT_EQ(some.body.find("\"sensor\":\"flue\""), std::string::npos);
    // The comma after the number ends the match: without it, 1000 would also be found inside
    // 10000.
    EXPECT_NE(some.body.find("\"time_ms\":1000,"), std::string::npos) << some.body;
    EXPECT_NE(some.body.find("\"time_ms\":2000,"), std::string::npos) << some.body;
    EXPECT_EQ(some.body.find("\"time_ms\":3000,"), std::string::npos) << some.body; // exclusive
    // The history tool's other forms: an offset, and a time relative to the server's now (5 s).
    const HttpAnswer forms =
        Get(s.Port(), "/api/readings?sensor=boiler&from=1970-01-01T01:00:01%2B01:00"
                      "&to=-2s");
    // Both forms give the same window as before. 01:00:01 at offset +01:00 is 00:00:01 UTC, so
    // 1000 ms; -2s from the server's fixed now of 5000 ms is 3000 ms, which is exclusive. The plus
    // sign is sent as %2B because a bare one in a query can be read as a space.
    ASSERT_EQ(forms.status, 200) << forms.body;
    EXPECT_EQ(forms.body.find("\"time_ms\":0,"), std::string::npos) << forms.body;
    EXPECT_NE(forms.body.find("\"time_ms\":2000,"), std::string::npos) << forms.body;
    EXPECT_EQ(forms.body.find("\"time_ms\":3000,"), std::string::npos) << forms.body;
    // Unlike 'from', 'sensor' may be repeated, and each one adds its readings to the answer.
    const HttpAnswer both = Get(s.Port(), "/api/readings?sensor=boiler&sensor=flue");
    EXPECT_NE(both.body.find("\"sensor\":\"flue\""), std::string::npos);
    EXPECT_EQ(Get(s.Port(), "/api/readings?sensor=cellar").status, 404);
    // A key is matched as a value, never as SQL.
    EXPECT_EQ(Get(s.Port(), "/api/readings?sensor=boiler%27%20OR%20%271%27=%271").status, 404);
}

// Sends requests that each break one rule and checks the status for each, then stops the server
// and counts its log lines. The log count covers the whole run, so any further line the server
// logged would fail the test too.
TEST(WebServer, RequestsOutsideTheBoundsAreRefusedAndLoggedOnceAMinute) {
    Server s;
    ASSERT_TRUE(s.started);
    std::string manyHeaders = "GET /healthz HTTP/1.0\r\n";
    // The loop runs from 0 up to and including the bound, which makes one header more than
    // allowed. The blank line that ends the request is added in the table.
    for (unsigned i = 0; i <= kHeaderCountBound; ++i) {
        manyHeaders += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    }
    struct Case {
        const char* what = "";
        std::string request;
        int status = 0;
    };
    // Size limits answer differently by place: 431 for headers, whether too many or too long, 414
    // for the target and 413 for a body, even one of five bytes on a GET.
    const Case cases[] = {
        {"a POST", "POST /metrics HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
        {"a DELETE", "DELETE /api/sensors HTTP/1.0\r\n\r\n", 405},
        {"a body", "GET /metrics HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello", 413},
        {"too many headers", manyHeaders + "\r\n", 431},
        {"a huge header",
         "GET /metrics HTTP/1.0\r\nX-Big: " + std::string(kRequestBytesBound, 'a') + "\r\n\r\n",
         431},
        {"a huge target", "GET /" + std::string(kRequestBytesBound, 'a') + " HTTP/1.0\r\n\r\n",
         414},
        {"a header line without a colon", "GET /metrics HTTP/1.0\r\nNo colon\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = SendRaw("127.0.0.1", s.Port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.headers;
    }
    // HEAD is the one method here besides GET that is let through: it gets the status of a GET,
    // but no body.
    const HttpAnswer head = SendRaw("127.0.0.1", s.Port(), "HEAD /metrics HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // Stop comes before the log is looked at, because the server's threads append to it without a
    // lock.
    s.server->Stop();
    EXPECT_EQ(s.logged.size(), 1u)
        << s.logged.size() << " lines, the first: " << (s.logged.empty() ? "" : s.logged[0]);
}

TEST(WebServer, AnotherAddressServesOnlyTheBearerToken) {
    Server s("127.0.0.2", "k7-token-for-tests");
    ASSERT_TRUE(s.started);
    struct Case {
        std::vector<std::string> headers;
        int status = 0;
    };
    const Case cases[] = {
        {.headers = {}, .status = 401},
        {.headers = {"Authorization: Bearer wrong"}, .status = 401},
        {.headers = {"Authorization: Bearer k7-token-for-tests"}, .status = 200},
    };
    for (const char* target : {"/metrics", "/", "/api/sensors"}) {
        for (const Case& c : cases) {
            const HttpAnswer answer = Get(s.Port(), target, c.headers, "127.0.0.2");
            EXPECT_EQ(answer.status, c.status)
                << target << " " << (c.headers.empty() ? "" : c.headers[0]);
            if (c.status == 401) {
                // A 401 has to name the scheme the client should use, and its body must hold none
                // of the metric names, which would show that data was written before the check.
                EXPECT_EQ(answer.Header("WWW-Authenticate").rfind("Bearer", 0), 0u);
                EXPECT_EQ(answer.body.find("tressel_"), std::string::npos);
            }
        }
    }
    // The event stream stands behind the same token: no event may arrive within two seconds.
    EventReader refused(s.Port(), {}, "127.0.0.2");
    std::string name, data;
    EXPECT_FALSE(refused.Next(&name, &data, 2000));
    // The version text, such as HTTP/1.1, takes the first 8 characters of the status line, so the
    // 5 from there on are the status with a space on either side.
    EXPECT_EQ(refused.Headers().substr(8, 5), " 401 ") << refused.Headers();
}

TEST(WebServer, EventStreamCarriesReadingsAlarmsAndPassEnds) {
    Server s;
    ASSERT_TRUE(s.started);
    EventReader events(s.Port());
    ASSERT_TRUE(events.Connected());
    // Connected once the stream's first bytes are in: then it gets what follows.
    std::string name, data;
    // Waits at most 2 s (100 times 20 ms). Feeding before the client is counted could lose the
    // first events, and the order checked below would not hold.
    for (int i = 0; i < 100 && s.server->Events().ClientCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(s.server->Events().ClientCount(), 1u);
    Feed(s.server->Sink()).Accept(Temperature("boiler", 21.5, 1000));
    Feed(s.server->Sink())
        .AlarmInPass({.timeMs = 1000,
                      .sensorKey = "boiler",
                      .condition = AlarmCondition::High,
                      .raised = true,
                      .limit = 20,
                      .value = 21.5});
    Feed(s.server->Sink()).PassEnded(1500);
    // The events must come in the order they were fed, with nothing between them, since each Next
    // is compared with one entry.
    const std::pair<const char*, const char*> expected[] = {
        {"reading", "\"sensor\":\"boiler\""},
        {"alarm", "\"condition\":\"high\",\"event\":\"raised\""},
        {"pass", "\"passes\":1"},
    };
    for (const auto& [wantName, wantData] : expected) {
        ASSERT_TRUE(events.Next(&name, &data)) << "waiting for " << wantName;
        EXPECT_EQ(name, wantName);
        EXPECT_NE(data.find(wantData), std::string::npos) << data;
    }
    EXPECT_EQ(events.Headers().substr(8, 5), " 200 ") << events.Headers();
    EXPECT_NE(events.Headers().find("text/event-stream"), std::string::npos);
}

// Two clients listen and one never reads. The small bound of 64 KiB makes its backlog overflow
// soon, and the idle time of 2 s lets its connection close within the test.
TEST(WebServer, AClientThatStopsReadingIsDroppedAndTheOthersGoOn) {
    Server s("127.0.0.1", "", 64 * 1024, 16, 2);
    ASSERT_TRUE(s.started);
    EventReader stuck(s.Port(), {}, "127.0.0.1", 4096); // connects, then never reads
    EventReader reading(s.Port());
    for (int i = 0; i < 100 && s.server->Events().ClientCount() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(s.server->Events().ClientCount(), 2u);
    std::string name, data;
    // Batches the reading client takes in whole before the next, until the stuck one's socket
    // buffers and its bound are full. Bounded: far more than both hold together.
    int sent = 0, received = 0;
    // Ends at the first drop, or after 40000 readings (800 batches of 50) if none comes, so a
    // server that never drops fails the count below instead of looping for ever.
    while (sent < 40000 && s.server->Events().DroppedCount() == 0) {
        for (int i = 0; i < 50; ++i, ++sent) {
            Feed(s.server->Sink()).Accept(Temperature("boiler", sent, sent));
        }
        Feed(s.server->Sink()).PassEnded(sent); // each batch a pass: its end comes after it
        // Pass events are taken off the stream but not counted; just the readings must catch up
        // with those sent.
        while (received < sent && reading.Next(&name, &data, 5000)) {
            received += name == "reading" ? 1 : 0;
        }
        // Without this check the reading client could build up a backlog of its own, and the drop
        // counted might be its drop and not the stuck one's.
        ASSERT_EQ(received, sent) << "the reading client got behind";
    }
    EXPECT_EQ(s.server->Events().DroppedCount(), 1u);
    // Its connection goes once it sat idle for the idle time.
    for (int i = 0; i < 500 && s.server->Events().ClientCount() > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Being dropped and being disconnected are two steps: the drop is counted first, the
    // connection goes later. The wait allows 10 s for an idle time of 2 s.
    EXPECT_EQ(s.server->Events().ClientCount(), 1u);
    Feed(s.server->Sink()).PassEnded(99999);
    ASSERT_TRUE(reading.Next(&name, &data));
    EXPECT_EQ(name, "pass");
}

// Two open event streams use up a bound of two connections, so a third is refused until one of
// them ends.
TEST(WebServer, ConnectionsPastTheBoundAreTurnedAway) {
    Server s("127.0.0.1", "", 1 << 20, 2);
    ASSERT_TRUE(s.started);
    auto first = std::make_unique<EventReader>(s.Port());
    EventReader second(s.Port());
    for (int i = 0; i < 100 && s.server->Events().ClientCount() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(s.server->Events().ClientCount(), 2u);
    EXPECT_EQ(Get(s.Port(), "/healthz").status, 0); // closed without an answer
    // The first client is held by a unique_ptr so that it can hang up here, in mid-test, while the
    // second stays connected.
    first.reset();
    int status = 0;
    for (int i = 0; i < 250 && status == 0; ++i) { // until the server saw it go
        status = Get(s.Port(), "/healthz").status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A 503 is the success here: no pass was ever fed, so that is what /healthz says once a
    // connection is let in. A status of 0 would mean it was still turned away.
    EXPECT_EQ(status, 503);
}

} // namespace
