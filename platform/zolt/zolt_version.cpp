// Version texts and the default port.
#include "platform/zolt/bus_backend.h"
#include "platform/zolt/zolt.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kDriverVersion = "ZOLT bus driver 1.0 (simulated network)";
constexpr int kDefaultPortNumber = 1;

// Reads an unsigned decimal number that fits 16 signed bits; blanks around it are allowed.
// Moves `text` past it.
bool ReadPortNumber(const char** text, std::int16_t* value) {
    const char* p = *text;
    while (*p == ' ') {
        ++p;
    }
    long number = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + (*p - '0');
        // Tested after each digit, so `number` never exceeds 327679 (32767 * 10 + 9) and cannot
        // overflow a long. "32767" passes; "32768" fails at its last digit.
        if (number > INT16_MAX) {
            return false;
        }
        ++p;
        ++digits;
    }
    while (*p == ' ') {
        ++p;
    }
    // An empty or blank field is refused, and so is a sign, which is no digit. On failure neither
    // `value` nor `text` is changed.
    if (digits == 0) {
        return false;
    }
    *value = static_cast<std::int16_t>(number);
    *text = p;
    return true;
}

} // namespace

std::int16_t Get_Version(char* version) {
    if (version == nullptr) {
        return 0;
    }
    // Cuts the text to kZoltVersionSize bytes, the terminator included; the caller's buffer must
    // hold that many.
    std::snprintf(version, kZoltVersionSize, "%s", kDriverVersion);
    return 1;
}

// ZOLT_PORT wins when it is set and not empty. A malformed value returns 0 with both outputs
// untouched; it does not fall back to the default port.
std::int16_t ZTReadDefaultPort(std::int16_t* portNum, std::int16_t* portType) {
    if (portNum == nullptr || portType == nullptr) {
        return 0;
    }
    const char* setting = std::getenv("ZOLT_PORT");
    if (setting == nullptr || setting[0] == '\0') {
        const char* serial = std::getenv("ZOLT_SERIAL");
        *portNum = kDefaultPortNumber;
        *portType =
            serial != nullptr && serial[0] != '\0' ? kZoltSerialPortType : kZoltSimulatedPortType;
        return 1;
    }
    // "number,type", e.g. "1,9".
    const char* p = setting;
    std::int16_t number = 0;
    std::int16_t type = 0;
    // ReadPortNumber has skipped the blanks after the number, so "1 , 9" also stops at the comma.
    if (!ReadPortNumber(&p, &number) || *p != ',') {
        return 0;
    }
    ++p;
    // The text must end here: "1,9,2" is refused.
    if (!ReadPortNumber(&p, &type) || *p != '\0') {
        return 0;
    }
    *portNum = number;
    *portType = type;
    return 1;
}

// Fails with -1, where Get_Version gives 0.
std::int16_t ZTGetTypeVersion(std::int16_t portType, char* version) {
    const zolt::BusBackend* backend = zolt::BackendForPortType(portType);
    if (backend == nullptr || version == nullptr) {
        return -1;
    }
    std::snprintf(version, kZoltVersionSize, "%s", backend->PortVersion());
    return 1;
}
