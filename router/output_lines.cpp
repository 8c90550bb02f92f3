#include "router/output_lines.h"

namespace {

// One line of at most kOutputLineMax characters and its NUL, with room to spare.
constexpr int kLineBufferSize = 256;
static_assert(kOutputLineMax < kLineBufferSize);

} // namespace

int SplitOutputLines(const char* text, OutputLineSink sink, void* context) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    char line[kLineBufferSize];
    int length = 0;
    int emitted = 0;
    auto emit = [&]() {
        line[length] = '\0';
        sink(line, context);
        ++emitted;
        length = 0;
    };
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p == '\n') {
            emit();
            continue;
        }
        if (length == kOutputLineMax) {
            emit();
        }
        line[length++] = *p;
    }
    // Text after the last line feed; nothing when the text ended with one.
    if (length > 0) {
        emit();
    }
    return emitted;
}
