// A pusher to a time-series store as an output of the program: the [remote_write] or [influx]
// table, the store noting each pass's readings under the pusher's own delivery mark, the pusher
// woken at each pass end, its figures in /metrics and its status lines where the mode shows them.
#pragma once

#include "app/program/program_output.h"
#include "push/push_format.h"
#include "push/push_settings.h"
#include "push/store_pusher.h"

#include <memory>

class ProgramPush : public ProgramOutput {
  public:
    ProgramPush(const SettingsTable<PushSettings>& table, const PushFormat& format)
        : table_(table), format_(format) {}
    ~ProgramPush() override { Stop(); }

    bool ReadSettings(const CommandLine& line, std::string* error) override;
    // Needs the history store: it pushes from it.
    bool Start(const OutputContext& context, std::string* error) override;
    void PassEnded() override;
    void AddGauges(ProgramGauges* gauges) const override;
    void Stop() override;

  private:
    const SettingsTable<PushSettings>& table_;
    const PushFormat& format_;
    PushSettings settings_;
    std::unique_ptr<StorePusher> pusher_;
};
