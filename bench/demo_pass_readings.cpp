#include "demo_pass_readings.h"

#include "app/program/scan_cycle.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "readings/reading_sink.h"
#include "router/output_router.h"

namespace {

class Recorder : public ReadingSink {
  public:
    // The first pass finds the tag; only the second's readings are kept.
    void PassEnded(const ReadingPass& pass) override {
        if (++passes == 1) {
            return;
        }
        VisitPass(
            pass, [this](const Reading& reading) { readings.push_back(reading); },
            [](const AlarmEvent&) {});
    }
    std::vector<Reading> readings;
    int passes = 0;
};

} // namespace

std::vector<Reading> DemoPassReadings(const std::string& lockFolder) {
    OsUseVirtualClock(0);
    SimSetLockDirectory(lockFolder.c_str());
    SimLoadDemoNetwork();
    ResetDeviceAttemptsForTests();
    TagTable table;
    ResetScanCycle();
    OutputTarget* before = SetOutputTarget(nullptr);
    ZTReadDefaultPort(&PortNum, &PortType); // the port the session steps open
    Recorder recorder;
    // The first pass finds the tag; the second walks it from the start.
    while (recorder.passes < 2) {
        OsAdvanceClock(100);
        ScanTick(
            table, [](int) {}, &recorder);
    }
    SetOutputTarget(before);
    SimSetLockDirectory(nullptr);
    // (A window of the last seconds of the run lost the pass's first reading once the bus took
    // time and a pass grew past 5 s: export and stats then measured no rows.)
    return recorder.readings;
}
