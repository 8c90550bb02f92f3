#include "bus/device_transactions.h"

#include "bus/bus_globals.h"
#include "bus/conversion_wait.h"
#include "bus/crc.h"
#include "bus/scratchpad_layouts.h"
#include "bus/segment_conversion.h"
#include "core/byte_order.h"
#include "core/descriptor_code.h"
#include "core/rom.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"

namespace {

constexpr std::uint8_t kReadSlot = 0xFF;

// Sets `rom` as the driver's current ROM; the driver takes one ROM byte per 16-bit word.
void SetCurrentRom(const std::uint8_t rom[8]) {
    std::int16_t words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = rom[i];
    ZTRom(BusSession, DriverStateBuffer, words);
}

int Access() {
    return ZTAccess(BusSession, DriverStateBuffer) == 1;
}

// Sends the block; good only when every byte went through.
int Transfer(std::uint8_t* block, int count) {
    return ZTBlockStream(BusSession, block, static_cast<std::int16_t>(count)) == count;
}

void FeedCrc16(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        Crc16Update(bytes[i]);
}

// One byte of a registry variable; 0 when the variable yields none.
int ReadOneByte(DescriptorCode code, std::uint8_t* byte) {
    return ReadVariable(code, byte, 1) == 1;
}

} // namespace

int SelectDevice() {
    std::uint8_t rom[8];
    if (ReadVariable(TsNetAddress, rom, 8) != 8)
        return 0;
    SetCurrentRom(rom);
    return ZTStrongAccess(BusSession, DriverStateBuffer) == 1;
}

int SelectThermometerByReading(ScratchpadTemperature* reading, int* read) {
    *read = 0;
    std::uint8_t rom[8];
    if (ReadVariable(TsNetAddress, rom, 8) != 8)
        return 0;
    SetCurrentRom(rom);
    if (ReadThermometer(reading)) {
        *read = 1;
        return 1;
    }
    return ZTStrongAccess(BusSession, DriverStateBuffer) == 1;
}

int SelectDeviceByReading(float* celsius, int* read) {
    ScratchpadTemperature reading;
    const int found = SelectThermometerByReading(&reading, read);
    if (*read)
        *celsius = reading.celsius;
    return found;
}

int CheckRomPresent(const std::uint8_t rom[8]) {
    SetCurrentRom(rom);
    return ZTStrongAccess(BusSession, DriverStateBuffer);
}

int SwitchChannelAccess(int resetActivity, std::uint8_t* info) {
    if (!Access())
        return 0;
    Crc16State = 0;
    std::uint8_t block[7] = {
        0xF5,                                                   // channel access
        static_cast<std::uint8_t>(resetActivity ? 0xD5 : 0x55), // control 1; bit 7 resets latches
        0xFF,                                                   // control 2
        kReadSlot,                                              // channel info
        kReadSlot,                                              // channel data (not used)
        kReadSlot,
        kReadSlot, // CRC-16, complemented, low byte first
    };
    FeedCrc16(block, 3);
    if (!Transfer(block, 7))
        return 0;
    FeedCrc16(block + 3, 4);
    if (Crc16State != kCrc16GoodResidue)
        return 0;
    *info = block[3];
    return 1;
}

int SwitchWriteStatus() {
    std::uint8_t mask = 0;
    std::uint8_t state = 0;
    if (!ReadOneByte(ChannelMask, &mask) || !ReadOneByte(ChannelState, &state))
        return 0;
    if (mask == 0)
        return 1;

    std::uint8_t info = 0;
    if (!SwitchChannelAccess(0, &info))
        return 0;
    // Channels to be on: those asked for, plus those outside the mask that are on now
    // (a flip-flop bit of 0 means the output is on).
    const auto wanted = static_cast<std::uint8_t>((~mask & ~info & 0x03) | state);
    // Bits 5 and 6 carry the inverted wishes for channels 0 and 1; bits 0-4 stay 1.
    const auto data = static_cast<std::uint8_t>(((~wanted) & 0x03) * 32 + 31);
    if (wanted != 0)
        SegmentChanged(); // a channel may come on with devices not yet converted

    if (!Access())
        return 0;
    Crc16State = 0;
    std::uint8_t block[6] = {
        0x55,                 // write status
        0x07,      0x00,      // status address 0x0007, low byte first
        data,                 // new status byte
        kReadSlot, kReadSlot, // CRC-16, complemented, low byte first
    };
    FeedCrc16(block, 4);
    if (!Transfer(block, 6))
        return 0;
    FeedCrc16(block + 4, 2);
    return Crc16State == kCrc16GoodResidue;
}

int CouplerReadStatus(std::uint8_t* status) {
    if (!Access())
        return 0;
    std::uint8_t block[4] = {
        0x5A,                 // status read
        0x00,                 // control byte: read only
        kReadSlot, kReadSlot, // status byte, then its repeat
    };
    if (!Transfer(block, 4))
        return 0;
    if (block[2] != block[3])
        return 0;
    *status = block[2];
    return 1;
}

int CouplerCommand(std::uint8_t command, int readSlots) {
    if (readSlots < 0 || readSlots > 7)
        return 0; // the block is 8 bytes; commands use 1 or 3
    if (!Access())
        return 0;
    std::uint8_t block[8];
    block[0] = command;
    for (int i = 1; i <= readSlots; ++i)
        block[i] = kReadSlot;
    if (!Transfer(block, 1 + readSlots))
        return 0;
    return block[readSlots] == command; // the device confirms by echoing the command
}

