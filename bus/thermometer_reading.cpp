#include "bus/thermometer_reading.h"

#include "bus/device_transactions.h"
#include "platform/os/os_clock.h"

const char* ThermometerReadReason(ThermometerRead outcome) {
    switch (outcome) {
    case ThermometerRead::PowerOnValue:
        return "power-on value (the device lost its supply or did not convert)";
    case ThermometerRead::NotFinished:
        return "conversion not finished";
    case ThermometerRead::Good:
    case ThermometerRead::Failed:
        break;
    }
    return nullptr;
}

ThermometerRead ConfirmThermometerReading(const ScratchpadTemperature& first, float* celsius) {
    if (!first.powerOnValue) {
        *celsius = first.celsius;
        return ThermometerRead::Good;
    }
    // A device that lost its supply, or a bus-powered one that converted without the conversion
    // level, answers with a good CRC and 85 degrees: convert once more, this time surely, and
    // believe 85 only when it comes again.
    if (TemperatureStartConversion() != 1) {
        return ThermometerRead::Failed;
    }
    OsSleep(first.conversionMs);
    BusNormalLevel();
    ScratchpadTemperature second;
    if (ReadThermometer(&second) != 1) {
        return ThermometerRead::Failed;
    }
    if (!second.powerOnValue) {
        return ThermometerRead::PowerOnValue;
    }
    *celsius = second.celsius;
    return ThermometerRead::Good;
}

ThermometerRead ReadBelievedTemperature(float* celsius) {
    ScratchpadTemperature first;
    if (ReadThermometer(&first) != 1) {
        return ThermometerRead::Failed;
    }
    return ConfirmThermometerReading(first, celsius);
}
