// The transcript: a file that receives, line by line and at once, everything the windows show,
// so that a person can record a run and tests can read what a person would see.
//
// Lines, each ended by a line feed:
//   main 2 TEXT       a line appended to the main window's text
//   tag3 2 TEXT       a line appended to tag 3's window (its pass under way)
//   main 0 STATUS     a status text; line feeds written as \n, backslashes doubled
//   endpass tag3      the pass of tag 3's window ended (its new text came to the front)
//   box CAPTION: TEXT a message box
// Bytes are written as they are (8-bit text); the status repeat mark "." writes nothing. The
// first line that cannot be written is reported on stderr and closes the transcript; the program
// goes on without it.
#pragma once

// Opens `path` for a new transcript (an existing file is emptied). Result 1 when open, else 0
// with a message on stderr. Any transcript open before is closed first.
int OpenTranscript(const char* path);

// Closes the transcript; later writes do nothing.
void CloseTranscript();

// true while a transcript is open.
bool TranscriptOpen();

// Target names: "main" for -1, "tag<N>" for a tag window.
void TranscriptText(int target, const char* line);
void TranscriptStatus(int target, const char* text);
void TranscriptEndPass(int tag);
void TranscriptBox(const char* caption, const char* text);
