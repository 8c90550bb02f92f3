// The resumable walk of a tag: stores the values of registered data elements into the variable
// registry, passes over whatever is not registered, and calls the handler of each registered
// group at its start and end (see "tag/group_call.h").
#pragma once

#include "core/descriptor_code.h"
#include "tag/tag_record.h"

// Results of WalkTag.
inline constexpr int kWalkDone = 1;    // the outer group was closed
inline constexpr int kWalkStopped = 0; // the image ended early, is not a tag, or holds an error
inline constexpr int kWalkPaused = -1; // a handler was called; walk again with restart 0

// With `restart` non-zero the walk begins at the first byte with depth 0, else it goes on from
// the tag's `position` and `depth`. With `noPause` zero it pauses after every handler call.
// The first call of the process allocates the registry's variable buffers.
// The walk also stops (0) at a registered group start when GroupStack already holds
// kGroupStackSize codes, before that group's handler is called, and at one met outside every
// group (a cursor resumed after the outer group closed).
int WalkTag(TagRecord& tag, int restart, int noPause);

// What a walk meets, for a tool that follows a walk without handlers of its own (tressel-tag
// check). The program installs none. Offsets are those of the element's first byte.
enum class WalkStop {
    NotATag, // the image does not begin with ParseData
    CutOff,  // the image ends inside an element or before the outer group is closed
    TooLong, // a registered variable's value is longer than the variable holds
    TooDeep, // a registered group starts with kGroupStackSize groups open (or outside them all)
};

class WalkObserver {
  public:
    virtual ~WalkObserver() = default;
    // The value of a registered variable, `n` (> 0) bytes, was stored.
    virtual void VariableStored(DescriptorCode code, int offset, int n) = 0;
    // A registered group starts, before its handler is called.
    virtual void GroupStarted(DescriptorCode code, int offset) = 0;
    // A registered group other than the outer one ends, before its handler is called.
    virtual void GroupEnded(DescriptorCode code, int offset) = 0;
    // An unregistered group is passed over, with all it holds.
    virtual void GroupPassedOver(DescriptorCode code, int offset) = 0;
    // A group start inside a group that is passed over, at any depth.
    virtual void GroupInsidePassedOver(DescriptorCode code, int offset) = 0;
    // The walk stops; `offset` is the image's size when it ran out of bytes between elements.
    virtual void WalkStopped(WalkStop why, int offset) = 0;
};

// Installs `observer` for the walks that follow (null removes it).
void SetWalkObserver(WalkObserver* observer);

// With `position` at the first value byte of a registered data element of `n` bytes: stores the
// value into the variable (and the cluster id or revision into the tag) and passes over it.
// Result 0, with nothing stored and `position` unchanged, when `n` exceeds the variable's maximum
// or the value is cut off by the end of the image.
int StoreTagVariable(TagRecord& tag, DescriptorCode code, int n);

// With `position` just after the code of an unregistered group start: passes over the whole group
// and all it holds. Result 1 with `depth` back where it was, or 0 when the image ends inside it
// (`depth` then counts the groups left open).
int SkipGroup(TagRecord& tag);
