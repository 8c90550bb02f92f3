/*
 * Plots a sensor's readings over time, with further sensors beside it in at most two units, and
 * exports the shown span as CSV or PNG. A chosen range or a mouse zoom ends in ShowSpan, which
 * sets the half-open span from shownFromMs_ to shownToMs_, loads what is lacking and redraws.
 * Memory holds single points from loadedFromMs_ on and summed-up columns before it; the sensors
 * share these borders, and the two stores must not overlap or readings would count twice. Live
 * points extend the first store and move the view while it reaches past latestMs_. While the code
 * itself changes the time axis redrawing_ must be set, or AxisChanged takes the change for a zoom.
 */
#include "app/readview/plot_window.h"

#include "app/windows/frame_keeper.h"
#include "readings/export_format.h"
#include "readings/plot_series.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr std::int64_t kHourMs = 3600LL * 1000;
// Fewer columns than this would make a narrow window's plot coarse.
constexpr int kMinColumns = 200;
// A plot opened on data of a few seconds still spans this much.
constexpr std::int64_t kShortestSpanMs = 60 * 1000;
// Spans up to this long are loaded point by point (a day at one reading per 5 s is 17,280, and
// the range "Last day" is a moment longer); longer ones as columns when the source sums them up.
constexpr std::int64_t kPointSpanMs = 25 * kHourMs;
// Columns a long span is read as: finer than the widest plot's pixels.
constexpr int kLoadedColumns = 2000;

QDateTime LocalTime(std::int64_t timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
}

QString Number(double value) {
    return QString::number(value, 'g', 6);
}

// The colours of the sensors of one plot, in the order they were added.
const QColor kSeriesColours[] = {QColor(0, 0, 128),   QColor(192, 64, 0), QColor(0, 128, 64),
                                 QColor(128, 0, 128), QColor(96, 96, 0),  QColor(0, 128, 160)};

// With `steps`, a point after the first is preceded by one at its own time with the value before
// it: (0, 1), (10, 3) becomes (0, 1), (10, 1), (10, 3), a level line and then a jump.
QList<QPointF> LinePoints(const PlotSegment& segment, bool steps) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(segment.size() * (steps ? 2 : 1)));
    for (const PlotPoint& point : segment) {
        const double x = static_cast<double>(point.timeMs);
        if (steps && !points.isEmpty()) {
            points.append(QPointF(x, points.back().y())); // held until it changed
        }
        points.append(QPointF(x, point.value));
    }
    return points;
}

// The shortest range that still shows the oldest point `firstMs` of data ending at `latestMs`.
PlotWindow::Range RangeHolding(std::int64_t firstMs, std::int64_t latestMs) {
    // Tried from short to long, so the first hit is the shortest: data that began three hours
    // before `latestMs` fails the hour and gives Day. Data older than a week falls through to All.
    for (const PlotWindow::Range range :
         {PlotWindow::Range::Hour, PlotWindow::Range::Day, PlotWindow::Range::Week}) {
        if (firstMs >= latestMs - RangeSpanMs(range)) {
            return range;
        }
    }
    return PlotWindow::Range::All;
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
    // All has no fixed length. ShowRange and the live-point methods test for this 0 before they
    // subtract the span; taken as a length it would shrink the view to nothing.
    case PlotWindow::Range::All:
        return 0;
    }
    return 0;
}

PlotWindow::PlotWindow(const ReadingHistorySource& source, std::string sensorKey, QString title,
                       QString unit, std::int64_t nowMs, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source), sensorKey_(std::move(sensorKey)), name_(title),
      unit_(std::move(unit)), latestMs_(nowMs) {
    // The window deletes itself when closed, so a pointer kept to it dangles from then on.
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
    // The view takes ownership of the chart, which was made without a parent.
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    // Dragging selects a stretch of time and leaves the value axis alone; the new time range comes
    // back through AxisChanged.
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

    // Connected after the items are added: the first item makes the box go from no index to 0, and
    // that signal would run ChooseRange before the window is ready.
    connect(rangeBox_, &QComboBox::currentIndexChanged, this, &PlotWindow::ChooseRange);
    // Calls ChooseRange directly, since setting the box to the index it already has would send no
    // signal and a zoom could not be undone this way.
    connect(resetButton, &QPushButton::clicked, this,
            [this] { ChooseRange(rangeBox_->currentIndex()); });
    connect(csvButton, &QPushButton::clicked, this, [this] {
        AskExport(QStringLiteral("CSV"), [this](const QString& p) { return ExportCsv(p); });
    });
    connect(pngButton, &QPushButton::clicked, this, [this] {
        AskExport(QStringLiteral("PNG"), [this](const QString& p) { return ExportPng(p); });
    });
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &PlotWindow::AxisChanged);
    // Closed as a viewer is: Esc, or the platform's close key (Ctrl+W).
    auto* closeKey = new QShortcut(this);
    closeKey->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    resize(760, 420);
    KeepFrameOnScreen(this);
    // Comes last because it loads and draws at once, which needs the axes, the range box and the
    // figures label.
    OpenOnData();
}

