/*
 * Writes each message to the transcript, then takes the first way open to it: an installed
 * recorder, stderr when boxes are answered at once, or a modal QMessageBox that blocks until it is
 * closed.
 */
#include "app/windows/message_boxes.h"

#include "app/program/program_texts.h"
#include "app/program/transcript_file.h"

#include <QMessageBox>

#include <cstdio>

namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
MessageBoxRecorder& Recorder() {
    static MessageBoxRecorder recorder;
    return recorder;
}

bool answeredAtOnce = false;

} // namespace

void ShowMessageBox(QWidget* parent, const char* text, BoxIcon icon) {
    const char* shown = text != nullptr ? text : "";
    TranscriptBox(kBoxCaption, shown);
    const QString caption = QString::fromLatin1(kBoxCaption);
    const QString message = QString::fromLatin1(shown);
    if (Recorder()) {
        Recorder()(caption, message, icon);
        return;
    }
    if (answeredAtOnce) {
        std::fprintf(stderr, "tressel-sensor: %s: %s\n", kBoxCaption, shown);
        return;
    }
    QMessageBox box(icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption,
                    message, QMessageBox::Ok, parent);
    // By default QMessageBox guesses the format, and text that looks like markup would be rendered
    // as such.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetMessageBoxRecorder(MessageBoxRecorder recorder) {
    Recorder() = std::move(recorder);
}

void SetMessageBoxesAnsweredAtOnce(bool atOnce) {
    answeredAtOnce = atOnce;
}
