// A reading sink in front of another: it passes every reading and pass end on and adds the alarm
// events the evaluator finds, so alarms travel the reading stream like readings do. The limit
// events of a reading follow that reading; the no-reading events of a pass come before its end,
// so a store commits them with the pass.
#pragma once

#include "readings/alarm_evaluator.h"
#include "readings/reading_sink.h"

class AlarmingSink : public ReadingSink {
  public:
    AlarmingSink(AlarmEvaluator& evaluator, ReadingSink& next)
        : evaluator_(evaluator), next_(next) {}

    void Accept(const Reading& reading) override;
    void PassEnded(std::int64_t timeMs) override;
    void AlarmChanged(const AlarmEvent& event) override { next_.AlarmChanged(event); }

  private:
    AlarmEvaluator& evaluator_;
    ReadingSink& next_;
};
