// The resumable walk of a tag: stores the values of registered data elements into the variable
// registry, passes over whatever is not registered, and calls the handler of each registered
// group at its start and end (see "tag/group_call.h").
#pragma once

#include "tag/descriptor_code.h"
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

// With `position` at the first value byte of a registered data element of `n` bytes: stores the
// value into the variable (and the cluster id or revision into the tag) and passes over it.
// Result 0, with nothing stored and `position` unchanged, when `n` exceeds the variable's maximum
// or the value is cut off by the end of the image.
int StoreTagVariable(TagRecord& tag, DescriptorCode code, int n);

// With `position` just after the code of an unregistered group start: passes over the whole group
// and all it holds. Result 1 with `depth` back where it was, or 0 when the image ends inside it
// (`depth` then counts the groups left open).
int SkipGroup(TagRecord& tag);
