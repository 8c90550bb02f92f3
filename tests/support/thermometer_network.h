// A network of many thermometers and the tags that read them (40 thermometers a tag, each tag on
// a memory device of its own), made to measure: for the
// scan-speed benchmark and the test that both ways of converting read the same values. The
// thermometers sit on the main bus, or the second half behind a coupler's main branch, and each
// holds its own fixed temperature.
#pragma once

#include <string>

struct ThermometerNetwork {
    int thermometers = 10;
    bool halfBehindCoupler = false;
};

// The network file (NETWORK.md format) with the tag compiled into its memory device; empty when
// the tag would not compile (a fault of this generator, not of the caller).
std::string ThermometerNetworkText(const ThermometerNetwork& shape);

// The temperature the network gives thermometer `index` (0-based).
double ThermometerCelsius(int index);
