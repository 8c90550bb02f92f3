// The one way the program and its tools read a file a user names (settings, a password, a
// certificate, a tag source, a tag file, a network file): regular files only, opened without
// waiting (a FIFO would block the first read forever), looked at before anything is read (a
// device such as /dev/zero never ends, a folder has no bytes of its own), and the size limit
// applied while reading, so a file that grows or lies about its size never takes more than the
// limit. Each refusal has a short reason that completes "<path>: ...".
#pragma once

#include <cstddef>
#include <string>

enum class InputProblem {
    None,
    Missing,    // no such file (or a dangling link)
    Folder,     // a folder where a file was meant
    NotRegular, // a FIFO, a device or a socket
    TooLarge,   // more than the limit (only with OverLimit::Refuse)
    Unreadable, // no permission, or an error while reading
};

// What to do with a file longer than the limit: refuse it, or keep its first `limit` bytes (a
// local tag file is read that way).
enum class OverLimit { Refuse, KeepFirst };

struct InputFile {
    std::string bytes;
    InputProblem problem = InputProblem::None;
    // Empty when read; else one phrase: "it does not exist", "it is a folder", "it is not a
    // regular file (a FIFO, a device or a socket)", "it is larger than 1048576 bytes", or the
    // system's reason ("Permission denied").
    std::string reason;
    bool Ok() const { return problem == InputProblem::None; }
};

InputFile ReadInputFile(const std::string& path, std::size_t limit,
                        OverLimit over = OverLimit::Refuse);
