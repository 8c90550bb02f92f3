#include "tag_check.h"

#include <cstdio>
#include <map>
#include <set>

#include "registry/variable_registry.h"
#include "tag/descriptor_code.h"
#include "tag/group_stack.h"
#include "tagsource/element_names.h"

namespace {

// The branch stack of the program holds this many branches.
constexpr int kBranchStackSize = 9;

// The variables the handlers read and clear; Location, which none reads, is not among them.
const DescriptorCode kHandlerVariables[] = {
    TsNetAddress, Description,      InitState,    UnitName,         ClusterNum,
    Manufacturer, ManufacturerCode, ScaleFactorM, ScaleFactorD,     ChannelMask,
    ChannelState, AccessMethod,     ClusterRev,   SecondsSince1970, Enum};
const DescriptorCode kClusterVariables[] = {
    Description, ClusterNum, ClusterRev, Manufacturer, ManufacturerCode, Enum, SecondsSince1970};
const DescriptorCode kBranchVariables[] = {TsNetAddress, AccessMethod, Description, ChannelMask,
                                           ChannelState};
const DescriptorCode kBranchRequired[] = {TsNetAddress, ChannelState, ChannelMask, AccessMethod};
const DescriptorCode kSensorVariables[] = {TsNetAddress, AccessMethod, Description,
                                           InitState,    ChannelMask,  ChannelState,
                                           ScaleFactorM, ScaleFactorD, UnitName};

// What each sensor access method needs, reads, and what device it talks to.
struct SensorMethod {
    int method;
    const char* what;
    std::vector<DescriptorCode> required;
    std::vector<DescriptorCode> alsoRead;
    bool hasDevice;
    DeviceRole role;
};

const std::vector<SensorMethod>& SensorMethods() {
    static const std::vector<SensorMethod> methods = {
        {0, "ROM-switch list", {InitState}, {}, false, DeviceRole::Memory},
        {1, "temperature", {TsNetAddress}, {}, true, DeviceRole::Temperature},
        {3,
         "counter velocity",
         {TsNetAddress, InitState},
         {ScaleFactorM, ScaleFactorD, UnitName},
         true,
         DeviceRole::Counter},
        {4,
         "counter count",
         {TsNetAddress, InitState},
         {ScaleFactorM, ScaleFactorD, UnitName},
         true,
         DeviceRole::Counter},
        {6,
         "switch level",
         {TsNetAddress, ChannelState, ChannelMask},
         {},
         true,
         DeviceRole::Switch},
        {7, "switch activity", {TsNetAddress, ChannelMask}, {}, true, DeviceRole::Switch},
        {9,
         "coupler level",
         {TsNetAddress, ChannelState, ChannelMask},
         {},
         true,
         DeviceRole::Coupler},
        {10, "coupler activity", {TsNetAddress, ChannelMask}, {}, true, DeviceRole::Coupler},
    };
    return methods;
}

const char* RoleName(DeviceRole role) {
    switch (role) {
    case DeviceRole::Memory:
        return "memory device";
    case DeviceRole::Temperature:
        return "temperature device";
    case DeviceRole::Switch:
        return "dual-channel switch";
    case DeviceRole::Coupler:
        return "branch coupler";
    case DeviceRole::Counter:
        return "counter";
    }
    return "device";
}

std::string RomText(const std::uint8_t* rom) {
    std::string text;
    for (int i = 7; i >= 0; --i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(rom[i]));
        text += digits;
    }
    return text;
}

struct Variable {
    bool set = false;
    std::vector<std::uint8_t> value;
    bool fromTag = false; // stored from a tag element (not restored by a handler)
    bool read = false;
    int offset = 0;
    std::string place;
};

struct BranchEntry {
    std::vector<std::uint8_t> address, method, mask;
};

struct OpenGroup {
    DescriptorCode code;
    int offset;
    std::string place;
    std::map<std::string, int> childCounts;
};

class Checker {
  public:
    Checker(const std::uint8_t* image, int size, const std::vector<NetworkDevice>* network)
        : image_(image), size_(size), network_(network) {}

