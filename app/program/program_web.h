// The web view, when one is configured (the [http] table of the configuration file or --http
// ADDRESS:PORT): the server joins the program's readings as one more sink, reads the history on
// a connection of its own, and its address is said on stderr.
#pragma once

#include "app/program/command_line.h"
#include "web/web_server.h"

#include <memory>
#include <string>

class ProgramPublisher;
class ProgramReadings;

class ProgramWeb {
  public:
    // Reads the settings and starts serving; false with a one-line error (a bad setting, no
    // token for an address other than 127.0.0.1 or ::1, the address in use). Off (no address
    // configured) is success with nothing started.
    bool Start(const CommandLine& line, ProgramReadings* readings,
               const ProgramPublisher* publisher, std::string* error);
    // Only reads the settings, with Start's errors for a bad one: so that a program which starts
    // serving later can still refuse bad settings before it shows anything.
    static bool CheckSettings(const CommandLine& line, std::string* error);
    void Stop();
    ~ProgramWeb() { Stop(); }

  private:
    std::unique_ptr<WebServer> server_;
};
