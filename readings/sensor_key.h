// The sensor key: the one name of a sensor that the history, the export, the windows and remote
// publishing share. It is derived from what the tag says, never from a counter, so it is the same
// on every pass, every run and after a restart:
//
//     <cluster>-<place>-<device>      e.g. 44454D4F01-03-D6000000004711A2
//
//   cluster  the tag's ClusterNum as upper-case hex (2 digits a byte), or "none" for a sensor
//            outside any cluster
//   place    the sensor's ordinal among its cluster's TsSensor groups in walk order, from 1,
//            at least two decimal digits
//   device   the sensor's TsNetAddress as printed (16 upper-case hex digits), or "bus" for a
//            sensor with no device of its own (the ordered 'on' list)
//
// Only [0-9A-Za-z-] appear, so a key is safe as an MQTT topic level, a file name and a CSV field.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kNoClusterKeyPart = "none";
inline constexpr const char* kNoDeviceKeyPart = "bus";

// `clusterIdHex` and `romHex` may be empty (then the stand-ins above are used); characters other
// than [0-9A-Za-z] in them are dropped, so a key never carries a separator of its own.
std::string MakeSensorKey(const std::string& clusterIdHex, int place, const std::string& romHex);

// true when `key` holds only [0-9A-Za-z-] and is not empty: what every consumer may rely on.
bool IsSafeSensorKey(const std::string& key);
