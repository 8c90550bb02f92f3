/*
 * Keeps one process-wide flag that stays set until reset.
 */
#include "app/program/startup_outcome.h"

namespace {

bool failed = false;

} // namespace

void NoteStartupCheckFailed() {
    failed = true;
}

bool StartupCheckFailed() {
    return failed;
}

void ResetStartupOutcome() {
    failed = false;
}
