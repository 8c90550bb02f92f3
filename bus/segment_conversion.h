// Thermometers converted together. In the `Together` mode one convert command makes every
// thermometer the bus reaches (a segment: the main bus and the branches that are on) convert at
// once, and each temperature reading then only reads. The segment's conversion is old when a pass
// begins and when a branch may have come on; the first reading after that converts it again.
#pragma once

enum class ConvertMode { Each, Together };

// `Each` (every sensor converts on its own) until set otherwise.
void SetConvertMode(ConvertMode mode);
ConvertMode CurrentConvertMode();

// A pass began, or a branch was switched on: the segment needs a new conversion.
void SegmentChanged();

// True while the segment's last conversion is newer than its last change.
bool SegmentConverted();
void MarkSegmentConverted();
