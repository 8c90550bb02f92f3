// A handler test: the real group handlers bound, a simulated network on the virtual clock, an
// empty registry and branch stack, the router at its start state with a RouterRecorder as its
// target, no key pressed, and port locks in a folder of this test process's own.
#pragma once

#include "tag_builder.h"
#include "tests/support/router_recorder.h"
#include "tests/support/small_network.h"

#include <gtest/gtest.h>

#include <string>

// The devices of kClusterNetwork, as the program prints their ROMs: the shared small network's,
// and two of its own.
using small_network::kCounter; // 40 a second from 1000, every page
using small_network::kCoupler;
using small_network::kHidden; // 48.5 degrees, coupler aux branch
using small_network::kSwitch;
using small_network::kThermometer;                               // a steady 21.5 degrees
inline constexpr const char* kContacts = "0000000000000612";     // inputs: channel 0 high, 1 low
inline constexpr const char* kBehindSwitch = "0000000000000728"; // -18.5, switch channel 0
inline constexpr const char* kNowhere = "00000000000008FF";      // on no network

extern const std::string kClusterNetwork;

// The virtual clock reads this when a test starts.
inline constexpr std::uint64_t kStartMs = 1000000;

class ClusterTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the network; fails the test when it does not load.
    void LoadNetwork(const std::string& toml);

    // Walks the whole tag with pausing, one handler per call as the scan cycle does. Result: the
    // walk's last result (1 when the outer group closed).
    int WalkThrough(TagRecord& tag);

    Bytes Variable(DescriptorCode code) const;
    void SetVariable(DescriptorCode code, const Bytes& value);

    RouterRecorder recorder;
};

// The text lines a sensor or branch prints before its script's messages, as "   " * depth + text.
std::string Indented(int depth, const std::string& text);
