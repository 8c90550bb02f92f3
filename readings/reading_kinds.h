// What each reading kind is, in one row: its name, its values, how its numbers are written, what
// it adds to a sensor key, how Home Assistant announces it, its metric family and how the readings
// window shows it. Every consumer looks a kind up here; a new kind is a new row (docs/adding.md).
#pragma once

#include "readings/reading.h"

#include <span>

// What selects the part of its device a sensor of the kind reads, as the sensor key carries it.
enum class KeyDetail {
    None,        // the whole device: "temperature", "on-list"
    CounterPage, // "-p<page>", decimal
    ChannelMask, // "-m<mask>", two hex digits
};

// The most decimal places a kind's values are written with.
inline constexpr int kMostValuePlaces = 4;

struct ReadingKindRow {
    ReadingKind kind;
    const char* name; // files, lines, payloads and keys: "temperature", "on-list"
    // The value names: the one value's name, or with `perChannel` the prefix of "channel0"...
    const char* valueName;
    bool perChannel;
    // The unit the report gives its values; null where the tag names it (UnitName).
    const char* unit;
    // Decimal places of the written number (up to kMostValuePlaces): the device's resolution, or
    // whole for 0/1 and counts.
    int places;
    // The smallest step between two values, to which a plot gives its figures.
    double resolution;
    KeyDetail keyDetail;

    // Home Assistant discovery: the component, the device class (null: none), the state class
    // of a sensor component, and the model of the bus device the value comes from.
    const char* component;
    const char* deviceClass;
    const char* stateClass;
    const char* deviceModel;

    // The metric family: its base name (a sensor's unit is appended when there is one, unless
    // each value is a channel label of its own) and its HELP text.
    const char* metric;
    const char* metricHelp;
    // The value only grows (a counter device's count): the family is a counter, named "_total".
    bool metricCounter;

    // The readings window: each channel as "ch0 <on>" / "ch0 <off>" when `channelOn` is set; else
    // the headline value followed by `valueSuffix` when set, or by its unit. `onOffAxis`: plots
    // put the kind on an on/off axis of its own.
    const char* channelOn;
    const char* channelOff;
    const char* valueSuffix;
    bool onOffAxis;
};

// Every row, in the order of ReadingKind.
std::span<const ReadingKindRow> ReadingKinds();
// The row of `kind`.
const ReadingKindRow& ReadingKindOf(ReadingKind kind);