void PlotWindow::OpenOnData() {
    // One look-up of the sensor's oldest and newest time chooses the range; only the span shown
    // is read then.
    const std::optional<SeriesSpan> data = source_.SpanOf(sensorKey_);
    if (!data) {
        ShowRange(Range::Hour);
        return;
    }
    // The newest reading may be later than the `nowMs` the window was given; the later of the two
    // ends the view.
    latestMs_ = std::max(latestMs_, data->lastMs);
    const Range range = RangeHolding(data->firstMs, latestMs_);
    {
        // Without the blocker the new index would run ChooseRange, which loads and draws the full
        // range before the narrower span below is shown.
        const QSignalBlocker quiet(rangeBox_);
        rangeBox_->setCurrentIndex(static_cast<int>(range));
    }
    if (range == Range::All) {
        // The end of a span is exclusive, so 1 ms is added to keep a reading at latestMs_ itself
        // in view.
        ShowSpan(data->firstMs, latestMs_ + 1);
        return;
    }
    // The axis spans the data (a run of a minute is not a sliver at the edge of an hour), never
    // less than a minute; "Whole range" shows the whole of the range.
    const std::int64_t from = std::min(data->firstMs, latestMs_ - kShortestSpanMs);
    ShowSpan(std::max(from, latestMs_ - RangeSpanMs(range)), latestMs_ + 1);
}

void PlotWindow::SetResolution(double resolution) {
    resolution_ = resolution;
    Redraw();
}

