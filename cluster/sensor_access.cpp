#include "cluster/sensor_access.h"

#include <cstring>

#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"
#include "script/script_catalogue.h"

namespace {

// Bytes 0 to 3 of the temperature script's result: a little-endian float in degrees Celsius.
void ReportTemperatureResult(const std::uint8_t* result, int size, int depth) {
    const std::uint32_t bits = ResultWord(result, size, 0);
    float celsius = 0;
    static_assert(sizeof celsius == sizeof bits);
    std::memcpy(&celsius, &bits, sizeof celsius);
    ReportTemperature(celsius, depth);
}

constexpr SensorAccess kSensorAccess[] = {
    {0, 1, {InitState}, 0, RomSwitchScript, kRomSwitchResultSize, ReportOnList},
    {1, 1, {TsNetAddress}, 1, TemperatureScript, kTemperatureResultSize, ReportTemperatureResult},
    {3, 2, {TsNetAddress, InitState}, 1, VelocityScript, kCounterResultSize, ReportVelocity},
    {4, 2, {TsNetAddress, InitState}, 1, CountScript, kCounterResultSize, ReportCount},
    {6,
     3,
     {TsNetAddress, ChannelState, ChannelMask},
     1,
     SwitchLevelScript,
     kChannelStateResultSize,
     ReportLevel},
    {7,
     2,
     {TsNetAddress, ChannelMask},
     1,
     SwitchActivityScript,
     kChannelStateResultSize,
     ReportActivity},
    {9,
     3,
     {TsNetAddress, ChannelState, ChannelMask},
     1,
     CouplerLevelScript,
     kChannelStateResultSize,
     ReportLevel},
    {10,
     2,
     {TsNetAddress, ChannelMask},
     1,
     CouplerActivityScript,
     kChannelStateResultSize,
     ReportActivity},
};

constexpr bool ResultsFit() {
    for (const SensorAccess& row : kSensorAccess) {
        if (row.resultSize > kSensorResultCapacity) {
            return false;
        }
    }
    return true;
}
static_assert(ResultsFit(), "a sensor's result must fit the handler's buffer");

} // namespace

const SensorAccess* FindSensorAccess(int accessMethod) {
    for (const SensorAccess& row : kSensorAccess) {
        if (row.accessMethod == accessMethod) {
            return &row;
        }
    }
    return nullptr;
}
