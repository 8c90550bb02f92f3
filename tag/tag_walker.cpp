/*
 * Walks a tag image element by element and can pause and resume between elements. WalkTag reads
 * the byte at the cursor, tells data elements, group ends and group starts apart, and hands
 * registered values to StoreTagVariable and unregistered groups to SkipGroup. The cursor and depth
 * live in the TagRecord, but the codes of the open groups live in the process-wide GroupStack. A
 * paused walk must therefore be finished or restarted before another tag is walked, or its group
 * ends would read the other tag's codes.
 */
#include "tag/tag_walker.h"

#include <cstring>

#include "core/byte_order.h"
#include "registry/variable_registry.h"
#include "tag/group_call.h"
#include "tag/group_stack.h"

namespace {

bool variableBuffersAllocated = false;
WalkObserver* observer = nullptr;

// The walk stops at the element that starts at `offset`.
int Stopped(WalkStop why, int offset) {
    if (observer != nullptr) {
        observer->WalkStopped(why, offset);
    }
    return kWalkStopped;
}

bool BeginsAsTag(const TagRecord& tag) {
    return TagImageSize(tag) >= 2 && tag.image[0] == kTagFirstByte &&
           tag.image[1] == kTagSecondByte;
}

void StoreClusterId(TagRecord& tag, const std::uint8_t* value, int n, int maxLength) {
    tag.clusterIdLength = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n && i < kClusterIdCapacity; ++i) {
        tag.clusterId[i] = value[i];
    }
    // A shorter id is followed by zero bytes up to index maxLength - 2.
    for (int i = n; i <= maxLength - 2 && i < kClusterIdCapacity; ++i) {
        tag.clusterId[i] = 0;
    }
}

} // namespace

void SetWalkObserver(WalkObserver* newObserver) {
    observer = newObserver;
}

int StoreTagVariable(TagRecord& tag, DescriptorCode code, int n) {
    const RegistryEntry* entry = FindRegistryEntry(code);
    // All checks come before the first write, so a refused value leaves the variable, the tag's
    // cluster fields and the cursor as they were.
    if (entry == nullptr || n < 0 || n > entry->maxLength || entry->buffer == nullptr) {
        return 0;
    }
    if (tag.position < 0 || tag.position + n > TagImageSize(tag)) {
        return 0;
    }
    const std::uint8_t* value = tag.image + tag.position;
    // The variable is length-prefixed, so its buffer must hold maxLength + 1 bytes.
    entry->buffer[0] = static_cast<std::uint8_t>(n);
    std::memcpy(entry->buffer + 1, value, static_cast<std::size_t>(n));

    if (code == ClusterNum) {
        StoreClusterId(tag, value, n, entry->maxLength);
    } else if (code == ClusterRev) {
        tag.clusterRev = static_cast<std::int32_t>(core::LoadLittleEndian(value, n));
    }
    tag.position += n;
    return 1;
}

// Nested groups raise and lower the depth, so the end byte met at the starting depth is the one
// that closes the skipped group. That end does not lower the depth, because the caller never
// raised it for this group.
int SkipGroup(TagRecord& tag) {
    const int size = TagImageSize(tag);
    const int startDepth = tag.depth;
    while (tag.position >= 0 && tag.position < size) {
        const std::uint8_t b = tag.image[tag.position++];
        if (IsDataElement(b)) {
            // High byte, length byte, value.
            if (tag.position + 2 > size) {
                tag.position = size;
                return 0;
            }
            const int n = tag.image[tag.position + 1];
            tag.position += 2;
            if (tag.position + n > size) {
                tag.position = size;
                return 0;
            }
            tag.position += n;
        } else if (IsGroupEnd(b)) {
            if (tag.depth == startDepth) {
                return 1;
            }
            --tag.depth;
        } else {
            if (tag.position >= size) {
                return 0;
            }
            if (observer != nullptr) {
                observer->GroupInsidePassedOver(MakeDescriptorCode(b, tag.image[tag.position]),
                                                tag.position - 1);
            }
            ++tag.position;
            ++tag.depth;
        }
    }
    return 0;
}

