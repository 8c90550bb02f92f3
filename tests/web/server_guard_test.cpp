// Clients that would shut the web view out for the others, against the server in this process:
// half-open and slow connections, event streams that come and go, one client holding many
// connections, requests the server's library cannot hold, bodies, and keep-alive.
#include "tests/support/pass_feed.h"
#include "tests/web/http_test_client.h"
#include "tests/web/server_in_process.h"

#include "web/request_target.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::string kToken = "k7-token-for-tests";

// A request left unfinished: its line and a header, never the empty line that ends them.
const std::string kHalfOpen = "GET /healthz HTTP/1.1\r\nHost: test\r\nX-Slow: ";

// No Connection header is sent, so under HTTP/1.1 the connection stays open unless the server
// closes it. The tests that send several requests on one connection depend on that.
std::string Request(const std::string& target, const std::vector<std::string>& headers = {}) {
    std::string text = "GET " + target + " HTTP/1.1\r\nHost: test\r\n";
    for (const std::string& header : headers) {
        text += header + "\r\n";
    }
    return text + "\r\n";
}

// Delivers one reading and ends its pass. The tests that expect 200 from /healthz call this first.
void Running(Server& s) {
    Feed(s.server->Sink()).Accept(Temperature("boiler", 21.5, 1000));
    Feed(s.server->Sink()).PassEnded(1500);
}

TEST(WebServerGuard, HalfOpenConnectionsLeaveHealthzAnswering) {
    struct Case {
        const char* what = "";
        std::string address;
        std::string token;
        std::vector<std::string> headers; // of the /healthz request
        int status = 0;
    };
    const Case cases[] = {
        {.what = "loopback", .address = "127.0.0.1", .token = "", .headers = {}, .status = 200},
        {.what = "token address, the token sent",
         .address = "127.0.0.2",
         .token = kToken,
         .headers = {"Authorization: Bearer " + kToken},
         .status = 200},
        {.what = "token address, no token",
         .address = "127.0.0.2",
         .token = kToken,
         .headers = {},
         .status = 401},
    };
    for (const Case& c : cases) {
        // The server is given room for 128 connections, and the loop below opens 500, nearly four
        // times as many.
        Server s(c.address, c.token, 1 << 20, 128);
        ASSERT_TRUE(s.started);
        Running(s);
        std::vector<std::unique_ptr<RawConnection>> stalled;
        for (int i = 0; i < 500; ++i) {
            auto connection = std::make_unique<RawConnection>(c.address, s.Port());
            // The result is ignored: the server may already have dropped this connection to make
            // room, which is no failure here.
            connection->Send(kHalfOpen, 1000);
            // Keeping the connections in the vector holds them open while /healthz is asked;
            // otherwise each would close at the end of its round.
            stalled.push_back(std::move(connection));
        }
        // Each one the server took is in its table before the next is accepted.
        const HttpAnswer health = SendRaw(
            c.address, s.Port(),
            "GET /healthz HTTP/1.0\r\n" + (c.headers.empty() ? "" : c.headers[0] + "\r\n") + "\r\n",
            1000);
        // A 401 counts as an answer too: the token check must still be reached and replied to
        // while the stalled connections are held.
        EXPECT_EQ(health.status, c.status) << c.what;
    }
}

TEST(WebServerGuard, ARequestNotInWithinTheDeadlineIsCut) {
    // The last argument is the deadline for a request to come in, one second here.
    Server s("127.0.0.1", "", 1 << 20, 16, 30, std::chrono::milliseconds(1000));
    ASSERT_TRUE(s.started);
    Running(s);
    // Three clients under one deadline: one sends nothing, one sends a byte at a time, and one has
    // had its answer and then stays idle.
    RawConnection silent("127.0.0.1", s.Port());
    RawConnection trickling("127.0.0.1", s.Port());
    RawConnection answered("127.0.0.1", s.Port());
    ASSERT_TRUE(answered.Send(Request("/healthz")));
    EXPECT_EQ(answered.ReadAnswer().status, 200);
    // A byte every 100 ms keeps the connection busy but its request never comes in.
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    // A failed send and a close seen within the 100 ms wait both count as cut. The text has 43
    // bytes, so sending all of it takes over 4 s, while the deadline should strike after about
    // ten.
    for (std::size_t i = 0; i < kHalfOpen.size() && !cut; ++i) {
        cut = !trickling.Send(kHalfOpen.substr(i, 1)) || trickling.ClosedByServer(100);
    }
    // More bytes only lengthen the value of the unfinished header, so the request still does not
    // end.
    for (int i = 0; i < 40 && !cut; ++i) {
        cut = !trickling.Send("a") || trickling.ClosedByServer(100);
    }
    EXPECT_TRUE(cut) << "a request trickled in for 4 s";
    // The deadline has to run from the start of the request. If each byte renewed it, the
    // trickling client would outlast this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(silent.ClosedByServer(2000));
    // An idle kept connection waits for its next request under the same deadline.
    EXPECT_TRUE(answered.ClosedByServer(2000));
}

