/*
 * Posts bodies to one URL through a libcurl easy handle that is set up once and reused, so the
 * connection can stay open between posts. The constructor puts everything that stays the same on
 * the handle, and each Post adds its body, runs the transfer and turns the outcome into a
 * PostResult. KeepAnswer fills the handle's answer buffer during the transfer, so one object must
 * not run two posts at once.
 */
#include "push/http_post.h"

#include <curl/curl.h>

#include <mutex>

namespace {

constexpr std::size_t kAnswerKept = 200;

// libcurl may call this several times per answer, and takes a returned count other than the one
// offered as a failed write. So the full count goes back even when little is kept: with 150 bytes
// held and 100 arriving, 50 are appended and 100 returned.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* user) {
    auto* answer = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (answer->size() < kAnswerKept) {
        answer->append(data, std::min(bytes, kAnswerKept - answer->size()));
    }
    return bytes;
}

// Objects may be made on different threads, and curl_global_init is not thread-safe in every
// libcurl.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What a user can act on when TLS fails: libcurl's own words name no setting.
std::string TlsProblem(CURLcode code) {
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
        return "TLS: the receiver's certificate is not trusted (its authority is neither "
               "ca_file nor in the system's store) or does not name the URL's host";
    case CURLE_SSL_CACERT_BADFILE:
        return "TLS: ca_file cannot be read as CA certificates";
    case CURLE_SSL_CONNECT_ERROR:
        return "TLS: the handshake with the receiver failed";
    default:
        return "";
    }
}

} // namespace

// libcurl keeps pointers to the header list and to answer, not copies, so both must stay in place
// as long as the easy handle is used.
struct HttpPost::Handle {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    std::string answer;
};

HttpPost::HttpPost(const PushSettings& settings, const char* authScheme,
                   std::vector<std::string> headers)
    : handle_(std::make_unique<Handle>()) {
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    handle_->curl = curl;
    if (curl == nullptr) {
        return;
    }
    if (!settings.token.empty()) {
        headers.push_back(std::string("Authorization: ") + authScheme + " " + settings.token);
    }
    headers.push_back("Expect:"); // no 100-continue round trip before each body
    for (const std::string& header : headers) {
        handle_->headers = curl_slist_append(handle_->headers, header.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle_->headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &handle_->answer);
    if (!settings.username.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings.username.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
    }
    if (!settings.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    }
}

HttpPost::~HttpPost() {
    if (handle_->curl != nullptr) {
        curl_easy_cleanup(handle_->curl);
    }
    curl_slist_free_all(handle_->headers);
}

PostResult HttpPost::Post(const std::string& body) {
    PostResult result;
    if (handle_->curl == nullptr) {
        result.problem = "cannot make an HTTP client";
        return result;
    }
    handle_->answer.clear();
    curl_easy_setopt(handle_->curl, CURLOPT_POSTFIELDS, body.data());
    // The size is given because a compressed body can hold zero bytes, at which libcurl would
    // otherwise end it. The body is not copied, so it must live until curl_easy_perform returns.
    curl_easy_setopt(handle_->curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    const CURLcode code = curl_easy_perform(handle_->curl);
    if (code != CURLE_OK) {
        // Our words for a TLS refusal, else libcurl's for the code: no URL, header or
        // password in either.
        result.problem = TlsProblem(code);
        if (result.problem.empty()) {
            result.problem = curl_easy_strerror(code);
        }
        return result;
    }
    // A 4xx or 5xx also arrives here, since libcurl counts a complete answer as success; the
    // caller judges the status.
    curl_easy_getinfo(handle_->curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.answer = handle_->answer;
    for (char& c : result.answer) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return result;
}
