/*
 * Walks a complete tag image in one pass and records what a walker should do with it, without
 * running any handler. Run reads one element at a time: registered groups go on a stack and yield
 * calls, registered data goes through Store, and unregistered groups are passed over by Skip. All
 * of them share one read position, which has to stand at the start of an element whenever a loop
 * comes round. The result is 1 when the outermost registered group closes and 0 when the walk
 * stops early.
 */
#include "reference_walk.h"

#include <algorithm>
#include <map>

#include "registry/variable_registry.h"

namespace {

constexpr int kStackLimit = 50;

struct Walk {
    Walk(const std::uint8_t* image, int size) : image(image), size(size) {}

    const std::uint8_t* image;
    int size;
    int pos = 0;
    std::vector<DescriptorCode> open; // registered groups open, outermost first
    std::map<DescriptorCode, int> stored;
    ReferenceWalk out;

    bool Has(int count) const { return pos + count <= size; }

    void Call(int flag, DescriptorCode code, int depth) {
        const RegistryEntry* entry = FindRegistryEntry(code);
        // Only an entry that has both the flag and a handler yields a call, so the list holds the
        // calls expected, not each group seen.
        if (entry != nullptr && (entry->flags & flag) == flag && entry->handler != nullptr) {
            out.calls.push_back({flag, code, depth});
        }
    }

    // Passes over the rest of an unregistered group; false when the image ends first.
    bool Skip() {
        // Groups opened inside the skipped one. Their ends must be matched, or the first inner
        // 0xFF would be taken for the end of the skipped group.
        int nested = 0;
        while (pos < size) {
            const std::uint8_t b = image[pos++];
            if ((b & 0x80) == 0) {
                if (!Has(2)) {
                    return false;
                }
                // pos stands on the high byte of the code, so the length is one further on.
                const int n = image[pos + 1];
                pos += 2;
                if (!Has(n)) {
                    return false;
                }
                pos += n;
            } else if (b == 0xFF) {
                if (nested == 0) {
                    return true;
                }
                --nested;
            } else {
                // Passes the high byte of the group code, so that a high byte of 0xFF is not read
                // as a group end.
                ++pos;
                ++nested;
            }
        }
        return false;
    }

    bool Store(DescriptorCode code, int n) {
        const RegistryEntry* entry = FindRegistryEntry(code);
        // Run has already found the entry, so it is not null here. A value longer than the
        // variable allows ends the whole walk with 0.
        if (n > entry->maxLength || !Has(n)) {
            return false;
        }
        stored[code] = n;
        if (code == 0x0701) {
            out.clusterIdLength = n;
            // Nine bytes are cleared before the copy, so a 3-byte id is followed by six zeros
            // while the last two bytes keep what the record held.
            std::fill(out.clusterId, out.clusterId + 9, 0);
            std::copy(image + pos, image + pos + n, out.clusterId);
        } else if (code == 0x1702) {
            std::uint32_t value = 0;
            for (int k = 0; k < n; ++k) {
                // Byte k goes to bit 8k modulo 32: 0x34 0x12 gives 0x1234, and a fifth byte is
                // OR-ed onto the first.
                value |= static_cast<std::uint32_t>(image[pos + k]) << ((8 * k) % 32);
            }
            out.clusterRev = static_cast<std::int32_t>(value);
        }
        pos += n;
        return true;
    }

    int Run() {
        // Only looks at the two bytes; the position stays at 0, so the loop reads them again as
        // the group start 0xCFC2.
        if (size < 2 || image[0] != 0xC2 || image[1] != 0xCF) {
            return 0;
        }
        while (pos < size) {
            const std::uint8_t b = image[pos++];
            if ((b & 0x80) == 0) {
                if (!Has(2)) {
                    return 0;
                }
                const DescriptorCode code = static_cast<DescriptorCode>(b | image[pos] << 8);
                const int n = image[pos + 1];
                pos += 2;
                if (FindRegistryEntry(code) == nullptr) {
                    if (!Has(n)) {
                        return 0;
                    }
                    pos += n;
                } else if (n > 0 && !Store(code, n)) {
                    return 0;
                }
            } else if (b == 0xFF) {
                // The end of the outermost group finishes the walk at once: no end call is
                // recorded for it, and bytes after it are not read.
                if (open.size() <= 1) {
                    return 1;
                }
                const DescriptorCode code = open.back();
                // Popped before the call, so a group's end has the same depth as its start: 1 for
                // a group directly inside the outermost.
                open.pop_back();
                Call(8, code, static_cast<int>(open.size()));
            } else {
                if (!Has(1)) {
                    return 0;
                }
                const DescriptorCode code = static_cast<DescriptorCode>(b | image[pos] << 8);
                ++pos;
                if (FindRegistryEntry(code) == nullptr) {
                    if (!Skip()) {
                        return 0;
                    }
                    continue;
                }
                // Tested before the start call, so a group that would be the 51st open one ends
                // the walk without a call.
                if (static_cast<int>(open.size()) >= kStackLimit) {
                    return 0;
                }
                Call(4, code, static_cast<int>(open.size()));
                open.push_back(code);
            }
        }
        // The image ran out before the outermost group was closed.
        return 0;
    }
};

} // namespace

ReferenceWalk WalkForReference(const std::uint8_t* image, int size,
                               const std::uint8_t (&clusterIdBefore)[11]) {
    Walk walk(image, size);
    std::copy(clusterIdBefore, clusterIdBefore + 11, walk.out.clusterId);
    walk.out.result = walk.Run();
    // The map gives the codes in ascending order, and a code stored more than once appears once,
    // with its last length.
    for (const auto& [code, length] : walk.stored) {
        walk.out.storedLengths.emplace_back(code, length);
    }
    return walk.out;
}