QString PlotWindow::ValueText(double value, int extraDigits) const {
    // Written as a negated comparison so that NaN, like zero or a negative resolution, falls back
    // to six significant digits.
    if (!(resolution_ > 0)) {
        return Number(value);
    }
    // As many decimals as the resolution needs to tell two readings apart.
    const int decimals =
        std::clamp(static_cast<int>(std::ceil(-std::log10(resolution_) - 1e-9)), 0, 9) +
        extraDigits;
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a decimal point: 21.50 becomes 21.5 and 21.00 becomes 21, but 100
    // stays 100.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    // A small negative value can round to nothing: -0.04 with one decimal is "-0.0", cut to "-0"
    // above.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

void PlotWindow::ChooseRange(int index) {
    // The cast needs the box's items in the order of the enum. The clamp turns the -1 of a box
    // without a selection into the first range.
    ShowRange(static_cast<Range>(std::clamp(index, 0, 3)));
}

void PlotWindow::ShowRange(Range range) {
    if (rangeBox_->currentIndex() != static_cast<int>(range)) {
        const QSignalBlocker quiet(rangeBox_);
        rangeBox_->setCurrentIndex(static_cast<int>(range));
    }
    const std::int64_t span = RangeSpanMs(range);
    if (span != 0) {
        ShowSpan(latestMs_ - span, latestMs_ + 1);
        return;
    }
    // All starts at the oldest reading the source knows of. If it knows none, the oldest loaded
    // point serves, and with nothing loaded the hour before latestMs_.
    const std::optional<SeriesSpan> data = source_.SpanOf(sensorKey_);
    if (data) {
        latestMs_ = std::max(latestMs_, data->lastMs);
    }
    const std::int64_t first = data              ? data->firstMs
                               : loaded_.empty() ? latestMs_ - kHourMs
                                                 : loaded_.front().timeMs;
    ShowSpan(std::min(first, latestMs_), latestMs_ + 1);
}

void PlotWindow::ShowSpan(std::int64_t fromMs, std::int64_t toMs) {
    shownFromMs_ = fromMs;
    // A span is at least 1 ms long, even if the axis hands over equal or reversed ends; PointsIn
    // relies on the end lying after the start.
    shownToMs_ = std::max(toMs, fromMs + 1);
    // Must run before Redraw, which draws from memory and does not ask the source.
    LoadShownSpan();
    Redraw();
}

void PlotWindow::LoadShownSpan() {
    if (shownFromMs_ >= loadedFromMs_) {
        return; // every point of it is loaded
    }
    // The length of the shown span that the single points do not cover: up to loadedFromMs_, or
    // the whole span when it ends earlier.
    const std::int64_t before = std::min(shownToMs_, loadedFromMs_) - shownFromMs_;
    // Columns that start where the span does (so its figures are its own, not a partial
    // column's) and reach the loaded points.
    const bool columnsHoldIt = columnsToMs_ > columnsFromMs_ && shownFromMs_ == columnsFromMs_ &&
                               std::min(shownToMs_, loadedFromMs_) <= columnsToMs_;
    if (columnsHoldIt) {
        // Fine enough when a column is at most two of the span's own.
        const auto width = static_cast<double>(columnsToMs_ - columnsFromMs_) / columnCount_;
        // Columns of a full week are about 302 s wide. A four-day span from the same left edge has
        // columns of its own of 173 s, and twice that is 346 s, so the week's still do; for three
        // days the bound is 259 s and new ones are read.
        if (width <= 2.0 * static_cast<double>(before) / kLoadedColumns) {
            return;
        }
    }
    // Points when they join those loaded and are few; else the span's columns.
    const bool nothingLoaded = loadedFromMs_ == kLatestMs;
    const std::int64_t pointsFrom = nothingLoaded ? shownToMs_ : loadedFromMs_;
    const bool joins = nothingLoaded || shownToMs_ >= loadedFromMs_;
    // A day is 24 hours and 1 ms, under the limit of 25 hours, and is read as points; a week goes
    // to columns. A span that ends before the loaded points does not join them, and LoadPoints,
    // which reads right up to loadedFromMs_, would have to fetch the gap too. It is still the
    // fallback when the source gives no columns.
    if ((joins && pointsFrom - shownFromMs_ <= kPointSpanMs) ||
        !LoadColumns(shownFromMs_, shownToMs_)) {
        LoadPoints(shownFromMs_);
    }
}

void PlotWindow::LoadPoints(std::int64_t fromMs) {
    if (fromMs >= loadedFromMs_) {
        return;
    }
    // Reads what lies between `fromMs` and the old loadedFromMs_ and puts it in front, which keeps
    // the list in time order as PointsIn needs.
    const auto prepend = [&](const std::string& key, std::vector<SeriesPoint>& loaded) {
        std::vector<SeriesPoint> older = source_.PointsBetween(key, fromMs, loadedFromMs_);
        older.insert(older.end(), loaded.begin(), loaded.end());
        loaded = std::move(older);
    };
    prepend(sensorKey_, loaded_);
    if (!loaded_.empty()) {
        latestMs_ = std::max(latestMs_, loaded_.back().timeMs);
    }
    // Drops the columns that reach past `fromMs`, since the points just loaded cover that time and
    // their readings would otherwise be counted twice in the figures. It cuts from the first such
    // column to the end, so the columns must be in time order.
    const auto keepBefore = [fromMs](std::vector<SeriesColumn>& columns) {
        columns.erase(std::find_if(columns.begin(), columns.end(),
                                   [fromMs](const SeriesColumn& c) { return c.toMs > fromMs; }),
                      columns.end());
    };
    keepBefore(columns_);
    // The other sensors are extended to the same time, because one loadedFromMs_ holds for them
    // all.
    for (ExtraSensor& extra : extras_) {
        prepend(extra.key, extra.loaded);
        keepBefore(extra.columns);
    }
    columnsToMs_ = std::min(columnsToMs_, fromMs);
    // Set last: the reads above use the old value as their upper end.
    loadedFromMs_ = fromMs;
}

bool PlotWindow::LoadColumns(std::int64_t fromMs, std::int64_t toMs) {
    // Columns end where the single points begin, so the two meet without overlapping.
    const std::int64_t end = std::min(toMs, loadedFromMs_);
    const int count = std::max(kLoadedColumns, static_cast<int>(chart_->plotArea().width()));
    std::optional<std::vector<SeriesColumn>> columns =
        source_.ColumnsBetween(sensorKey_, fromMs, end, count);
    // Nothing has been changed yet when the source has no columns, so LoadShownSpan can go on to
    // LoadPoints.
    if (!columns) {
        return false;
    }
    columns_ = std::move(*columns);
    // These three describe the columns of the whole plot. LoadExtra reads them below, so they have
    // to be set before it is called.
    columnsFromMs_ = fromMs;
    columnsToMs_ = end;
    columnCount_ = count;
    if (loadedFromMs_ == kLatestMs) {
        // Nothing was loaded point by point: live points go on from the columns' end.
        loadedFromMs_ = end;
    }
    if (!columns_.empty() && !columns_.back().points.empty()) {
        latestMs_ = std::max(latestMs_, columns_.back().points.back().timeMs);
    }
    for (ExtraSensor& extra : extras_) {
        LoadExtra(extra);
    }
    return true;
}

void PlotWindow::LoadExtra(ExtraSensor& extra) const {
    extra.columns.clear();
    if (columnsToMs_ > columnsFromMs_) {
        // A sensor for which the source gives no columns keeps an empty list and is drawn from its
        // single points alone.
        extra.columns =
            source_.ColumnsBetween(extra.key, columnsFromMs_, columnsToMs_, columnCount_)
                .value_or(std::vector<SeriesColumn>());
    }
}

PlotWindow::Shown PlotWindow::ShownOf(const std::vector<SeriesColumn>& columns,
                                      const std::vector<SeriesPoint>& loaded) const {
    Shown shown;
    // The part before loadedFromMs_ comes from the columns, the rest from the loaded points; `to`
    // stops the first part where the second begins.
    if (shownFromMs_ < loadedFromMs_) {
        const std::int64_t to = std::min(shownToMs_, loadedFromMs_);
        for (const SeriesColumn& column : columns) {
            if (column.toMs <= shownFromMs_ || column.fromMs >= to) {
                continue;
            }
            for (const SeriesPoint& point : column.points) {
                if (point.timeMs >= shownFromMs_ && point.timeMs < to) {
                    shown.points.push_back(point);
                }
            }
            // A column's points are filtered one by one, but its figures are a sum that cannot be
            // split, so they are merged whole.
            shown.figures = Merged(shown.figures, column.figures);
        }
    }
    const std::vector<SeriesPoint> points = PointsIn(loaded);
    shown.figures = Merged(shown.figures, FiguresOf(points));
    shown.points.insert(shown.points.end(), points.begin(), points.end());
    return shown;
}

std::vector<SeriesPoint> PlotWindow::ShownPoints(const std::string& key,
                                                 const std::vector<SeriesPoint>& loaded) const {
    std::vector<SeriesPoint> points;
    if (shownFromMs_ < loadedFromMs_) {
        // Columns hold a summed-up form, so this older part is read from the source again, point
        // by point. An export of a long span can therefore take far more reading than drawing it
        // did.
        points = source_.PointsBetween(key, shownFromMs_, std::min(shownToMs_, loadedFromMs_));
    }
    const std::vector<SeriesPoint> recent = PointsIn(loaded);
    points.insert(points.end(), recent.begin(), recent.end());
    return points;
}

std::vector<SeriesPoint> PlotWindow::PointsIn(const std::vector<SeriesPoint>& loaded) const {
    const auto byTime = [](const SeriesPoint& point, std::int64_t timeMs) {
        return point.timeMs < timeMs;
    };
    // Two binary searches give the points from shownFromMs_ up to but not including shownToMs_;
    // `loaded` must be sorted by time.
    const auto first = std::lower_bound(loaded.begin(), loaded.end(), shownFromMs_, byTime);
    const auto last = std::lower_bound(first, loaded.end(), shownToMs_, byTime);
    return {first, last};
}

void PlotWindow::SetSteps(bool steps) {
    steps_ = steps;
    Redraw();
}

bool PlotWindow::AddSensor(std::string sensorKey, QString name, QString unit, bool steps) {
    // A sensor already in the plot counts as success and changes nothing; false is kept for a unit
    // that finds no axis.
    if (sensorKey == sensorKey_) {
        return true;
    }
    for (const ExtraSensor& extra : extras_) {
        if (extra.key == sensorKey) {
            return true;
        }
    }
    QValueAxis* axis = nullptr;
    // The plot's own unit shares the left axis. The first other unit creates the right axis, and
    // later sensors of that unit join it.
    if (unit == unit_) {
        axis = valueAxis_;
    } else if (secondAxis_ == nullptr) {
        secondAxis_ = new QValueAxis(chart_);
        secondAxis_->setTitleText(unit);
        chart_->addAxis(secondAxis_, Qt::AlignRight);
        secondUnit_ = unit;
        axis = secondAxis_;
    } else if (unit == secondUnit_) {
        axis = secondAxis_;
    } else {
        return false; // two units to a plot: a third would have no axis
    }
    ExtraSensor extra;
    extra.key = std::move(sensorKey);
    extra.name = std::move(name);
    extra.unit = std::move(unit);
    extra.steps = steps;
    extra.axis = axis;
    // Colour 0 belongs to the plot's first sensor, hence the 1: the first added sensor gets colour
    // 1. With six colours the sixth added sensor is back at 0.
    extra.colour = kSeriesColours[(extras_.size() + 1) % std::size(kSeriesColours)];
    if (loadedFromMs_ != kLatestMs) {
        // Reads from the border the other sensors already have, so that its points and columns
        // split at the same time as theirs.
        extra.loaded = source_.PointsBetween(extra.key, loadedFromMs_, kLatestMs);
    }
    LoadExtra(extra);
    extras_.push_back(std::move(extra));
    if (!lines_.empty()) {
        lines_.front()->setName(name_);
    }
    // The legend now names the sensors, so the title with the first one's name is taken away.
    chart_->legend()->show();
    chart_->setTitle(QString());
    Redraw();
    return true;
}

void PlotWindow::AddLivePointOf(const std::string& sensorKey, const SeriesPoint& point) {
    if (sensorKey == sensorKey_) {
        AddLivePoint(point);
        return;
    }
    for (ExtraSensor& extra : extras_) {
        // Takes a point later than the sensor's last one and not before the loaded border; a
        // repeated or late reading is dropped.
        if (extra.key == sensorKey && point.timeMs >= loadedFromMs_ &&
            (extra.loaded.empty() || point.timeMs > extra.loaded.back().timeMs)) {
            extra.loaded.push_back(point);
            // Has to be worked out before latestMs_ moves on. With latestMs_ 1000 and shownToMs_
            // 1001 the view follows; after a point at 6000 is taken in, 1001 > 6000 would say it
            // does not.
            const bool following = shownToMs_ > latestMs_;
            latestMs_ = std::max(latestMs_, point.timeMs);
            if (following) {
                const std::int64_t span =
                    RangeSpanMs(static_cast<Range>(rangeBox_->currentIndex()));
                shownToMs_ = latestMs_ + 1;
                if (span != 0) {
                    shownFromMs_ = std::max(shownFromMs_, shownToMs_ - 1 - span);
                }
                Redraw();
            }
        }
    }
}

std::vector<std::string> PlotWindow::SensorKeys() const {
    std::vector<std::string> keys = {sensorKey_};
    for (const ExtraSensor& extra : extras_) {
        keys.push_back(extra.key);
    }
    return keys;
}

void PlotWindow::DrawExtra(ExtraSensor& extra, const std::vector<PlotSegment>& segments) {
    // Existing lines are reused for the new pieces and just the difference is removed or added.
    // removeSeries hands the line back to the caller, so it must be deleted here.
    while (extra.lines.size() > segments.size()) {
        chart_->removeSeries(extra.lines.back());
        delete extra.lines.back();
        extra.lines.pop_back();
    }
    while (extra.lines.size() < segments.size()) {
        auto* line = new QLineSeries(chart_);
        line->setColor(extra.colour);
        chart_->addSeries(line);
        // A line can be attached to an axis only once both belong to the chart, so addSeries comes
        // first.
        line->attachAxis(timeAxis_);
        line->attachAxis(extra.axis);
        extra.lines.push_back(line);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        extra.lines[i]->replace(LinePoints(segments[i], extra.steps));
        extra.lines[i]->setName(extra.name);
    }
    // Redraw has the first sensor's lines ready before it comes here, so this covers them too.
    // Without a further sensor the legend stays hidden.
    HideRepeatedLegendEntries();
}

void PlotWindow::HideRepeatedLegendEntries() {
    // A sensor's line is broken into pieces at its failures; the legend names it once.
    const auto hideAfterFirst = [this](const std::vector<QLineSeries*>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (QLegendMarker* marker : chart_->legend()->markers(lines[i])) {
                marker->setVisible(i == 0);
            }
        }
    };
    hideAfterFirst(lines_);
    for (const ExtraSensor& extra : extras_) {
        hideAfterFirst(extra.lines);
    }
}

