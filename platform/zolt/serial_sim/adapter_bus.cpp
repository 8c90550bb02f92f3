#include "platform/zolt/serial_sim/adapter_bus.h"

#include "platform/zolt/serial/serial_wire.h"
#include "platform/zolt/sim/network_store.h"

namespace zolt {

namespace {

constexpr std::uint8_t kMatchRom = 0x55;
constexpr std::uint8_t kSearchRom = 0xF0;
// The echo of a reset a device answered: its presence pulse pulls the high bits low.
constexpr std::uint8_t kPresenceEcho = 0xE0;
// The echo of a read slot a device held low: the low pulse runs into the first data bits.
constexpr std::uint8_t kHeldLowEcho = 0xF8;

int Bit(const Rom& rom, int bit) {
    return (rom.bytes[bit / 8] >> (bit % 8)) & 1;
}

} // namespace

void AdapterBus::Receive(const std::uint8_t* chars, std::size_t count, int baud, bool strongPullup,
                         std::vector<std::uint8_t>* echo) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = chars[i];
        if (baud == kResetBaud && (c & 0x0F) == 0) {
            Reset(c, echo); // the start bit and at least four low bits: 480 µs and more
        } else if (baud == kSlotBaud) {
            Slot(c, strongPullup, echo);
        } else {
            // Too long for a slot, too short for a reset, or a speed the bus does not know:
            // the devices lose step until the next reset.
            phase_ = Phase::Silent;
            slots_.clear();
            echo->push_back(c);
        }
    }
}

bool AdapterBus::Quiet(std::vector<std::uint8_t>* echo) {
    if (slots_.empty()) {
        return false;
    }
    echo->insert(echo->end(), slots_.begin(), slots_.end());
    slots_.clear();
    phase_ = Phase::Silent;
    return true;
}

void AdapterBus::Reset(std::uint8_t c, std::vector<std::uint8_t>* echo) {
    slots_.clear();
    phase_ = Phase::Silent;
    SimNetwork* network = CurrentNetwork();
    if (network == nullptr || network->hardwareFault) {
        return; // nothing behind the adapter answers
    }
    if (!begun_) {
        sim_.BeginSession(1);
        begun_ = true;
    }
    sim_.SessionUsable();
    sim_.Setup();
    if (BusShorted(*network)) {
        echo->push_back(kShortedEcho);
        return;
    }
    if (!AnyDeviceAnswers(*network)) {
        echo->push_back(c);
        return;
    }
    phase_ = Phase::RomCommand;
    echo->push_back(static_cast<std::uint8_t>(c & kPresenceEcho));
}

void AdapterBus::Slot(std::uint8_t c, bool strongPullup, std::vector<std::uint8_t>* echo) {
    if (phase_ == Phase::Search) {
        SearchSlot(c, echo);
        return;
    }
    slots_.push_back(c);
    if (slots_.size() < kSlotsPerByte) {
        return;
    }
    std::uint8_t master = 0;
    for (int bit = 0; bit < kSlotsPerByte; ++bit) {
        if (slots_[static_cast<std::size_t>(bit)] == kOneSlot) {
            master = static_cast<std::uint8_t>(master | (1u << bit));
        }
    }
    const std::uint8_t bus = Byte(master, strongPullup);
    SimNetwork* network = LoadedNetwork();
    const bool shorted = network != nullptr && BusShorted(*network);
    for (int bit = 0; bit < kSlotsPerByte; ++bit) {
        const std::uint8_t sent = slots_[static_cast<std::size_t>(bit)];
        if (shorted) {
            echo->push_back(kShortedEcho);
        } else if (sent != kOneSlot || ((bus >> bit) & 1) != 0) {
            echo->push_back(sent); // the master's own low pulse, or the bus left high
        } else {
            echo->push_back(kHeldLowEcho);
        }
    }
    slots_.clear();
}

std::uint8_t AdapterBus::Byte(std::uint8_t master, bool strongPullup) {
    switch (phase_) {
    case Phase::Silent:
    case Phase::Search:
        return master;
    case Phase::RomCommand:
        if (master == kMatchRom) {
            phase_ = Phase::MatchRom;
            matchBytes_ = 0;
            return master;
        }
        if (master == kSearchRom) {
            phase_ = Phase::Search;
            searchBit_ = 0;
            searchSlot_ = 0;
            searching_.clear();
            if (SimNetwork* network = LoadedNetwork()) {
                // The line carries each search step on its own: every step is a search start.
                DrawFlaps(*network);
                for (std::size_t i = 0; i < network->devices.size(); ++i) {
                    if (DeviceAnswers(*network, static_cast<int>(i))) {
                        searching_.push_back(network->devices[i].rom);
                    }
                }
            }
            return master;
        }
        phase_ = Phase::Function; // a skip-ROM or another: the simulated bus knows what follows
        break;
    case Phase::MatchRom:
        match_.bytes[matchBytes_++] = master;
        if (matchBytes_ == 8) {
            sim_.SessionUsable();
            sim_.SetCurrentRom(match_.bytes);
            sim_.Access();
            phase_ = Phase::Function;
        }
        return master;
    case Phase::Function:
        break;
    }
    sim_.SessionUsable();
    if (strongPullup) {
        sim_.ArmConversionLevel();
    }
    return sim_.TouchByte(master);
}

void AdapterBus::SearchSlot(std::uint8_t c, std::vector<std::uint8_t>* echo) {
    if (searchSlot_ < 2) {
        // Each device still in the search sends its bit, then the bit's complement; the bus
        // is low when any of them sends 0.
        bool low = false;
        for (const Rom& rom : searching_) {
            low = low || Bit(rom, searchBit_) == (searchSlot_ == 0 ? 0 : 1);
        }
        echo->push_back(c != kOneSlot ? c : low ? kHeldLowEcho : kOneSlot);
        ++searchSlot_;
        return;
    }
    const int direction = c == kOneSlot ? 1 : 0;
    std::vector<Rom> kept;
    for (const Rom& rom : searching_) {
        if (Bit(rom, searchBit_) == direction) {
            kept.push_back(rom);
        }
    }
    searching_ = std::move(kept);
    echo->push_back(c);
    searchSlot_ = 0;
    if (++searchBit_ < static_cast<int>(kRomBits)) {
        return;
    }
    // The one device left is selected, and takes the next command.
    phase_ = Phase::Silent;
    if (searching_.size() == 1) {
        sim_.SessionUsable();
        sim_.SetCurrentRom(searching_.front().bytes);
        sim_.Access();
        phase_ = Phase::Function;
    }
}

} // namespace zolt
