#include "app/readview/plot_window.h"

#include "readings/plot_series.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <utility>

namespace {

constexpr std::int64_t kHourMs = 3600LL * 1000;
// Fewer columns than this would make a narrow window's plot coarse.
constexpr int kMinColumns = 200;

QDateTime LocalTime(std::int64_t timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
}

QString Number(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

std::int64_t RangeSpanMs(PlotWindow::Range range) {
    switch (range) {
    case PlotWindow::Range::Hour:
        return kHourMs;
    case PlotWindow::Range::Day:
        return 24 * kHourMs;
    case PlotWindow::Range::Week:
        return 7 * 24 * kHourMs;
    case PlotWindow::Range::All:
        return 0;
    }
    return 0;
}

PlotWindow::PlotWindow(const ReadingHistorySource& source, std::string sensorKey, QString title,
                       QString unit, std::int64_t nowMs, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source), sensorKey_(std::move(sensorKey)),
      unit_(std::move(unit)), latestMs_(nowMs) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tressel plot: ") + title);
    setObjectName(QStringLiteral("PlotWindow"));

    chart_ = new QChart();
    chart_->legend()->hide();
    chart_->setTitle(title);
    timeAxis_ = new QDateTimeAxis(chart_);
    timeAxis_->setTitleText(QStringLiteral("local time"));
    valueAxis_ = new QValueAxis(chart_);
    valueAxis_->setTitleText(unit_);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::HorizontalRubberBand);

    rangeBox_ = new QComboBox(this);
    rangeBox_->addItems({QStringLiteral("Last hour"), QStringLiteral("Last day"),
                         QStringLiteral("Last week"), QStringLiteral("All")});
    auto* csvButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    auto* pngButton = new QPushButton(QStringLiteral("Export PNG..."), this);
    auto* resetButton = new QPushButton(QStringLiteral("Whole range"), this);
    figures_ = new QLabel(this);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout();
    bar->addWidget(rangeBox_);
    bar->addWidget(resetButton);
    bar->addWidget(figures_, 1);
    bar->addWidget(csvButton);
    bar->addWidget(pngButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    connect(rangeBox_, &QComboBox::currentIndexChanged, this, &PlotWindow::ChooseRange);
    connect(resetButton, &QPushButton::clicked, this,
            [this] { ChooseRange(rangeBox_->currentIndex()); });
    connect(csvButton, &QPushButton::clicked, this, &PlotWindow::AskExportCsv);
    connect(pngButton, &QPushButton::clicked, this, &PlotWindow::AskExportPng);
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &PlotWindow::AxisChanged);
    resize(760, 420);
    ShowRange(Range::Day);
}

void PlotWindow::ChooseRange(int index) {
    ShowRange(static_cast<Range>(std::clamp(index, 0, 3)));
}

void PlotWindow::ShowRange(Range range) {
    if (rangeBox_->currentIndex() != static_cast<int>(range)) {
        const QSignalBlocker quiet(rangeBox_);
        rangeBox_->setCurrentIndex(static_cast<int>(range));
    }
    const std::int64_t span = RangeSpanMs(range);
    loadedFromMs_ = span == 0 ? kEarliestMs : latestMs_ - span;
    loaded_ = source_.PointsBetween(sensorKey_, loadedFromMs_, kLatestMs);
    if (!loaded_.empty()) {
        latestMs_ = std::max(latestMs_, loaded_.back().timeMs);
    }
    const std::int64_t from = span == 0
                                  ? (loaded_.empty() ? latestMs_ - kHourMs : loaded_.front().timeMs)
                                  : latestMs_ - span;
    ShowSpan(from, latestMs_ + 1);
}

void PlotWindow::ShowSpan(std::int64_t fromMs, std::int64_t toMs) {
    shownFromMs_ = fromMs;
    shownToMs_ = std::max(toMs, fromMs + 1);
    Redraw();
}

std::vector<SeriesPoint> PlotWindow::ShownPoints() const {
    const auto byTime = [](const SeriesPoint& point, std::int64_t timeMs) {
        return point.timeMs < timeMs;
    };
    const auto first = std::lower_bound(loaded_.begin(), loaded_.end(), shownFromMs_, byTime);
    const auto last = std::lower_bound(first, loaded_.end(), shownToMs_, byTime);
    return {first, last};
}

