// The server library's log messages that only say a client went away (it closed its connection,
// or the connection broke, mid-request or mid-answer): no fault of the server's, so not logged.
#pragma once

#include <string_view>

bool SaysClientWentAway(std::string_view message);
