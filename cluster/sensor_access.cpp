/*
 * Maps an access method number to the row that tells the sensor handler which variables to check,
 * which script to run and which report gets the result bytes. The handler looks the row up once,
 * has the sensor's key made from it, then reads the device by that same row. The table is constant
 * and lives as long as the program, so pointers and spans into it stay valid.
 */
#include "cluster/sensor_access.h"

#include <cstring>

#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"
#include "script/script_catalogue.h"

namespace {

// Bytes 0 to 3 of the temperature script's result: a little-endian float in degrees Celsius.
void ReportTemperatureResult(const std::uint8_t* result, int size, int depth) {
    // ResultWord builds the number from single bytes and the copy keeps its bit pattern, where a
    // plain conversion would change it: bytes 00 00 C8 41 give 0x41C80000, which is 25.0.
    const std::uint32_t bits = ResultWord(result, size, 0);
    float celsius = 0;
    static_assert(sizeof celsius == sizeof bits);
    std::memcpy(&celsius, &bits, sizeof celsius);
    ReportTemperature(celsius, depth);
}

// Only `required` decides whether a sensor is read: a counter without ScaleFactorM still runs its
// script, while a level row without ChannelState ends in a failed reading. Rows that show the
// address also require TsNetAddress, so the handler prints that line only after finding the
// variable present.
constexpr SensorMethod kSensorMethods[] = {
    {.accessMethod = 0,
     .name = "ROM-switch list",
     .required = {{InitState}},
     .showsAddress = false,
     .script = RomSwitchScript,
     .resultSize = kRomSwitchResultSize,
     .report = ReportOnList,
     .reading = ReadingKind::OnList,
     .device = core::DeviceKind::None},
    {.accessMethod = 1,
     .name = "temperature",
     .required = {{TsNetAddress}},
     .showsAddress = true,
     .script = TemperatureScript,
     .resultSize = kTemperatureResultSize,
     .report = ReportTemperatureResult,
     .reading = ReadingKind::Temperature,
     .device = core::DeviceKind::Temperature},
    {.accessMethod = 3,
     .name = "counter velocity",
     .required = {{TsNetAddress, InitState}},
     .alsoRead = {{ScaleFactorM, ScaleFactorD, UnitName}},
     .showsAddress = true,
     .script = VelocityScript,
     .resultSize = kCounterResultSize,
     .report = ReportVelocity,
     .reading = ReadingKind::Velocity,
     .device = core::DeviceKind::Counter},
    {.accessMethod = 4,
     .name = "counter count",
     .required = {{TsNetAddress, InitState}},
     .alsoRead = {{ScaleFactorM, ScaleFactorD, UnitName}},
     .showsAddress = true,
     .script = CountScript,
     .resultSize = kCounterResultSize,
     .report = ReportCount,
     .reading = ReadingKind::Count,
     .device = core::DeviceKind::Counter},
    {.accessMethod = 6,
     .name = "switch level",
     .required = {{TsNetAddress, ChannelState, ChannelMask}},
     .showsAddress = true,
     .script = SwitchLevelScript,
     .resultSize = kChannelStateResultSize,
     .report = ReportLevel,
     .reading = ReadingKind::Level,
     .device = core::DeviceKind::Switch},
    {.accessMethod = 7,
     .name = "switch activity",
     .required = {{TsNetAddress, ChannelMask}},
     .showsAddress = true,
     .script = SwitchActivityScript,
     .resultSize = kChannelStateResultSize,
     .report = ReportActivity,
     .reading = ReadingKind::Activity,
     .device = core::DeviceKind::Switch},
    {.accessMethod = 9,
     .name = "coupler level",
     .required = {{TsNetAddress, ChannelState, ChannelMask}},
     .showsAddress = true,
     .script = CouplerLevelScript,
     .resultSize = kChannelStateResultSize,
     .report = ReportLevel,
     .reading = ReadingKind::Level,
     .device = core::DeviceKind::Coupler},
    {.accessMethod = 10,
     .name = "coupler activity",
     .required = {{TsNetAddress, ChannelMask}},
     .showsAddress = true,
     .script = CouplerActivityScript,
     .resultSize = kChannelStateResultSize,
     .report = ReportActivity,
     .reading = ReadingKind::Activity,
     .device = core::DeviceKind::Coupler},
};

// The handler gives RunScript a buffer of kSensorResultCapacity bytes but the row's own
// resultSize, so a row of 51 bytes would claim more room than the 50 there are.
constexpr bool ResultsFit() {
    for (const SensorMethod& row : kSensorMethods) {
        if (row.resultSize > kSensorResultCapacity) {
            return false;
        }
    }
    return true;
}
static_assert(ResultsFit(), "a sensor's result must fit the handler's buffer");

} // namespace

std::span<const SensorMethod> SensorMethods() {
    return kSensorMethods;
}

// Searches by number because the numbers have gaps: method 3 sits at index 2. On null the handler
// prints the unknown-method line and runs no script.
const SensorMethod* FindSensorMethod(int accessMethod) {
    for (const SensorMethod& row : kSensorMethods) {
        if (row.accessMethod == accessMethod) {
            return &row;
        }
    }
    return nullptr;
}
