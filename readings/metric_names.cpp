/*
 * Turns a reading into named, labelled samples for Prometheus. ValueSamples picks the kind's row,
 * and both the unit part of the name and the conversion to the base unit come from MetricUnitOf,
 * which looks the text up in kUnits and otherwise sends it through SanitisedUnit. That path
 * decodes the text to code points, splits it into words and folds abbreviations into their
 * neighbours. FailureReasonWord reduces a free text to a fixed word by a table as well. No state
 * is kept between calls.
 */
#include "readings/metric_names.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// Base units as Prometheus names them (seconds, meters, grams, joules, pascals, ...); a rate
// keeps its unit of time where a user reads it so ("liters_per_minute"), since that is the
// figure on the device's own display.
constexpr MetricUnitRow kUnits[] = {
    {.text = "°C", .namePart = "celsius", .add = 0, .multiply = 1, .divide = 1},
    {.text = "°F", .namePart = "celsius", .add = -32, .multiply = 5, .divide = 9},
    {.text = "K", .namePart = "kelvin", .add = 0, .multiply = 1, .divide = 1},
    {.text = "%", .namePart = "percent", .add = 0, .multiply = 1, .divide = 1},
    {.text = "m³", .namePart = "cubic_meters", .add = 0, .multiply = 1, .divide = 1},
    {.text = "m3", .namePart = "cubic_meters", .add = 0, .multiply = 1, .divide = 1},
    {.text = "m³/h", .namePart = "cubic_meters_per_hour", .add = 0, .multiply = 1, .divide = 1},
    {.text = "l", .namePart = "liters", .add = 0, .multiply = 1, .divide = 1},
    {.text = "L", .namePart = "liters", .add = 0, .multiply = 1, .divide = 1},
    {.text = "l/min", .namePart = "liters_per_minute", .add = 0, .multiply = 1, .divide = 1},
    {.text = "L/min", .namePart = "liters_per_minute", .add = 0, .multiply = 1, .divide = 1},
    {.text = "l/h", .namePart = "liters_per_hour", .add = 0, .multiply = 1, .divide = 1},
    {.text = "L/h", .namePart = "liters_per_hour", .add = 0, .multiply = 1, .divide = 1},
    {.text = "rpm", .namePart = "revolutions_per_minute", .add = 0, .multiply = 1, .divide = 1},
    {.text = "RPM", .namePart = "revolutions_per_minute", .add = 0, .multiply = 1, .divide = 1},
    {.text = "Hz", .namePart = "hertz", .add = 0, .multiply = 1, .divide = 1},
    {.text = "V", .namePart = "volts", .add = 0, .multiply = 1, .divide = 1},
    {.text = "mV", .namePart = "volts", .add = 0, .multiply = 1, .divide = 1000},
    {.text = "A", .namePart = "amperes", .add = 0, .multiply = 1, .divide = 1},
    {.text = "mA", .namePart = "amperes", .add = 0, .multiply = 1, .divide = 1000},
    {.text = "W", .namePart = "watts", .add = 0, .multiply = 1, .divide = 1},
    {.text = "kW", .namePart = "watts", .add = 0, .multiply = 1000, .divide = 1},
    {.text = "J", .namePart = "joules", .add = 0, .multiply = 1, .divide = 1},
    {.text = "Wh", .namePart = "joules", .add = 0, .multiply = 3600, .divide = 1},
    {.text = "kWh", .namePart = "joules", .add = 0, .multiply = 3600000, .divide = 1},
    {.text = "Pa", .namePart = "pascals", .add = 0, .multiply = 1, .divide = 1},
    {.text = "hPa", .namePart = "pascals", .add = 0, .multiply = 100, .divide = 1},
    {.text = "kPa", .namePart = "pascals", .add = 0, .multiply = 1000, .divide = 1},
    {.text = "mbar", .namePart = "pascals", .add = 0, .multiply = 100, .divide = 1},
    {.text = "bar", .namePart = "pascals", .add = 0, .multiply = 100000, .divide = 1},
    {.text = "m", .namePart = "meters", .add = 0, .multiply = 1, .divide = 1},
    {.text = "cm", .namePart = "meters", .add = 0, .multiply = 1, .divide = 100},
    {.text = "mm", .namePart = "meters", .add = 0, .multiply = 1, .divide = 1000},
    {.text = "km", .namePart = "meters", .add = 0, .multiply = 1000, .divide = 1},
    {.text = "m/s", .namePart = "meters_per_second", .add = 0, .multiply = 1, .divide = 1},
    {.text = "km/h", .namePart = "meters_per_second", .add = 0, .multiply = 1, .divide = 3.6},
    {.text = "g", .namePart = "grams", .add = 0, .multiply = 1, .divide = 1},
    {.text = "kg", .namePart = "grams", .add = 0, .multiply = 1000, .divide = 1},
    {.text = "s", .namePart = "seconds", .add = 0, .multiply = 1, .divide = 1},
    {.text = "ms", .namePart = "seconds", .add = 0, .multiply = 1, .divide = 1000},
    {.text = "µs", .namePart = "seconds", .add = 0, .multiply = 1, .divide = 1000000},
    {.text = "min", .namePart = "seconds", .add = 0, .multiply = 60, .divide = 1},
    {.text = "h", .namePart = "seconds", .add = 0, .multiply = 3600, .divide = 1},
    {.text = "d", .namePart = "seconds", .add = 0, .multiply = 86400, .divide = 1},
    {.text = "B", .namePart = "bytes", .add = 0, .multiply = 1, .divide = 1},
    {.text = "lx", .namePart = "lux", .add = 0, .multiply = 1, .divide = 1},
};

