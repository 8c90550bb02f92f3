// The web view, when one is configured (the [http] table of the configuration file or --http
// ADDRESS:PORT): the server joins the program's readings as one more sink, reads the history on
// a connection of its own, and its address is said on stderr.
#pragma once

#include "app/program/command_line.h"
#include "app/program/program_output.h"
#include "web/web_server.h"

#include <memory>
#include <optional>
#include <string>

class ProgramWeb : public ProgramOutput {
  public:
    // Reads the settings now and keeps them for Start: so that a program which starts serving
    // later still refuses bad settings before it shows anything, and reads them once.
    bool ReadSettings(const CommandLine& line, std::string* error) override;
    // Starts serving; false with a one-line error (no token for an address other than
    // 127.0.0.1 or ::1, the address in use). Off (no address configured) is success with
    // nothing started. /metrics shows the context's gauges; /readyz answers from its health
    // (503 without one).
    bool Start(const OutputContext& context, std::string* error) override;
    void Stop() override;
    ~ProgramWeb() override { Stop(); }

  private:
    std::optional<HttpSettings> settings_; // as ReadSettings read them
    std::unique_ptr<WebServer> server_;
};
