// Text from a file or a device quoted in a one-line message: its line ends, tabs and other
// control characters written as escapes (\n, \r, \t, \xHH), every other byte as it is, so the
// message stays one plain line and shows what the text holds.
#pragma once

#include <string>
#include <string_view>

namespace core {

std::string EscapeControlCharacters(std::string_view text);

} // namespace core
