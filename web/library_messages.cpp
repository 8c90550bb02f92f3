#include "web/library_messages.h"

namespace {

// Starts of the messages, as libmicrohttpd 0.9.75 words them.
constexpr std::string_view kClientGone[] = {
    "The connection was forcibly closed by remote peer",
    "Socket has been disconnected when reading request",
    "Connection socket is closed when reading request",
    "Connection was closed by remote side with incomplete request",
    "Failed to send data in request for",
    "Failed to send the response headers for the request for",
    "Failed to send the response body for the request for",
    "Failed to send the chunked response body for the request for",
    "Failed to send the footers for the request for",
    // An event stream or a long answer ended by the server because its client left; where it is
    // ended for another reason the server says so itself.
    "Closing connection (application reported error generating data)",
    "Closing connection (application error generating response)",
};

} // namespace

bool SaysClientWentAway(std::string_view message) {
    for (const std::string_view start : kClientGone) {
        if (message.substr(0, start.size()) == start) {
            return true;
        }
    }
    return false;
}
