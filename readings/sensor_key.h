// The sensor key: the one name of a sensor that the history, the export, the windows and remote
// publishing share. It is built from the sensor's own cluster, device and what it reads, never
// from its place in the tag or the tag's revision, so adding, removing or moving other sensors
// leaves it as it is:
//
//     <cluster>-<device>-<reads>[-<n>]     e.g. 44454D4F01-D6000000004711A2-temperature
//
//   cluster  the tag's ClusterNum as upper-case hex (2 digits a byte), or "none" for a sensor
//            outside any cluster
//   device   the sensor's TsNetAddress as printed (16 upper-case hex digits), or "bus" for a
//            sensor with no device of its own (the ordered 'on' list)
//   reads    the reading's kind name, and what selects the part of the device it reads:
//              temperature, on-list
//              velocity-p<page>, count-p<page>         the counter page, decimal
//              level-m<mask>, activity-m<mask>         the channel mask, two hex digits
//   n        only for a sensor whose key so far an earlier sensor of the same tag already has
//            (the same device read the same way twice, two 'on' lists): 2 for the second such
//            sensor in walk order, 3 for the third. Only these twins count, so other sensors
//            added, removed or moved never change it.
//
// Only [0-9A-Za-z-] appear, so a key is safe as an MQTT topic level, a file name and a CSV field.
//
// Keys used to be `<cluster>-<place>-<device>` (the place the sensor's ordinal in its cluster);
// FormerSensorKey still builds that form so stores, alarm rules and retained topics written
// under it can be moved to the key above.
#pragma once

#include "readings/reading.h"

#include <cstdint>
#include <string>

inline constexpr const char* kNoClusterKeyPart = "none";
inline constexpr const char* kNoDeviceKeyPart = "bus";

// What the key is built from. `clusterIdHex` and `romHex` may be empty (then the stand-ins above
// are used); characters other than [0-9A-Za-z] in them are dropped, so a key never carries a
// separator of its own. `counterPage` counts for velocity and count, `channelMask` for level and
// activity; the other kinds ignore them.
struct SensorIdentity {
    std::string clusterIdHex;
    std::string romHex;
    ReadingKind kind = ReadingKind::Temperature;
    int counterPage = 0;
    int channelMask = 0;
};

// `occurrence` is 1 for the first sensor of the tag with this identity, 2 for its first twin...
std::string MakeSensorKey(const SensorIdentity& identity, int occurrence = 1);

// The key of the earlier form, `<cluster>-<place>-<device>`, for moving old names over.
std::string FormerSensorKey(const std::string& clusterIdHex, int place, const std::string& romHex);

// true when `key` holds only [0-9A-Za-z-] and is not empty: what every consumer may rely on.
bool IsSafeSensorKey(const std::string& key);