void PlotWindow::Redraw() {
    // Setting the axis range below sends rangeChanged; without this flag AxisChanged would call
    // ShowSpan and, through it, Redraw again.
    redrawing_ = true;
    const Shown shown = ShownOf(columns_, loaded_);
    const int columns = std::max(kMinColumns, static_cast<int>(chart_->plotArea().width()));
    const std::vector<PlotSegment> segments =
        PlotSegments(shown.points, shownFromMs_, shownToMs_, columns);
    while (lines_.size() > segments.size()) {
        chart_->removeSeries(lines_.back());
        delete lines_.back();
        lines_.pop_back();
    }
    while (lines_.size() < segments.size()) {
        auto* line = new QLineSeries(chart_);
        line->setColor(kSeriesColours[0]);
        line->setName(name_);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(valueAxis_);
        lines_.push_back(line);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        lines_[i]->replace(LinePoints(segments[i], steps_));
    }
    const RangeFigures& figures = shown.figures;
    // Each axis spans the values of the sensors on it.
    double low[2] = {figures.min, 0};
    double high[2] = {figures.max, 0};
    bool any[2] = {figures.good > 0, false};
    // With several sensors each line of figures says whose they are.
    QStringList figureLines{extras_.empty()
                                ? FiguresLine(figures, unit_)
                                : name_ + QStringLiteral(": ") + FiguresLine(figures, unit_)};
    for (ExtraSensor& extra : extras_) {
        const Shown extraShown = ShownOf(extra.columns, extra.loaded);
        DrawExtra(extra, PlotSegments(extraShown.points, shownFromMs_, shownToMs_, columns));
        const RangeFigures& its = extraShown.figures;
        figureLines << extra.name + QStringLiteral(": ") + FiguresLine(its, extra.unit);
        const int side = extra.axis == valueAxis_ ? 0 : 1;
        if (its.good > 0) {
            low[side] = any[side] ? std::min(low[side], its.min) : its.min;
            high[side] = any[side] ? std::max(high[side], its.max) : its.max;
            any[side] = true;
        }
    }
    FitTimeAxis();
    timeAxis_->setRange(LocalTime(shownFromMs_), LocalTime(shownToMs_));
    QValueAxis* axes[2] = {valueAxis_, secondAxis_};
    for (int side = 0; side < 2; ++side) {
        if (axes[side] == nullptr) {
            continue;
        }
        // Values from 20 to 30 get 5% of room, 19.5 to 30.5, before the ends are rounded to nice
        // numbers. A constant 21 gets 20 to 22, since an axis needs some height.
        const double pad = high[side] > low[side] ? (high[side] - low[side]) * 0.05 : 1;
        axes[side]->setRange(low[side] - pad, high[side] + pad);
        axes[side]->applyNiceNumbers();
    }
    figures_->setText(figureLines.join(QLatin1Char('\n')));
    redrawing_ = false;
}

