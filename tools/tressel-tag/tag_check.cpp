/*
 * Walks a tag with the program's walker and keeps a model of what the handlers would hold at each
 * point: variables, open groups, saved branch settings and switched channels. The walker's
 * callbacks drive it: a stored element updates the variables, and the start or end of a group
 * checks, reads and clears them. A read must be recorded before the clearing, because losing an
 * unread setting from the tag is itself a finding. Given a network, addresses are looked up in it
 * and the path to the device is compared with the modelled channels. Findings gather in the order
 * they are met, not by byte.
 */
#include "tag_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "cluster/branch_stack.h"
#include "cluster/group_variables.h"
#include "core/descriptor_code.h"
#include "core/rom.h"
#include "registry/variable_registry.h"
#include "tag/group_stack.h"
#include "tag/tag_record.h"
#include "tag/tag_walker.h"
#include "tagsource/element_names.h"

namespace {

// The variables the handlers read and clear, in code order; Location, which none reads, is not
// among them.
const std::set<DescriptorCode>& HandlerVariables() {
    // Built on the first call and shared afterwards. A code that stands in more than one of the
    // three lists appears once, so the pass at the end of the tag reports it at most once.
    static const std::set<DescriptorCode> codes = [] {
        std::set<DescriptorCode> all(std::begin(kClusterVariables), std::end(kClusterVariables));
        all.insert(std::begin(kBranchCleared), std::end(kBranchCleared));
        all.insert(std::begin(kSensorCleared), std::end(kSensorCleared));
        return all;
    }();
    return codes;
}

// "0, 1, 3, 4, 6, 7, 9, 10"
std::string KnownSensorMethods() {
    std::string list;
    for (const SensorMethod& method : SensorMethods()) {
        list += (list.empty() ? "" : ", ") + std::to_string(method.accessMethod);
    }
    return list;
}

// Store and Set fill this by position, so the order of the fields is part of their code. Whether a
// variable is present is told by `set`: Clear turns that off and leaves the other fields as they
// are.
struct Variable {
    bool set = false;
    std::vector<std::uint8_t> value;
    bool fromTag = false; // stored from a tag element (not restored by a handler)
    bool read = false;
    int offset = 0;
    std::string place;
};

// What the end of a branch puts back, because elements inside the branch may have replaced it. The
// three vectors have one type and are filled by position, so a changed order would still compile
// and swap the settings.
struct BranchEntry {
    std::vector<std::uint8_t> address, method, mask;
};

// The outer group has an empty place, so paths begin with the groups inside it. childCounts is
// kept per name: the second TsSensor is [2] however many other groups stand before it.
struct OpenGroup {
    DescriptorCode code;
    int offset;
    std::string place;
    std::map<std::string, int> childCounts;
};

// Follows the program's own walk of the tag (tag/tag_walker.h) and plays the handlers' part on
// what it meets.
class Checker : public WalkObserver {
  public:
    // Sizes below zero or above the capacity are brought into range before the copy. The offsets
    // the walk reports index this copy; the network is merely pointed to and must outlive the
    // checker.
    Checker(const std::uint8_t* image, int size, const std::vector<NetworkDevice>* network)
        : network_(network) {
        tag_.size = std::clamp(size, 0, kTagImageCapacity);
        std::copy(image, image + tag_.size, tag_.image);
    }

    // The observer is removed after the walk because it points at this object, which is gone once
    // CheckTag returns. The state is not reset, so one Checker serves one run. What is still set
    // and unread after the walk was read by no group, also when the walk stopped early.
    std::vector<CheckFinding> Run() {
        SetWalkObserver(this);
        WalkTag(tag_, 1, 1);
        SetWalkObserver(nullptr);
        for (DescriptorCode code : HandlerVariables()) {
            ReportIfUnread(code, "no group reads it before the tag ends");
        }
        return findings_;
    }

    // An element is two code bytes, a length byte and then the value, hence offset + 3. For an
    // element at byte 10 the value begins at byte 13.
    void VariableStored(DescriptorCode code, int offset, int n) override {
        const std::string place = ChildPlace(tagsource::NameForCode(code), false);
        Store(code, tag_.image + offset + 3, n, offset, place);
    }

