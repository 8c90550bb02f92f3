#include "platform/zolt/sim/device_params.h"

#include "platform/zolt/sim/rom.h"
#include "platform/zolt/sim/temperature_device.h"

#include <cstring>

namespace zolt {

namespace {

// Each list: the keys every device takes, then the kind's own.
const char* const kTemperatureKeys[] = {
    "rom",  "kind",    "parent",        "branch",          "channel",        "absent", "noise",
    "flap", "celsius", "conversion_ms", "external_supply", "power_on_reset", nullptr};
const char* const kFineTemperatureKeys[] = {
    "rom",  "kind",    "parent",     "branch",        "channel",         "absent", "noise",
    "flap", "celsius", "resolution", "conversion_ms", "external_supply", nullptr};
const char* const kSwitchKeys[] = {"rom",   "kind", "parent", "branch", "channel",         "absent",
                                   "noise", "flap", "input0", "input1", "external_supply", nullptr};
const char* const kCouplerKeys[] = {"rom",          "kind",        "parent", "branch", "channel",
                                    "absent",       "noise",       "flap",   "input0", "input1",
                                    "shorted_main", "shorted_aux", nullptr};
const char* const kCounterKeys[] = {"rom",   "kind", "parent", "branch", "channel", "absent",
                                    "noise", "flap", "pages",  "rate",   "start",   nullptr};
const char* const kMemoryKeys[] = {"rom",   "kind", "parent", "branch",     "channel", "absent",
                                   "noise", "flap", "file",   "file_fault", nullptr};

// The largest 32-bit value, which keeps the conversion of a start value to std::uint32_t in range.
constexpr std::int64_t kMaxCounterStart = 0xFFFFFFFF;
constexpr double kMaxCountsPerSecond = 1.0e9;

bool ReadTemperature(LoadContext& context, const toml::table& table, SimDevice* device) {
    TemperatureState& state = device->temperature;
    if (const toml::node* celsius = table.get("celsius")) {
        if (!context.ReadSchedule(*celsius, "celsius", -55.0, 125.0, &state.celsius)) {
            return false;
        }
    }
    if (const toml::node* conversion = table.get("conversion_ms")) {
        std::int64_t ms = 0;
        if (!context.ReadInteger(*conversion, "conversion_ms", 1, kMaxConversionMs, &ms)) {
            return false;
        }
        state.conversionMs = static_cast<std::uint32_t>(ms);
    }
    if (const toml::node* supply = table.get("external_supply")) {
        if (!context.ReadBool(*supply, "external_supply", &state.externalSupply)) {
            return false;
        }
    }
    if (const toml::node* reset = table.get("power_on_reset")) {
        if (!context.ReadNumber(*reset, "power_on_reset", 0.0, 1.0, &device->faults.powerOnReset)) {
            return false;
        }
    }
    return true;
}

// The 1/16-degree thermometer: the half-degree one's keys and its resolution, whose conversion
// time is its default conversion_ms.
bool ReadFineTemperature(LoadContext& context, const toml::table& table, SimDevice* device) {
    TemperatureState& state = device->temperature;
    if (const toml::node* resolution = table.get("resolution")) {
        std::int64_t bits = 0;
        if (!context.ReadInteger(*resolution, "resolution", kLowestResolutionBits,
                                 kHighestResolutionBits, &bits)) {
            return false;
        }
        state.resolutionBits = static_cast<int>(bits);
    }
    state.conversionMs = ConversionMsAtBits(state.resolutionBits);
    return ReadTemperature(context, table, device);
}

// Shared by switches and couplers. `channels` must point to two states: input0 goes to the first,
// input1 to the second, and a missing key leaves that input as it is.
bool ReadInputs(LoadContext& context, const toml::table& table, ChannelState* channels) {
    const char* const keys[2] = {"input0", "input1"};
    for (int c = 0; c < 2; ++c) {
        if (const toml::node* input = table.get(keys[c])) {
            if (!context.ReadLevelSchedule(*input, keys[c], &channels[c].input)) {
                return false;
            }
        }
    }
    return true;
}

bool ReadCoupler(LoadContext& context, const toml::table& table, SimDevice* device) {
    const char* const keys[2] = {"shorted_main", "shorted_aux"};
    for (int b = 0; b < 2; ++b) {
        if (const toml::node* shorted = table.get(keys[b])) {
            if (!context.ReadBool(*shorted, keys[b], &device->coupler.branches[b].shorted)) {
                return false;
            }
        }
    }
    return ReadInputs(context, table, device->coupler.branches);
}

bool ReadSwitch(LoadContext& context, const toml::table& table, SimDevice* device) {
    if (const toml::node* supply = table.get("external_supply")) {
        if (!context.ReadBool(*supply, "external_supply", &device->switcher.externalSupply)) {
            return false;
        }
    }
    return ReadInputs(context, table, device->switcher.channels);
}

// A number for every page, or a list with one number per page.
bool ReadPerPage(LoadContext& context, const toml::node& node, std::string_view key, int pages,
                 double low, double high, bool whole, std::vector<double>* out) {
    // Collected apart from `*out`, which therefore keeps its old contents when a value is
    // rejected.
    std::vector<double> values;
    // Reads one value the same way for both forms. With `whole` set it insists on an integer, and
    // the bounds, passed as doubles, are turned back into integers; the largest one in use,
    // 0xFFFFFFFF, survives that exactly.
    auto readOne = [&](const toml::node& item, double* value) {
        if (whole) {
            std::int64_t integer = 0;
            if (!context.ReadInteger(item, key, static_cast<std::int64_t>(low),
                                     static_cast<std::int64_t>(high), &integer)) {
                return false;
            }
            *value = static_cast<double>(integer);
            return true;
        }
        return context.ReadNumber(item, key, low, high, value);
    };
    if (const auto* list = node.as_array()) {
        // A list has to match the page count exactly: with 4 pages, [1, 2] is refused rather than
        // filled up.
        if (list->size() != static_cast<std::size_t>(pages)) {
            return context.Fail(node, "'" + std::string(key) + "' lists " +
                                          std::to_string(list->size()) + " values for " +
                                          std::to_string(pages) + " pages");
        }
        for (const toml::node& item : *list) {
            double value = 0;
            if (!readOne(item, &value)) {
                return false;
            }
            values.push_back(value);
        }
    } else {
        double value = 0;
        if (!readOne(node, &value)) {
            return false;
        }
        // One number serves every page: 2.5 with 4 pages gives four entries of 2.5.
        values.assign(static_cast<std::size_t>(pages), value);
    }
    *out = std::move(values);
    return true;
}

// Reads the page count first, because the sizes of all the vectors and the length check of the
// lists depend on it.
bool ReadCounter(LoadContext& context, const toml::table& table, SimDevice* device) {
    CounterState& state = device->counter;
    if (const toml::node* pages = table.get("pages")) {
        std::int64_t count = 0;
        if (!context.ReadInteger(*pages, "pages", 1, kMaxCounterPages, &count)) {
            return false;
        }
        state.pages = static_cast<int>(count);
    }
    // Sized even when no rate or start is given, since CounterValue takes a page without an entry
    // as one the device lacks. Such pages stand still at 0.
    state.rates.assign(static_cast<std::size_t>(state.pages), 0.0);
    state.starts.assign(static_cast<std::size_t>(state.pages), 0);
    // One block for all pages, filled with zeros; its size is also what CounterByte checks an
    // address against.
    state.memory.assign(static_cast<std::size_t>(state.pages * kCounterPageSize), 0);
    if (const toml::node* rate = table.get("rate")) {
        if (!ReadPerPage(context, *rate, "rate", state.pages, 0.0, kMaxCountsPerSecond, false,
                         &state.rates)) {
            return false;
        }
    }
    if (const toml::node* start = table.get("start")) {
        // Read as doubles because ReadPerPage serves rates as well; a double holds every 32-bit
        // integer exactly, so the conversion below loses nothing.
        std::vector<double> starts;
        if (!ReadPerPage(context, *start, "start", state.pages, 0.0,
                         static_cast<double>(kMaxCounterStart), true, &starts)) {
            return false;
        }
        for (std::size_t i = 0; i < starts.size(); ++i) {
            state.starts[i] = static_cast<std::uint32_t>(starts[i]);
        }
    }
    return true;
}

// Hex digit pairs; blanks and line breaks between the pairs are allowed.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* out, std::string* problem) {
    // Filled apart from `*out`, so bad text leaves the caller's data untouched. Empty or blank
    // text succeeds with no bytes.
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        const int high = HexDigitValue(c);
        // A lone digit at the end gets -1 as its partner and is refused. The two digits must be
        // adjacent: "4A 4B" gives 0x4A and 0x4B, but "4 A" fails because the blank is taken as the
        // low digit.
        const int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            *problem = "'hex' holds something other than pairs of hex digits at character " +
                       std::to_string(i + 1);
            return false;
        }
        // Checked before the byte is added, so exactly kMaxFileBytes bytes are still accepted.
        if (bytes.size() >= kMaxFileBytes) {
            *problem = "'hex' holds more than " + std::to_string(kMaxFileBytes) + " bytes";
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    *out = std::move(bytes);
    return true;
}

// Accepts a name only if it fits the fixed field, then stores it padded with blanks.
bool ReadFileName(LoadContext& context, const toml::node& node, MemoryFile* file) {
    std::string name;
    if (!context.ReadString(node, "name", &name)) {
        return false;
    }
    bool printable = !name.empty() && name.size() <= kFileNameSize;
    for (char c : name) {
        // The range leaves out the blank, control characters and bytes above '~', whether char is
        // signed or not.
        printable = printable && c > ' ' && c <= '~';
    }
    if (!printable) {
        return context.Fail(node, "a file 'name' has 1 to 4 printable characters, no blanks");
    }
    // The padding comes first and the name goes over it, so "AB" is stored as "AB" and blanks.
    // SameFile compares the whole field and relies on this.
    std::memset(file->name, ' ', sizeof file->name);
    std::memcpy(file->name, name.data(), name.size());
    return true;
}

// Reads one file entry: the name, then the optional extension, then the contents from either hex
// text or an image file. Problems are reported at the node they concern where there is one,
// otherwise at the entry itself.
bool ReadFile(LoadContext& context, const toml::node& node, const FileSource& files,
              MemoryFile* file) {
    const auto* table = node.as_table();
    if (table == nullptr) {
        return context.Fail(node, "each 'file' must be a table: [[device.file]]");
    }
    static const char* const kKeys[] = {"name", "ext", "path", "hex", nullptr};
    // Refuses unknown keys, so a misspelled optional key such as "ext" is reported instead of
    // silently ignored.
    if (!context.OnlyKeys(*table, kKeys, "a file")) {
        return false;
    }
    const toml::node* name = table->get("name");
    if (name == nullptr) {
        return context.Fail(node, "a file needs a 'name', e.g. name = \"TAGD\"");
    }
    if (!ReadFileName(context, *name, file)) {
        return false;
    }
    // The extension when the entry gives none.
    file->extension = 0;
    if (const toml::node* ext = table->get("ext")) {
        std::int64_t extension = 0;
        if (!context.ReadInteger(*ext, "ext", 0, 255, &extension)) {
            return false;
        }
        file->extension = static_cast<std::uint8_t>(extension);
    }
    const toml::node* path = table->get("path");
    const toml::node* hex = table->get("hex");
    // The two tests are equal when both keys are present or both are missing. Past this point
    // exactly one pointer is set, so `path` can be used without a check once `hex` is null.
    if ((path == nullptr) == (hex == nullptr)) {
        return context.Fail(node, "a file needs exactly one of 'path' (an image file) or 'hex'");
    }
    std::string text;
    std::string problem;
    if (hex != nullptr) {
        if (!context.ReadString(*hex, "hex", &text)) {
            return false;
        }
        if (!ParseHexBytes(text, &file->data, &problem)) {
            return context.Fail(*hex, problem);
        }
        return true;
    }
    if (!context.ReadString(*path, "path", &text)) {
        return false;
    }
    // On failure `problem` holds the reason, which is added to the message with the path as
    // written.
    if (!ReadSourceFile(files, text, &file->data, &problem)) {
        return context.Fail(*path, "cannot read the file '" + text + "': " + problem);
    }
    return true;
}

// Name and extension together identify a file, so the same name may appear again with another
// extension.
bool SameFile(const MemoryFile& a, const MemoryFile& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.extension == b.extension;
}

// Reads the fault setting and then the file list. Both are optional, and a device without files is
// valid.
bool ReadMemory(LoadContext& context, const toml::table& table, const FileSource& files,
                SimDevice* device) {
    if (const toml::node* fault = table.get("file_fault")) {
        std::string text;
        if (!context.ReadString(*fault, "file_fault", &text)) {
            return false;
        }
        if (text == "none") {
            device->faults.files = FileFault::None;
        } else if (text == "open") {
            device->faults.files = FileFault::OpenFails;
        } else if (text == "read") {
            device->faults.files = FileFault::ReadFails;
        } else {
            return context.Fail(*fault, "'file_fault' must be \"none\", \"open\" or \"read\"");
        }
    }
    const toml::node* list = table.get("file");
    if (list == nullptr) {
        return true;
    }
    const auto* entries = list->as_array();
    if (entries == nullptr) {
        return context.Fail(*list, "'file' must be a list of tables: [[device.file]]");
    }
    for (const toml::node& entry : *entries) {
        MemoryFile file{};
        if (!ReadFile(context, entry, files, &file)) {
            return false;
        }
        // Compares with the files already taken, so the message points at the later of two equal
        // entries.
        for (const MemoryFile& other : device->memory.files) {
            if (SameFile(other, file)) {
                return context.Fail(entry, "the device already has a file of this name and "
                                           "extension");
            }
        }
        // Moved only after the duplicate check, as `file` is not to be read afterwards.
        device->memory.files.push_back(std::move(file));
    }
    return true;
}

} // namespace

