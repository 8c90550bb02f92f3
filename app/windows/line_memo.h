// A read-only text area that is given whole lines of 8-bit text and knows how many it holds.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class LineMemo : public QPlainTextEdit {
  public:
    explicit LineMemo(QWidget* parent = nullptr);

    // Appends `line` (no line feed in it) as one line, each byte shown as one character (a
    // carriage return as the sign U+240D, never as a break).
    void AddLine(const char* line);
    // Empties the memo: no lines at all.
    void ClearLines();
    // Gives it the one empty line a freshly created memo shows.
    void SetOneEmptyLine();
    // Lines held: 0 after ClearLines, then one per AddLine (less what the block limit dropped).
    int LineCount() const;
    // The memo's whole text, lines joined by line feeds.
    QString Text() const;

    // While set, added lines are kept aside until ReleaseLines shows them all at once: a text
    // area lays out a block of lines many times faster than the same lines one by one. For a
    // memo that nobody sees while it is being filled.
    void SetHoldLines(bool hold) { holdLines_ = hold; }
    void ReleaseLines();

  private:
    bool hasLines_ = false;
    bool holdLines_ = false;
    QStringList held_;
};
