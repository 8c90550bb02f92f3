// The local tag files TAGD.0 to TAGD.99 of the working directory.
#pragma once

class TagTable;

inline constexpr int kLocalTagFileCount = 100;
// Bytes of a file past these are never read.
inline constexpr int kLocalTagFileMaxBytes = 1024;

// Offers each local tag file that can be opened to `table`, in number order, printing a
// line as each is opened and closed. Result 1 when at least one was added (then a line says so),
// else 0. A missing or unreadable file is passed over without a word; anything but a regular
// file (a FIFO, a device, a folder) is passed over unread with a line on stderr.
int GetLocalTag(TagTable& table);
