// --log-format json: from the call on, what the program writes to stderr through stdio (its own
// messages, Qt's, a library's) goes out one JSON object a line (log_line_json.h), each line whole
// and in the order written. Blank lines, which only space out the text form, are left out.
#pragma once

// Replaces `stderr` with a stream that writes to file descriptor 2; false (and stderr as it was)
// when the stream cannot be made. A second call does nothing.
bool SendStderrAsJsonLines();