    std::vector<CheckFinding> Run() {
        Walk();
        for (DescriptorCode code : kHandlerVariables) {
            ReportIfUnread(code, "no group reads it before the tag ends");
        }
        return findings_;
    }

  private:
    void Find(int offset, const std::string& place, std::string message) {
        findings_.push_back({offset, place, std::move(message)});
    }

    std::string ChildPlace(const std::string& name, bool indexed) {
        if (open_.empty()) {
            return name;
        }
        OpenGroup& parent = open_.back();
        std::string place = parent.place.empty() ? "" : parent.place + "/";
        place += name;
        if (indexed) {
            place += "[" + std::to_string(++parent.childCounts[name]) + "]";
        }
        return place;
    }

    void Walk() {
        if (size_ < 2 || image_[0] != kTagFirstByte || image_[1] != kTagSecondByte) {
            Find(0, "", "not a tag: it does not begin with C2 CF (ParseData)");
            return;
        }
        int position = 0;
        while (position < size_) {
            const std::uint8_t low = image_[position];
            if (IsGroupEnd(low)) {
                CloseGroup(position);
                ++position;
                if (open_.empty()) {
                    return;
                }
                continue;
            }
            if (position + 2 > size_) {
                break;
            }
            const DescriptorCode code = MakeDescriptorCode(low, image_[position + 1]);
            const std::string name = tagsource::NameForCode(code);
            if (IsGroupStart(low)) {
                if (IsRegistered(code) == 0 && !open_.empty()) {
                    const std::string place = ChildPlace(name, true);
                    const int end = SkipGroup(position + 2, place);
                    if (end < 0) {
                        break;
                    }
                    position = end;
                    continue;
                }
                if (static_cast<int>(open_.size()) >= kGroupStackSize) {
                    Find(position, ChildPlace(name, true),
                         "registered groups nest deeper than " + std::to_string(kGroupStackSize) +
                             " here: the walk stops");
                    return;
                }
                const std::string place = open_.empty() ? "" : ChildPlace(name, true);
                StartGroup(code, position, place);
                open_.push_back({code, position, place, {}});
                position += 2;
                continue;
            }
            if (position + 3 > size_ || position + 3 + image_[position + 2] > size_) {
                break;
            }
            const int n = image_[position + 2];
            const std::string place = ChildPlace(name, false);
            const RegistryEntry* entry = FindRegistryEntry(code);
            if (entry != nullptr && n > 0) {
                if (n > entry->maxLength) {
                    Find(position, place,
                         name + " holds at most " + std::to_string(entry->maxLength) +
                             " bytes; this one has " + std::to_string(n) + ": the walk stops");
                    return;
                }
                Store(code, image_ + position + 3, n, position, place);
            }
            position += 3 + n;
        }
        Find(position, "", "the image ends before ParseData is closed: the walk stops");
    }

    // Passes over an unregistered group as the walk does; -1 when the image ends inside it.
    int SkipGroup(int position, const std::string& place) {
        int depth = 0;
        const int start = position - 2;
        while (position < size_) {
            const std::uint8_t b = image_[position++];
            if (IsDataElement(b)) {
                if (position + 2 > size_) {
                    break;
                }
                position += 2 + image_[position + 1];
            } else if (IsGroupEnd(b)) {
                if (depth == 0) {
                    return position <= size_ ? position : -1;
                }
                --depth;
            } else {
                const DescriptorCode code =
                    MakeDescriptorCode(b, position < size_ ? image_[position] : std::uint8_t{0});
                if (IsRegistered(code) != 0 && IsGroupStartCode(code) && code != ParseData) {
                    Find(position - 1, place,
                         tagsource::NameForCode(code) + " inside " + place +
                             " is passed over: the walk does not enter a group it does not know");
                }
                ++position;
                ++depth;
            }
        }
        (void)start;
        return -1;
    }

    Variable& Var(DescriptorCode code) { return variables_[code]; }

