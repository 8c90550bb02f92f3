// A reading's values and ROMs in the readings table's `detail` column, for the readings that are
// more than one value named and measured as their sensor says (levels, latches, the 'on' list).
//
// Text: the values, each "name<US>number<US>unit", separated by <RS>; then, when there are
// ROMs, <GS> and the ROMs separated by <RS> (US, RS, GS: the ASCII unit, record and group
// separators, which no name, unit or ROM holds: such bytes are stored as '?').
#pragma once

#include "readings/reading.h"

#include <string>
#include <vector>

std::string EncodeValueDetail(const std::vector<ReadingValue>& values,
                              const std::vector<std::string>& roms);
// false when `detail` is not in the form above (then the outputs are left empty).
bool DecodeValueDetail(const std::string& detail, std::vector<ReadingValue>* values,
                       std::vector<std::string>* roms);
