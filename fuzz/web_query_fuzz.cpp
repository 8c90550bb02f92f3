// Takes arbitrary bytes as a request target of the web view: no crash; a target let through holds
// no NUL, no more parameters than the bound, and the count agrees with the parameters split out
// here as the server's library splits them; /api/readings's query then gives keys and a step in
// range, or a one-line refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/readings_query.h"
#include "web/request_target.h"
#include "web/web_server.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string Decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string target(reinterpret_cast<const char*>(data), size);
    const TargetCheck check = CheckRequestTarget(target, kRequestBytesBound);
    if (check.status != 0) {
        if (check.why.empty() || check.why.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    QueryParameters parameters;
    const std::size_t question = target.find('?');
    if (question != std::string::npos) {
        std::string query = target.substr(question + 1);
        query = query.substr(0, query.find('#'));
        std::size_t start = 0;
        while (start <= query.size()) {
            std::size_t end = query.find('&', start);
            if (end == std::string::npos) {
                end = query.size();
            }
            const std::string part = query.substr(start, end - start);
            if (!part.empty()) {
                const std::size_t equals = part.find('=');
                parameters.emplace_back(
                    Decoded(part.substr(0, equals)),
                    equals == std::string::npos ? std::string() : Decoded(part.substr(equals + 1)));
            }
            start = end + 1;
        }
    }
    if (parameters.size() != QueryParameterCount(target) ||
        parameters.size() > kQueryParameterBound) {
        std::abort();
    }
    for (const auto& [key, value] : parameters) {
        if (key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
            std::abort(); // a NUL got past the check
        }
    }
    ReadingsQuery query;
    std::string error;
    if (ParseReadingsQuery(parameters, 1709280000000, &query, &error)) {
        const ReadingFilter& filter = query.filter;
        if (filter.keys.empty() || query.stepMs < 0 || query.stepMs > kLongestStepSeconds * 1000 ||
            (filter.fromMs && filter.toMs && *filter.fromMs > *filter.toMs)) {
            std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