    bool HandlerReads(DescriptorCode code) {
        for (DescriptorCode c : kHandlerVariables) {
            if (c == code) {
                return true;
            }
        }
        return false;
    }

    void ReportIfUnread(DescriptorCode code, const std::string& why) {
        Variable& v = Var(code);
        if (v.set && v.fromTag && !v.read && HandlerReads(code)) {
            Find(v.offset, v.place, tagsource::NameForCode(code) + " is never read: " + why);
        }
    }

    void Store(DescriptorCode code, const std::uint8_t* value, int n, int offset,
               const std::string& place) {
        ReportIfUnread(code, "it is set again at byte " + std::to_string(offset) +
                                 " before any group reads it");
        Variable& v = Var(code);
        v = {true, std::vector<std::uint8_t>(value, value + n), true, false, offset, place};
    }

    void Set(DescriptorCode code, const std::vector<std::uint8_t>& value) {
        Variable& v = Var(code);
        v = {!value.empty(), value, false, true, 0, ""};
    }

    void Clear(DescriptorCode code, const OpenGroup& by, const char* when) {
        ReportIfUnread(code, "the " + std::string(when) + " of " + by.place + " at byte " +
                                 std::to_string(by.offset) + " clears it first");
        Var(code).set = false;
    }

    bool Missing(DescriptorCode code) { return !Var(code).set; }

    void Read(DescriptorCode code) {
        if (Var(code).set) {
            Var(code).read = true;
        }
    }

    int FirstByte(DescriptorCode code) { return Missing(code) ? -1 : Var(code).value[0]; }

    std::string MissingList(const std::vector<DescriptorCode>& codes) {
        std::string list;
        for (DescriptorCode code : codes) {
            if (Missing(code)) {
                list += (list.empty() ? "" : ", ") + tagsource::NameForCode(code);
            }
        }
        return list;
    }

    void StartGroup(DescriptorCode code, int offset, const std::string& place) {
        const OpenGroup group{code, offset, place, {}};
        if (code == TsCluster) {
            const std::string missing = MissingList({ClusterNum, ClusterRev});
            if (!missing.empty()) {
                Find(offset, place,
                     "TsCluster starts without " + missing +
                         ": set them before TsCluster { (the cluster reads them at its start)");
                return;
            }
            for (DescriptorCode c : kClusterVariables) {
                Read(c);
            }
            for (DescriptorCode c : kClusterVariables) {
                Clear(c, group, "start");
            }
        } else if (code == TsBranch) {
            if (static_cast<int>(branches_.size()) >= kBranchStackSize) {
                Find(offset, place,
                     "branches nest deeper than " + std::to_string(kBranchStackSize) +
                         ": the program's branch stack is full");
            } else {
                branches_.push_back(
                    {Var(TsNetAddress).value, Var(AccessMethod).value, Var(ChannelMask).value});
            }
            Read(Description);
            const std::string missing = MissingList(std::vector<DescriptorCode>(
                std::begin(kBranchRequired), std::end(kBranchRequired)));
            if (!missing.empty()) {
                Find(offset, place,
                     "TsBranch starts without " + missing +
                         ": set them before TsBranch { (the branch reads them at its start)");
                return;
            }
            SwitchBranch(group, true);
            for (DescriptorCode c : kBranchVariables) {
                Clear(c, group, "start");
            }
        }
    }

    void CloseGroup(int position) {
        if (open_.empty()) {
            return;
        }
        const OpenGroup group = open_.back();
        open_.pop_back();
        if (open_.empty()) {
            return; // the outer group's end: the walk is over, no handler runs
        }
        if (group.code == TsCluster) {
            for (DescriptorCode c : kClusterVariables) {
                Clear(c, group, "end");
            }
        } else if (group.code == TsBranch) {
            if (!branches_.empty()) {
                const BranchEntry entry = branches_.back();
                branches_.pop_back();
                Set(TsNetAddress, entry.address);
                Set(AccessMethod, entry.method);
                Set(ChannelMask, entry.mask);
            }
            Set(ChannelState, {0});
            if (MissingList(std::vector<DescriptorCode>(std::begin(kBranchRequired),
                                                        std::end(kBranchRequired)))
                    .empty()) {
                SwitchBranch(group, false);
                for (DescriptorCode c : kBranchVariables) {
                    Clear(c, group, "end");
                }
            }
        } else if (group.code == TsSensor) {
            EndSensor(group);
        } else if (group.code == TsActuator) {
            // The actuator takes what it holds, although it does nothing with it yet.
            for (DescriptorCode c : kHandlerVariables) {
                if (Var(c).set && Var(c).offset > group.offset) {
                    Read(c);
                }
            }
        }
        (void)position;
    }