int WalkTag(TagRecord& tag, int restart, int noPause) {
    // The buffers must exist before StoreTagVariable copies into them; the flag keeps later walks
    // from allocating them again.
    if (!variableBuffersAllocated) {
        AllocateVariableBuffers();
        variableBuffersAllocated = true;
    }
    if (!BeginsAsTag(tag)) {
        return Stopped(WalkStop::NotATag, 0);
    }
    if (restart != 0) {
        tag.position = 0;
        tag.depth = 0;
    }
    const int size = TagImageSize(tag);
    while (tag.position >= 0 && tag.position < size) {
        const int start = tag.position;
        const std::uint8_t b = tag.image[tag.position++];

        if (IsDataElement(b)) {
            if (tag.position + 2 > size) {
                return Stopped(WalkStop::CutOff, start); // high byte or length byte cut off
            }
            const DescriptorCode code = MakeDescriptorCode(b, tag.image[tag.position]);
            const int n = tag.image[tag.position + 1];
            tag.position += 2;
            // The cursor already stands on the first value byte here. A registered element of
            // length 0 takes neither branch, so its variable keeps the earlier value.
            if (IsRegistered(code) == 0) {
                if (tag.position + n > size) {
                    return Stopped(WalkStop::CutOff, start); // value cut off
                }
                tag.position += n;
            } else if (n > 0) {
                if (StoreTagVariable(tag, code, n) == 0) {
                    // A failed store leaves the cursor on the value, so the same sum still tells a
                    // value cut off by the image's end from one refused for another reason.
                    return Stopped(tag.position + n > size ? WalkStop::CutOff : WalkStop::TooLong,
                                   start);
                }
                if (observer != nullptr) {
                    observer->VariableStored(code, start, n);
                }
            }
        } else if (IsGroupEnd(b)) {
            // The depth drops first so that it indexes the entry written at the group's start: a
            // group opened at depth 1 is in entry 1, and its end takes the depth from 2 back to 1.
            // The outer group's end reaches 0 and finishes the walk without an end call or a
            // GroupEnded report.
            --tag.depth;
            if (tag.depth <= 0) {
                return kWalkDone;
            }
            if (tag.depth >= kGroupStackSize) {
                return kWalkStopped; // a cursor this walk never made: no code to end
            }
            const DescriptorCode code = GroupStack[tag.depth];
            if (observer != nullptr) {
                observer->GroupEnded(code, start);
            }
            if (CallGroupHandler(CallAtEnd, code, tag) == 1 && noPause == 0) {
                return kWalkPaused;
            }
        } else {
            if (tag.position >= size) {
                return Stopped(WalkStop::CutOff, start); // high byte cut off
            }
            const DescriptorCode code = MakeDescriptorCode(b, tag.image[tag.position]);
            ++tag.position;
            if (IsRegistered(code) == 0) {
                if (observer != nullptr) {
                    observer->GroupPassedOver(code, start);
                }
                // A skipped group takes no entry in GroupStack, and on success the depth is
                // unchanged, so the enclosing group's end still finds its own code.
                if (SkipGroup(tag) == 0) {
                    return Stopped(WalkStop::CutOff, start);
                }
                continue;
            }
            // No room to remember this group, or no group around it: stop before its handler.
            if (tag.depth < 0 || tag.depth >= kGroupStackSize) {
                return Stopped(WalkStop::TooDeep, start);
            }
            if (observer != nullptr) {
                observer->GroupStarted(code, start);
            }
            // The handler gets the depth before it is raised, the same value its end call will
            // get. The code is stored and the depth raised before any pause, so a resumed walk
            // continues inside the group and does not call the start handler again.
            const int called = CallGroupHandler(CallAtStart, code, tag);
            GroupStack[tag.depth] = code;
            ++tag.depth;
            if (called == 1 && noPause == 0) {
                return kWalkPaused;
            }
        }
    }
    // The bytes ran out between elements with the outer group still open.
    return Stopped(WalkStop::CutOff, tag.position);
}