    // The place is made before the push, while the top of open_ is still the parent whose children
    // are counted.
    void GroupStarted(DescriptorCode code, int offset) override {
        const std::string place =
            open_.empty() ? "" : ChildPlace(tagsource::NameForCode(code), true);
        StartGroup(code, offset, place);
        open_.push_back({code, offset, place, {}});
    }

    void GroupEnded(DescriptorCode, int) override { CloseGroup(); }

    // The group is not pushed on open_; its place is kept for the findings about what lies inside
    // it.
    void GroupPassedOver(DescriptorCode code, int) override {
        passedOver_ = ChildPlace(tagsource::NameForCode(code), true);
    }

    // A finding carries the byte of the inner element but the place of the group around it.
    // Unregistered codes inside are left out, as the walk would not act on them anyway.
    void GroupInsidePassedOver(DescriptorCode code, int offset) override {
        if (IsRegistered(code) != 0 && code != ParseData) {
            Find(offset, passedOver_,
                 tagsource::NameForCode(code) + " inside " + passedOver_ +
                     " is passed over: the walk does not enter a group it does not know");
        }
    }

    // Nothing is closed here: groups still open stay open and their end handlers do not run. Run
    // then goes on to the settings left unread.
    void WalkStopped(WalkStop why, int offset) override {
        switch (why) {
        case WalkStop::NotATag:
            Find(0, "", "not a tag: it does not begin with C2 CF (ParseData)");
            return;
        case WalkStop::CutOff:
            Find(offset, "", "the image ends before ParseData is closed: the walk stops");
            return;
        case WalkStop::TooLong: {
            const DescriptorCode code = ElementCode(offset);
            const std::string name = tagsource::NameForCode(code);
            const RegistryEntry* entry = FindRegistryEntry(code);
            Find(offset, ChildPlace(name, false),
                 name + " holds at most " + std::to_string(entry->maxLength) +
                     " bytes; this one has " + std::to_string(tag_.image[offset + 2]) +
                     ": the walk stops");
            return;
        }
        case WalkStop::TooDeep:
            Find(offset, ChildPlace(tagsource::NameForCode(ElementCode(offset)), true),
                 "registered groups nest deeper than " + std::to_string(kGroupStackSize) +
                     " here: the walk stops");
            return;
        }
    }

  private:
    // Adds a finding; it searches for nothing. The search of the network is FindDevice.
    void Find(int offset, const std::string& place, std::string message) {
        findings_.push_back({offset, place, std::move(message)});
    }

    DescriptorCode ElementCode(int offset) const {
        return MakeDescriptorCode(tag_.image[offset], tag_.image[offset + 1]);
    }

    // With `indexed` each call counts one more child, so call it once for each group element; a
    // second call would number the same group again. Inside TsCluster[1] the second TsSensor gives
    // TsCluster[1]/TsSensor[2], and a variable gets its bare name after the slash.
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

    // Creates an unset variable on first use, so callers need no check for a missing entry.
    // References stay valid when others are added, because std::map does not move its elements.
    Variable& Var(DescriptorCode code) { return variables_[code]; }

    bool HandlerReads(DescriptorCode code) { return HandlerVariables().count(code) != 0; }

    // Has to run before a variable is replaced or cleared, while its offset and place are still
    // those of the lost setting. Values put back by a branch end have no element in the tag and
    // are not reported, nor are variables that no handler reads.
    void ReportIfUnread(DescriptorCode code, const std::string& why) {
        Variable& v = Var(code);
        if (v.set && v.fromTag && !v.read && HandlerReads(code)) {
            Find(v.offset, v.place, tagsource::NameForCode(code) + " is never read: " + why);
        }
    }

    // The report comes first, since the assignment overwrites the old offset. With a setting at
    // byte 10 and the same one at byte 20, the finding stands at byte 10 and names byte 20.
    void Store(DescriptorCode code, const std::uint8_t* value, int n, int offset,
               const std::string& place) {
        ReportIfUnread(code, "it is set again at byte " + std::to_string(offset) +
                                 " before any group reads it");
        Variable& v = Var(code);
        v = {true, std::vector<std::uint8_t>(value, value + n), true, false, offset, place};
    }

    // For values a handler puts back. An empty value leaves the variable unset, and the rest count
    // as read, so they cause no finding when they are cleared later.
    void Set(DescriptorCode code, const std::vector<std::uint8_t>& value) {
        Variable& v = Var(code);
        v = {!value.empty(), value, false, true, 0, ""};
    }

