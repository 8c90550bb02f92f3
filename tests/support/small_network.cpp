/*
 * Builds the TOML text of a simulated network by joining device tables in a fixed order, with the
 * caller's own tables last. A TOML key belongs to the table header before it, so the order of the
 * pieces decides which device a key describes.
 */
#include "tests/support/small_network.h"

#include <charconv>

namespace small_network {

namespace {

// Whatever the locale, with a decimal point: TOML reads "25.00" as a float.
std::string Celsius(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // to_chars writes no terminating NUL, so the end pointer bounds the string; 21.5 becomes
    // "21.50".
    return std::string(text, result.ptr);
}

std::string TemperatureDevice(const char* rom, double celsius, bool externalSupply) {
    return std::string("[[device]]\nrom = \"") + rom +
           "\"\nkind = \"temperature\"\ncelsius = " + Celsius(celsius) + "\n" +
           (externalSupply ? "external_supply = true\n" : "");
}

} // namespace

std::string SmallNetworkToml(const SmallNetwork& network) {
    std::string toml;
    // Tests whether a seed is present, not its value, so a seed of 0 is still written.
    if (network.seed) {
        toml += "[bus]\nseed = " + std::to_string(*network.seed) + "\n\n";
    }
    toml += TemperatureDevice(kThermometer, network.thermometerCelsius, network.externalSupply);
    toml += std::string("\n[[device]]\nrom = \"") + kSwitch + "\"\nkind = \"switch\"\n";
    toml += std::string("\n[[device]]\nrom = \"") + kCoupler + "\"\nkind = \"coupler\"\n";
    toml += "\n" + TemperatureDevice(kHidden, network.hiddenCelsius, network.externalSupply);
    // These keys follow the hidden thermometer's table without a new header and so attach it to
    // the coupler.
    toml += std::string("parent = \"") + kCoupler + "\"\nbranch = \"aux\"\n";
    if (!network.moreDevices.empty()) {
        toml += "\n" + network.moreDevices;
    }
    return toml;
}

std::string CounterDevice(int rate, int start) {
    return std::string("[[device]]\nrom = \"") + kCounter +
           "\"\nkind = \"counter\"\npages = 16\nrate = " + std::to_string(rate) +
           "\nstart = " + std::to_string(start) + "\n";
}

} // namespace small_network
