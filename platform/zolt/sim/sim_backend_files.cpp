// The simulated backend's files on memory devices.
#include "platform/zolt/sim/noise.h"
#include "platform/zolt/sim/sim_backend.h"

#include <cstring>
#include <vector>

namespace zolt {

namespace {

constexpr std::int16_t kNotOpened = -1;
constexpr std::int16_t kReadFailed = -1;

// Only the wanted name is normalized: 'A', 'B', 0, 0 matches a stored "AB" followed by two blanks,
// while a stored zero byte never matches. The extension must be equal as it stands.
bool NameMatches(const MemoryFile& file, const ZtFileEntry& entry) {
    for (int i = 0; i < kFileNameSize; ++i) {
        // A name shorter than four characters may be padded with blanks or zero bytes.
        const char wanted = entry.bytes[i] == 0 ? ' ' : static_cast<char>(entry.bytes[i]);
        if (file.name[i] != wanted) {
            return false;
        }
    }
    return file.extension == entry.bytes[4];
}

} // namespace

// The range is tested before the array is indexed, and a closed slot counts as no file.
OpenFileSlot* SimulatedBackend::FileFor(std::int16_t handle) {
    if (handle < 0 || handle >= kMaxOpenFiles || !state_.files[handle].used) {
        return nullptr;
    }
    return &state_.files[handle];
}

std::int16_t SimulatedBackend::OpenFile(const ZtFileEntry& entry) {
    // Without a current ROM nothing is sent, so no bus time is charged.
    if (!state_.romSet) {
        return kNotOpened;
    }
    const int index = FindDevice(*network_, state_.currentRom);
    if (!DeviceAnswers(*network_, index)) {
        return kNotOpened;
    }
    const SimDevice& device = network_->devices[static_cast<std::size_t>(index)];
    if (device.kind != DeviceKind::Memory) {
        // The read command goes unanswered: a select and the command's 3 bytes.
        Charge(kSelectMicros + 3 * kByteMicros);
        return kNotOpened;
    }
    // The directory page is read to find the file.
    Charge(kPageMicros);
    if (device.faults.files == FileFault::OpenFails) {
        return kNotOpened;
    }
    const std::vector<MemoryFile>& files = device.memory.files;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!NameMatches(files[f], entry)) {
            continue;
        }
        // The lowest free slot becomes the handle. Opening the same file twice takes two slots,
        // each with its own position.
        for (std::int16_t handle = 0; handle < kMaxOpenFiles; ++handle) {
            if (!state_.files[handle].used) {
                state_.files[handle] = OpenFileSlot{true, index, static_cast<int>(f), 0};
                return handle;
            }
        }
        // The file exists, but all kMaxOpenFiles slots are taken.
        return kNotOpened;
    }
    return kNotOpened;
}

std::int16_t SimulatedBackend::ReadFile(std::int16_t handle, std::uint8_t* buffer,
                                        std::int16_t maxBytes) {
    OpenFileSlot* open = FileFor(handle);
    // Checked on each read, since the device may have stopped answering after the open. The slot's
    // device counts here, not the current ROM.
    if (open == nullptr || !DeviceAnswers(*network_, open->device)) {
        return kReadFailed;
    }
    SimDevice& device = network_->devices[static_cast<std::size_t>(open->device)];
    // A page that comes back corrupted fails its check, and with it the read.
    if (device.faults.files == FileFault::ReadFails || NoiseStrikes(device)) {
        Charge(kPageMicros);
        return kReadFailed;
    }
    const std::vector<std::uint8_t>& data =
        device.memory.files[static_cast<std::size_t>(open->file)].data;
    // At the end of the data nothing is left, so the read returns 0, which differs from
    // kReadFailed, and charges no time.
    const std::size_t left = data.size() - open->position;
    const auto wanted = static_cast<std::size_t>(maxBytes);
    const std::size_t count = left < wanted ? left : wanted;
    // An empty file's data() may be null, which memcpy must not be given even for zero bytes.
    if (count > 0) {
        std::memcpy(buffer, data.data() + open->position, count);
    }
    // Rounded up to whole pages, so a single byte costs a full page.
    Charge((count + kPageBytes - 1) / kPageBytes * kPageMicros);
    open->position += count;
    return static_cast<std::int16_t>(count);
}

std::int16_t SimulatedBackend::CloseFile(std::int16_t handle) {
    // Closing a handle twice gives 1, then 0, unless it was reopened in between.
    OpenFileSlot* open = FileFor(handle);
    if (open == nullptr) {
        return 0;
    }
    *open = OpenFileSlot{};
    return 1;
}

} // namespace zolt
