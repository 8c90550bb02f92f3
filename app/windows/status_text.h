// A window's status text. A scan sets it tens of times a second, mostly to one of a few dozen
// texts, while a person reads a handful a second: the text shown follows the latest at most once
// in the show interval (the latest always shows, at the latest an interval later), each text is
// laid out once and kept, and a change repaints only the part the old and new texts cover. The
// text itself changes at once, for the transcript and whoever reads it.
#pragma once

#include <QRect>
#include <QStaticText>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <unordered_map>

// Four texts a second: as many as a person reads, a tenth of what a scan sets.
inline constexpr auto kStatusShowInterval = std::chrono::milliseconds(250);

class StatusText : public QWidget {
  public:
    explicit StatusText(QWidget* parent = nullptr);

    // The latest text, shown within the show interval.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // The text on the screen now.
    const QString& ShownText() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ShowLatest();
    const QStaticText& LaidOut(const QString& text);
    QRect TextRect(const QString& text);

    QString text_;
    QString shown_;
    QTimer showTimer_;
    std::chrono::steady_clock::time_point lastShown_{};
    // The texts laid out so far, for the widget's font; emptied when the font changes or when
    // the texts of a long run's device ids fill it.
    std::unordered_map<QString, QStaticText> laidOut_;
};