TEST(WebServerGuard, EventStreamsFreeTheirPlaceAsTheirClientsLeave) {
    Server s("127.0.0.1", "", 1 << 20, 128);
    ASSERT_TRUE(s.started);
    int answered = 0;
    // The 600 streams run one after another against 128 places. Each connection closes at the end
    // of its round, so if places were not given back, later streams would be refused.
    for (int cycle = 0; cycle < 600; ++cycle) {
        RawConnection events("127.0.0.1", s.Port());
        events.Send(Request("/api/events"));
        answered += events.ReadAnswer(5000).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, 600);
    // The server may notice a closed client a little later, so the count gets up to about 2 s to
    // fall to zero.
    for (int i = 0; i < 100 && s.server->Events().ClientCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(s.server->Events().ClientCount(), 0u);
    // Stopped before the log is looked at, so that lines written while shutting down are included.
    s.server->Stop();
    // A client closing its connection is no error.
    EXPECT_TRUE(s.logged.empty()) << s.logged.size() << " lines, the first: " << s.logged[0];
}

TEST(WebServerGuard, OneClientAndTheEventStreamsLeaveRoomForOthers) {
    // 8 connections: one client or the event streams hold 6 at most.
    Server s("127.0.0.1", "", 1 << 20, 8);
    ASSERT_TRUE(s.started);
    Running(s);
    std::vector<std::unique_ptr<RawConnection>> streams;
    // These six use up two limits at once: what one client address may hold and what event streams
    // may hold together.
    for (int i = 0; i < 6; ++i) {
        streams.push_back(std::make_unique<RawConnection>("127.0.0.1", s.Port(), "127.0.0.3"));
        streams.back()->Send(Request("/api/events"));
        ASSERT_EQ(streams.back()->ReadAnswer().status, 200) << i;
    }
    RawConnection seventh("127.0.0.1", s.Port(), "127.0.0.3");
    seventh.Send(Request("/healthz"));
    // Status 0 means no HTTP answer came back; the connection is turned away without a status
    // line.
    EXPECT_EQ(seventh.ReadAnswer(2000).status, 0) << "the client's seventh connection";
    RawConnection other("127.0.0.1", s.Port(), "127.0.0.4");
    other.Send(Request("/healthz"));
    EXPECT_EQ(other.ReadAnswer().status, 200);
    // The same connection was just served a plain request, so the 503 comes from the limit on
    // streams and not from a lack of connections.
    other.Send(Request("/api/events"));
    const HttpAnswer refused = other.ReadAnswer();
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.Header("Retry-After"), "");
    streams.pop_back();
    int status = 0;
    // Each try opens a new connection and drops it at the end of the round, so refused attempts do
    // not pile up.
    for (int i = 0; i < 100 && status != 200; ++i) { // until the server saw it go
        RawConnection again("127.0.0.1", s.Port(), "127.0.0.4");
        again.Send(Request("/api/events"));
        status = again.ReadAnswer().status;
    }
    EXPECT_EQ(status, 200);
}

