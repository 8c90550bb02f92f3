// One short, fixed byte exchange per function with one device on the bus. Each is called while a
// bus session is held, takes its parameters from the variable registry where it needs any, and
// accepts the answer only after a CRC residue or an echo check. Every function returns 1 on
// success and 0 on any failure, prints nothing and retries nothing; out-values are set only on
// success.
#pragma once

#include "bus/scratchpad_layouts.h"

#include <cstdint>

// Makes the device named by `TsNetAddress` current and confirms it is there.
int SelectDevice();

// Makes the device named by `TsNetAddress` current and confirms it by reading its scratchpad:
// a reading that passes its CRC (and could come from the device) confirms the device and is
// handed back in `celsius` with `*read` 1. Only when the reading fails does a confirmed select
// tell a device that is not there (its slots stay 0xFF, which no CRC passes) from one whose
// answer was corrupted; `*read` is 0 then. 1 when the device is there, as SelectDevice gives.
int SelectDeviceByReading(float* celsius, int* read);
// The same, with the whole reading that confirmed the device (for its power-on value).
int SelectThermometerByReading(ScratchpadTemperature* reading, int* read);

// Makes `rom` current and returns what the strong access gives (non-zero = present).
int CheckRomPresent(const std::uint8_t rom[8]);

// Dual-channel switch, channel access; `resetActivity` clears the activity latches.
int SwitchChannelAccess(int resetActivity, std::uint8_t* info);

// Dual-channel switch, write the status byte from `ChannelMask` and `ChannelState`.
int SwitchWriteStatus();

// Branch coupler, status read (the device repeats the status byte).
int CouplerReadStatus(std::uint8_t* status);

// Branch coupler, a one-byte command confirmed by its echo in the last read slot.
int CouplerCommand(std::uint8_t command, int readSlots);

// Branch coupler, switch its outputs from `ChannelMask` and `ChannelState`.
int CouplerSetBranch();

// Temperature device, recall the calibration (alarm bytes) into the scratchpad.
int TemperatureRecallCalibration();

// Temperature device, read power supply: `*ownSupply` 1 when it has a supply of its own, 0 when
// it is bus-powered.
int ThermometerOwnSupply(int* ownSupply);

// Temperature device, start a conversion with the conversion level armed to follow the command,
// so a bus-powered device has its power; the level holds until BusNormalLevel or other traffic.
// The device's power supply is read first, so that AwaitConversion knows how to wait for it.
int TemperatureStartConversion();

// Every temperature device the bus reaches now (the main bus and the branches that are on)
// starts a conversion: a reset, a skip-ROM and one convert command, the conversion level armed
// as above. 0 when the reset found the bus shorted or without any device.
int ConvertAllTemperatures();

// The bus back to normal level, ending a held conversion level.
void BusNormalLevel();

// Temperature device, read scratchpad; `celsius` in degrees Celsius, by the rule of the
// scratchpad's layout (scratchpad_layouts.h). A scratchpad the device cannot send fails like a
// CRC mismatch: a byte 4 of neither layout, bits its layout fixes set otherwise, or a temperature
// outside -55 to +125 degrees.
int ReadTemperature(float* celsius);

// The same read, with what the scratchpad says beside the temperature: its layout, resolution,
// the device's conversion time and whether it holds the power-on value.
int ReadThermometer(ScratchpadTemperature* reading);

// The temperature in the nine scratchpad bytes r0..r8 (CRC already checked) by its layout; 0
// when byte 4 is of neither layout or the half-degree count per degree (r7) is 0.
int TemperatureFromScratchpad(const std::uint8_t r[9], float* celsius);

// Counter device, read memory with counter for the page in `InitState`.
int ReadCounter(std::uint32_t* count);

// The driver's current ROM, in ROM byte order.
void ReadCurrentRom(std::uint8_t rom[8]);

// The 8 ROM bytes as 16 upper-case hex digits, last byte first, NUL-terminated. `text` must hold
// 17 characters. Returns 16.
int RomToHex(char* text, const std::uint8_t rom[8]);
