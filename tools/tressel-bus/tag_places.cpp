/*
 * Finds out behind which branches each sensor's device sits by walking a tag image and listening
 * to the walk. ReadTagPlaces loads the image and hands it to PlaceCollector, which registers
 * itself as the walk's observer. Group starts and ends keep a path of branches up to date, and an
 * address stored directly inside a sensor group is recorded with the path of that moment.
 */
#include "tools/tressel-bus/tag_places.h"

#include "core/descriptor_code.h"
#include "core/input_file.h"
#include "registry/variable_registry.h"
#include "tag/group_call.h"
#include "tag/tag_image.h"
#include "tag/tag_walker.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Access methods of a branch group: switched through a dual-channel switch or a coupler.
constexpr int kFirstSwitchMethod = 5;
constexpr int kLastSwitchMethod = 7;
constexpr int kFirstCouplerMethod = 8;
constexpr int kLastCouplerMethod = 10;
constexpr std::uint8_t kCouplerAuxState = 2;

// Gives -1 when the variable cannot be read, which no stored byte can equal.
int FirstByte(DescriptorCode code) {
    std::uint8_t value[8] = {};
    return ReadVariable(code, value, sizeof value) >= 1 ? value[0] : -1;
}

// The branch a branch group switches on, from the settings stored before it.
std::optional<BranchStep> BranchOfGroup() {
    BranchStep step;
    if (ReadVariable(TsNetAddress, step.rom.data(), static_cast<int>(step.rom.size())) != 8) {
        return std::nullopt;
    }
    const int method = FirstByte(AccessMethod);
    const int state = FirstByte(ChannelState);
    if (method >= kFirstCouplerMethod && method <= kLastCouplerMethod) {
        step.kind = core::DeviceKind::Coupler;
        // Only state 2 means the aux branch; any other value, the -1 of an unreadable state
        // included, gives branch 0.
        step.branch = state == kCouplerAuxState ? 1 : 0;
    } else if (method >= kFirstSwitchMethod && method <= kLastSwitchMethod) {
        step.kind = core::DeviceKind::Switch;
        // The lowest bit decides: state 1 gives branch 0 and state 2 gives branch 1. An unreadable
        // state, -1, has that bit set and gives branch 0.
        step.branch = (state & 1) ? 0 : 1;
    } else {
        return std::nullopt;
    }
    return step;
}

// Follows the walk: a stack of the groups open, the branch path they make, and each sensor's
// address stored inside its sensor group.
class PlaceCollector : public WalkObserver {
  public:
    PlaceCollector(TagRecord& tag, TagPlaces* places) : tag_(tag), places_(places) {}

    bool Run() {
        SetWalkObserver(this);
        // No handler of the program runs: the walk only tells what it meets.
        SetGroupCallObserver([](void*, int, DescriptorCode, int) {}, nullptr);
        WalkTag(tag_, 1, 1);
        // Both observers are taken down again because the collector is a local of ReadTagPlaces,
        // and a pointer left registered would outlive it.
        SetGroupCallObserver(nullptr, nullptr);
        SetWalkObserver(nullptr);
        return !notATag_;
    }

    void VariableStored(DescriptorCode code, int offset, int n) override {
        // The same variable also carries the address of a branch group's switch or coupler, so it
        // counts as a sensor's only when the innermost open group is a sensor group.
        if (code != TsNetAddress || n != 8 || open_.empty() || open_.back().code != TsSensor) {
            return;
        }
        RomBytes rom{};
        std::copy(tag_.image + offset + 3, tag_.image + offset + 3 + 8, rom.begin());
        // The path is copied, as it changes while the walk goes on. emplace keeps the first place
        // when an address occurs twice.
        places_->emplace(rom, path_);
    }

    void GroupStarted(DescriptorCode code, int) override {
        bool pushed = false;
        if (code == TsBranch) {
            if (const auto step = BranchOfGroup()) {
                path_.push_back(*step);
                pushed = true;
            }
        }
        // Each group is pushed, of whatever kind, so that GroupEnded can pair with it. pushedStep
        // records whether the path grew, as a branch group without a usable step adds nothing and
        // must not pop its parent's step.
        open_.push_back({code, pushed});
    }

    void GroupEnded(DescriptorCode, int) override {
        if (open_.empty()) {
            return;
        }
        if (open_.back().pushedStep) {
            path_.pop_back();
        }
        open_.pop_back();
    }

    void GroupPassedOver(DescriptorCode, int) override {}
    void GroupInsidePassedOver(DescriptorCode, int) override {}
    void WalkStopped(WalkStop why, int) override {
        // Once set it stays set, so a later stop for another reason does not hide it.
        notATag_ = notATag_ || why == WalkStop::NotATag;
    }

  private:
    struct OpenGroup {
        DescriptorCode code;
        bool pushedStep;
    };
    TagRecord& tag_;
    TagPlaces* places_;
    std::vector<OpenGroup> open_;
    std::vector<BranchStep> path_;
    bool notATag_ = false;
};

} // namespace

int ReadTagPlaces(const std::string& path, TagPlaces* places, std::string* why) {
    const InputFile file = ReadInputFile(path, kTagImageCapacity, OverLimit::KeepFirst);
    if (!file.Ok()) {
        *why = path + ": cannot read: " + file.reason;
        return 0;
    }
    std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    const int kept = TrimTagImage(bytes.data(), static_cast<int>(bytes.size()));
    static TagRecord tag; // large: kept off the stack
    // The record is static and would otherwise carry the previous call's tag into this one; for
    // the same reason two calls must not overlap.
    tag = TagRecord{};
    if (kept == 0 || SetTagImage(tag, bytes.data(), kept) == 0) {
        *why = path + ": not a tag image";
        return 0;
    }
    // Done before the walk, during which BranchOfGroup reads stored variables back.
    AllocateVariableBuffers();
    PlaceCollector collector(tag, places);
    if (!collector.Run()) {
        *why = path + ": not a tag image (it does not begin as a tag)";
        return 0;
    }
    return 1;
}
