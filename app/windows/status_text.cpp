#include "app/windows/status_text.h"

#include <QAccessible>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Room left of the text, as a status bar leaves it.
constexpr int kLeadingMargin = 4;
// Enough for every step text of a large network's scans, each a few hundred bytes laid out.
constexpr std::size_t kMostLaidOut = 256;

// What a status bar shows of a text: one line, its line ends as spaces.
QString OneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return line;
}

} // namespace

StatusText::StatusText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusText"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] { ShowLatest(); });
}

void StatusText::SetText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    if (showTimer_.isActive()) {
        return; // the timer shows the latest
    }
    const auto since = std::chrono::steady_clock::now() - lastShown_;
    if (since >= kStatusShowInterval) {
        ShowLatest();
        return;
    }
    showTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(kStatusShowInterval - since));
}

void StatusText::ShowLatest() {
    lastShown_ = std::chrono::steady_clock::now();
    if (shown_ == text_) {
        return;
    }
    update(TextRect(shown_).intersected(rect()));
    shown_ = text_;
    update(TextRect(shown_).intersected(rect()));
    if (QAccessible::isActive()) {
        setAccessibleName(OneLine(shown_)); // what a screen reader says of it
    }
}

QSize StatusText::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 20, fontMetrics().height()};
}

QSize StatusText::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

const QStaticText& StatusText::LaidOut(const QString& text) {
    if (auto found = laidOut_.find(text); found != laidOut_.end()) {
        return found->second;
    }
    if (laidOut_.size() >= kMostLaidOut) {
        laidOut_.clear();
    }
    QStaticText laid(OneLine(text));
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font());
    return laidOut_.emplace(text, std::move(laid)).first->second;
}

QRect StatusText::TextRect(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    const QSize size = LaidOut(text).size().toSize() + QSize(2, 0); // a glyph's overhang
    const int top = (height() - size.height()) / 2;
    const int left = layoutDirection() == Qt::RightToLeft ? width() - kLeadingMargin - size.width()
                                                          : kLeadingMargin;
    return QRect(QPoint(left, top), size);
}

void StatusText::paintEvent(QPaintEvent* /*event*/) {
    if (shown_.isEmpty()) {
        return;
    }
    const QRect place = TextRect(shown_);
    QPainter painter(this);
    painter.setPen(palette().windowText().color());
    painter.drawStaticText(place.topLeft(), LaidOut(shown_));
}

void StatusText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        laidOut_.clear();
    }
    QWidget::changeEvent(event);
}
