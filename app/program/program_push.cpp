/*
 * Pushes readings from the history store to a time-series service in the format given at
 * construction. The pusher takes its data from the store's file, so no sink is added to the
 * readings; the end of a pass merely wakes it. pusher_ is set only after a successful start, and
 * the other calls do nothing without it.
 */
#include "app/program/program_push.h"

#include "app/program/program_readings.h"
#include "history/history_store.h"
#include "publish/mqtt_settings.h"
#include "settings/settings_table.h"

bool ProgramPush::ReadSettings(const CommandLine&, std::string* error) {
    return LoadPushSettings(DefaultConfigPath(), table_, &settings_, error);
}

bool ProgramPush::Start(const OutputContext& context, std::string* error) {
    if (!settings_.enabled) {
        return true;
    }
    HistoryStore* store = context.readings->History();
    if (store == nullptr) {
        *error = std::string(format_.output) +
                 ": needs the history store, which it pushes from (not with --no-history)";
        return false;
    }
    // The URL holds no secret (the settings refuse one in it).
    const std::string key = std::string(format_.output) + " " + settings_.url;
    // The same key goes to the store and to the pusher. It contains the URL, so a changed URL
    // makes a different key. Noting comes before the pusher is built, and a failure ends the start
    // with nothing running.
    if (!store->NoteDeliveriesFor(format_.output, key)) {
        *error = std::string(format_.output) + ": cannot note deliveries in " + store->Path();
        return false;
    }
    auto pusher = std::make_unique<StorePusher>(
        settings_, format_, store->Path(), key,
        [status = context.status, output = format_.output](const std::string& line) {
            // The callback owns a copy of the status function, so it does not need the context
            // after Start; with an empty function the line is dropped.
            if (status) {
                status(output, line);
            }
        });
    if (!pusher->Start(error)) {
        return false;
    }
    pusher_ = std::move(pusher);
    return true;
}

void ProgramPush::PassEnded() {
    if (pusher_) {
        pusher_->Wake();
    }
}

void ProgramPush::AddGauges(ProgramGauges* gauges) const {
    if (!pusher_) {
        return;
    }
    const PushStatus status = pusher_->Status();
    // Appends rather than assigns, so several pushers can report into one list.
    gauges->pushers.push_back({.output = format_.output,
                               .queued = status.queued,
                               .sentBatches = status.sentBatches,
                               .failedBatches = status.failedBatches,
                               .lastSuccessMs = status.lastSuccessMs,
                               .skippedReadings = status.skippedReadings,
                               .state = status.state,
                               .line = pusher_->StatusText()});
}

void ProgramPush::Stop() {
    if (pusher_) {
        pusher_->Stop();
    }
}
