// A thermometer's reading that can be believed: its conversion given the time it needs
// (conversion_wait.h), and a scratchpad that holds the power-on value not taken as a temperature
// until a conversion known to have run gives it again.
#pragma once

#include "bus/scratchpad_layouts.h"

enum class ThermometerRead {
    Good,
    Failed,       // no answer, a CRC mismatch or a scratchpad no device sends
    PowerOnValue, // the power-on value, and a conversion of its own did not confirm it
    NotFinished,  // the device was still converting at the end of its datasheet time
};

// What a failed reading says beside the step's own message; null for Good and Failed, whose
// message says it all.
const char* ThermometerReadReason(ThermometerRead outcome);

// The current device's scratchpad read in `first` (by ReadThermometer) is believed as it is,
// unless it holds the power-on value: then the device converts once more, is waited for, and is
// read again. The same power-on value after a conversion known to have run (a device on its own
// supply seen busy, then done; a bus-powered one given its whole time at conversion level) is a
// real reading; anything else fails as PowerOnValue. `*reading` is the believed one.
ThermometerRead ConfirmThermometerReading(const ScratchpadTemperature& first,
                                          ScratchpadTemperature* reading);

// The current device's conversion (started by TemperatureStartConversion) waited for, then
// ReadThermometer and ConfirmThermometerReading.
ThermometerRead ReadBelievedThermometer(ScratchpadTemperature* reading);
ThermometerRead ReadBelievedTemperature(float* celsius);
