// The known name a mistyped one was most likely meant to be, for the refusal of an unknown table or
// key ("did you mean 'listen'?").
//
// The rule: both names are compared with ASCII letters folded to lower case and '-' taken as '_'
// (settings mix both: `max_connections`, `no-reading-seconds`); a known name is near when the
// edit distance to it (one letter added, dropped, changed, or two neighbours swapped) is at most a
// third of the known name's length, and at least 1. The nearest wins; of two as near, the one
// listed first.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The nearest of `known` to `name` by the rule above; null when none is near.
const char* NearestName(std::string_view name, std::span<const char* const> known);

// The known names for a refusal that has no near one: "a, b, c", each between `before` and
// `after` ("[a], [b]").
std::string ListedNames(std::span<const char* const> known, const char* before = "",
                        const char* after = "");
