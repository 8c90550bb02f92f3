// The small network that the bus, cluster and tool tests share: a temperature device, a switch
// and a coupler on the main bus, and a second temperature device behind the coupler's auxiliary
// branch, which answers only while that branch is on. Each test sets what its cases read (the
// temperatures, the seed of the noise streams) and may add devices of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace small_network {

// ROMs as the program prints them (last byte first).
inline constexpr const char* kThermometer = "0000000000000128";
inline constexpr const char* kSwitch = "0000000000000212";
inline constexpr const char* kCoupler = "000000000000031F";
inline constexpr const char* kHidden = "0000000000000428";  // behind the coupler's auxiliary branch
inline constexpr const char* kCounter = "000000000000051D"; // when CounterDevice adds it

struct SmallNetwork {
    std::optional<std::uint64_t> seed; // the bus's noise seed; none: the network's default
    double thermometerCelsius = 21.5;
    double hiddenCelsius = -10.5;
    bool externalSupply = false; // both temperature devices convert without the bus level
    std::string moreDevices;     // TOML of further [[device]] tables, after the four
};

// The network as TOML text.
std::string SmallNetworkToml(const SmallNetwork& network);

// A counter device at kCounter with 16 pages, each counting `rate` a second from `start`.
std::string CounterDevice(int rate, int start);

} // namespace small_network
