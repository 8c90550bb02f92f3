/*
 * Keeps the convert mode and one flag, which setting the mode or changing the segment clears and
 * only marking sets.
 */
#include "bus/segment_conversion.h"

namespace {

ConvertMode Mode = ConvertMode::Each;
bool Converted = false;

} // namespace

void SetConvertMode(ConvertMode mode) {
    Mode = mode;
    Converted = false;
}

ConvertMode CurrentConvertMode() {
    return Mode;
}

void SegmentChanged() {
    Converted = false;
}

bool SegmentConverted() {
    return Converted;
}

void MarkSegmentConverted() {
    Converted = true;
}
