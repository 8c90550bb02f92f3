// What the goldens hold of a transcript: the lines of the windows' text, the ends of the tag
// windows' passes and the message boxes. Status bar texts are dropped: they are the bus steps'
// progress, each one replaced by the next (and the tag listings, a whole tag on one line).
#pragma once

#include <string>

std::string WindowTextView(const std::string& transcript);
