// A read-only text area that is given whole lines of 8-bit text and knows how many it holds.
#pragma once

#include <QPlainTextEdit>

class LineMemo : public QPlainTextEdit {
  public:
    explicit LineMemo(QWidget* parent = nullptr);

    // Appends `line` (no line feed in it) as one line, each byte shown as one character.
    void AddLine(const char* line);
    // Empties the memo: no lines at all.
    void ClearLines();
    // Gives it the one empty line a freshly created memo shows.
    void SetOneEmptyLine();
    // Lines held: 0 after ClearLines, then one per AddLine (less what the block limit dropped).
    int LineCount() const;
    // The memo's whole text, lines joined by line feeds.
    QString Text() const { return toPlainText(); }

  private:
    bool hasLines_ = false;
};