void PlotWindow::Redraw() {
    redrawing_ = true;
    const std::vector<SeriesPoint> shown = ShownPoints();
    const int columns = std::max(kMinColumns, static_cast<int>(chart_->plotArea().width()));
    const std::vector<PlotSegment> segments =
        PlotSegments(shown, shownFromMs_, shownToMs_, columns);
    while (lines_.size() > segments.size()) {
        chart_->removeSeries(lines_.back());
        delete lines_.back();
        lines_.pop_back();
    }
    while (lines_.size() < segments.size()) {
        auto* line = new QLineSeries(chart_);
        line->setColor(QColor(0, 0, 128));
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(valueAxis_);
        lines_.push_back(line);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(segments[i].size()));
        for (const PlotPoint& point : segments[i]) {
            points.append(QPointF(static_cast<double>(point.timeMs), point.value));
        }
        lines_[i]->replace(points);
    }
    const RangeFigures figures = FiguresOf(shown);
    const std::int64_t span = shownToMs_ - shownFromMs_;
    timeAxis_->setFormat(span <= 2 * 24 * kHourMs ? QStringLiteral("HH:mm")
                                                  : QStringLiteral("dd.MM. HH:mm"));
    timeAxis_->setRange(LocalTime(shownFromMs_), LocalTime(shownToMs_));
    const double pad = figures.max > figures.min ? (figures.max - figures.min) * 0.05 : 1;
    valueAxis_->setRange(figures.min - pad, figures.max + pad);
    figures_->setText(
        figures.good == 0
            ? QStringLiteral("no good readings in this range (%1 failed)").arg(figures.failed)
            : QStringLiteral("min %1  max %2  mean %3 %4   %5 readings, %6 failed")
                  .arg(Number(figures.min), Number(figures.max), Number(figures.mean), unit_)
                  .arg(figures.good)
                  .arg(figures.failed));
    redrawing_ = false;
}

void PlotWindow::AxisChanged() {
    if (redrawing_) {
        return;
    }
    // A zoom with the mouse: draw the new span again from the loaded points, finer.
    ShowSpan(timeAxis_->min().toMSecsSinceEpoch(), timeAxis_->max().toMSecsSinceEpoch());
}

void PlotWindow::AddLivePoint(const SeriesPoint& point) {
    if (!loaded_.empty() && point.timeMs <= loaded_.back().timeMs) {
        return; // already loaded
    }
    const bool following = shownToMs_ > latestMs_;
    const bool lastWasGood = !loaded_.empty() && loaded_.back().good;
    loaded_.push_back(point);
    latestMs_ = std::max(latestMs_, point.timeMs);
    if (!following) {
        return; // the person looks at an older span: leave it be
    }
    const std::int64_t span = RangeSpanMs(static_cast<Range>(rangeBox_->currentIndex()));
    shownToMs_ = latestMs_ + 1;
    if (span != 0) {
        shownFromMs_ = shownToMs_ - 1 - span;
    }
    redrawing_ = true;
    if (point.good) {
        const QPointF plotted(static_cast<double>(point.timeMs), point.value);
        if (lastWasGood && !lines_.empty()) {
            lines_.back()->append(plotted);
        } else {
            auto* line = new QLineSeries(chart_);
            line->setColor(QColor(0, 0, 128));
            chart_->addSeries(line);
            line->attachAxis(timeAxis_);
            line->attachAxis(valueAxis_);
            line->append(plotted);
            lines_.push_back(line);
        }
    }
    redrawing_ = false;
    // Axes and figures follow; the lines themselves are not drawn again.
    const std::vector<SeriesPoint> shown = ShownPoints();
    const RangeFigures figures = FiguresOf(shown);
    redrawing_ = true;
    timeAxis_->setRange(LocalTime(shownFromMs_), LocalTime(shownToMs_));
    const double pad = figures.max > figures.min ? (figures.max - figures.min) * 0.05 : 1;
    valueAxis_->setRange(figures.min - pad, figures.max + pad);
    redrawing_ = false;
    figures_->setText(
        QStringLiteral("min %1  max %2  mean %3 %4   %5 readings, %6 failed")
            .arg(Number(figures.min), Number(figures.max), Number(figures.mean), unit_)
            .arg(figures.good)
            .arg(figures.failed));
}

bool PlotWindow::ExportCsv(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    QTextStream out(&file);
    out << "time,value,status\n";
    for (const SeriesPoint& point : ShownPoints()) {
        out << QDateTime::fromMSecsSinceEpoch(point.timeMs, Qt::UTC).toString(Qt::ISODateWithMs)
            << ',' << (point.good ? QString::number(point.value, 'g', 10) : QString()) << ','
            << (point.good ? "ok" : "failed") << '\n';
    }
    out.flush();
    return file.error() == QFileDevice::NoError;
}

bool PlotWindow::ExportPng(const QString& path) {
    return view_->grab().save(path, "PNG");
}

void PlotWindow::AskExportCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), QString(),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty() && !ExportCsv(path)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot write ") + path);
    }
}

void PlotWindow::AskExportPng() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export PNG"), QString(),
                                                      QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty() && !ExportPng(path)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot write ") + path);
    }
}

QString PlotWindow::FiguresText() const {
    return figures_->text();
}

std::vector<std::vector<QPointF>> PlotWindow::DrawnLines() const {
    std::vector<std::vector<QPointF>> drawn;
    for (const QLineSeries* line : lines_) {
        const QList<QPointF> points = line->points();
        drawn.emplace_back(points.begin(), points.end());
    }
    return drawn;
}
