/*
 * Turns sensor results into typed readings and hands them to the pass of the tag walk that is
 * bound at the moment. A cluster start stores the cluster's context in the walk, each sensor group
 * then adds its key, ROM and description, and the emit functions copy all of that into a new
 * reading. The calls must therefore come in that order, inside the life of a WalkReadingsBinding.
 * The walk is reached through one file-wide pointer, and with none bound the begin, end and emit
 * functions return at once.
 */
#include "cluster/sensor_readings.h"

#include "bus/device_transactions.h"
#include "cluster/sensor_access.h"
#include "core/hex_text.h"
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

// The walk of the WalkTag call under way; null outside one.
TagWalkReadings* bound = nullptr;

// Least significant byte first: 34 12 gives 0x1234, or 4660. Bit 31 is masked off so that the
// result is never negative, and FF FF FF FF becomes 2147483647. A variable with no bytes gives 0.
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
    // Sixteen digits and the NUL that the conversion to std::string relies on.
    char hex[2 * kRomSize + 1];
    RomToHex(hex, rom);
    return hex;
}

std::string SensorDescription() {
    char text[kDescriptionCopySize];
    const int n = ReadVariable(Description, reinterpret_cast<std::uint8_t*>(text), sizeof text);
    return Latin1ToUtf8(text, n);
}

// A missing variable and a stored 0 both give 0, so a sensor key does not tell them apart.
int FirstByteOf(DescriptorCode code) {
    std::uint8_t byte = 0;
    return ReadVariable(code, &byte, 1) == 1 ? byte : 0;
}

} // namespace

void TagWalkReadings::BeginTag() {
    // The assignment below resets pass_ too. Without this copy, a walk that begins its tag while
    // bound would drop its readings.
    ReadingPass* pass = pass_;
    *this = TagWalkReadings{};
    pass_ = pass;
}

Reading TagWalkReadings::ContextReading(ReadingKind kind) const {
    Reading reading;
    reading.timeMs = OsUtcMilliseconds();
    reading.clusterId = clusterId_;
    reading.clusterRev = clusterRev_;
    reading.clusterDescription = clusterDescription_;
    reading.rom = rom_;
    reading.description = description_;
    reading.sensorKey = sensorKey_;
    reading.formerKey = formerKey_;
    reading.kind = kind;
    return reading;
}

void TagWalkReadings::Hand(Reading reading) {
    if (pass_ != nullptr) {
        pass_->items.emplace_back(std::move(reading));
    }
}

WalkReadingsBinding::WalkReadingsBinding(TagWalkReadings& walk, ReadingPass* pass)
    : before_(bound) {
    walk.pass_ = pass;
    bound = &walk;
}

// Acts on `bound`, so nested bindings must end in the reverse order of their making. The walk
// keeps its context and taken keys for the next binding and loses only its pass.
WalkReadingsBinding::~WalkReadingsBinding() {
    bound->pass_ = nullptr;
    bound = before_;
}

void BeginClusterReadings() {
    if (bound == nullptr) {
        return;
    }
    std::uint8_t id[kClusterNumCopySize];
    const int n = ReadVariable(ClusterNum, id, sizeof id);
    bound->clusterId_ = core::HexText(id, static_cast<std::size_t>(n));
    bound->clusterRev_ = StoredUnsigned(ClusterRev);
    // Read while the cluster's own Description is the one in scope (its sensors bring theirs).
    bound->clusterDescription_ = SensorDescription();
    // BeginSensorReading counts up before it uses the place, so the first sensor gets 1.
    bound->place_ = 0;
}

void EndClusterReadings() {
    if (bound == nullptr) {
        return;
    }
    // Outside a cluster a sensor has no cluster context; the tag's keys stay taken.
    bound->clusterId_.clear();
    bound->clusterRev_ = 0;
    bound->clusterDescription_.clear();
    bound->place_ = 0;
    bound->sensorKey_.clear();
    bound->formerKey_.clear();
}

void BeginSensorReading(const SensorMethod* method) {
    TagWalkReadings* walk = bound;
    if (walk == nullptr) {
        return;
    }
    // Counted before the method is looked at: a sensor with an unknown method still takes a place,
    // and the former keys of those after it do not shift.
    ++walk->place_;
    walk->rom_ = SensorRom();
    walk->description_ = SensorDescription();
    walk->formerKey_ = FormerSensorKey(walk->clusterId_, walk->place_, walk->rom_);
    if (method == nullptr) {
        walk->sensorKey_.clear(); // it yields no reading, so it takes no key from a twin
        return;
    }
    SensorIdentity identity;
    identity.clusterIdHex = walk->clusterId_;
    identity.romHex = walk->rom_;
    identity.kind = method->reading;
    identity.counterPage = FirstByteOf(InitState);
    identity.channelMask = FirstByteOf(ChannelMask);
    // Twins are counted under the key made without a number. A new map entry starts at 0, so the
    // first sensor passes 1 and its twin passes 2.
    const std::string first = MakeSensorKey(identity);
    walk->sensorKey_ = MakeSensorKey(identity, ++walk->keysOfTag_[first]);
}

void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                       std::vector<std::string> roms) {
    if (bound == nullptr) {
        return;
    }
    Reading reading = bound->ContextReading(kind);
    reading.values = std::move(values);
    reading.roms = std::move(roms);
    bound->Hand(std::move(reading));
}

void EmitFailedSensorReading(ReadingKind kind, const char* reason) {
    if (bound == nullptr) {
        return;
    }
    Reading reading = bound->ContextReading(kind);
    reading.status = ReadingStatus::Failed;
    reading.reason = reason != nullptr && reason[0] != '\0' ? reason : "aborted";
    bound->Hand(std::move(reading));
}

double FloatAsDecimal(float value) {
    // Through the float's shortest decimal text, which reads back as that decimal exactly.
    char text[32];
    // For 0.1f the text is "0.1", which parses to the double 0.1, while a direct conversion gives
    // 0.10000000149. That direct value is the starting value of `decimal` and remains if the parse
    // fails.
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
            // Latin-1 codes equal the Unicode code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
