// The web server in this process on a free loopback port, its history file in a scratch folder
// (not written until a test writes it) and its log lines kept; and a reading to give it.
#pragma once

#include "tests/support/scratch_folder.h"
#include "web/web_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline Reading Temperature(const std::string& key, double value, std::int64_t timeMs) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.clusterId = "2A";
    reading.sensorKey = key;
    reading.description = key + " room";
    reading.rom = "5A0000000012AB28";
    reading.values = {{"temperature", value, "°C"}};
    return reading;
}

struct Server {
    explicit Server(const std::string& address = "127.0.0.1", const std::string& token = "",
                    std::size_t clientBound = 1 << 20, int maxConnections = 16,
                    int idleSeconds = 30,
                    std::chrono::milliseconds requestDeadline = std::chrono::seconds(10)) {
        WebServerSetup setup;
        setup.settings.enabled = true;
        setup.settings.address = address;
        setup.settings.token = token;
        setup.settings.maxConnections = maxConnections;
        setup.settings.idleSeconds = idleSeconds;
        setup.historyPath = folder.File("history.sqlite");
        setup.version = "1.00";
        setup.now = [] { return std::int64_t{5000}; };
        setup.eventClientBoundBytes = clientBound;
        setup.requestDeadline = requestDeadline;
        setup.logWriter = [this](const std::string& line) { logged.push_back(line); };
        server = std::make_unique<WebServer>(setup);
        std::string error;
        started = server->Start(&error);
        EXPECT_TRUE(started) << error;
    }
    int Port() const { return server->Port(); }

    ScratchFolder folder;
    std::vector<std::string> logged; // written by the server's threads, read after Stop
    std::unique_ptr<WebServer> server;
    bool started = false;
};
