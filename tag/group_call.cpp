/*
 * Decides whether a group's registry entry wants a call at this point of the walk, and routes that
 * call to the observer or the handler.
 */
#include "tag/group_call.h"

#include "registry/variable_registry.h"

namespace {

GroupCallObserver observer = nullptr;
void* observerContext = nullptr;

} // namespace

void SetGroupCallObserver(GroupCallObserver newObserver, void* context) {
    observer = newObserver;
    observerContext = newObserver != nullptr ? context : nullptr;
}

int CallGroupHandler(int flag, DescriptorCode code, const TagRecord& tag) {
    const RegistryEntry* entry = FindRegistryEntry(code);
    // Every bit of flag must be set in the entry's flags, not just one.
    if (entry == nullptr || (entry->flags & flag) != flag || entry->handler == nullptr) {
        return 0;
    }
    if (observer != nullptr) {
        observer(observerContext, flag, code, tag.depth);
    } else {
        entry->handler(flag, tag.depth);
    }
    return 1;
}
