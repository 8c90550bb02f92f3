#include "bus/thermometer_reading.h"

#include "bus/conversion_wait.h"
#include "bus/device_transactions.h"

namespace {

// ReadThermometer, its conversion time remembered for the next wait.
int ReadAndNote(ScratchpadTemperature* reading) {
    if (ReadThermometer(reading) != 1)
        return 0;
    std::uint8_t rom[8];
    ReadCurrentRom(rom);
    NoteConversionMs(rom, reading->conversionMs);
    return 1;
}

ThermometerRead FromWait(ConversionWait wait) {
    return wait == ConversionWait::NotFinished ? ThermometerRead::NotFinished
                                               : ThermometerRead::PowerOnValue;
}

} // namespace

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

ThermometerRead ConfirmThermometerReading(const ScratchpadTemperature& first,
                                          ScratchpadTemperature* reading) {
    if (!first.powerOnValue) {
        *reading = first;
        return ThermometerRead::Good;
    }
    // A device that lost its supply, or a bus-powered one that converted without the conversion
    // level, answers with a good CRC and 85 degrees: convert once more, surely this time, and
    // believe 85 only when it comes again.
    if (TemperatureStartConversion() != 1)
        return ThermometerRead::Failed;
    const ConversionWait wait = AwaitConversion(true);
    if (wait != ConversionWait::Done)
        return FromWait(wait);
    ScratchpadTemperature second;
    if (ReadAndNote(&second) != 1)
        return ThermometerRead::Failed;
    if (!second.powerOnValue)
        return ThermometerRead::PowerOnValue;
    *reading = second;
    return ThermometerRead::Good;
}

ThermometerRead ReadBelievedThermometer(ScratchpadTemperature* reading) {
    if (AwaitConversion(false) == ConversionWait::NotFinished)
        return ThermometerRead::NotFinished;
    ScratchpadTemperature first;
    if (ReadAndNote(&first) != 1)
        return ThermometerRead::Failed;
    if (ConversionGivenLessThan(first.conversionMs)) {
        // Bus-powered and held for a time its scratchpad now says is too short (its resolution
        // went up): its conversion did not have its power to the end. Once more, with its time.
        if (TemperatureStartConversion() != 1)
            return ThermometerRead::Failed;
        AwaitConversion(false);
        if (ReadAndNote(&first) != 1)
            return ThermometerRead::Failed;
    }
    return ConfirmThermometerReading(first, reading);
}

ThermometerRead ReadBelievedTemperature(float* celsius) {
    ScratchpadTemperature reading;
    const ThermometerRead outcome = ReadBelievedThermometer(&reading);
    if (outcome == ThermometerRead::Good)
        *celsius = reading.celsius;
    return outcome;
}
