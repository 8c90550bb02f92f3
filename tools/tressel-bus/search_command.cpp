#include "tools/tressel-bus/search_command.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/zolt/zolt.h"
#include "tools/tressel-bus/bus_session.h"

#include <cstdint>
#include <cstdio>

int SearchCommand(int argc, char** /*argv*/) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: tressel-bus search\n");
        return 2;
    }
    if (!OpenToolSession())
        return 1;
    for (auto found = ZTFirst(BusSession, DriverStateBuffer); found >= 1;
         found = ZTNext(BusSession, DriverStateBuffer)) {
        std::uint8_t rom[8];
        ReadCurrentRom(rom);
        char text[17];
        RomToHex(text, rom);
        std::printf("%s\n", text);
    }
    CloseToolSession();
    return 0;
}
