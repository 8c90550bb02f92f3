// One HTTP connection to a receiver (libcurl, kept alive between posts): posts a body with its
// headers and says how it went. Never on the scan's thread. Its texts never hold the password or
// the token.
#pragma once

#include "push/push_settings.h"

#include <memory>
#include <string>
#include <vector>

struct PostResult {
    long status = 0;     // the HTTP status; 0 when no answer came
    std::string problem; // no answer: the network's or TLS's reason, one line
    std::string answer;  // the start of the receiver's answer (its reason for a 4xx or 5xx)
};

class HttpPost {
  public:
    // `authScheme` is the word before a token ("Bearer", or "Token" for InfluxDB 2.x).
    HttpPost(const PushSettings& settings, const char* authScheme,
             std::vector<std::string> headers);
    ~HttpPost();
    HttpPost(const HttpPost&) = delete;
    HttpPost& operator=(const HttpPost&) = delete;

    PostResult Post(const std::string& body);

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};
