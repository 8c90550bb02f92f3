/*
 * Writes main-window lines to stderr, a null one as empty.
 */
#include "app/program/stderr_target.h"

#include <cstdio>

void StderrTarget::AppendMainLine(const char* line) {
    std::fprintf(stderr, "%s\n", line != nullptr ? line : "");
}