// Most specific first: "key press in 'Convert T'" is a key press whatever the step.
constexpr FailureReasonRow kReasons[] = {
    {.contains = "key press", .word = "key_press"},
    {.contains = "power-on value", .word = "power_on_value"},
    {.contains = "conversion not finished", .word = "conversion_not_finished"},
    {.contains = "shorted", .word = "shorted"},
    {.contains = "could not find device", .word = "no_presence"},
    {.contains = "CRC", .word = "crc"},
    {.contains = "mismatch", .word = "mismatch"},
    {.contains = "MIB variables not present", .word = "missing_variables"},
    {.contains = "Net not available", .word = "bus_unavailable"},
    {.contains = "in use by other process", .word = "bus_unavailable"},
    {.contains = "hardware problem", .word = "bus_unavailable"},
    {.contains = "session not valid", .word = "bus_unavailable"},
    {.contains = "could not read", .word = "read_error"},
    {.contains = "could not access", .word = "read_error"},
    {.contains = "reading counter value", .word = "read_error"},
    {.contains = "reading switch info", .word = "read_error"},
    {.contains = "setting branch state", .word = "read_error"},
};

// The code point that starts at `text[*at]`, moving `*at` past it; a byte that starts no
// well-formed sequence is taken alone, as its own value.
std::uint32_t NextCodePoint(std::string_view text, std::size_t* at) {
    const auto lead = static_cast<unsigned char>(text[*at]);
    // The lead byte alone sets the length; a stray continuation byte (80 to BF) counts as length 1
    // and comes back as its own value.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is not read past it. Every path moves on by at
    // least one byte, which is what ends the loop in Words.
    if (length == 1 || *at + length > text.size()) {
        ++*at;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // "³", bytes C2 B3, 0xC2 gives 2, and 2 << 6 with 0x33 added is 0xB3.
    std::uint32_t point = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[*at + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead is consumed, since the byte that broke the sequence may be a character
            // of its own, such as a '/' that Words must still see.
            ++*at;
            return lead;
        }
        point = (point << 6) | (next & 0x3F);
    }
    *at += length;
    return point;
}

// The abbreviations promtool takes for units that are not base units ("m" for metres, "h" for
// hours, ...): a name part of a text no row knows must not have one as a word of its own.
constexpr std::string_view kAbbreviations[] = {"s",  "ms", "us", "ns", "sec", "b", "kb",
                                               "mb", "gb", "tb", "pb", "m",   "h", "d"};

// Compares whole words with regard to case, so it relies on Words having lower-cased the text:
// "MB" arrives as "mb".
bool IsAbbreviation(const std::string& word) {
    for (const std::string_view abbreviation : kAbbreviations) {
        if (word == abbreviation) {
            return true;
        }
    }
    return false;
}

// The words of a name part: ASCII letters lower-cased and digits; '/' and '%' are words of their
// own; a character beyond ASCII is spelt as its code point and stays part of its word ("m³" is
// "mu00b3"). Anything else ends a word.
std::vector<std::string> Words(std::string_view unit) {
    // The last element is the word being built, so back() is valid from the first character on.
    std::vector<std::string> words(1);
    const auto endWord = [&words] {
        // An empty word is reused rather than closed, so leading or repeated separators leave no
        // empty words behind.
        if (!words.back().empty()) {
            words.emplace_back();
        }
    };
    std::size_t at = 0;
    while (at < unit.size()) {
        const std::uint32_t c = NextCodePoint(unit, &at);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            words.back() += static_cast<char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            words.back() += static_cast<char>(c - 'A' + 'a');
        } else if (c == '/' || c == '%') {
            // Closing the open word first leaves an empty one to fill, so "g/m³" gives "g", "per"
            // and "mu00b3".
            endWord();
            words.back() = c == '/' ? "per" : "percent";
            words.emplace_back();
        } else if (c >= 0x80) {
            char hex[16];
            // At least four digits, padded with zeros. The largest value four bytes can carry
            // takes six, which fits with the 'u' and the terminator.
            std::snprintf(hex, sizeof hex, "u%04x", static_cast<unsigned>(c));
            words.back() += hex;
        } else {
            endWord();
        }
    }
    // A separator at the end leaves one empty word open, and an empty unit has nothing but that
    // word; it then yields no words at all.
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