    void EndSensor(const OpenGroup& group) {
        bool handled = false;
        const int method = FirstByte(AccessMethod);
        if (method < 0) {
            Find(group.offset, group.place, "TsSensor has no AccessMethod: nothing is read");
        } else {
            Read(AccessMethod);
            Read(Description);
            const SensorMethod* row = nullptr;
            for (const SensorMethod& m : SensorMethods()) {
                if (m.method == method) {
                    row = &m;
                }
            }
            if (row == nullptr) {
                Find(Var(AccessMethod).offset, Var(AccessMethod).place,
                     "AccessMethod " + std::to_string(method) +
                         " is not one the program knows for a sensor (0, 1, 3, 4, 6, 7, 9, 10)");
            } else {
                const std::string missing = MissingList(row->required);
                if (!missing.empty()) {
                    Find(group.offset, group.place,
                         "AccessMethod " + std::to_string(method) + " (" + row->what + ") needs " +
                             missing + ", which this sensor does not set");
                } else {
                    for (DescriptorCode c : row->required) {
                        Read(c);
                    }
                    for (DescriptorCode c : row->alsoRead) {
                        Read(c);
                    }
                    handled = true;
                    SensorOnNetwork(*row, group);
                }
            }
        }
        if (!handled) {
            // The cause is reported; what the sensor held is not reported again as unread.
            for (DescriptorCode c : kSensorVariables) {
                Read(c);
            }
        }
        for (DescriptorCode c : kSensorVariables) {
            Clear(c, group, "end");
        }
    }

    // The device of TsNetAddress, checked against the network; -1 when there is none to use.
    int DeviceFor(DeviceRole role, const char* what, int method) {
        const Variable& address = Var(TsNetAddress);
        if (address.value.size() != 8) {
            Find(address.offset, address.place,
                 "TsNetAddress has " + std::to_string(address.value.size()) +
                     " bytes; a ROM has 8, so no device is selected");
            return -1;
        }
        if (network_ == nullptr) {
            return -1;
        }
        const int index = FindDevice(address.value.data());
        const std::string rom = RomText(address.value.data());
        if (index < 0) {
            Find(address.offset, address.place, "ROM " + rom + " is not on the network");
            return -1;
        }
        const DeviceRole actual = (*network_)[static_cast<std::size_t>(index)].role;
        if (actual != role) {
            Find(address.offset, address.place,
                 "AccessMethod " + std::to_string(method) + " (" + what + ") needs a " +
                     RoleName(role) + ", but " + rom + " is a " + RoleName(actual));
            return -1;
        }
        ReportIfOffBranch(index, address);
        return index;
    }

