/*
 * Builds each header line in one shared buffer and sends it to the router before the buffer is
 * reused. The port line uses the bus globals as they stand, so they must be read beforehand. The
 * driver versions are asked for last, and the sub-driver's answer alone decides the result.
 */
#include "app/program/program_header.h"

#include "app/program/program_texts.h"
#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"

#include <cstdio>

namespace {

constexpr int kHeaderLineSize = 512;

} // namespace

int PrintHeader(const char* title) {
    char line[kHeaderLineSize];
    std::snprintf(line, sizeof line, "%s\n", title != nullptr ? title : "");
    OutputRouter(kTextLevel, line);
    std::snprintf(line, sizeof line, "%s\n", kCompanyLine);
    OutputRouter(kTextLevel, line);
    std::snprintf(line, sizeof line, "%s\n\n", kCopyrightLine);
    OutputRouter(kTextLevel, line);
    std::snprintf(line, sizeof line, "Port number: %d    Port type: %d\n", PortNum, PortType);
    OutputRouter(kTextLevel, line);

    // One extra byte, so a driver that fills all 80 still leaves its text terminated.
    char version[kZoltVersionSize + 1] = {};
    Get_Version(version); // its result is not looked at
    std::snprintf(line, sizeof line, "Main driver version: %s\n", version);
    OutputRouter(kTextLevel, line);

    // The returned length is where the rest of the line is written: with port type 6 the prefix
    // takes 26 characters, so the version text starts at index 26.
    const int prefix = std::snprintf(line, sizeof line, "Sub-driver version, Type%d:", PortType);
    // Clears the main driver's text, so it cannot be shown as the sub-driver's.
    version[0] = '\0';
    const bool found = ZTGetTypeVersion(PortType, version) >= 0;
    if (found) {
        std::snprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), " %s\n\n\n",
                      version);
    } else {
        std::snprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix),
                      "No Hardware Driver for this type found!");
    }
    OutputRouter(kTextLevel, line);
    return found ? 1 : 0;
}