QString TimeAxisFormat(std::int64_t spanMs, int ticks) {
    // `ticks` labels have ticks - 1 gaps. One minute with 7 labels steps by 10 s and shows
    // seconds; an hour steps by 10 minutes and shows hours and minutes; 3 s step by 500 ms and
    // need milliseconds.
    const std::int64_t stepMs = spanMs / std::max(1, ticks - 1);
    if (stepMs < 1000) {
        return QStringLiteral("HH:mm:ss.zzz");
    }
    if (stepMs < 60 * 1000) {
        return QStringLiteral("HH:mm:ss");
    }
    // Short of a day no clock time comes twice.
    if (spanMs <= 20 * kHourMs) {
        return QStringLiteral("HH:mm");
    }
    return QStringLiteral("ddd dd.MM. HH:mm");
}

void PlotWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The old value is put back rather than false, so that a resize arriving during a redraw does
    // not let AxisChanged in early.
    const bool was = redrawing_;
    redrawing_ = true; // a new format is no zoom
    FitTimeAxis();
    redrawing_ = was;
}

void PlotWindow::FitTimeAxis() {
    const std::int64_t span = std::max<std::int64_t>(1, shownToMs_ - shownFromMs_);
    // As many labels as fit the plot's width side by side, with room between them; fewer labels
    // only ever ask for a coarser format, which is still distinct.
    constexpr int kMostTicks = 7;
    // The format depends on the number of labels, and that number on the format's width. Measuring
    // with the most labels, which asks for the finest format, breaks the circle.
    const QString widest = LocalTime(shownFromMs_).toString(TimeAxisFormat(span, kMostTicks));
    const int labelWidth = QFontMetrics(timeAxis_->labelsFont()).horizontalAdvance(widest) + 24;
    // The plot area may have no useful width before the chart is laid out; the window's width less
    // 120 then takes its place.
    const int plotWidth = std::max(static_cast<int>(chart_->plotArea().width()), width() - 120);
    // The gaps that fit, plus one for the label at the far end: 640 pixels with labels of 174 hold
    // 3 gaps, so 4 labels. Two is the least, one for each end.
    const int ticks = std::clamp(plotWidth / std::max(labelWidth, 1) + 1, 2, kMostTicks);
    timeAxis_->setTickCount(ticks);
    timeAxis_->setFormat(TimeAxisFormat(span, ticks));
}

