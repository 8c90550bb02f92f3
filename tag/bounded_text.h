// Appends text to a fixed caller buffer without ever writing past its size. It keeps counting
// the characters that did not fit, so a caller can tell a whole line from a cut one (the
// formatters' room test) without building the line twice.
#pragma once

#include <cstdint>

class BoundedText {
  public:
    // `out` may be null or `size` 0 or less: then nothing is ever written, only counted.
    BoundedText(char* out, int size);

    void Append(const char* text);
    // The first `count` characters of `text`, NULs included (a run built by the caller).
    void Append(const char* text, std::int64_t count);
    void AppendChar(char c);
    void AppendRepeat(char c, std::int64_t count);
    void AppendHexByte(std::uint8_t byte);  // two upper-case hex digits
    void AppendDecimal(std::int32_t value); // as "%d"

    // Characters appended so far, including those that did not fit.
    std::int64_t Length() const { return length_; }
    // True when everything appended so far and the NUL are in the buffer.
    bool Fits() const { return size_ > 0 && length_ < size_; }
    // Empties the buffer's text (the room test's failure case).
    void Clear();

  private:
    // How many of `count` further characters fit before the NUL.
    std::int64_t RoomFor(std::int64_t count) const;

    char* out_;
    int size_;
    std::int64_t length_ = 0;
};