std::string SanitisedUnit(std::string_view unit) {
    std::vector<std::string> words = Words(unit);
    // An abbreviation joins the word before it (or, first, the one after): "m/h" is "mperh".
    for (std::size_t i = 0; i < words.size() && words.size() > 1;) {
        // For "m/h" the words are "m", "per", "h": the first is joined forwards to make "mper",
        // then "h" is joined backwards to make "mperh".
        if (!IsAbbreviation(words[i])) {
            ++i;
        } else if (i > 0) {
            words[i - 1] += words[i];
            // The index stays where it is, because the erase moves the next unexamined word into
            // this place.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // The loop runs only while there are at least two words, so words[1] exists here. The
            // joined word is examined again at index 0.
            words[1] = words[0] + words[1];
            words.erase(words.begin());
        }
    }
    std::string out;
    for (const std::string& word : words) {
        out += out.empty() ? word : "_" + word;
    }
    return out;
}

// Strips spaces only, not tabs or line ends. The result points into the caller's text and is valid
// no longer than that text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "channel1" -> "1": the channel label of a per-channel value.
std::string ChannelOf(const ReadingKindRow& kind, const std::string& valueName) {
    // A name without the prefix becomes the label unchanged.
    const std::string_view prefix = kind.valueName;
    return valueName.starts_with(prefix) ? valueName.substr(prefix.size()) : valueName;
}

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const MetricUnitRow> MetricUnits() {
    return kUnits;
}

MetricUnit MetricUnitOf(const std::string& unit) {
    const std::string_view text = Trimmed(unit);
    for (const MetricUnitRow& row : kUnits) {
        // The match is exact, case included, because case can change a unit's meaning. Spellings
        // in use with either case, such as "l" and "L", therefore need a row each.
        if (text == row.text) {
            return {.namePart = row.namePart,
                    .add = row.add,
                    .multiply = row.multiply,
                    .divide = row.divide};
        }
    }
    // The default factors leave the value unconverted, under a name that still tells the unit: 3
    // in "kV" stays 3 with the name part "kv". An empty text gives an empty part.
    return {.namePart = SanitisedUnit(text)};
}

std::string UnitNamePart(const std::string& unit) {
    return MetricUnitOf(unit).namePart;
}

// "_total" has to come last, as Prometheus expects of a counter: a counter kind whose metric is
// "x", in kWh, is named "x_joules_total".
std::string ValueMetricName(const ReadingKindRow& kind, const std::string& unit) {
    std::string name = kind.metric;
    const std::string part = UnitNamePart(unit);
    // A value without a unit would otherwise end its name in a bare '_'.
    if (!part.empty()) {
        name += "_" + part;
    }
    if (kind.metricCounter) {
        name += "_total";
    }
    return name;
}

std::vector<MetricSample> ValueSamples(const Reading& reading) {
    std::vector<MetricSample> samples;
    // A failed reading gives no sample rather than a zero, which would look like a measured value.
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return samples;
    }
    const ReadingKindRow& kind = ReadingKindOf(reading.kind);
    if (kind.perChannel) {
        // Levels and latches are 0 and 1: no unit, a series per channel.
        const std::string name = ValueMetricName(kind, "");
        // All channels share one name, so the channel label is the one thing that keeps their
        // series apart.
        for (const ReadingValue& value : reading.values) {
            samples.push_back({.name = name,
                               .labels = {{"sensor", reading.sensorKey},
                                          {"channel", ChannelOf(kind, value.name)}},
                               .value = value.value});
        }
        return samples;
    }
    // Other kinds export their first value alone, the same one PrimaryValue returns; further
    // values and the ROM list are not part of the samples.
    const ReadingValue& value = reading.values.front();
    // The name and the number must come from the same unit text, or the series would claim a wrong
    // unit. 2.5 kWh goes out as 9000000 under a "joules" name, and 212 °F as (212 - 32) * 5 / 9 =
    // 100 under "celsius".
    samples.push_back({.name = ValueMetricName(kind, value.unit),
                       .labels = {{"sensor", reading.sensorKey}},
                       .value = MetricUnitOf(value.unit).Base(value.value)});
    return samples;
}

// The `sensor` label holds the same key as in ValueSamples, which lets a query join these texts to
// the values. Empty texts are still listed; Prometheus treats a label with an empty value as
// absent.
MetricLabels SensorInfoLabels(const Reading& reading) {
    return {
        {"sensor", reading.sensorKey},
        {"description", reading.description},
        {"tag", reading.clusterDescription},
        {"tag_id", reading.clusterId},
        {"rom", reading.rom},
        {"kind", ReadingKindName(reading.kind)},
    };
}

std::span<const FailureReasonRow> FailureReasons() {
    return kReasons;
}

// Rows are tried in table order, so a reason holding both "CRC" and "mismatch" counts as "crc",
// and a new row must go above any broader one. The search regards case, and an empty reason gives
// "other". The result is a string literal: never null and not to be freed. Fixed words keep the
// number of series small however much the reason texts vary.
const char* FailureReasonWord(const std::string& reason) {
    for (const FailureReasonRow& row : kReasons) {
        if (reason.find(row.contains) != std::string::npos) {
            return row.word;
        }
    }
    return "other";
}
