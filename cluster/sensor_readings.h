// The typed readings the sensor reports yield beside their RESULT lines. The printed texts do not
// depend on anything here.
//
// A tag's readings belong to its walk, not to this layer: the scan driver owns a TagWalkReadings
// for the walk under way (the reading context and the keys its sensors took) and binds it, with
// the pass its readings go into, for each WalkTag call. The registry calls the group handlers as
// handler(flag, depth), so the handlers find the bound walk through the binding; outside a bound
// call they yield nothing.
//
// A reading's context comes from the walk: the cluster id and revision from the TsCluster start
// call; the sensor's key (readings/sensor_key.h), description and device from the registry when
// the sensor group ends, its former place-based key from the count of TsSensor groups since that
// start.
#pragma once

#include "readings/reading.h"

#include <map>
#include <string>
#include <vector>

struct ReadingPass;
struct SensorMethod;

// The readings state of one tag's walk, kept from the first WalkTag call of its pass to the last.
class TagWalkReadings {
  public:
    // A tag's walk starts (first WalkTag call of its pass): no cluster yet, places from 1 again,
    // no key taken.
    void BeginTag();

  private:
    friend class WalkReadingsBinding;
    friend void BeginClusterReadings();
    friend void EndClusterReadings();
    friend void BeginSensorReading(const SensorMethod* method);
    friend void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                                  std::vector<std::string> roms);
    friend void EmitFailedSensorReading(ReadingKind kind, const char* reason);

    void Hand(Reading reading);
    Reading ContextReading(ReadingKind kind) const;

    std::string clusterId_; // hex; empty outside a cluster
    int clusterRev_ = 0;
    std::string clusterDescription_;
    int place_ = 0; // only for the former key
    std::string sensorKey_;
    std::string formerKey_;
    // The sensor's device and description, read once when its group ends: the script that runs
    // before its reading is made changes no variable.
    std::string rom_;
    std::string description_;
    // The keys the tag's sensors took so far this walk, with how often: twins get "-2", "-3"...
    std::map<std::string, int> keysOfTag_;
    ReadingPass* pass_ = nullptr;
};

// While it lives, the group handlers' readings take `walk`'s context and each, as it is made,
// goes into `pass` (none: dropped). One binding at a time; the scan driver makes one per WalkTag
// call.
class WalkReadingsBinding {
  public:
    WalkReadingsBinding(TagWalkReadings& walk, ReadingPass* pass);
    ~WalkReadingsBinding();
    WalkReadingsBinding(const WalkReadingsBinding&) = delete;
    WalkReadingsBinding& operator=(const WalkReadingsBinding&) = delete;

  private:
    TagWalkReadings* before_;
};

// TsCluster start with ClusterNum and ClusterRev present: their values become the context and the
// sensor places count from 1 again.
void BeginClusterReadings();
// TsCluster end: sensors after it belong to no cluster.
void EndClusterReadings();
// A TsSensor group ends: its key is made from `method` (the row of its AccessMethod, the row of
// method 0 when it has none; null for an unknown method, which yields no reading and takes no
// key) and the registry's variables, and it takes the next place. Called once per sensor group,
// whatever follows, before the variables are cleared.
void BeginSensorReading(const SensorMethod* method);

// The current sensor's reading, stamped now, put into the bound pass.
void EmitSensorReading(ReadingKind kind, std::vector<ReadingValue> values,
                       std::vector<std::string> roms = {});
// The current sensor yielded nothing: status Failed with `reason` (one line).
void EmitFailedSensorReading(ReadingKind kind, const char* reason);

// The decimal a 32-bit float stands for ("-18.2", not -18.200000762939453).
double FloatAsDecimal(float value);
// Tag text bytes (Latin-1) as UTF-8.
std::string Latin1ToUtf8(const char* bytes, int length);
