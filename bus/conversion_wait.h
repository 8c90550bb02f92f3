// A conversion given the time its device needs. A temperature conversion is waited for before
// the read: a device on its own supply by read slots (0 while it converts, 1 when done) until its
// datasheet time has passed, a bus-powered one by holding the conversion level for the rest of its
// datasheet time, since it cannot answer a slot while it draws its power from the bus.
#pragma once

#include <cstdint>

enum class ConversionWait {
    Done,        // finished (or given its whole datasheet time at conversion level)
    NotFinished, // on its own supply and still converting at the end of its datasheet time
    NotRun,      // a busy device was asked for, and its first slot said it was not converting
};

// The current device was sent a convert command now; `ownSupply` as it answered the power
// supply read. The conversion level is armed or held as the command left it.
void NoteConversionStarted(bool ownSupply);

// Waits for the conversion noted last, when it was of the current device and is not waited for
// yet (Done otherwise), and leaves the bus at normal level. With `mustSeeBusy` a device on its own
// supply whose first slot says it is not converting gives NotRun: its conversion is not known to
// have run.
ConversionWait AwaitConversion(bool mustSeeBusy);

// Whether the conversion AwaitConversion waited for last was given less than `ms` at conversion
// level: a bus-powered device whose time was taken as shorter than its scratchpad now says.
bool ConversionGivenLessThan(std::uint32_t ms);

// The datasheet conversion time of the thermometer `rom` as its last reading gave it, or the
// longest any thermometer takes while it has given none.
std::uint32_t ConversionMsOf(const std::uint8_t rom[8]);
void NoteConversionMs(const std::uint8_t rom[8], std::uint32_t ms);
// Forgets every conversion time learnt: another network (tests load many in one process).
void ForgetConversionTimes();
// The slowest of every thermometer read so far (the longest of all before the first): what a
// conversion of a whole segment at once is given. Every thermometer of the network counts, not
// only the segment's: a segment may wait longer than it needs, never shorter than one it read.
std::uint32_t SlowestConversionMs();
