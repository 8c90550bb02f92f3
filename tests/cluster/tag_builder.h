// Tag images for the handler tests, written the way a tag author lays them out: elements and
// groups nested inside the outer ParseData group.
#pragma once

#include "core/descriptor_code.h"
#include "tag/tag_record.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// 8 ROM bytes in ROM order from the printed form (16 hex digits, last byte first).
Bytes RomBytes(const std::string& printed);

// A printed ROM "0000000000SSSSFF": serial `serial` (16 bits) in the family `family`.
std::string NumberedRom(unsigned serial, std::uint8_t family);

// A data element with its length byte.
Bytes Data(DescriptorCode code, const Bytes& value);
Bytes Text(DescriptorCode code, const std::string& value);
// `value` as `size` bytes, least significant first.
Bytes Number(DescriptorCode code, std::uint32_t value, int size = 1);
Bytes Address(const std::string& printedRom);

// Concatenation of parts.
Bytes Join(std::initializer_list<Bytes> parts);
// The group's start code, its parts, and its end.
Bytes Group(DescriptorCode code, std::initializer_list<Bytes> parts);
// A whole tag: everything inside the outer ParseData group.
TagRecord MakeTag(std::initializer_list<Bytes> parts);
TagRecord MakeTagFromImage(const Bytes& image);
