#include "cluster/sensor_readings.h"

#include "bus/device_transactions.h"
#include "cluster/sensor_access.h"
#include "core/hex_text.h"
#include "platform/os/os_utc_time.h"
#include "readings/sensor_key.h"
#include "registry/variable_registry.h"

#include <charconv>
#include <cstdint>
#include <map>

namespace {

constexpr int kRomSize = 8;
// ClusterNum is stored in at most kClusterIdCapacity bytes; read generously, it is only hex.
constexpr int kClusterNumCopySize = 32;
constexpr int kDescriptionCopySize = 256;

struct ReadingContext {
    std::string clusterId; // hex; empty outside a cluster
    int clusterRev = 0;
    std::string clusterDescription;
    int place = 0; // only for the former key
    std::string sensorKey;
    std::string formerKey;
};

ReadingContext context;
// What the walk step under way yielded.
std::vector<Reading> yielded;
// The keys the tag's sensors took so far this walk, with how often: twins get "-2", "-3"...
std::map<std::string, int> keysOfTag;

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

int FirstByteOf(DescriptorCode code) {
    std::uint8_t byte = 0;
    return ReadVariable(code, &byte, 1) == 1 ? byte : 0;
}

Reading ContextReading(ReadingKind kind) {
    Reading reading;
    reading.timeMs = OsUtcMilliseconds();
    reading.clusterId = context.clusterId;
    reading.clusterRev = context.clusterRev;
    reading.clusterDescription = context.clusterDescription;
    reading.rom = SensorRom();
    reading.description = SensorDescription();
    reading.sensorKey = context.sensorKey;
    reading.formerKey = context.formerKey;
    reading.kind = kind;
    return reading;
}

} // namespace

void BeginTagReadings() {
    context = ReadingContext{};
    yielded.clear();
    keysOfTag.clear();
}

void BeginClusterReadings() {
    std::uint8_t id[kClusterNumCopySize];
    const int n = ReadVariable(ClusterNum, id, sizeof id);
    context.clusterId = core::HexText(id, static_cast<std::size_t>(n));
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
    SensorIdentity identity;
    identity.clusterIdHex = context.clusterId;
    identity.romHex = SensorRom();
    context.formerKey = FormerSensorKey(context.clusterId, context.place, identity.romHex);
    const SensorMethod* method = FindSensorMethod(FirstByteOf(AccessMethod));
    if (method == nullptr) {
        context.sensorKey.clear(); // it yields no reading, so it takes no key from a twin
        return;
    }
    identity.kind = method->reading;
    identity.counterPage = FirstByteOf(InitState);
    identity.channelMask = FirstByteOf(ChannelMask);
    const std::string first = MakeSensorKey(identity);
    context.sensorKey = MakeSensorKey(identity, ++keysOfTag[first]);
}

void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                       std::vector<std::string> roms) {
    Reading reading = ContextReading(kind);
    reading.values = std::move(values);
    reading.roms = std::move(roms);
    yielded.push_back(std::move(reading));
}

void EmitFailedSensorReading(ReadingKind kind, const char* reason) {
    Reading reading = ContextReading(kind);
    reading.status = ReadingStatus::Failed;
    reading.reason = reason != nullptr && reason[0] != '\0' ? reason : "aborted";
    yielded.push_back(std::move(reading));
}

std::vector<Reading> TakeSensorReadings() {
    std::vector<Reading> taken;
    taken.swap(yielded);
    return taken;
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
