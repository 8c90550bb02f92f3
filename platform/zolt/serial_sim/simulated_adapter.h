// A serial adapter with the simulated network behind it, for trying --serial with no hardware
// and for the tests: a pseudo-terminal whose other end answers each character as a real line
// would. It reads the speed the program set on the line, so a reset sent at 115200 baud or a
// slot at 9600 fails as on a wire, and it plays the network's devices bit by bit (the search)
// and byte by byte (everything after the ROM command).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zolt {

struct AdapterOptions {
    // The strong pull-up is there after every byte (a circuit whose transistor the master
    // switches as needed); false: the resistor only, so bus-powered devices cannot convert.
    bool strongPullup = true;
    // False: the receive line is not joined to transmit, nothing comes back.
    bool echo = true;
    // Probability that a character coming back is garbled.
    double noise = 0.0;
    std::uint64_t seed = 1;
    // How long each answer takes to come back, as a USB-serial converter holds it (µs).
    int latencyMicros = 0;
};

class SimulatedAdapter {
  public:
    explicit SimulatedAdapter(AdapterOptions options = {});
    SimulatedAdapter(const SimulatedAdapter&) = delete;
    SimulatedAdapter& operator=(const SimulatedAdapter&) = delete;
    ~SimulatedAdapter();

    // Opens the pseudo-terminal and answers on it from a thread of its own. With a `link`, the
    // device is also reached at that path (a symbolic link), which stays the same across
    // Unplug and Plug. False with `error` when no pseudo-terminal could be had.
    bool Start(const std::string& link, std::string* error);
    // The path a program opens: the link, else the pseudo-terminal.
    std::string Path() const;

    // The adapter pulled out: the line goes away under whoever holds it, the path is gone.
    void Unplug();
    // Back in (a new pseudo-terminal behind the same link).
    bool Plug(std::string* error);

    // Runs `change` (the simulated network's control calls) while no character is answered.
    void WithNetwork(const std::function<void()>& change);
    void SetOptions(const AdapterOptions& options);

  private:
    struct Line;
    void Serve();
    void Stop();
    bool OpenPty(std::string* error);

    AdapterOptions options_;
    std::string link_;
    std::string ptyPath_;
    int master_ = -1;
    int slave_ = -1; // held so the line stays up between the program's sessions
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
};

} // namespace zolt
