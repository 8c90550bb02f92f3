#include "tag/bounded_text.h"

#include "core/hex_text.h"

#include <cstring>

BoundedText::BoundedText(char* out, int size) : out_(out), size_(out == nullptr ? 0 : size) {
    if (size_ > 0) {
        out_[0] = '\0';
    }
}

void BoundedText::AppendChar(char c) {
    if (size_ > 0 && length_ < size_ - 1) {
        out_[length_] = c;
        out_[length_ + 1] = '\0';
    }
    ++length_;
}

std::int64_t BoundedText::RoomFor(std::int64_t count) const {
    const std::int64_t room = size_ > 0 ? (size_ - 1) - length_ : 0;
    return room > 0 ? (count < room ? count : room) : 0;
}

void BoundedText::Append(const char* text) {
    Append(text, static_cast<std::int64_t>(std::strlen(text)));
}

// A run is written whole where it fits, with the NUL after the last character that fits: the
// text it leaves is the one appending it a character at a time leaves.
void BoundedText::Append(const char* text, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    const std::int64_t written = RoomFor(count);
    if (written > 0) {
        std::memcpy(out_ + length_, text, static_cast<std::size_t>(written));
        out_[length_ + written] = '\0';
    }
    length_ += count;
}

void BoundedText::AppendRepeat(char c, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    // Write only what fits and count the rest, so a huge count costs no more than the buffer.
    const std::int64_t written = RoomFor(count);
    if (written > 0) {
        std::memset(out_ + length_, c, static_cast<std::size_t>(written));
        out_[length_ + written] = '\0';
    }
    length_ += count;
}

void BoundedText::AppendHexByte(std::uint8_t byte) {
    const char digits[2] = {core::HexDigitChar(byte >> 4), core::HexDigitChar(byte)};
    Append(digits, 2);
}

void BoundedText::AppendDecimal(std::int32_t value) {
    // Filled from the end: a sign and at most 10 digits.
    char digits[11];
    int start = sizeof digits;
    // Work in 64 bits so that the most negative value has a magnitude.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        digits[--start] = '-';
    }
    Append(digits + start, static_cast<std::int64_t>(sizeof digits) - start);
}

void BoundedText::Clear() {
    if (size_ > 0) {
        out_[0] = '\0';
    }
    length_ = 0;
}
