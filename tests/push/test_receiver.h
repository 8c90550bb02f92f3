// A real time-series store for the pushers' tests: Prometheus (its remote-write receiver on, an
// out-of-order window), VictoriaMetrics or InfluxDB 1.x, started on a free loopback port with
// its data in a scratch folder, stopped and started again on the same port and data, and asked
// back through its own HTTP API for the samples it holds.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

enum class ReceiverKind { Prometheus, VictoriaMetrics, InfluxDb };

// One sample as a receiver holds it: its sensor, its channel ("" when none), its time and value.
struct HeldSample {
    std::string sensor;
    std::string channel;
    long long timeMs = 0;
    double value = 0;
    // By sensor, channel and time: the value is compared apart (the export writes a kind's
    // places, the receivers hold the value whole).
    bool operator<(const HeldSample& other) const;
};

// "sensor/channel@time=value", for messages.
std::string SampleText(const HeldSample& sample);

// GET http://127.0.0.1:port/target (target already URL-encoded); the body, empty on failure.
std::string HttpGetBody(int port, const std::string& target);
// GET `url`, trusting `caFile` too when not empty; the body, empty on failure.
std::string HttpGetBody(const std::string& url, const std::string& caFile);
std::string UrlEncoded(const std::string& text);

class TestReceiver {
  public:
    explicit TestReceiver(ReceiverKind kind);
    ~TestReceiver();
    // The server's program exists (its Debian package is installed).
    bool Installed() const;
    // Before Start: VictoriaMetrics serves HTTPS with the certificate `cert` and its `key`, and
    // is asked back trusting `caFile`.
    void UseTls(const std::string& cert, const std::string& key, const std::string& caFile);
    // Starts it and waits until it answers; false when it does not come up.
    bool Start();
    void Stop();
    int Port() const { return port_; }
    // What the monitor's table says: "[remote_write]" or "[influx]" and its url.
    std::string Table(const std::string& protocol) const;
    // Every sample of the tressel series (or points of the tressel measurements) it holds.
    std::vector<HeldSample> Samples() const;

  private:
    std::string Base() const; // "http://127.0.0.1:PORT", or https
    std::string Body(const std::string& target) const {
        return HttpGetBody(Base() + target, caFile_);
    }

    ReceiverKind kind_;
    ScratchFolder folder_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
    std::string cert_, key_, caFile_; // TLS when cert_ is set
};
