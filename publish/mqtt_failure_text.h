// Why a connection to the broker failed, in words a user acts on: the broker's refusal, the
// client library's error, and which check of a TLS handshake failed (OpenSSL's verdict, which the
// client library does not pass on).
#pragma once

#include <string>

struct mosquitto;

// The broker's answer to CONNECT, `result` its return code.
std::string RefusalText(int result);

// A client library error; also a keep-alive timeout, for which the library has no words.
std::string ClientErrorText(int result);

// Which check of the TLS handshake of `client` with `host` failed, as far as OpenSSL tells:
// "TLS failed: ...". Clears OpenSSL's error queue of this thread.
std::string TlsFailureText(mosquitto* client, const std::string& host);
