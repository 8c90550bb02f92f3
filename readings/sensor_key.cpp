/*
 * Joins filtered text parts with '-' into a sensor's current or former key, and checks finished
 * keys. Both builders pass cluster and device through KeyPart, so these parts read the same in
 * either form, while the kind name goes in as ReadingKindName gives it. Nothing is kept between
 * calls.
 */
#include "readings/sensor_key.h"

#include "readings/reading_kinds.h"

#include <cstdio>

namespace {

bool IsKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string KeyPart(const std::string& text, const char* standIn) {
    std::string part;
    for (char c : text) {
        if (IsKeyCharacter(c)) {
            part += c;
        }
    }
    return part.empty() ? std::string(standIn) : part;
}

// What the sensor reads of its device: the kind, and the page or channels it selects.
std::string ReadsPart(const SensorIdentity& identity) {
    char detail[16] = "";
    const ReadingKindRow& row = ReadingKindOf(identity.kind);
    if (row.keyDetail == KeyDetail::CounterPage) {
        // The mask keeps the number within 0 to 255, so page -1 gives "-p255" and no second '-'
        // appears.
        std::snprintf(detail, sizeof detail, "-p%d", identity.counterPage & 0xFF);
    } else if (row.keyDetail == KeyDetail::ChannelMask) {
        std::snprintf(detail, sizeof detail, "-m%02X", identity.channelMask & 0xFF);
    }
    return std::string(ReadingKindName(identity.kind)) + detail;
}

} // namespace

std::string MakeSensorKey(const SensorIdentity& identity, int occurrence) {
    std::string key = KeyPart(identity.clusterIdHex, kNoClusterKeyPart) + "-" +
                      KeyPart(identity.romHex, kNoDeviceKeyPart) + "-" + ReadsPart(identity);
    if (occurrence > 1) {
        key += "-" + std::to_string(occurrence);
    }
    return key;
}

std::string FormerSensorKey(const std::string& clusterIdHex, int place, const std::string& romHex) {
    char ordinal[16];
    // Two digits are a minimum, not a limit: place -1 gives "00", 7 gives "07" and 100 gives
    // "100".
    std::snprintf(ordinal, sizeof ordinal, "%02d", place < 0 ? 0 : place);
    return KeyPart(clusterIdHex, kNoClusterKeyPart) + "-" + ordinal + "-" +
           KeyPart(romHex, kNoDeviceKeyPart);
}

bool IsSafeSensorKey(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    for (char c : key) {
        if (!IsKeyCharacter(c) && c != '-') {
            return false;
        }
    }
    return true;
}
