// The one way a pass's readings reach their consumers. The scan hands the flow each pass whole
// (its readings alone); the flow adds the alarm events the evaluator finds, and the store gets
// that pass and commits it; only after that does every other consumer (printed lines, the
// publisher, the readings window) get the same pass value, in the order they were added, so that
// nothing is printed or published that the store does not hold. Without a store the consumers get
// each pass all the same.
//
// The limit events of a reading follow that reading; the no-reading events of a pass come before
// its end. Events of a change of the rules go to the store (kept with its next commit) and to
// the consumers at once: they belong to no pass.
#pragma once

#include "readings/alarm_evaluator.h"
#include "readings/fan_out_sink.h"
#include "readings/reading_sink.h"

#include <vector>

class ReadingFlow : public ReadingSink {
  public:
    explicit ReadingFlow(AlarmEvaluator& alarms) : alarms_(alarms) {}

    // The store, not owned; none: the consumers alone.
    void SetStore(ReadingSink* store) { store_ = store; }
    // A consumer after the store, not owned; null is ignored.
    void Add(ReadingSink* consumer) { consumers_.Add(consumer); }
    void Remove(ReadingSink* consumer) { consumers_.Remove(consumer); }

    // `pass` as the scan made it: readings alone (events in it are passed on where they stand).
    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

    // New alarm rules (the only way rules change while the program runs); the events of the
    // change go out as AlarmChanged says.
    void ApplyAlarmRules(const std::vector<AlarmRule>& rules, std::int64_t timeMs);

    // The monitor stops: the alarms raised now are cleared (AlarmEvaluator::MonitorStopped) and
    // the events go out as AlarmChanged says, before the store and the publisher close.
    void MonitorStopped(std::int64_t timeMs);

  private:
    AlarmEvaluator& alarms_;
    ReadingSink* store_ = nullptr;
    FanOutSink consumers_;
};