int CouplerSetBranch() {
    std::uint8_t mask = 0;
    std::uint8_t state = 0;
    if (!ReadOneByte(ChannelMask, &mask) || !ReadOneByte(ChannelState, &state))
        return 0;
    if ((mask & 0x03) == 0)
        return 1;

    if ((mask & state & 0x03) != 0)
        SegmentChanged(); // a branch may come on with devices not yet converted
    switch (mask & state & 0x03) {
    case 0:
        return CouplerCommand(0x66, 1); // all outputs off
    case 2:
        return CouplerCommand(0x33, 3); // channel 1 on
    default:
        return CouplerCommand(0xA5, 1); // channel 0 on (also when both are asked for)
    }
}

namespace {

constexpr std::uint8_t kRecallCalibration = 0xB8;
constexpr std::uint8_t kConvert = 0x44;
constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kReadPowerSupply = 0xB4;
constexpr int kSetupDone = 1;

// The conversion level follows the next byte sent.
void ArmConversionLevel() {
    ZTTresselLevel(BusSession, 0, 1, 2);
}

} // namespace

int TemperatureRecallCalibration() {
    if (!Access())
        return 0;
    ZTTouchByte(BusSession, kRecallCalibration);
    return 1;
}

int ThermometerOwnSupply(int* ownSupply) {
    if (!Access())
        return 0;
    std::uint8_t block[2] = {kReadPowerSupply, kReadSlot};
    if (!Transfer(block, 2))
        return 0;
    // A bus-powered device holds the slots at 0; anything short of all ones (noise) counts as
    // bus-powered, whose wait suits both.
    *ownSupply = block[1] == 0xFF;
    return 1;
}

int TemperatureStartConversion() {
    // How the device is powered says how its conversion is waited for; one that does not say
    // is treated as bus-powered, which waits the longest and powers it either way.
    int ownSupply = 0;
    if (!ThermometerOwnSupply(&ownSupply))
        ownSupply = 0;
    if (!Access())
        return 0;
    ArmConversionLevel();
    ZTTouchByte(BusSession, kConvert);
    NoteConversionStarted(ownSupply != 0);
    return 1;
}

int ConvertAllTemperatures() {
    // ZTSetup is a bare reset: the next byte is a ROM command for every device that answered.
    if (ZTSetup(BusSession) != kSetupDone)
        return 0;
    ZTTouchByte(BusSession, kSkipRom);
    ArmConversionLevel();
    ZTTouchByte(BusSession, kConvert);
    return 1;
}

void BusNormalLevel() {
    ZTTresselLevel(BusSession, 0, 0, 0);
}

int ReadThermometer(ScratchpadTemperature* reading) {
    if (!Access())
        return 0;
    std::uint8_t block[10] = {0xBE}; // read scratchpad, then 9 read slots
    for (int i = 1; i < 10; ++i)
        block[i] = kReadSlot;
    if (!Transfer(block, 10))
        return 0;

    const std::uint8_t* r = block + 1;
    Crc8State = 0;
    for (int i = 0; i < 9; ++i)
        Crc8Update(r[i]);
    if (Crc8State != 0)
        return 0;

    ScratchpadTemperature decoded;
    if (!DecodeScratchpad(r, &decoded) || !ScratchpadPlausible(r, decoded))
        return 0;
    *reading = decoded;
    return 1;
}

int ReadTemperature(float* celsius) {
    ScratchpadTemperature reading;
    if (!ReadThermometer(&reading))
        return 0;
    *celsius = reading.celsius;
    return 1;
}

int TemperatureFromScratchpad(const std::uint8_t r[9], float* celsius) {
    ScratchpadTemperature decoded;
    if (!DecodeScratchpad(r, &decoded))
        return 0;
    *celsius = decoded.celsius;
    return 1;
}

int ReadCounter(std::uint32_t* count) {
    Crc16State = 0;
    std::uint8_t page = 0;
    if (!ReadOneByte(InitState, &page))
        return 0;
    if (!Access())
        return 0;

    const auto address = static_cast<std::uint16_t>(page * 32 + 31); // last byte of the page
    std::uint8_t block[14] = {
        0xA5,                                      // read memory with counter
        static_cast<std::uint8_t>(address & 0xFF), // address, low byte first
        static_cast<std::uint8_t>(address >> 8),
    };
    // Answer: data byte, counter (4, LSB first), 4 unused bytes, CRC-16 (2).
    for (int i = 3; i < 14; ++i)
        block[i] = kReadSlot;
    FeedCrc16(block, 3);
    if (!Transfer(block, 14))
        return 0;
    FeedCrc16(block + 3, 11);
    if (Crc16State != kCrc16GoodResidue)
        return 0;

    *count = core::LoadLittleEndian(block + 4, 4);
    return 1;
}

void ReadCurrentRom(std::uint8_t rom[8]) {
    std::int16_t words[8] = {}; // word 0 of 0: read the current ROM
    ZTRom(BusSession, DriverStateBuffer, words);
    for (int i = 0; i < 8; ++i)
        rom[i] = static_cast<std::uint8_t>(words[i] & 0xFF);
}

int RomToHex(char* text, const std::uint8_t rom[8]) {
    return core::PrintRom(rom, text, core::kRomTextSize);
}