void PlotWindow::AxisChanged() {
    if (redrawing_) {
        return;
    }
    // A zoom with the mouse: draw the new span again from the loaded points, finer.
    ShowSpan(timeAxis_->min().toMSecsSinceEpoch(), timeAxis_->max().toMSecsSinceEpoch());
}

void PlotWindow::AddLivePoint(const SeriesPoint& point) {
    if ((!loaded_.empty() && point.timeMs <= loaded_.back().timeMs) ||
        point.timeMs < loadedFromMs_) {
        return; // already loaded, or in the columns
    }
    const bool following = shownToMs_ > latestMs_;
    // The line it continues: the last loaded point's, or the last column's.
    const bool lastWasGood =
        loaded_.empty() ? !columns_.empty() && columns_.back().toMs == loadedFromMs_ &&
                              !columns_.back().points.empty() && columns_.back().points.back().good
                        : loaded_.back().good;
    // Stored even when the view does not follow, so the point is there when the person returns to
    // the newest readings.
    loaded_.push_back(point);
    latestMs_ = std::max(latestMs_, point.timeMs);
    if (!following) {
        return; // the person looks at an older span: leave it be
    }
    const std::int64_t span = RangeSpanMs(static_cast<Range>(rangeBox_->currentIndex()));
    shownToMs_ = latestMs_ + 1;
    if (span != 0) {
        // An axis on the data keeps its left edge until the data fills the range.
        shownFromMs_ = std::max(shownFromMs_, shownToMs_ - 1 - span);
    }
    if (!extras_.empty()) {
        Redraw(); // the axes are shared: everything is drawn again
        return;
    }
    redrawing_ = true;
    // A failed reading draws nothing. It does make `lastWasGood` false for the next point, so the
    // next good one starts a new line and the gap stays visible.
    if (point.good) {
        const QPointF plotted(static_cast<double>(point.timeMs), point.value);
        if (lastWasGood && !lines_.empty()) {
            lines_.back()->append(plotted);
        } else {
            auto* line = new QLineSeries(chart_);
            line->setColor(kSeriesColours[0]);
            line->setName(name_);
            chart_->addSeries(line);
            line->attachAxis(timeAxis_);
            line->attachAxis(valueAxis_);
            line->append(plotted);
            lines_.push_back(line);
        }
    }
    redrawing_ = false;
    // Axes and figures follow; the lines themselves are not drawn again.
    const RangeFigures figures = ShownOf(columns_, loaded_).figures;
    redrawing_ = true;
    FitTimeAxis();
    timeAxis_->setRange(LocalTime(shownFromMs_), LocalTime(shownToMs_));
    const double pad = figures.max > figures.min ? (figures.max - figures.min) * 0.05 : 1;
    valueAxis_->setRange(figures.min - pad, figures.max + pad);
    valueAxis_->applyNiceNumbers();
    redrawing_ = false;
    figures_->setText(FiguresLine(figures, unit_));
}

