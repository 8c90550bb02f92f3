// The fonts of the program's windows.
#pragma once

#include <QFont>

inline constexpr int kWindowFontPoints = 8;

// The windows' font: the system's default sans-serif font at 8 point.
QFont FormFont();

// The tag windows' text: Arial at 8 point where it exists, else the system's sans-serif font.
QFont MemoFont();
