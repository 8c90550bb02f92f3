#include "script/abort_reason.h"

#include <cstdio>

namespace {

char reason[kAbortReasonSize] = "";

bool HasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Line feeds would split the reason over lines of a log or a CSV field; they become blanks.
void FlattenLines() {
    for (char* p = reason; *p != '\0'; ++p) {
        if (*p == '\n' || *p == '\r') {
            *p = ' ';
        }
    }
    // A message ends with a line feed as a rule: drop the blank it leaves.
    int n = 0;
    while (reason[n] != '\0') {
        ++n;
    }
    while (n > 0 && reason[n - 1] == ' ') {
        reason[--n] = '\0';
    }
}

} // namespace

const char* LastScriptAbortReason() {
    return reason;
}

void ClearScriptAbortReason() {
    reason[0] = '\0';
}

void SetScriptAbortReason(const char* cause, const char* stepText, const char* message) {
    const char* what = HasText(cause) ? cause : "aborted";
    if (HasText(stepText) && HasText(message)) {
        std::snprintf(reason, sizeof reason, "%s in '%s': %s", what, stepText, message);
    } else if (HasText(stepText)) {
        std::snprintf(reason, sizeof reason, "%s in '%s'", what, stepText);
    } else {
        std::snprintf(reason, sizeof reason, "%s", what);
    }
    FlattenLines();
}
