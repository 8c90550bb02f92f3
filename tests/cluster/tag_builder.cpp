/*
 * Builds the tag images that the tests walk, from the single element up to the finished record. An
 * element is a two-byte code, lowest byte first, a length byte and the value; a group is a code,
 * its elements and a closing 0xFF. The pieces are plain byte strings, so groups nest by passing
 * one as a part of another. MakeTag wraps the parts in the outermost group and copies the image
 * into a record.
 */
#include "tag_builder.h"

#include <algorithm>
#include <cstdio>

// The printed form has the family byte last and the stored form has it first: "0000000000000128"
// becomes 28 01 and six zero bytes.
Bytes RomBytes(const std::string& printed) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < printed.size(); i += 2) {
        unsigned value = 0;
        std::sscanf(printed.c_str() + i, "%2x", &value);
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::string NumberedRom(unsigned serial, std::uint8_t family) {
    char printed[32];
    // The mask keeps the serial to four digits, so the text has 16 in all.
    std::snprintf(printed, sizeof printed, "0000000000%04X%02X", serial & 0xFFFF, family);
    return printed;
}

Bytes Data(DescriptorCode code, const Bytes& value) {
    Bytes element = {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8),
                     static_cast<std::uint8_t>(value.size())};
    element.insert(element.end(), value.begin(), value.end());
    return element;
}

Bytes Text(DescriptorCode code, const std::string& value) {
    return Data(code, Bytes(value.begin(), value.end()));
}

Bytes Number(DescriptorCode code, std::uint32_t value, int size) {
    Bytes bytes;
    for (int k = 0; k < size; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    return Data(code, bytes);
}

Bytes Address(const std::string& printedRom) {
    return Data(TsNetAddress, RomBytes(printedRom));
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Group(DescriptorCode code, std::initializer_list<Bytes> parts) {
    Bytes group = {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
    const Bytes inside = Join(parts);
    group.insert(group.end(), inside.begin(), inside.end());
    group.push_back(0xFF);
    return group;
}

TagRecord MakeTagFromImage(const Bytes& image) {
    TagRecord tag;
    tag.valid = 1;
    // An image longer than the record's capacity is cut to fit.
    tag.size = static_cast<std::int32_t>(std::min<std::size_t>(image.size(), kTagImageCapacity));
    std::copy_n(image.begin(), tag.size, tag.image);
    return tag;
}

TagRecord MakeTag(std::initializer_list<Bytes> parts) {
    return MakeTagFromImage(Group(ParseData, parts));
}
