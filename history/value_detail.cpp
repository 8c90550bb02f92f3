/*
 * Packs a reading's values and ROMs into one string and unpacks it again. EncodeValueDetail runs
 * the texts through Clean before joining them, so DecodeValueDetail can cut at the separators with
 * Split and needs no escaping. The two must change together, since the decoder accepts just the
 * layout the encoder writes.
 */
#include "history/value_detail.h"

#include "readings/reading_line.h"

#include <charconv>

namespace {

constexpr char kUnit = '\x1F';
constexpr char kRecord = '\x1E';
constexpr char kGroup = '\x1D';

std::string Clean(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == kUnit || c == kRecord || c == kGroup) {
            c = '?';
        }
    }
    return out;
}

// Gives one part more than there are separators, empty parts included; empty text gives one empty
// part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator `end` is npos, and substr cuts the oversized count to the
        // rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

std::string EncodeValueDetail(const std::vector<ReadingValue>& values,
                              const std::vector<std::string>& roms) {
    std::string detail;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            detail += kRecord;
        }
        detail += Clean(values[i].name) + kUnit + FormatReadingNumber(values[i].value) + kUnit +
                  Clean(values[i].unit);
    }
    // Without ROMs no group separator is written, which the decoder reads back as an empty list.
    if (!roms.empty()) {
        detail += kGroup;
        for (std::size_t i = 0; i < roms.size(); ++i) {
            if (i > 0) {
                detail += kRecord;
            }
            detail += Clean(roms[i]);
        }
    }
    return detail;
}

bool DecodeValueDetail(const std::string& detail, std::vector<ReadingValue>* values,
                       std::vector<std::string>* roms) {
    values->clear();
    roms->clear();
    const std::size_t group = detail.find(kGroup);
    const std::string valuePart = detail.substr(0, group);
    // Split would make one empty record of an empty part, and the field count would then refuse a
    // detail without values.
    if (!valuePart.empty()) {
        for (const std::string& record : Split(valuePart, kRecord)) {
            const std::vector<std::string> fields = Split(record, kUnit);
            ReadingValue value;
            if (fields.size() != 3) {
                values->clear();
                return false;
            }
            const auto parsed =
                std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), value.value);
            // The number must fill its field: "12x" stops at the x and is refused, as is an empty
            // field.
            if (parsed.ec != std::errc() || parsed.ptr != fields[1].data() + fields[1].size()) {
                values->clear();
                return false;
            }
            value.name = fields[0];
            value.unit = fields[2];
            values->push_back(std::move(value));
        }
    }
    // Filled last, so a refused value leaves `roms` empty.
    if (group != std::string::npos) {
        *roms = Split(detail.substr(group + 1), kRecord);
    }
    return true;
}
