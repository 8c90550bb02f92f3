/*
 * Reads the value of the selected device and prints it as a plain line or a JSON object. The table
 * kKindReadings ties a device kind to its reader and its two formatters, and the public functions
 * look up the row for the reading's kind and call through it. ReadDeviceValue fills the
 * DeviceReading from the bus; the formatters work from that record alone, so they can run after
 * the session has moved on. The caller sets the ROM, kind and path beforehand, and the page for a
 * counter.
 */
#include "tools/tressel-bus/device_reading.h"

#include "core/rom.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "bus/thermometer_reading.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"

#include <cstdio>

namespace {

// The double literals widen the float before the arithmetic: 21.5 Celsius gives 70.7 Fahrenheit or
// 294.65 Kelvin.
double InUnit(float celsius, TemperatureUnit unit) {
    switch (unit) {
    case TemperatureUnit::Fahrenheit:
        return celsius * 9.0 / 5.0 + 32.0;
    case TemperatureUnit::Kelvin:
        return celsius + 273.15;
    case TemperatureUnit::Celsius:
        break;
    }
    return celsius;
}

const char* UnitLetter(TemperatureUnit unit) {
    switch (unit) {
    case TemperatureUnit::Fahrenheit:
        return "F";
    case TemperatureUnit::Kelvin:
        return "K";
    case TemperatureUnit::Celsius:
        break;
    }
    return "C";
}

// At most `places` decimals (two by default), no trailing zeros: 21.5, -18.25, 48.
std::string Decimal(double value, int places = 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    std::string number = text;
    // Needs at least one decimal place: the point then stops the loop, so 20.00 becomes "20." and
    // next "20". With no places, the zero of 20 itself would be stripped.
    while (number.back() == '0') {
        number.pop_back();
    }
    if (number.back() == '.') {
        number.pop_back();
    }
    // A small negative value such as -0.001 is rounded to -0.00 and trimmed to "-0", which is
    // printed without its sign.
    return number == "-0" ? "0" : number;
}

int Bit(std::uint8_t byte, int bit) {
    return (byte >> bit) & 1;
}

// Levels of channel 0 and 1: a switch senses them in bits 2 and 3 of its info byte, a coupler's
// status has them in bits 1 (main) and 3 (auxiliary).
std::pair<int, int> Levels(const DeviceReading& reading) {
    if (reading.kind == core::DeviceKind::Switch) {
        return {Bit(reading.status, 2), Bit(reading.status, 3)};
    }
    return {Bit(reading.status, 1), Bit(reading.status, 3)};
}

std::string Hex2(std::uint8_t byte) {
    // Two digits and the terminating null; a byte never needs more.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string Pair(int first, int second) {
    return "[" + std::to_string(first) + "," + std::to_string(second) + "]";
}

std::string Bools(bool first, bool second) {
    return std::string("[") + (first ? "true" : "false") + "," + (second ? "true" : "false") + "]";
}

// Serves both temperature kinds. `reading` changes only on a good outcome, so a failure leaves its
// temperature and resolution as they were.
int ReadTemperatureValue(DeviceReading* reading, const std::string& device, std::string* why) {
    // The conversion first, given the time the device needs: a bus-powered device has the
    // conversion level for it, one on its own supply is asked when it is done.
    ScratchpadTemperature thermometer;
    // The scratchpad keeps the result of the last conversion, so reading without a new one would
    // give an old temperature. If the conversion does not start, the read is skipped and counts as
    // failed.
    const ThermometerRead outcome = TemperatureStartConversion() == 1
                                        ? ReadBelievedThermometer(&thermometer)
                                        : ThermometerRead::Failed;
    if (outcome == ThermometerRead::Good) {
        reading->celsius = thermometer.celsius;
        reading->resolutionBits = thermometer.resolutionBits;
        return 1;
    }
    *why = device + " did not give its temperature after the conversion";
    // A null reason adds nothing and leaves the general sentence to stand alone.
    if (const char* reason = ThermometerReadReason(outcome)) {
        *why += std::string(": ") + reason;
    }
    return 0;
}

// Stores the info byte as it comes; Levels and SwitchFields take it apart when the reading is
// printed.
int ReadSwitchValue(DeviceReading* reading, const std::string& device, std::string* why) {
    if (SwitchChannelAccess(0, &reading->status)) {
        return 1;
    }
    *why = device + " did not give its channel levels";
    return 0;
}

int ReadCouplerValue(DeviceReading* reading, const std::string& device, std::string* why) {
    if (CouplerReadStatus(&reading->status)) {
        return 1;
    }
    *why = device + " did not give its status";
    return 0;
}

int ReadCounterValue(DeviceReading* reading, const std::string& device, std::string* why) {
    // The registry variable is written as one byte, so the page has to lie within 0 to 255.
    const auto page = static_cast<std::uint8_t>(reading->page);
    // Has to come before ReadCounter, which takes its page from here. Probing a counter leaves
    // page 0 in InitState, so without this write page 0 would be read whatever page was asked for.
    WriteVariable(InitState, &page, 1);
    if (ReadCounter(&reading->count)) {
        return 1;
    }
    *why = device + " did not give the counter of page " + std::to_string(reading->page) +
           " (has it that many pages?)";
    return 0;
}

std::string TemperatureLine(const DeviceReading& reading, TemperatureUnit unit) {
    return Decimal(InUnit(reading.celsius, unit));
}

// A 1/16-degree device's value to its resolution: 9 bits one decimal, 12 bits four.
int FinePlaces(const DeviceReading& reading) {
    // Each bit beyond 8 halves the step and needs one more decimal: 10 bits step by 0.25 and get
    // two. A resolution of 8 or less, such as the initial 0, falls back to four places, so Decimal
    // always gets at least one.
    return reading.resolutionBits > 8 ? reading.resolutionBits - 8 : 4;
}

// The places follow the device's resolution, not the unit: at 10 bits, 21.25 Celsius prints as
// 70.25 in Fahrenheit.
std::string FineTemperatureLine(const DeviceReading& reading, TemperatureUnit unit) {
    return Decimal(InUnit(reading.celsius, unit), FinePlaces(reading));
}

// The unit is unused, but the parameter is needed to fit the function pointer type in the table.
std::string LevelsLine(const DeviceReading& reading, TemperatureUnit) {
    const auto [first, second] = Levels(reading);
    return std::to_string(first) + " " + std::to_string(second);
}

std::string CounterLine(const DeviceReading& reading, TemperatureUnit) {
    return std::to_string(reading.count);
}

// Starts with a comma because ReadingJson appends it straight after "kind". "value" follows the
// requested unit, while "celsius" stays the same whatever unit is chosen.
std::string TemperatureFields(const DeviceReading& reading, TemperatureUnit unit) {
    return ",\"value\":" + Decimal(InUnit(reading.celsius, unit)) + ",\"unit\":\"" +
           UnitLetter(unit) + "\",\"celsius\":" + Decimal(reading.celsius);
}

std::string FineTemperatureFields(const DeviceReading& reading, TemperatureUnit unit) {
    const int places = FinePlaces(reading);
    return ",\"value\":" + Decimal(InUnit(reading.celsius, unit), places) + ",\"unit\":\"" +
           UnitLetter(unit) + "\",\"celsius\":" + Decimal(reading.celsius, places) +
           ",\"resolution_bits\":" + std::to_string(reading.resolutionBits);
}

// The output bits are inverted, the others are not. Info 4E gives outputs_on [true,false], levels
// [1,1], activity [0,0], two_channels true and external_supply false.
std::string SwitchFields(const DeviceReading& reading, TemperatureUnit) {
    const std::uint8_t s = reading.status;
    const auto [first, second] = Levels(reading);
    return ",\"info\":\"" + Hex2(s) + "\",\"outputs_on\":" + Bools(!Bit(s, 0), !Bit(s, 1)) +
           ",\"levels\":" + Pair(first, second) + ",\"activity\":" + Pair(Bit(s, 4), Bit(s, 5)) +
           ",\"two_channels\":" + (Bit(s, 6) ? "true" : "false") +
           ",\"external_supply\":" + (Bit(s, 7) ? "true" : "false");
}

// Unlike in a switch's info byte, a set output bit means on, and outputs alternate with levels:
// status 03 gives outputs_on [true,false] and levels [1,0].
std::string CouplerFields(const DeviceReading& reading, TemperatureUnit) {
    const std::uint8_t s = reading.status;
    const auto [first, second] = Levels(reading);
    return ",\"status\":\"" + Hex2(s) + "\",\"outputs_on\":" + Bools(Bit(s, 0), Bit(s, 2)) +
           ",\"levels\":" + Pair(first, second) + ",\"activity\":" + Pair(Bit(s, 4), Bit(s, 5));
}

std::string CounterFields(const DeviceReading& reading, TemperatureUnit) {
    return ",\"page\":" + std::to_string(reading.page) +
           ",\"count\":" + std::to_string(reading.count);
}

// How `tressel-bus read` reads each kind that has a value, and how it prints it: the value line
// and the JSON fields after "kind". A memory device holds files, not a value: it has no row.
struct KindReading {
    core::DeviceKind kind;
    // `device` is only the name used in messages. A reader returns 1, or 0 with `why` set.
    int (*read)(DeviceReading* reading, const std::string& device, std::string* why);
    std::string (*line)(const DeviceReading& reading, TemperatureUnit unit);
    // The text has to be empty or begin with a comma, since it continues an open JSON object.
    std::string (*fields)(const DeviceReading& reading, TemperatureUnit unit);
};

// A kind becomes readable and printable by its row here; the lookups need no change. Each kind
// should have one row, as the first match wins.
constexpr KindReading kKindReadings[] = {
    {.kind = core::DeviceKind::Temperature,
     .read = ReadTemperatureValue,
     .line = TemperatureLine,
     .fields = TemperatureFields},
    {.kind = core::DeviceKind::FineTemperature,
     .read = ReadTemperatureValue,
     .line = FineTemperatureLine,
     .fields = FineTemperatureFields},
    {.kind = core::DeviceKind::Switch,
     .read = ReadSwitchValue,
     .line = LevelsLine,
     .fields = SwitchFields},
    {.kind = core::DeviceKind::Coupler,
     .read = ReadCouplerValue,
     .line = LevelsLine,
     .fields = CouplerFields},
    {.kind = core::DeviceKind::Counter,
     .read = ReadCounterValue,
     .line = CounterLine,
     .fields = CounterFields},
};

// Null means that the kind has no value, and each caller has its own answer to that. The pointer
// is into the constant table, so it stays valid.
const KindReading* ReadingOf(core::DeviceKind kind) {
    for (const KindReading& row : kKindReadings) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// Trusts `reading->kind` to pick the exchange and does not probe again, so the device must still
// be the current one.
int ReadDeviceValue(DeviceReading* reading, std::string* why) {
    const std::string device =
        std::string(core::DeviceKindName(reading->kind)) + " " + core::RomText(reading->rom.data());
    if (const KindReading* row = ReadingOf(reading->kind)) {
        return row->read(reading, device, why);
    }
    *why = "device " + core::RomText(reading->rom.data()) +
           " answers, but not as a temperature device, switch, coupler or counter (a memory "
           "device holds files, not a value)";
    return 0;
}

std::string ReadingValueLine(const DeviceReading& reading, TemperatureUnit unit) {
    const KindReading* row = ReadingOf(reading.kind);
    // A kind without a row gives an empty line rather than an error.
    return row == nullptr ? "" : row->line(reading, unit);
}

std::string ReadingJson(const DeviceReading& reading, TemperatureUnit unit) {
    std::string json = "{\"rom\":\"" + core::RomText(reading.rom.data()) + "\",\"path\":[";
    // The comma goes before each step but the first, so an empty path gives [] and two steps are
    // separated by a single comma.
    for (std::size_t i = 0; i < reading.path.size(); ++i) {
        json += (i ? ",\"" : "\"") + BranchStepText(reading.path[i]) + "\"";
    }
    json += "],\"kind\":\"" + std::string(core::DeviceKindName(reading.kind)) + "\"";
    // Without a row the object still closes properly after "kind", with ROM and path but no value.
    if (const KindReading* row = ReadingOf(reading.kind)) {
        json += row->fields(reading, unit);
    }
    return json + "}";
}