namespace {

// What each kind adds to a [[device]] table: its keys and their reader.
struct KindParameters {
    DeviceKind kind;
    const char* const* keys;
    bool (*read)(LoadContext& context, const toml::table& table, const FileSource& files,
                 SimDevice* device);
};

constexpr KindParameters kKindParameters[] = {
    {.kind = DeviceKind::Memory, .keys = kMemoryKeys, .read = ReadMemory},
    {.kind = DeviceKind::Temperature,
     .keys = kTemperatureKeys,
     .read = [](LoadContext& context, const toml::table& table, const FileSource&,
                SimDevice* device) { return ReadTemperature(context, table, device); }},
    {.kind = DeviceKind::FineTemperature,
     .keys = kFineTemperatureKeys,
     .read = [](LoadContext& context, const toml::table& table, const FileSource&,
                SimDevice* device) { return ReadFineTemperature(context, table, device); }},
    {.kind = DeviceKind::Switch,
     .keys = kSwitchKeys,
     .read = [](LoadContext& context, const toml::table& table, const FileSource&,
                SimDevice* device) { return ReadSwitch(context, table, device); }},
    {.kind = DeviceKind::Coupler,
     .keys = kCouplerKeys,
     .read = [](LoadContext& context, const toml::table& table, const FileSource&,
                SimDevice* device) { return ReadCoupler(context, table, device); }},
    {.kind = DeviceKind::Counter,
     .keys = kCounterKeys,
     .read = [](LoadContext& context, const toml::table& table, const FileSource&,
                SimDevice* device) { return ReadCounter(context, table, device); }},
};

// The row of `kind`. Every kind a file can name has one; None, which no file names, gets the
// memory device's.
const KindParameters& ParametersOf(DeviceKind kind) {
    for (const KindParameters& row : kKindParameters) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kKindParameters[0];
}

} // namespace

const char* const* KeysOfKind(DeviceKind kind) {
    return ParametersOf(kind).keys;
}

bool ReadKindParameters(LoadContext& context, const toml::table& table, const FileSource& files,
                        SimDevice* device) {
    return ParametersOf(device->kind).read(context, table, files, device);
}

} // namespace zolt
