// What `tressel-bus doctor` counts over its passes, and what it makes of the counts: per branch
// and per device, how often each was searched, found and read and why reads failed, and one
// verdict per problem saying where to look.
#pragma once

#include "tools/tressel-bus/bus_devices.h"
#include "tools/tressel-bus/tag_places.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// Why a transaction failed.
enum class FailureReason { NoPresence, Crc, EchoMismatch, RepeatMismatch, PowerOnValue };

// Tried and failed transactions of one kind (reads, or a coupler's or switch's branch switches).
struct TransactionTally {
    int tried = 0;
    std::map<FailureReason, int> failed;
    int Failures() const;
};

struct DeviceFindings {
    RomBytes rom{};
    core::DeviceKind kind = core::DeviceKind::None; // None until a probe identified it
    std::map<std::string, int> foundAt;             // branch key -> searches it was found in
    std::map<std::string, std::vector<BranchStep>> pathAt;
    TransactionTally reads;
    TransactionTally switches;
};

struct BranchFindings {
    std::string key; // "main", or the branch's step text "ROM:main"
    std::vector<BranchStep> path;
    int searched = 0; // searches made with the branch on
    int shorted = 0;  // passes in which it was shorted: its line low while on
};

struct Verdict {
    std::string where;   // the device's ROM, or the branch's key
    std::string problem; // "crc", "no_presence", "flapping", "shorted", "wrong_branch", ...
    std::string text;
};

class DoctorFindings {
  public:
    explicit DoctorFindings(int passes) : passes_(passes) {}

    BranchFindings& Branch(const std::vector<BranchStep>& path);
    DeviceFindings& Device(const RomBytes& rom);
    // A search made with `path` on found `rom`.
    void Found(const RomBytes& rom, const std::vector<BranchStep>& path);
    void SetTag(TagPlaces places) { tag_ = std::move(places); }

    // The device's place: the branch nearest the main bus whose search found it.
    const std::string& PlaceKey(const DeviceFindings& device) const;
    const std::vector<BranchStep>& PlacePath(const DeviceFindings& device) const;

    std::vector<Verdict> Verdicts() const;
    std::string Text() const;
    std::string Json() const;

  private:
    // The branches from the main bus outward, each followed by the ones behind it.
    std::vector<const BranchFindings*> SortedBranches() const;

    int passes_;
    std::deque<BranchFindings> branches_; // in the order first searched
    std::deque<DeviceFindings> devices_;  // in the order first found
    TagPlaces tag_;
};

// "main" for the main bus, else the text of the path's last step.
std::string BranchKey(const std::vector<BranchStep>& path);
