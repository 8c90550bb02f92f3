// The bearer token check of requests to an address other than 127.0.0.1 or ::1.
#pragma once

#include <string>

// True when `authorization` (the request's Authorization header, null when it has none) is
// "Bearer TOKEN" (the scheme in any case) with TOKEN equal to `token`. The comparison takes the
// same time wherever the first difference is, so the answer's timing tells nothing about the token.
bool BearerTokenMatches(const char* authorization, const std::string& token);
