// The web view, when one is configured (the [http] table of the configuration file or --http
// ADDRESS:PORT): the server joins the program's readings as one more sink, reads the history on
// a connection of its own, and its address is said on stderr.
#pragma once

#include "app/program/command_line.h"
#include "web/web_server.h"

#include <memory>
#include <optional>
#include <string>

class ProgramPublisher;
class ProgramReadings;
class ScanHealth;

class ProgramWeb {
  public:
    // Reads the settings (unless ReadSettings did) and starts serving; false with a one-line
    // error (a bad setting, no token for an address other than 127.0.0.1 or ::1, the address in
    // use). Off (no address configured) is success with nothing started.
    bool Start(const CommandLine& line, ProgramReadings* readings,
               const ProgramPublisher* publisher, std::string* error);
    // Reads the settings now, with Start's errors for a bad one, and keeps them for Start: so
    // that a program which starts serving later still refuses bad settings before it shows
    // anything, and reads them once.
    bool ReadSettings(const CommandLine& line, std::string* error);
    // What /readyz answers from, not owned; set before Start. Without one /readyz answers 503.
    void SetScanHealth(const ScanHealth* health) { health_ = health; }
    void Stop();
    ~ProgramWeb() { Stop(); }

  private:
    std::optional<HttpSettings> settings_; // as ReadSettings read them
    std::unique_ptr<WebServer> server_;
    const ScanHealth* health_ = nullptr;
};
