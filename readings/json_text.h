// Writing JSON by hand for the few flat payloads we publish: strings escaped, numbers exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends `text` as a JSON string in quotes; bytes that are not valid UTF-8 become U+FFFD.
void AppendJsonString(std::string* out, std::string_view text);
// Appends the shortest text that reads back as `value`; null when it is not finite.
void AppendJsonNumber(std::string* out, double value);