bool PlotWindow::ExportCsv(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    struct Row {
        SeriesPoint point;
        std::size_t sensor;
    };
    struct Sensor {
        const std::string* key;
        const QString* name;
        const QString* unit;
    };
    std::vector<Sensor> sensors{{&sensorKey_, &name_, &unit_}};
    std::vector<Row> rows;
    const auto addRows = [&](const std::vector<SeriesPoint>& points) {
        for (const SeriesPoint& point : points) {
            // The index is that of the sensor added last, so a sensor must be in `sensors` before
            // its rows are added.
            rows.push_back({point, sensors.size() - 1});
        }
    };
    addRows(ShownPoints(sensorKey_, loaded_));
    for (const ExtraSensor& extra : extras_) {
        sensors.push_back({&extra.key, &extra.name, &extra.unit});
        addRows(ShownPoints(extra.key, extra.loaded));
    }
    // One time line to read down, each sensor's rows in their place in it.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.point.timeMs < b.point.timeMs; });
    const auto field = [](const QString& text) {
        return QString::fromStdString(CsvField(text.toStdString()));
    };
    QTextStream out(&file);
    out << "time,sensor,name,value,unit,status\n";
    for (const Row& row : rows) {
        const Sensor& sensor = sensors[row.sensor];
        const SeriesPoint& point = row.point;
        // Times are written in UTC, unlike the plot's local time. A failed reading keeps its row
        // with an empty value and the status "failed".
        out << QDateTime::fromMSecsSinceEpoch(point.timeMs, Qt::UTC).toString(Qt::ISODateWithMs)
            << ',' << field(QString::fromStdString(*sensor.key)) << ',' << field(*sensor.name)
            << ',' << (point.good ? QString::number(point.value, 'g', 10) : QString()) << ','
            << field(*sensor.unit) << ',' << (point.good ? "ok" : "failed") << '\n';
    }
    // The stream buffers its text, so a full disk may show up only when it is flushed; the error
    // is checked after that.
    out.flush();
    return file.error() == QFileDevice::NoError;
}

