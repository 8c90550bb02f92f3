// Commented hex: the form the scenarios keep their local tag files in, so a tag can be read and
// explained beside its bytes. Pairs of hex digits, blanks and line breaks between them as wished;
// '#' starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of `text`; false with "line L: problem" in `error` on anything else in it.
bool ParseCommentedHex(const std::string& text, std::vector<std::uint8_t>* bytes,
                       std::string* error);
