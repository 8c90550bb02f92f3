/*
 * Turns the store's state into at most one problem line per pass, testing in turn for no store, a
 * refused store and a changed error count.
 */
#include "app/program/history_write_watch.h"

#include "app/program/program_readings.h"
#include "history/history_store.h"

std::string HistoryWriteWatch::AfterPass() {
    const HistoryStore* store = readings_.History();
    if (store == nullptr) {
        return historyAsked_ ? "no history store: it could not be opened at the start"
                             : std::string();
    }
    if (store->Refused()) {
        return "the history store '" + store->Path() + "' is refused; nothing is written";
    }
    const std::int64_t errors = store->WriteErrors();
    // Compares with the previous call's count: 0, 2, 2 reports the second pass but not the third.
    const bool failed = errors != errorsBefore_;
    errorsBefore_ = errors;
    return failed ? "the history store '" + store->Path() + "' could not write the last pass"
                  : std::string();
}
