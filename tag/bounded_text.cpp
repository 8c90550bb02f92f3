#include "tag/bounded_text.h"

#include "core/hex_text.h"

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

void BoundedText::Append(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        AppendChar(*p);
    }
}

void BoundedText::AppendRepeat(char c, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    // Write only what fits and count the rest, so a huge count costs no more than the buffer.
    std::int64_t room = size_ > 0 ? (size_ - 1) - length_ : 0;
    std::int64_t written = room > 0 ? (count < room ? count : room) : 0;
    for (std::int64_t i = 0; i < written; ++i) {
        out_[length_ + i] = c;
    }
    if (written > 0) {
        out_[length_ + written] = '\0';
    }
    length_ += count;
}

void BoundedText::AppendHexByte(std::uint8_t byte) {
    AppendChar(core::HexDigitChar(byte >> 4));
    AppendChar(core::HexDigitChar(byte));
}

void BoundedText::AppendDecimal(std::int32_t value) {
    char digits[12];
    int count = 0;
    // Work in 64 bits so that the most negative value has a magnitude.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        AppendChar('-');
    }
    while (count > 0) {
        AppendChar(digits[--count]);
    }
}

void BoundedText::Clear() {
    if (size_ > 0) {
        out_[0] = '\0';
    }
    length_ = 0;
}