    // A handler must call Read for what it uses before it calls this, or the setting is reported
    // as lost. The byte in the message is where the group begins, also when its end does the
    // clearing.
    void Clear(DescriptorCode code, const OpenGroup& by, const char* when) {
        ReportIfUnread(code, "the " + std::string(when) + " of " + by.place + " at byte " +
                                 std::to_string(by.offset) + " clears it first");
        Var(code).set = false;
    }

    bool Missing(DescriptorCode code) { return !Var(code).set; }

    // Does nothing for an unset variable, so optional settings can be passed without a test. The
    // mark lasts until the next Store, which starts unread again.
    void Read(DescriptorCode code) {
        if (Var(code).set) {
            Var(code).read = true;
        }
    }

    // -1 lies outside the range of a byte, so a missing variable differs from a stored 0.
    int FirstByte(DescriptorCode code) { return Missing(code) ? -1 : Var(code).value[0]; }

    // An empty result means that all the codes are set; the callers use it as their test.
    template <typename Codes> std::string MissingList(const Codes& codes) {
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
            // When something is missing, the cluster takes nothing: its settings stay set and
            // unread, for a later group to read or to be reported.
            const std::string missing = MissingList(kClusterRequired);
            if (!missing.empty()) {
                Find(offset, place,
                     "TsCluster starts without " + missing +
                         ": set them before TsCluster { (the cluster reads them at its start)");
                return;
            }
            // Marked as read first, so the clearing below raises no finding for them. From here on
            // a cluster setting stored inside the group comes too late for this start.
            for (DescriptorCode c : kClusterVariables) {
                Read(c);
            }
            for (DescriptorCode c : kClusterVariables) {
                Clear(c, group, "start");
            }
        } else if (code == TsBranch) {
            if (static_cast<int>(branches_.size()) >= kBranchStackCapacity) {
                Find(offset, place,
                     "branches nest deeper than " + std::to_string(kBranchStackCapacity) +
                         ": the program's branch stack is full");
            } else {
                // Saved before the check for missing settings, so that a branch failing that check
                // still has its own entry to pop at its end and does not take that of the branch
                // around it.
                branches_.push_back(
                    {Var(TsNetAddress).value, Var(AccessMethod).value, Var(ChannelMask).value});
            }
            Read(Description);
            const std::string missing = MissingList(kBranchRequired);
            if (!missing.empty()) {
                Find(offset, place,
                     "TsBranch starts without " + missing +
                         ": set them before TsBranch { (the branch reads them at its start)");
                return;
            }
            // Must come before the clearing, because it takes the address, method, mask and state
            // from the variables.
            SwitchBranch(group, true);
            for (DescriptorCode c : kBranchCleared) {
                Clear(c, group, "start");
            }
        }
    }

    // A group other than the outer one ends (the outer group's end runs no handler).
    void CloseGroup() {
        if (open_.size() < 2) {
            return;
        }
        const OpenGroup group = open_.back();
        open_.pop_back();
        if (group.code == TsCluster) {
            // Whatever is still set here was stored after the start took its settings, or was left
            // when the start failed. This is where a setting placed inside its cluster is
            // reported, unless something cleared it earlier.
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
            // With state 0 the call to SwitchBranch below turns off the channels in the restored
            // mask. For a switch with mask 1, channel 0 goes off and channel 1 keeps its state.
            Set(ChannelState, {0});
            if (MissingList(kBranchRequired).empty()) {
                SwitchBranch(group, false);
                for (DescriptorCode c : kBranchCleared) {
                    Clear(c, group, "end");
                }
            }
        } else if (group.code == TsSensor) {
            EndSensor(group);
        } else if (group.code == TsActuator) {
            // The actuator takes what it holds, although it does nothing with it yet.
            for (DescriptorCode c : HandlerVariables()) {
                // A larger offset means the element was stored after this group began, and so
                // inside it. For a group at byte 40, a setting at byte 52 counts as read and one
                // at byte 30 does not; restored values have offset 0 and are left out.
                if (Var(c).set && Var(c).offset > group.offset) {
                    Read(c);
                }
            }
        }
    }

