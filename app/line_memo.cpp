#include "app/line_memo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LineMemo::LineMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false); // an undo stack would keep every line ever shown
}

void LineMemo::AddLine(const char* line) {
    const QString text = QString::fromLatin1(line != nullptr ? line : "");
    if (hasLines_ && document()->isEmpty()) {
        // The memo holds exactly one empty line, which appendPlainText would fill instead of
        // adding a line after it.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(text);
    } else {
        // Keeps the view at the end when it was there, and trims to the block limit cheaply.
        appendPlainText(text);
    }
    hasLines_ = true;
}

void LineMemo::ClearLines() {
    clear();
    hasLines_ = false;
}

void LineMemo::SetOneEmptyLine() {
    clear();
    hasLines_ = true;
}

int LineMemo::LineCount() const {
    return hasLines_ ? document()->blockCount() : 0;
}