    int FindDevice(const std::uint8_t* rom) {
        for (std::size_t i = 0; i < network_->size(); ++i) {
            if (std::equal((*network_)[i].rom.begin(), (*network_)[i].rom.end(), rom)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void ReportIfOffBranch(int index, const Variable& address) {
        const NetworkDevice& device = (*network_)[static_cast<std::size_t>(index)];
        for (int at = index; (*network_)[static_cast<std::size_t>(at)].parent >= 0;
             at = (*network_)[static_cast<std::size_t>(at)].parent) {
            const NetworkDevice& d = (*network_)[static_cast<std::size_t>(at)];
            if (on_.count({d.parent, d.channel}) == 0) {
                const NetworkDevice& parent = (*network_)[static_cast<std::size_t>(d.parent)];
                const std::string channel =
                    parent.role == DeviceRole::Coupler
                        ? (d.channel == 0 ? "main branch" : "auxiliary branch")
                        : "channel " + std::to_string(d.channel);
                Find(address.offset, address.place,
                     RomText(device.rom.data()) + " is behind the " + channel + " of " +
                         RoleName(parent.role) + " " + RomText(parent.rom.data()) +
                         ", which the tag has not switched on here");
                return;
            }
        }
    }

    void SensorOnNetwork(const SensorMethod& row, const OpenGroup&) {
        if (!row.hasDevice) {
            const Variable& list = Var(InitState);
            if (network_ == nullptr) {
                return;
            }
            for (std::size_t i = 0; i + 8 <= list.value.size(); i += 8) {
                if (FindDevice(list.value.data() + i) < 0) {
                    Find(list.offset, list.place,
                         "ROM " + RomText(list.value.data() + i) +
                             " of the list is not on the "
                             "network");
                }
            }
            return;
        }
        const int index = DeviceFor(row.role, row.what, row.method);
        if (index < 0) {
            return;
        }
        if (row.method == 6 || row.method == 9) {
            SetChannels(index, FirstByte(ChannelMask), FirstByte(ChannelState));
        } else if (row.method == 10) {
            on_.erase({index, 0}); // the activity read ends with every branch off
            on_.erase({index, 1});
        }
    }

    void SwitchBranch(const OpenGroup& group, bool start) {
        const int method = FirstByte(AccessMethod);
        Read(TsNetAddress);
        Read(AccessMethod);
        Read(ChannelMask);
        Read(ChannelState);
        if (method != 5 && method != 8) {
            if (start) {
                Find(Var(AccessMethod).offset, Var(AccessMethod).place,
                     "AccessMethod " + std::to_string(method) +
                         " is not one the program knows for a branch (5 switch, 8 coupler)");
            }
            return;
        }
        if (Var(TsNetAddress).value.size() != 8 && !start) {
            return;
        }
        const DeviceRole role = method == 5 ? DeviceRole::Switch : DeviceRole::Coupler;
        const char* what = method == 5 ? "branch through a switch" : "branch through a coupler";
        const int index =
            start ? DeviceFor(role, what, method)
                  : (network_ == nullptr ? -1 : FindDevice(Var(TsNetAddress).value.data()));
        (void)group;
        if (index >= 0) {
            SetChannels(index, FirstByte(ChannelMask), FirstByte(ChannelState));
        }
    }

    // The channels of a switch or coupler after a write of `mask` and `state`, as the device
    // transactions set them.
    void SetChannels(int index, int mask, int state) {
        if (mask < 0 || state < 0) {
            return;
        }
        if ((*network_)[static_cast<std::size_t>(index)].role == DeviceRole::Coupler) {
            if ((mask & 3) == 0) {
                return;
            }
            on_.erase({index, 0});
            on_.erase({index, 1});
            const int wanted = mask & state & 3;
            if (wanted != 0) {
                on_.insert({index, wanted == 2 ? 1 : 0});
            }
            return;
        }
        if (mask == 0) {
            return;
        }
        for (int channel = 0; channel < 2; ++channel) {
            const bool inMask = (mask >> channel) & 1;
            const bool on =
                inMask ? ((state >> channel) & 1) != 0 : on_.count({index, channel}) != 0;
            if (on) {
                on_.insert({index, channel});
            } else {
                on_.erase({index, channel});
            }
        }
    }

    const std::uint8_t* image_;
    int size_;
    const std::vector<NetworkDevice>* network_;
    std::vector<CheckFinding> findings_;
    std::vector<OpenGroup> open_;
    std::map<DescriptorCode, Variable> variables_;
    std::vector<BranchEntry> branches_;
    std::set<std::pair<int, int>> on_; // (device index, channel) switched on
};

} // namespace

std::vector<CheckFinding> CheckTag(const std::uint8_t* image, int size,
                                   const std::vector<NetworkDevice>* network) {
    return Checker(image, size, network).Run();
}
