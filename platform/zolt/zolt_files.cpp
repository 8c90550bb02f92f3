// Files on memory devices.
#include "platform/zolt/driver_session.h"
#include "platform/zolt/noise.h"
#include "platform/zolt/zolt.h"

#include <cstring>

namespace {

using zolt::DriverSession;
using zolt::SimNetwork;

constexpr std::int16_t kNotOpened = -1;

bool NameMatches(const zolt::MemoryFile& file, const ZtFileEntry& entry) {
    for (int i = 0; i < zolt::kFileNameSize; ++i) {
        // A name shorter than four characters may be padded with blanks or zero bytes.
        const char wanted = entry.bytes[i] == 0 ? ' ' : static_cast<char>(entry.bytes[i]);
        if (file.name[i] != wanted) {
            return false;
        }
    }
    return file.extension == entry.bytes[4];
}

// The open file behind `handle`, or null.
zolt::OpenFile* FileFor(DriverSession& session, std::int16_t handle) {
    if (handle < 0 || handle >= zolt::kMaxOpenFiles || !session.files[handle].used) {
        return nullptr;
    }
    return &session.files[handle];
}

} // namespace

std::int16_t ZTOpenFile(std::int32_t session, std::uint8_t* state, ZtFileEntry* entry) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || entry == nullptr || !bus->romSet) {
        return kNotOpened;
    }
    const int index = zolt::FindDevice(*network, bus->currentRom);
    if (!zolt::DeviceAnswers(*network, index)) {
        return kNotOpened;
    }
    const zolt::SimDevice& device = network->devices[static_cast<std::size_t>(index)];
    if (device.kind != zolt::DeviceKind::Memory ||
        device.faults.files == zolt::FileFault::OpenFails) {
        return kNotOpened;
    }
    const std::vector<zolt::MemoryFile>& files = device.memory.files;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!NameMatches(files[f], *entry)) {
            continue;
        }
        for (std::int16_t handle = 0; handle < zolt::kMaxOpenFiles; ++handle) {
            if (!bus->files[handle].used) {
                bus->files[handle] = zolt::OpenFile{true, index, static_cast<int>(f), 0};
                return handle;
            }
        }
        return kNotOpened;
    }
    return kNotOpened;
}

std::int16_t ZTReadFile(std::int32_t session, std::uint8_t* state, std::int16_t handle,
                        std::uint8_t* buffer, std::int16_t maxBytes) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr || buffer == nullptr || maxBytes < 0) {
        return -1;
    }
    zolt::OpenFile* open = FileFor(*bus, handle);
    if (open == nullptr || !zolt::DeviceAnswers(*network, open->device)) {
        return -1;
    }
    zolt::SimDevice& device = network->devices[static_cast<std::size_t>(open->device)];
    // A page that comes back corrupted fails its check, and with it the read.
    if (device.faults.files == zolt::FileFault::ReadFails || zolt::NoiseStrikes(device)) {
        return -1;
    }
    const std::vector<std::uint8_t>& data =
        device.memory.files[static_cast<std::size_t>(open->file)].data;
    const std::size_t left = data.size() - open->position;
    const auto wanted = static_cast<std::size_t>(maxBytes);
    const std::size_t count = left < wanted ? left : wanted;
    if (count > 0) {
        std::memcpy(buffer, data.data() + open->position, count);
    }
    open->position += count;
    return static_cast<std::int16_t>(count);
}

std::int16_t ZTCloseFile(std::int32_t session, std::uint8_t* state, std::int16_t handle) {
    (void)state;
    SimNetwork* network = nullptr;
    DriverSession* bus = zolt::SessionFor(session, &network);
    if (bus == nullptr) {
        return 0;
    }
    zolt::OpenFile* open = FileFor(*bus, handle);
    if (open == nullptr) {
        return 0;
    }
    *open = zolt::OpenFile{};
    return 1;
}
