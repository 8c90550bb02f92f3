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
        std::int16_t words[8] = {0}; // word 0 of 0 reads the current ROM
        ZTRom(BusSession, DriverStateBuffer, words);
        std::uint8_t rom[8];
        for (int i = 0; i < 8; ++i)
            rom[i] = static_cast<std::uint8_t>(words[i]);
        char text[17];
        RomToHex(text, rom);
        std::printf("%s\n", text);
    }
    CloseToolSession();
    return 0;
}
