#include "app/windows/line_memo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LineMemo::LineMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false); // an undo stack would keep every line ever shown
}

namespace {

// Only a line feed ends a line. A lone carriage return is shown as the sign for it: left as it
// is, the text area would break the line there and the window would grow by a line the router
// never made.
constexpr QChar kCarriageReturnSign(0x240D);

} // namespace

void LineMemo::AddLine(const char* line) {
    QString text = QString::fromLatin1(line != nullptr ? line : "");
    text.replace(QLatin1Char('\r'), kCarriageReturnSign);
    if (holdLines_) {
        held_.append(text);
        return;
    }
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

void LineMemo::ReleaseLines() {
    if (held_.isEmpty()) {
        return;
    }
    const QString block = held_.join(QLatin1Char('\n'));
    held_.clear();
    if (!hasLines_) {
        setPlainText(block);
    } else {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(block);
    }
    hasLines_ = true;
}

void LineMemo::ClearLines() {
    clear();
    held_.clear();
    hasLines_ = false;
}

void LineMemo::SetOneEmptyLine() {
    ClearLines();
    hasLines_ = true;
}

int LineMemo::LineCount() const {
    return (hasLines_ ? document()->blockCount() : 0) + static_cast<int>(held_.size());
}

QString LineMemo::Text() const {
    QString text = hasLines_ ? toPlainText() : QString();
    if (!held_.isEmpty()) {
        if (hasLines_) {
            text += QLatin1Char('\n');
        }
        text += held_.join(QLatin1Char('\n'));
    }
    return text;
}
