// The simulated backend's sessions, bus set-up, ROM selection and the device search.
#include "platform/zolt/sim/sim_backend.h"

#include "platform/zolt/sim/network_store.h"
#include "platform/zolt/sim/temperature_device.h"

namespace zolt {

const char* SimulatedBackend::PortVersion() const {
    return "ZOLT simulated network port, type 9, version 1.0";
}

// Going through CurrentNetwork means that asking about a valid port can load the default network.
// The flags are indexed by the port number itself, so slot 0 is not used here.
bool SimulatedBackend::PortAvailable(int port) {
    // The port number is checked first, so a wrong number never loads a network.
    if (port < 1 || port > kMaxPortNumber) {
        return false;
    }
    SimNetwork* network = CurrentNetwork();
    return network != nullptr && !network->portUnavailable[port];
}

void SimulatedBackend::BeginSession(int port) {
    (void)port; // every port reaches the same network
    generation_ = NetworkGeneration();
    state_ = SimSessionState{};
}

// The network is fetched again because it may have been replaced or dropped since the last
// operation. A held level is ended only when the generation still matches, since it belonged to
// the devices of that network.
void SimulatedBackend::EndSession() {
    network_ = LoadedNetwork();
    if (network_ != nullptr && generation_ == NetworkGeneration()) {
        DropStrongLevel();
    }
    state_ = SimSessionState{};
}

// Refreshes network_ before an operation uses it. After a new network is installed the session
// goes on, but with a blank state: no current ROM, no search position and no open files.
bool SimulatedBackend::SessionUsable() {
    network_ = LoadedNetwork();
    if (network_ == nullptr) {
        return false;
    }
    if (generation_ != NetworkGeneration()) {
        state_ = SimSessionState{};
        generation_ = NetworkGeneration();
    }
    return true;
}

// Primed survives this call on purpose: TouchByte calls it first and must still see that the level
// is armed for its byte.
void SimulatedBackend::DropStrongLevel() {
    if (state_.level == BusLevel::Strong) {
        EndConversionLevel(*network_, NetworkTime(*network_));
    }
    if (state_.level != BusLevel::Primed) {
        state_.level = BusLevel::Normal;
    }
}

// Charges no time itself, because the cost depends on what follows the pulse; the callers charge
// for the reset, selection or search. The current ROM and the search position are kept.
bool SimulatedBackend::ResetBus() {
    DropStrongLevel();
    StartTransaction(state_.transaction, -1);
    state_.romCommandNext = false;
    state_.everyDevice = false;
    return AnyDeviceAnswers(*network_);
}

void SimulatedBackend::Charge(std::uint64_t micros) {
    // A network starts with nothing carried, so its times do not depend on the one before.
    if (clockGeneration_ != NetworkGeneration()) {
        clock_ = BusClock{};
        clockGeneration_ = NetworkGeneration();
    }
    clock_.Charge(network_->busTiming, micros);
}

// Looked up anew on each call, so a device that has stopped answering gives -1 even though its ROM
// is still the current one.
int SimulatedBackend::CurrentDevice() const {
    if (!state_.romSet) {
        return -1;
    }
    const int index = FindDevice(*network_, state_.currentRom);
    return DeviceAnswers(*network_, index) ? index : -1;
}

// Flaps are drawn only when a search starts, so a device that drops out stays out for the whole
// pass. Each later step needs just the last ROM found.
std::int16_t SimulatedBackend::SearchFrom(const Rom* after) {
    if (after == nullptr) {
        DrawFlaps(*network_);
    }
    state_.searchStarted = true;
    Charge(ResetBus() ? kSearchMicros : kResetMicros);
    return SearchFound(NextInSearchOrder(*network_, after));
}

// The ROM found also becomes the current one, so an Access right after a search step selects that
// device. When nothing is found, the previous current ROM stays.
std::int16_t SimulatedBackend::SearchFound(int found) {
    if (found < 0) {
        state_.searchEnded = true;
        return 0;
    }
    state_.searchEnded = false;
    state_.lastFound = network_->devices[static_cast<std::size_t>(found)].rom;
    state_.currentRom = state_.lastFound;
    state_.romSet = true;
    return 1;
}

// The hardware fault outranks a short, and 1 is returned even when no device answered. The answer
// only decides whether the next byte is taken as a ROM command.
std::int16_t SimulatedBackend::Setup() {
    state_.romCommandNext = ResetBus();
    Charge(kResetMicros);
    if (network_->hardwareFault) {
        return 3;
    }
    return BusShorted(*network_) ? 2 : 1;
}

// The bytes are copied even when no ROM has been set, so the result tells whether they mean
// anything.
bool SimulatedBackend::CurrentRom(std::uint8_t rom[kRomBytes]) {
    for (int i = 0; i < kRomBytes; ++i) {
        rom[i] = state_.currentRom.bytes[i];
    }
    return state_.romSet;
}

void SimulatedBackend::SetCurrentRom(const std::uint8_t rom[kRomBytes]) {
    for (int i = 0; i < kRomBytes; ++i) {
        state_.currentRom.bytes[i] = rom[i];
    }
    state_.romSet = true;
}

bool SimulatedBackend::Access() {
    if (!ResetBus()) {
        Charge(kResetMicros);
        return false;
    }
    // The time is charged before the device is looked up, so whether it answers is judged after
    // the selection has taken its time.
    Charge(kSelectMicros);
    // Selecting a ROM that no device answers to leaves every device listening.
    StartTransaction(state_.transaction, CurrentDevice());
    return true;
}

// Stricter than Access, which is content with any presence pulse: this succeeds only when the
// device of the current ROM answers.
bool SimulatedBackend::StrongAccess() {
    // The device's presence is confirmed by a search for its ROM.
    if (!ResetBus()) {
        Charge(kResetMicros);
        return false;
    }
    Charge(kSearchMicros);
    const int device = CurrentDevice();
    StartTransaction(state_.transaction, device);
    return device >= 0;
}

std::int16_t SimulatedBackend::SearchFirst() {
    return SearchFrom(nullptr);
}

// Continues from lastFound, not from the current ROM, so SetCurrentRom between two steps does not
// move the search. Once the search has ended, it returns 0 without bus traffic.
std::int16_t SimulatedBackend::SearchNext() {
    if (!state_.searchStarted) {
        return SearchFrom(nullptr);
    }
    if (state_.searchEnded) {
        return 0;
    }
    return SearchFrom(&state_.lastFound);
}

std::int16_t SimulatedBackend::SearchFamily(std::uint8_t family) {
    DrawFlaps(*network_);
    state_.searchStarted = true;
    Charge(ResetBus() ? kSearchMicros : kResetMicros);
    // The search starts from a ROM with only the family byte filled in. A device found here is
    // also where SearchNext continues.
    Rom preset{};
    preset.bytes[0] = family;
    return SearchFound(PresetSearchTarget(*network_, preset));
}

int SimulatedBackend::FileFamilies(std::uint8_t* families, int max) {
    // The driver's own knowledge of the port: no bus traffic.
    const std::vector<std::uint8_t> memory = MemoryFamilies(*network_);
    int count = 0;
    for (std::uint8_t family : memory) {
        if (count >= max) {
            break;
        }
        families[count++] = family;
    }
    return count;
}

} // namespace zolt