bool PlotWindow::ExportPng(const QString& path) {
    // Takes the chart as it stands on the screen, in its present size, without the buttons and the
    // line of figures.
    return view_->grab().save(path, "PNG");
}

QString ExportFileName(const std::string& sensorKey, std::int64_t fromMs, const QString& suffix) {
    QString key;
    for (const char c : sensorKey) {
        // Goes byte by byte: "ab:1/t" becomes "ab_1_t", and a letter outside ASCII gives one
        // underscore for each of its bytes.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        key += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    return QStringLiteral("tressel-%1-%2.%3")
        .arg(key.isEmpty() ? QStringLiteral("plot") : key,
             LocalTime(fromMs).toString(QStringLiteral("yyyyMMdd-HHmm")), suffix);
}

QString WithSuffix(const QString& path, const QString& suffix) {
    // An empty path means the dialog was cancelled and must stay empty, as AskExport tests for it.
    // "run" becomes "run.csv"; "run.txt" keeps the suffix typed.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    return path + QLatin1Char('.') + suffix;
}

// Asks where to save the export of `kind` ("CSV", "PNG"), with the suffix it writes appended when
// the name has none; `save` writes it there.
void PlotWindow::AskExport(const QString& kind, const std::function<bool(const QString&)>& save) {
    const QString suffix = kind.toLower();
    const QString path =
        WithSuffix(QFileDialog::getSaveFileName(
                       this, QStringLiteral("Export ") + kind,
                       QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                           .filePath(ExportFileName(sensorKey_, shownFromMs_, suffix)),
                       kind + QStringLiteral(" (*.") + suffix + QLatin1Char(')')),
                   suffix);
    // A cancelled dialog neither saves nor warns; a warning means that `save` was tried and
    // failed.
    if (!path.isEmpty() && !save(path)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot write ") + path);
    }
}

QString PlotWindow::FiguresLine(const RangeFigures& figures, const QString& unit) const {
    // Without a good reading there is no minimum, maximum or mean to show, so just the failures
    // are counted.
    if (figures.good == 0) {
        return QStringLiteral("no good readings in this range (%1 failed)").arg(figures.failed);
    }
    // A mean lies between readings: one digit finer than they are.
    return QStringLiteral("min %1  max %2  mean %3 %4   %5 readings, %6 failed")
        .arg(ValueText(figures.min, 0), ValueText(figures.max, 0), ValueText(figures.mean, 1), unit)
        .arg(figures.good)
        .arg(figures.failed);
}

QString PlotWindow::FiguresText() const {
    return figures_->text();
}

// Holds the first sensor's lines, one list for each unbroken piece, with the extra points of steps
// included; the added sensors' lines are not in it.
std::vector<std::vector<QPointF>> PlotWindow::DrawnLines() const {
    std::vector<std::vector<QPointF>> drawn;
    for (const QLineSeries* line : lines_) {
        const QList<QPointF> points = line->points();
        drawn.emplace_back(points.begin(), points.end());
    }
    return drawn;
}
