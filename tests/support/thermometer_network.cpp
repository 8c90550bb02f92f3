/*
 * Generates a network file in which the tags and the devices they list agree.
 * ThermometerNetworkText cuts the thermometers into groups, has the tag source of each group
 * compiled and embeds the image as hex in a memory device; the coupler and thermometer tables
 * follow. Tag source and device tables take their ROMs from the same helpers and share one split
 * point, firstBehind, so a change to either has to reach both.
 */
#include "tests/support/thermometer_network.h"

#include "core/crc8.h"
#include "core/rom.h"
#include "tagsource/tag_compiler.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint8_t kThermometerFamily = 0xA2;
constexpr std::uint8_t kCouplerFamily = 0xA4;
constexpr std::uint8_t kMemoryFamily = 0xA1;
constexpr int kThermometersPerTag = 40;

// Family byte, a serial number, and the CRC-8 the bus checks.
std::string RomText(std::uint8_t family, int serial) {
    // The serial goes in low byte first: 300 (0x012C) gives 0x2C, then 0x01. Only its low 16 bits
    // are used, so serials repeat after 65535.
    std::uint8_t bytes[core::kRomSize] = {family,
                                          static_cast<std::uint8_t>(serial & 0xFF),
                                          static_cast<std::uint8_t>((serial >> 8) & 0xFF),
                                          0x5E,
                                          0,
                                          0,
                                          0,
                                          0};
    // Covers the first seven bytes, so it has to come after they are filled in.
    bytes[7] = core::Crc8(bytes, 7);
    char text[core::kRomTextSize];
    core::PrintRom(bytes, text, sizeof text);
    return text;
}

std::string ThermometerRom(int index) {
    return RomText(kThermometerFamily, index + 1);
}

std::string SensorSource(int index) {
    return "TsSensor {\nAccessMethod 1\nTsNetAddress " + ThermometerRom(index) + "\n}\n";
}

// Thermometers first to last (0-based, last excluded) in the tag `number`, those from
// `firstBehind` on behind the coupler's main branch.
std::string TagSource(int number, int first, int last, int firstBehind,
                      const std::string& coupler) {
    char cluster[64];
    // The last byte tells the tags apart: tag 0 ends in 01. It stays two digits up to number 254.
    std::snprintf(cluster, sizeof cluster, "ClusterNum 42 45 4E 43 %02X\n", number + 1);
    std::string source = std::string("ParseData {\n") + cluster + "ClusterRev 1\nTsCluster {\n";
    // With 100 thermometers and firstBehind 50, tag 0 lists 0 to 39 here, tag 1 lists 40 to 49
    // here and 50 to 79 in the branch below, and tag 2 lists 80 to 99 in the branch alone.
    for (int i = first; i < last && i < firstBehind; ++i) {
        source += SensorSource(i);
    }
    if (last > firstBehind) {
        source += "TsNetAddress " + coupler +
                  "\nAccessMethod 8\nChannelMask 3\nChannelState 1\nTsBranch {\n";
        for (int i = first > firstBehind ? first : firstBehind; i < last; ++i) {
            source += SensorSource(i);
        }
        source += "}\n";
    }
    return source + "}\n}\n";
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
        text += (i % 32 == 31) ? "\n" : " ";
    }
    return text;
}

} // namespace

double ThermometerCelsius(int index) {
    // Index 0 gives 10.0, 39 gives 29.5 and 40 starts again at 10.0. Steps of 0.5 lose nothing
    // when printed with one decimal.
    return 10.0 + 0.5 * (index % 40);
}

std::string ThermometerNetworkText(const ThermometerNetwork& shape) {
    const std::string coupler = RomText(kCouplerFamily, 1);
    // Without a coupler the split lies past the last index, so no thermometer counts as behind it.
    // An odd number puts the extra one behind: 11 gives 5 on the main bus and 6 on the branch.
    const int firstBehind = shape.halfBehindCoupler ? shape.thermometers / 2 : shape.thermometers;
    std::string text = "[bus]\nseed = 1\n";
    // A tag holds at most 1024 bytes: one tag, on a memory device of its own, per
    // kThermometersPerTag thermometers.
    for (int first = 0, number = 0; first < shape.thermometers;
         first += kThermometersPerTag, ++number) {
        // The last tag takes what is left: 100 thermometers give groups of 40, 40 and 20.
        const int last = std::min(first + kThermometersPerTag, shape.thermometers);
        const tagsource::CompiledTag tag =
            tagsource::CompileTagSource(TagSource(number, first, last, firstBehind, coupler));
        if (!tag.ok) {
            return "";
        }
        text += "\n[[device]]\nrom = \"" + RomText(kMemoryFamily, number + 1) +
                "\"\nkind = \"memory\"\n[[device.file]]\nname = \"TAGD\"\nhex = \"\"\"\n" +
                Hex(tag.image) + "\"\"\"\n";
    }
    if (shape.halfBehindCoupler) {
        text += "\n[[device]]\nrom = \"" + coupler + "\"\nkind = \"coupler\"\n";
    }
    for (int i = 0; i < shape.thermometers; ++i) {
        char celsius[32];
        std::snprintf(celsius, sizeof celsius, "%.1f", ThermometerCelsius(i));
        text += "\n[[device]]\nrom = \"" + ThermometerRom(i) + "\"\nkind = \"temperature\"\n" +
                "celsius = " + celsius + "\n";
        if (i >= firstBehind) {
            text += "parent = \"" + coupler + "\"\nbranch = \"main\"\n";
        }
    }
    return text;
}
