#include "readings/sensor_key.h"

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

} // namespace

std::string MakeSensorKey(const std::string& clusterIdHex, int place, const std::string& romHex) {
    char ordinal[16];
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
