#include "publish/mqtt_failure_text.h"

#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

// The certificate check's verdict in words a user acts on, with OpenSSL's own words after it.
std::string VerdictText(long verdict) {
    const std::string openssl = X509_verify_cert_error_string(verdict);
    switch (verdict) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_CERT_UNTRUSTED:
        return "unknown certificate authority (" + openssl + ")";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the broker's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the broker's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "host name mismatch (" + openssl + ")";
    default:
        return openssl;
    }
}

} // namespace

std::string RefusalText(int result) {
    switch (result) {
    case 1:
        return "the broker refused the connection: protocol version not accepted";
    case 2:
        return "the broker refused the connection: client id not accepted";
    case 3:
        return "the broker refused the connection: broker unavailable";
    case 4:
        return "the broker refused the connection: bad user name or password";
    case 5:
        return "the broker refused the connection: not authorised";
    default:
        return "the broker refused the connection (code " + std::to_string(result) + ")";
    }
}

std::string ClientErrorText(int result) {
    if (result == MOSQ_ERR_KEEPALIVE) {
        // The library has no words of its own for it.
        return "no answer from the broker within the keep-alive time";
    }
    if (result == MOSQ_ERR_ERRNO) {
        return std::strerror(errno);
    }
    return mosquitto_strerror(result);
}

// The certificate check's verdict, a certificate not made out for `host` (the library checks
// the name itself and leaves only an unspecified verdict), or else the first error OpenSSL queued.
std::string TlsFailureText(mosquitto* client, const std::string& host) {
    std::string text;
    auto* ssl = client != nullptr ? static_cast<SSL*>(mosquitto_ssl_get(client)) : nullptr;
    if (ssl != nullptr) {
        const long verdict = SSL_get_verify_result(ssl);
        // The chain as the broker sent it: the verified peer certificate is only kept on success.
        STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
        X509* peer = chain != nullptr && sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0)
                                                                : SSL_get0_peer_certificate(ssl);
        const bool hostMatches = peer == nullptr ||
                                 X509_check_host(peer, host.data(), host.size(), 0, nullptr) == 1 ||
                                 X509_check_ip_asc(peer, host.c_str(), 0) == 1;
        if (verdict == X509_V_ERR_UNSPECIFIED && !hostMatches) {
            text = "certificate verify failed: host name mismatch (the certificate is not for " +
                   host + ")";
        } else if (verdict != X509_V_OK) {
            text = "certificate verify failed: " + VerdictText(verdict);
        }
    }
    const unsigned long queued = ERR_get_error();
    if (text.empty() && queued != 0) {
        const char* reason = ERR_reason_error_string(queued);
        text = reason != nullptr ? reason : "error " + std::to_string(queued);
    }
    ERR_clear_error();
    return "TLS failed: " + (text.empty() ? std::string("the handshake did not complete") : text);
}
