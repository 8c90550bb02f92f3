// Element codes of a tag. A code is stored low byte first; the low byte alone decides the kind of
// element, so the kind tests take the first byte of an element as well as a whole code.
// Header-only, in core/ so that both the registry and the tag library stand on it.
#pragma once

#include <cstdint>

using DescriptorCode = std::uint16_t;

inline constexpr std::uint8_t kGroupEndByte = 0xFF;

// Low byte 0xFF: the one-byte group end.
constexpr bool IsGroupEnd(std::uint8_t lowByte) {
    return lowByte == kGroupEndByte;
}

// Bit 7 set (and not 0xFF): a group start, followed by its high byte.
constexpr bool IsGroupStart(std::uint8_t lowByte) {
    return (lowByte & 0x80) != 0 && lowByte != kGroupEndByte;
}

// Bit 7 clear: a data element, followed by its high byte, a length byte and the value.
constexpr bool IsDataElement(std::uint8_t lowByte) {
    return (lowByte & 0x80) == 0;
}

constexpr std::uint8_t LowByte(DescriptorCode code) {
    return static_cast<std::uint8_t>(code);
}

constexpr bool IsGroupEndCode(DescriptorCode code) {
    return IsGroupEnd(LowByte(code));
}
constexpr bool IsGroupStartCode(DescriptorCode code) {
    return IsGroupStart(LowByte(code));
}
constexpr bool IsDataElementCode(DescriptorCode code) {
    return IsDataElement(LowByte(code));
}

constexpr DescriptorCode MakeDescriptorCode(std::uint8_t lowByte, std::uint8_t highByte) {
    return static_cast<DescriptorCode>(lowByte | (highByte << 8));
}

// Bit fields of a data-element code.
constexpr int ValueType(DescriptorCode code) {
    return code & 0x000F;
}
constexpr int WordClass(DescriptorCode code) {
    return code & 0x0070;
}

// Bits 0 to 7 of a group code, with bit 15 (area 0x82 becomes 0x8082).
constexpr int ApplicationArea(DescriptorCode code) {
    return code & 0x80FF;
}

// Value types that decide how a value is rendered.
inline constexpr int kValueTypeHex = 1;
inline constexpr int kValueTypeDecimal = 2;
inline constexpr int kValueTypeText = 3;
inline constexpr int kValueTypeRomUncompressed = 4;
inline constexpr int kValueTypeTimeDate = 8;
inline constexpr int kValueTypePassword = 10;
inline constexpr int kValueTypeNboDecimal = 11;

// The codes the system acts on.
inline constexpr DescriptorCode ParseData = 0xCFC2;
inline constexpr DescriptorCode GroupEnd = 0x00FF;
inline constexpr DescriptorCode TsBranch = 0x2A80;
inline constexpr DescriptorCode TsSensor = 0x2B80;
inline constexpr DescriptorCode TsActuator = 0x2C80;
inline constexpr DescriptorCode TsCluster = 0x2D80;
inline constexpr DescriptorCode TsNetAddress = 0x0134;
inline constexpr DescriptorCode Description = 0x0503;
inline constexpr DescriptorCode InitState = 0x0601;
inline constexpr DescriptorCode UnitName = 0x0603;
inline constexpr DescriptorCode ClusterNum = 0x0701;
inline constexpr DescriptorCode Manufacturer = 0x0703;
inline constexpr DescriptorCode ManufacturerCode = 0x0801;
inline constexpr DescriptorCode Location = 0x1124;
inline constexpr DescriptorCode ScaleFactorM = 0x1202;
inline constexpr DescriptorCode ScaleFactorD = 0x1302;
inline constexpr DescriptorCode ChannelMask = 0x1402;
inline constexpr DescriptorCode ChannelState = 0x1502;
inline constexpr DescriptorCode AccessMethod = 0x1602;
inline constexpr DescriptorCode ClusterRev = 0x1702;
inline constexpr DescriptorCode SecondsSince1970 = 0x1802;
inline constexpr DescriptorCode Enum = 0x1902;

// Every tag begins with the start of its ParseData group: these two bytes.
inline constexpr std::uint8_t kTagFirstByte = 0xC2;
inline constexpr std::uint8_t kTagSecondByte = 0xCF;