    // A sensor is judged at its end, when the settings inside it have been stored. The checks
    // narrow down from method to known row to required variables, and the first that fails gives
    // the sole finding for the sensor here.
    void EndSensor(const OpenGroup& group) {
        bool handled = false;
        const int method = FirstByte(AccessMethod);
        if (method < 0) {
            Find(group.offset, group.place, "TsSensor has no AccessMethod: nothing is read");
        } else {
            Read(AccessMethod);
            Read(Description);
            const SensorMethod* row = FindSensorMethod(method);
            if (row == nullptr) {
                Find(Var(AccessMethod).offset, Var(AccessMethod).place,
                     "AccessMethod " + std::to_string(method) +
                         " is not one the program knows for a sensor (" + KnownSensorMethods() +
                         ")");
            } else {
                const std::string missing = MissingList(row->required);
                if (!missing.empty()) {
                    Find(group.offset, group.place,
                         "AccessMethod " + std::to_string(method) + " (" + row->name + ") needs " +
                             missing + ", which this sensor does not set");
                } else {
                    for (DescriptorCode c : row->required) {
                        Read(c);
                    }
                    for (DescriptorCode c : row->alsoRead) {
                        Read(c);
                    }
                    handled = true;
                    // Runs before the clearing below, since FirstByte gives -1 for a cleared
                    // variable and the channels would then not change.
                    SensorOnNetwork(*row, group);
                }
            }
        }
        if (!handled) {
            // The cause is reported; what the sensor held is not reported again as unread.
            for (DescriptorCode c : kSensorCleared) {
                Read(c);
            }
        }
        // After a handled sensor this reports the settings its access method has no use for, as
        // they are still unread.
        for (DescriptorCode c : kSensorCleared) {
            Clear(c, group, "end");
        }
    }

    // The device of TsNetAddress, checked against the network; -1 when there is none to use.
    int DeviceFor(core::DeviceKind kind, const char* what, int method) {
        const Variable& address = Var(TsNetAddress);
        // Tested before the network, so a wrong length is found without one too. FindDevice and
        // RomText are given a bare pointer, so the length has to be settled first.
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
        const std::string rom = core::RomText(address.value.data());
        if (index < 0) {
            Find(address.offset, address.place, "ROM " + rom + " is not on the network");
            return -1;
        }
        const core::DeviceKind actual = (*network_)[static_cast<std::size_t>(index)].kind;
        if (!core::DeviceKindServes(actual, kind)) {
            Find(address.offset, address.place,
                 "AccessMethod " + std::to_string(method) + " (" + what + ") needs a " +
                     core::DeviceKindTitle(kind) + ", but " + rom + " is a " +
                     core::DeviceKindTitle(actual));
            return -1;
        }
        // A device behind a closed branch is reported, yet its index is still returned, so the
        // caller goes on to model what it switches.
        ReportIfOffBranch(index, address);
        return index;
    }

