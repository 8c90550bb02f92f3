// Takes arbitrary bytes as the web view's token file: no crash; a token taken is the file's first
// line without its trailing blanks, not empty, at most 4096 bytes and free of control bytes (it
// goes into a header comparison); a refusal is one line naming the token file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/http_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string token;
    std::string error;
    if (!TokenFromFileText(bytes, "/etc/tressel/http-token", &token, &error)) {
        if (error.rfind("http: token_file: ", 0) != 0 || error.find('\n') != std::string::npos ||
            !token.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string firstLine = bytes.substr(0, bytes.find('\n'));
    if (token.empty() || token.size() > 4096 || firstLine.rfind(token, 0) != 0 ||
        token.back() == ' ' || token.back() == '\t') {
        std::abort();
    }
    for (const char c : token) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            std::abort();
        }
    }
    for (std::size_t i = token.size(); i < firstLine.size(); ++i) {
        if (firstLine[i] != ' ' && firstLine[i] != '\t' && firstLine[i] != '\r') {
            std::abort(); // something of the line was dropped that was no trailing blank
        }
    }
    return 0;
}
