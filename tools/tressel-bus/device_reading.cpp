/*
 * Takes one value from the device that is current on the bus and formats it as a plain line or as
 * JSON. ReadDeviceValue picks the exchange by the reading's kind and fills the one field that
 * belongs to it; the two formatters pick the same field by the same kind, so a reading has to be
 * taken before it is printed. The temperature is stored in Celsius and converted while formatting.
 * The exchanges go through the shared BusSession and DriverStateBuffer, so the device must already
 * be selected there.
 */
#include "tools/tressel-bus/device_reading.h"

#include "core/rom.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"

#include <cstdio>

namespace {

constexpr std::int16_t kConvertCommand = 0x44;
// The longest conversion a temperature device takes; the program's script waits as long.
constexpr std::uint32_t kConversionMs = 500;

int ReadTemperatureAfterConversion(float* celsius) {
    // Any result but 1 means the device was not reached, so no conversion is started and the bus
    // level stays as it is.
    if (ZTAccess(BusSession, DriverStateBuffer) != 1) {
        return 0;
    }
    // A bus-powered device draws the conversion's power from the bus: hold the conversion level
    // from the command byte until the conversion is over, as the temperature script does.
    ZTTresselLevel(BusSession, 0, 1, 2);
    ZTTouchByte(BusSession, kConvertCommand);
    OsSleep(kConversionMs);
    // Ends the level set above before ReadTemperature goes on to use the bus for its own exchange.
    ZTTresselLevel(BusSession, 0, 0, 0);
    return ReadTemperature(celsius);
}

double InUnit(float celsius, TemperatureUnit unit) {
    switch (unit) {
    case TemperatureUnit::Fahrenheit:
        // The double literals make the whole calculation run in double: 21.5 gives 21.5 * 9 / 5 +
        // 32 = 70.7.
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

// At most two decimals (the device resolves 1/16 degree), no trailing zeros: 21.5, -18.25, 48.
std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number = text;
    // For an ordinary temperature the loop stops at the decimal point at the latest, so zeros of
    // the whole part survive: "100.00" is cut to "100." and then to "100", and "21.50" to "21.5".
    while (number.back() == '0') {
        number.pop_back();
    }
    if (number.back() == '.') {
        number.pop_back();
    }
    // A tiny negative value such as -0.004 is printed as "-0.00" and trimmed to "-0", which would
    // read oddly, so it becomes "0".
    return number == "-0" ? "0" : number;
}

int Bit(std::uint8_t byte, int bit) {
    return (byte >> bit) & 1;
}

// Levels of channel 0 and 1: a switch senses them in bits 2 and 3 of its info byte, a coupler's
// status has them in bits 1 (main) and 3 (auxiliary).
std::pair<int, int> Levels(const DeviceReading& reading) {
    // The byte 0x0C (bits 2 and 3 set) gives 1 and 1 for a switch, but 0 and 1 for a coupler, so
    // the kind must be right before the byte is decoded.
    if (reading.kind == BusDeviceKind::Switch) {
        return {Bit(reading.status, 2), Bit(reading.status, 3)};
    }
    return {Bit(reading.status, 1), Bit(reading.status, 3)};
}

std::string Hex2(std::uint8_t byte) {
    // Room for two digits and the terminator, which is enough for a uint8_t.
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

} // namespace

int ReadDeviceValue(DeviceReading* reading, std::string* why) {
    const std::string device =
        std::string(BusDeviceKindName(reading->kind)) + " " + core::RomText(reading->rom.data());
    switch (reading->kind) {
    case BusDeviceKind::Temperature:
        if (ReadTemperatureAfterConversion(&reading->celsius)) {
            return 1;
        }
        *why = device + " did not give its temperature after the conversion";
        return 0;
    case BusDeviceKind::Switch:
        if (SwitchChannelAccess(0, &reading->status)) {
            return 1;
        }
        *why = device + " did not give its channel levels";
        return 0;
    case BusDeviceKind::Coupler:
        if (CouplerReadStatus(&reading->status)) {
            return 1;
        }
        *why = device + " did not give its status";
        return 0;
    case BusDeviceKind::Counter: {
        // The cast keeps the low 8 bits, so the page has to be within 0 to 255 already; ParsePage
        // in the read command sees to that.
        const auto page = static_cast<std::uint8_t>(reading->page);
        // ReadCounter is given no page, so the page is handed over in the variable InitState,
        // which has to be written first.
        WriteVariable(InitState, &page, 1);
        if (ReadCounter(&reading->count)) {
            return 1;
        }
        *why = device + " did not give the counter of page " + std::to_string(reading->page) +
               " (has it that many pages?)";
        return 0;
    }
    // This kind fails without any exchange on the bus.
    case BusDeviceKind::Other:
        break;
    }
    *why = "device " + core::RomText(reading->rom.data()) +
           " answers, but not as a temperature device, switch, coupler or counter (a memory "
           "device holds files, not a value)";
    return 0;
}

std::string ReadingValueLine(const DeviceReading& reading, TemperatureUnit unit) {
    switch (reading.kind) {
    case BusDeviceKind::Temperature:
        return Decimal(InUnit(reading.celsius, unit));
    case BusDeviceKind::Switch:
    case BusDeviceKind::Coupler: {
        const auto [first, second] = Levels(reading);
        return std::to_string(first) + " " + std::to_string(second);
    }
    case BusDeviceKind::Counter:
        return std::to_string(reading.count);
    case BusDeviceKind::Other:
        break;
    }
    return "";
}

std::string ReadingJson(const DeviceReading& reading, TemperatureUnit unit) {
    std::string json = "{\"rom\":\"" + core::RomText(reading.rom.data()) + "\",\"path\":[";
    for (std::size_t i = 0; i < reading.path.size(); ++i) {
        // The comma goes before each step but the first, so an empty path stays [] and two steps
        // come out as two quoted strings with one comma between them.
        json += (i ? ",\"" : "\"") + BranchStepText(reading.path[i]) + "\"";
    }
    json += "],\"kind\":\"" + std::string(BusDeviceKindName(reading.kind)) + "\"";
    const std::uint8_t s = reading.status;
    switch (reading.kind) {
    case BusDeviceKind::Temperature:
        // "value" follows the requested unit, while "celsius" carries the stored temperature
        // whatever the unit: 21.5 with Fahrenheit gives a value of 70.7 and a celsius of 21.5.
        json += ",\"value\":" + Decimal(InUnit(reading.celsius, unit)) + ",\"unit\":\"" +
                UnitLetter(unit) + "\",\"celsius\":" + Decimal(reading.celsius);
        break;
    case BusDeviceKind::Switch: {
        const auto [first, second] = Levels(reading);
        // Bits 0 and 1 of the info byte are 0 when an output is on, hence the negation. The byte
        // 0x4D gives outputs_on [false,true], levels [1,1], activity [0,0], two_channels true and
        // external_supply false.
        json += ",\"info\":\"" + Hex2(s) + "\",\"outputs_on\":" + Bools(!Bit(s, 0), !Bit(s, 1)) +
                ",\"levels\":" + Pair(first, second) +
                ",\"activity\":" + Pair(Bit(s, 4), Bit(s, 5)) +
                ",\"two_channels\":" + (Bit(s, 6) ? "true" : "false") +
                ",\"external_supply\":" + (Bit(s, 7) ? "true" : "false");
        break;
    }
    case BusDeviceKind::Coupler: {
        const auto [first, second] = Levels(reading);
        // Here a set bit means the output is on, the reverse of the switch, and the outputs sit in
        // bits 0 and 2. The byte 0x0B gives outputs_on [true,false], levels [1,1] and activity
        // [0,0].
        json += ",\"status\":\"" + Hex2(s) + "\",\"outputs_on\":" + Bools(Bit(s, 0), Bit(s, 2)) +
                ",\"levels\":" + Pair(first, second) +
                ",\"activity\":" + Pair(Bit(s, 4), Bit(s, 5));
        break;
    }
    case BusDeviceKind::Counter:
        json += ",\"page\":" + std::to_string(reading.page) +
                ",\"count\":" + std::to_string(reading.count);
        break;
    case BusDeviceKind::Other:
        break;
    }
    return json + "}";
}
