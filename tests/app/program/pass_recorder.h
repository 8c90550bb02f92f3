// A sink that keeps every reading of the passes it is handed, for the scan tests.
#pragma once

#include "readings/reading_sink.h"

#include <functional>
#include <vector>

class PassRecorder : public ReadingSink {
  public:
    void PassEnded(const ReadingPass& pass) override {
        VisitPass(
            pass, [this](const Reading& reading) { readings.push_back(reading); },
            [](const AlarmEvent&) {});
        ++passes;
        if (afterPass) {
            afterPass(passes);
        }
    }
    std::vector<Reading> readings;
    int passes = 0;
    // Called with the count of passes after each, when set.
    std::function<void(int)> afterPass;
};
