// Whether the program can open its windows at all, asked before Qt is started: Qt's own answer
// to a missing display is a fatal error that tells a person little.
#pragma once

// true when QT_QPA_PLATFORM names a platform, or DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// What the program says, on stderr, when there is none.
inline constexpr const char* kNoDisplayMessage =
    "tressel-sensor: there is no display to open its windows on (neither DISPLAY nor "
    "WAYLAND_DISPLAY is set), so run it without one as QT_QPA_PLATFORM=offscreen "
    "TRESSEL_TRANSCRIPT=FILE tressel-sensor and read what its windows show in FILE, or run "
    "tressel-sensor --headless.\n";