    // Needs a network and eight readable bytes at `rom`; the callers make sure of both. If a ROM
    // is listed twice, the first entry wins.
    int FindDevice(const std::uint8_t* rom) {
        for (std::size_t i = 0; i < network_->size(); ++i) {
            if (std::equal((*network_)[i].rom.begin(), (*network_)[i].rom.end(), rom)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Climbs from the device to the main bus, where parent is -1, and wants each step's channel in
    // on_. For a device on channel 1 of device 2, itself on channel 0 of device 0, both {2, 1} and
    // {0, 0} must be on. The first closed step is reported and ends the climb. The parents must
    // form no loop, or the climb would not end.
    void ReportIfOffBranch(int index, const Variable& address) {
        const NetworkDevice& device = (*network_)[static_cast<std::size_t>(index)];
        for (int at = index; (*network_)[static_cast<std::size_t>(at)].parent >= 0;
             at = (*network_)[static_cast<std::size_t>(at)].parent) {
            const NetworkDevice& d = (*network_)[static_cast<std::size_t>(at)];
            if (on_.count({d.parent, d.channel}) == 0) {
                const NetworkDevice& parent = (*network_)[static_cast<std::size_t>(d.parent)];
                const std::string channel =
                    parent.kind == core::DeviceKind::Coupler
                        ? (d.channel == 0 ? "main branch" : "auxiliary branch")
                        : "channel " + std::to_string(d.channel);
                Find(address.offset, address.place,
                     core::RomText(device.rom.data()) + " is behind the " + channel + " of " +
                         core::DeviceKindTitle(parent.kind) + " " +
                         core::RomText(parent.rom.data()) +
                         ", which the tag has not switched on here");
                return;
            }
        }
    }

    void SensorOnNetwork(const SensorMethod& row, const OpenGroup&) {
        if (row.device == core::DeviceKind::None) {
            const Variable& list = Var(InitState);
            if (network_ == nullptr) {
                return;
            }
            // The value is a row of ROMs of eight bytes each. With 20 bytes, those at 0 and 8 are
            // looked up and the last four bytes are left alone.
            for (std::size_t i = 0; i + 8 <= list.value.size(); i += 8) {
                if (FindDevice(list.value.data() + i) < 0) {
                    Find(list.offset, list.place,
                         "ROM " + core::RomText(list.value.data() + i) +
                             " of the list is not on the "
                             "network");
                }
            }
            return;
        }
        const int index = DeviceFor(row.device, row.name, row.accessMethod);
        if (index < 0) {
            return;
        }
        // Such a reading also writes the channels, so it can open or close the way to devices read
        // later in the tag.
        if (row.reading == ReadingKind::Level) {
            SetChannels(index, FirstByte(ChannelMask), FirstByte(ChannelState));
        } else if (row.device == core::DeviceKind::Coupler &&
                   row.reading == ReadingKind::Activity) {
            on_.erase({index, 0}); // the activity read ends with every branch off
            on_.erase({index, 1});
        }
    }

    void SwitchBranch(const OpenGroup& group, bool start) {
        const int method = FirstByte(AccessMethod);
        // Marked as read before the method is judged, so a branch with an unknown method gives
        // that one finding and not a further one for each setting.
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
        // The start has already reported a wrong length. The end must still stop here, because
        // FindDevice below compares eight bytes.
        if (Var(TsNetAddress).value.size() != 8 && !start) {
            return;
        }
        const core::DeviceKind kind =
            method == 5 ? core::DeviceKind::Switch : core::DeviceKind::Coupler;
        const char* what = method == 5 ? "branch through a switch" : "branch through a coupler";
        // The end looks the device up without DeviceFor, which would repeat the findings of the
        // start.
        const int index =
            start ? DeviceFor(kind, what, method)
                  : (network_ == nullptr ? -1 : FindDevice(Var(TsNetAddress).value.data()));
        (void)group;
        if (index >= 0) {
            SetChannels(index, FirstByte(ChannelMask), FirstByte(ChannelState));
        }
    }

    // The channels of a switch or coupler after a write of `mask` and `state`, as the device
    // transactions set them.
    void SetChannels(int index, int mask, int state) {
        // -1 from FirstByte means that the mask or the state is not set; the channels then stay as
        // they are.
        if (mask < 0 || state < 0) {
            return;
        }
        if ((*network_)[static_cast<std::size_t>(index)].kind == core::DeviceKind::Coupler) {
            if ((mask & 3) == 0) {
                return;
            }
            // A coupler has at most one branch on, so both go off before one is chosen. Mask 3
            // with state 2 gives 2, the auxiliary branch; mask 3 with state 3 gives 3, which
            // counts as main; mask 1 with state 0 leaves both off.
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
        // The channels of a switch are independent, and one outside the mask keeps its state. With
        // channel 1 on, mask 1 and state 1 add channel 0 and leave both on.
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

    TagRecord tag_;
    const std::vector<NetworkDevice>* network_;
    std::string passedOver_; // the place of the group being passed over
    std::vector<CheckFinding> findings_;
    // The outer group stays at the bottom for the whole walk, as CloseGroup does not pop the last
    // entry.
    std::vector<OpenGroup> open_;
    std::map<DescriptorCode, Variable> variables_;
    std::vector<BranchEntry> branches_;
    // Starts empty: the model takes each channel as off until the tag switches it on.
    std::set<std::pair<int, int>> on_; // (device index, channel) switched on
};

} // namespace

std::vector<CheckFinding> CheckTag(const std::uint8_t* image, int size,
                                   const std::vector<NetworkDevice>* network) {
    // A new Checker for each call, so no variables, channels or findings carry over from an
    // earlier tag.
    return Checker(image, size, network).Run();
}