TEST(WebServerGuard, RequestsTheLibraryCouldNotHoldGetAnAnswer) {
    Server s;
    ASSERT_TRUE(s.started);
    Running(s);
    // Joins numbered values under one name: query("p", 3) gives /api/readings?p=K0&p=K1&p=K2.
    auto query = [](const std::string& name, int count) {
        std::string target = "/api/readings?";
        for (int i = 0; i < count; ++i) {
            target += (i == 0 ? "" : "&") + name + "=K" + std::to_string(i);
        }
        return target;
    };
    struct Case {
        const char* what = "";
        std::string request;
        int status = 0;
        bool closes = false; // Connection: close
    };
    // Too many parameters are refused with 414 whatever their name, while exactly the bound passes
    // on to the history lookup and its 503. Two different lengths leave it unclear where the
    // request ends, so that connection must close; the same length twice is unambiguous and is
    // served.
    const Case cases[] = {
        {"300 parameters", Request(query("p", 300)), 414},
        {"200 sensors", Request(query("sensor", 200)), 414},
        // At the bound the query is read: no history file yet.
        {"128 sensors", Request(query("sensor", static_cast<int>(kQueryParameterBound))), 503},
        {"a NUL in the path", Request("/dygraphs/dygraph.min.js%00.txt"), 400},
        {"a NUL in a value", Request("/api/readings?sensor=boiler%00x"), 400},
        {"conflicting lengths",
         "GET /healthz HTTP/1.1\r\nHost: test\r\nContent-Length: 0\r\nContent-Length: "
         "5\r\n\r\nhello",
         400, true},
        {"the same length twice",
         "GET /healthz HTTP/1.1\r\nHost: test\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n",
         200},
    };
    for (const Case& c : cases) {
        // A fresh connection for each case, since one of them ends with the server closing it.
        RawConnection connection("127.0.0.1", s.Port());
        ASSERT_TRUE(connection.Send(c.request)) << c.what;
        const HttpAnswer answer = connection.ReadAnswer();
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.headers << answer.body;
        // Compares two truths, so an unexpected close on the other cases fails as well as a
        // missing one.
        EXPECT_EQ(answer.Header("Connection") == "close", c.closes) << c.what;
        if (c.closes) {
            EXPECT_TRUE(connection.ClosedByServer(2000)) << c.what;
        }
    }
}

TEST(WebServerGuard, ABodyIsTakenRefusedAndTheConnectionClosed) {
    // No reading is fed here: the answer looked for is 413, which does not depend on the scan's
    // state.
    Server s;
    ASSERT_TRUE(s.started);
    struct Case {
        const char* what = "";
        std::size_t bytes = 0;
        bool whole = false; // the server takes it all and answers 413
    };
    const Case cases[] = {
        {.what = "10 MiB", .bytes = 10 * 1024 * 1024, .whole = true},
        // Past the bound the connection closes at once: the client's send fails, never hangs.
        {.what = "past the bound", .bytes = kDiscardedBodyBound + 4 * 1024 * 1024, .whole = false},
    };
    for (const Case& c : cases) {
        const std::string body(c.bytes, 'x');
        RawConnection connection("127.0.0.1", s.Port());
        // The headers go out whole before the body, so the server knows the announced length
        // before the first body byte arrives.
        ASSERT_TRUE(connection.Send("GET /healthz HTTP/1.1\r\nHost: test\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n"));
        const bool sent = connection.Send(body, 5000);
        // Only the body within the bound is owed an answer. For the larger one just the close is
        // checked, because a connection cut with data still arriving may lose any reply.
        if (c.whole) {
            EXPECT_TRUE(sent) << c.what << ": the server stopped taking the body";
            const HttpAnswer answer = connection.ReadAnswer();
            EXPECT_EQ(answer.status, 413) << c.what;
            EXPECT_EQ(answer.Header("Connection"), "close") << c.what;
        }
        EXPECT_TRUE(connection.ClosedByServer(2000)) << c.what;
    }
}

TEST(WebServerGuard, PlainRequestsKeepTheirConnection) {
    Server s;
    ASSERT_TRUE(s.started);
    Running(s);
    // One connection serves all the cases, so a close after any of them, the 404 included, makes a
    // later request fail.
    RawConnection connection("127.0.0.1", s.Port());
    struct Case {
        const char* target = "";
        int status = 0;
    };
    const Case cases[] = {
        {"/healthz", 200}, {"/nothing", 404}, {"/metrics", 200}, {"/api/sensors", 200}};
    for (const Case& c : cases) {
        ASSERT_TRUE(connection.Send(Request(c.target))) << c.target;
        const HttpAnswer answer = connection.ReadAnswer();
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_NE(answer.Header("Connection"), "close") << c.target;
    }
    // Still open 200 ms after the last answer, so the server did not close it without announcing
    // that in a header.
    EXPECT_FALSE(connection.ClosedByServer(200));
}

} // namespace
