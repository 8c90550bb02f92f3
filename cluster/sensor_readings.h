// The typed readings the sensor reports yield beside their RESULT lines. The readings of one
// WalkTag call are kept until its caller takes them and hands them on to the consumers it was
// given; this layer knows none. The printed texts do not depend on anything here.
//
// A reading's context comes from the walk: the cluster id and revision from the TsCluster start
// call; the sensor's key (readings/sensor_key.h), description and device from the registry while
// the sensor handler runs, its former place-based key from the count of TsSensor groups since
// that start.
#pragma once

#include "readings/reading.h"

#include <string>
#include <vector>

// A tag's walk starts (first WalkTag call of its pass): no cluster yet, places from 1 again.
void BeginTagReadings();
// TsCluster start with ClusterNum and ClusterRev present: their values become the context and the
// sensor places count from 1 again.
void BeginClusterReadings();
// TsCluster end: sensors after it belong to no cluster.
void EndClusterReadings();
// A TsSensor group ends: its key is made from the registry's variables, and it takes the next
// place. Called once per sensor group, whatever follows, before the variables are cleared.
void BeginSensorReading();

// The current sensor's reading, stamped now, kept for TakeSensorReadings.
void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                       std::vector<std::string> roms = {});
// The current sensor yielded nothing: status Failed with `reason` (one line).
void EmitFailedSensorReading(ReadingKind kind, const char* reason);
// The readings yielded since the last call (or the tag's start), in the order yielded; the caller
// of WalkTag takes them after each call.
std::vector<Reading> TakeSensorReadings();

// The decimal a 32-bit float stands for ("-18.2", not -18.200000762939453).
double FloatAsDecimal(float value);
// Tag text bytes (Latin-1) as UTF-8.
std::string Latin1ToUtf8(const char* bytes, int length);
