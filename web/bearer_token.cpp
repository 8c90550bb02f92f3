#include "web/bearer_token.h"

#include <strings.h>

#include <cstring>

bool BearerTokenMatches(const char* authorization, const std::string& token) {
    // The scheme's name is matched whatever its case (RFC 7235), then one or more spaces.
    static const char kScheme[] = "Bearer";
    constexpr std::size_t kSchemeLength = sizeof kScheme - 1;
    if (authorization == nullptr || token.empty() ||
        strncasecmp(authorization, kScheme, kSchemeLength) != 0 ||
        authorization[kSchemeLength] != ' ') {
        return false;
    }
    const char* presented = authorization + kSchemeLength;
    while (*presented == ' ') {
        ++presented;
    }
    const std::size_t presentedLength = std::strlen(presented);
    // Every byte of the token is looked at whatever the presented text is; a length difference
    // counts as a difference too.
    unsigned difference = presentedLength == token.size() ? 0u : 1u;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char got = i < presentedLength ? presented[i] : '\0';
        difference |= static_cast<unsigned char>(got ^ token[i]);
    }
    return difference == 0;
}
