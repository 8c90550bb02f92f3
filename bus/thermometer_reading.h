// A thermometer's reading that can be believed: a scratchpad that holds the power-on value is
// not taken as a temperature until a conversion known to have run gives it again.
#pragma once

#include "bus/scratchpad_layouts.h"

enum class ThermometerRead {
    Good,
    Failed,       // no answer, a CRC mismatch or a scratchpad no device sends
    PowerOnValue, // the power-on value, and a conversion of its own gave another
    NotFinished,  // the device was still converting at the end of its datasheet time
};

// What a failed reading says beside the step's own message; null for Good and Failed, whose
// message says it all.
const char* ThermometerReadReason(ThermometerRead outcome);

// The current device's scratchpad read in `first` (by ReadThermometer) is believed as it is,
// unless it holds the power-on value: then the device converts once more (the conversion level
// held for its datasheet time, so a bus-powered device has its power) and is read again. The
// same power-on value then is a real reading; anything else fails as PowerOnValue.
ThermometerRead ConfirmThermometerReading(const ScratchpadTemperature& first, float* celsius);

// ReadThermometer, then ConfirmThermometerReading.
ThermometerRead ReadBelievedTemperature(float* celsius);
