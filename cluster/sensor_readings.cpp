#include "cluster/sensor_readings.h"

#include "bus/device_transactions.h"
#include "platform/os/os_utc_time.h"
#include "readings/reading_sink.h"
#include "readings/sensor_key.h"
#include "registry/variable_registry.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr int kRomSize = 8;
// ClusterNum is stored in at most kClusterIdCapacity bytes; read generously, it is only hex.
constexpr int kClusterNumCopySize = 32;
constexpr int kDescriptionCopySize = 256;

struct ReadingContext {
    std::string clusterId; // hex; empty outside a cluster
    int clusterRev = 0;
    std::string clusterDescription;
    int place = 0;
};

ReadingContext context;

std::string HexOf(const std::uint8_t* bytes, int n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < n; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

int StoredUnsigned(DescriptorCode code) {
    std::uint8_t bytes[4] = {};
    const int n = ReadVariable(code, bytes, sizeof bytes);
    std::uint32_t value = 0;
    for (int k = 0; k < n; ++k) {
        value |= static_cast<std::uint32_t>(bytes[k]) << (8 * k);
    }
    return static_cast<int>(value & 0x7FFFFFFF);
}

// The sensor's device as printed; empty when TsNetAddress has no whole ROM.
std::string SensorRom() {
    std::uint8_t rom[kRomSize];
    if (ReadVariable(TsNetAddress, rom, sizeof rom) != kRomSize) {
        return "";
    }
    char hex[2 * kRomSize + 1];
    RomToHex(hex, rom);
    return hex;
}

std::string SensorDescription() {
    char text[kDescriptionCopySize];
    const int n = ReadVariable(Description, reinterpret_cast<std::uint8_t*>(text), sizeof text);
    return Latin1ToUtf8(text, n);
}

Reading ContextReading(ReadingKind kind) {
    Reading reading;
    reading.timeMs = OsUtcMilliseconds();
    reading.clusterId = context.clusterId;
    reading.clusterRev = context.clusterRev;
    reading.clusterDescription = context.clusterDescription;
    reading.rom = SensorRom();
    reading.description = SensorDescription();
    reading.sensorKey = MakeSensorKey(context.clusterId, context.place, reading.rom);
    reading.kind = kind;
    return reading;
}

} // namespace

void BeginTagReadings() {
    context = ReadingContext{};
}

void BeginClusterReadings() {
    std::uint8_t id[kClusterNumCopySize];
    const int n = ReadVariable(ClusterNum, id, sizeof id);
    context.clusterId = HexOf(id, n);
    context.clusterRev = StoredUnsigned(ClusterRev);
    // Read while the cluster's own Description is the one in scope (its sensors bring theirs).
    context.clusterDescription = SensorDescription();
    context.place = 0;
}

void EndClusterReadings() {
    context = ReadingContext{};
}

void BeginSensorReading() {
    ++context.place;
}

bool ReadingKindOfAccessMethod(int accessMethod, ReadingKind* kind) {
    switch (accessMethod) {
    case 0:
        *kind = ReadingKind::OnList;
        return true;
    case 1:
        *kind = ReadingKind::Temperature;
        return true;
    case 3:
        *kind = ReadingKind::Velocity;
        return true;
    case 4:
        *kind = ReadingKind::Count;
        return true;
    case 6:
    case 9:
        *kind = ReadingKind::Level;
        return true;
    case 7:
    case 10:
        *kind = ReadingKind::Activity;
        return true;
    default:
        return false;
    }
}

void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                       std::vector<std::string> roms) {
    ReadingSink* sink = CurrentReadingSink();
    if (sink == nullptr) {
        return;
    }
    Reading reading = ContextReading(kind);
    reading.values = std::move(values);
    reading.roms = std::move(roms);
    sink->Accept(reading);
}

void EmitFailedSensorReading(ReadingKind kind, const char* reason) {
    ReadingSink* sink = CurrentReadingSink();
    if (sink == nullptr) {
        return;
    }
    Reading reading = ContextReading(kind);
    reading.status = ReadingStatus::Failed;
    reading.reason = reason != nullptr && reason[0] != '\0' ? reason : "aborted";
    sink->Accept(reading);
}

double FloatAsDecimal(float value) {
    // Through the float's shortest decimal text, which reads back as that decimal exactly.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double decimal = value;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

std::string Latin1ToUtf8(const char* bytes, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
