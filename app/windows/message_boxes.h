// The program's modal message boxes, all captioned "Tressel Sensor Application".
//
// A person gets a real modal box. Tests install a recorder instead, and a run without anyone to
// click (TRESSEL_AUTO_OK) has every box answered at once. Each box is also written into the
// transcript.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class BoxIcon { None, Warning };

// Shows `text` (8-bit) with an OK button and waits until it is answered.
void ShowMessageBox(QWidget* parent, const char* text, BoxIcon icon);

// Tests: every box goes to `recorder` instead of the screen; an empty function restores the
// real boxes.
using MessageBoxRecorder =
    std::function<void(const QString& caption, const QString& text, BoxIcon icon)>;
void SetMessageBoxRecorder(MessageBoxRecorder recorder);

// true: boxes are not shown but answered OK at once, with their text on stderr.
void SetMessageBoxesAnsweredAtOnce(bool atOnce);
