/*
 * Checks the raw request target and counts its query parameters in a single scan, without decoding
 * or copying anything.
 */
#include "web/request_target.h"

std::size_t QueryParameterCount(std::string_view target) {
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return 0;
    }
    std::size_t count = 0;
    bool inParameter = false;
    // A fragment ends the query, and a parameter is counted at its first character, so
    // "/x?a=1&&b#c&d" gives 2.
    for (std::size_t i = question + 1; i < target.size() && target[i] != '#'; ++i) {
        if (target[i] == '&') {
            inParameter = false;
        } else if (!inParameter) {
            inParameter = true;
            ++count;
        }
    }
    return count;
}

TargetCheck CheckRequestTarget(std::string_view target, std::size_t byteBound) {
    // The length comes first, so the searches below run only over a target within the bound.
    if (target.size() > byteBound) {
        return {414, "the request target is longer than " + std::to_string(byteBound) + " bytes"};
    }
    if (target.find("%00") != std::string_view::npos ||
        target.find('\0') != std::string_view::npos) {
        return {400, "the request target holds a NUL byte (%00)"};
    }
    if (QueryParameterCount(target) > kQueryParameterBound) {
        return {414, "more than " + std::to_string(kQueryParameterBound) + " query parameters"};
    }
    return {};
}
