// A reading as the web view serves it (/api/sensors, the event stream): the reading schema's
// object, the history export's, with what the page shows added after its fields, so the page
// formats no number of its own.
#pragma once

#include "readings/reading.h"

#include <string>

// The headline as the headless line writes it, with its unit: "581.4 rpm", "21.0625 °C",
// "channel0=1,channel1=0", "3"; "-" when the reading failed.
std::string ReadingValueText(const Reading& reading);

// The reading's JSON object followed by "value_text" (ReadingValueText) and "tag" (the tag's
// description, "" when it has none), no line feed.
std::string WebReadingJson(const Reading& reading);
