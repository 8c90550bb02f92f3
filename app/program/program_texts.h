// The texts the program shows of its own: its title, its message boxes and its header.
#pragma once

#ifndef TRESSEL_VERSION
#error "app/program/CMakeLists.txt defines TRESSEL_VERSION, the project's version"
#endif

// The application title, the main window's caption and the first line of the header.
inline constexpr const char* kProgramTitle = "Tressel Sensor GUI " TRESSEL_VERSION;

// The header's second and third lines.
inline constexpr const char* kCompanyLine = "Tressel sensor monitor";
inline constexpr const char* kCopyrightLine = "Copyright (c) the Tressel sensor monitor authors";

// Caption of every message box.
inline constexpr const char* kBoxCaption = "Tressel Sensor Application";
inline constexpr const char* kAboutText = "Tressel Sensor Application, Version " TRESSEL_VERSION;

// The start-up boxes, in the order the checks run.
inline constexpr const char* kPortNotReadText =
    "ERROR, Could not read the default PortNum and PortType!";
inline constexpr const char* kVersionNotReadText =
    "ERROR, Could not read the Puckle-ZOLT Version strings!";
inline constexpr const char* kNetNotSetUpText = "Tressel Net not successfuly setup, end program.";
