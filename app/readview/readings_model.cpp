/*
 * Keeps one table row per sensor and turns each reading pass into texts, tips, colours and a small
 * line of recent values that the views then read. PassEnded drives it: readings go into the recent
 * history and the rows, new sensors are appended as rows, alarms are applied, and RefreshRow
 * rebuilds what each row shows. A copy of the shown state taken before that rebuild is compared
 * with the one after it, so that views hear only of what changed. Between passes TickAges moves
 * the ages on. data() works nothing out but the status icon and a few lookups, so whatever a cell
 * shows must have been set by RefreshRow or TickAges first.
 */
#include "app/readview/readings_model.h"

#include "readings/plot_series.h"
#include "readings/reading_kinds.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Enough points for a cell; each column keeps its lowest and highest.
constexpr int kSparklineColumns = 120;
// Up to one reading per second for an hour, per sensor.
constexpr std::size_t kRecentPerSensor = 3600;

// Red on pale red is for a marked row (failed reading or raised alarm), grey for the age of an
// overdue one. Where both hold, the red text wins in data().
const QColor kMarkedText(160, 0, 0);
const QColor kOverdueText(128, 128, 128);
const QColor kMarkedBackground(255, 225, 225);

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

// Six significant digits: 21.0625 stays whole, while 1234567 becomes "1.23457e+06".
QString Number(double value) {
    return QString::number(value, 'g', 6);
}

// Made once: a row's texts are set at every reading.
QString KindText(ReadingKind kind) {
    static const std::vector<QString> texts = [] {
        std::vector<QString> made;
        for (const ReadingKindRow& row : ReadingKinds()) {
            made.push_back(QString::fromLatin1(row.name));
        }
        return made;
    }();
    // The kind's number is the index, so ReadingKinds() must list its rows in the order of the
    // enum. A kind past the end of the table gives an empty text.
    const auto index = static_cast<std::size_t>(kind);
    return index < texts.size() ? texts[index] : QString();
}

// The switch has no default, so a compiler can warn when a condition is added without a text. The
// return after it serves values outside the enum.
QString ConditionText(AlarmCondition condition) {
    switch (condition) {
    case AlarmCondition::Low:
        return QStringLiteral("low");
    case AlarmCondition::High:
        return QStringLiteral("high");
    case AlarmCondition::Stale:
        return QStringLiteral("no reading");
    }
    return {};
}

// "channel1" -> "ch1".
QString ChannelName(const ReadingKindRow& kind, const std::string& name) {
    const std::string prefix = kind.valueName;
    // rfind from position 0 can match only at the start of the name, so a prefix further in does
    // not count and such a name is shown whole.
    return name.rfind(prefix, 0) == 0 ? QStringLiteral("ch") + Utf8(name.substr(prefix.size()))
                                      : Utf8(name);
}

// One entry per value, in the reading's order, any value other than zero counting as on. With the
// words "on" and "off", channel1 = 1 and channel2 = 0 give "ch1 on  ch2 off".
QString ChannelsText(const Reading& reading, const ReadingKindRow& kind) {
    QStringList parts;
    for (const ReadingValue& value : reading.values) {
        parts << ChannelName(kind, value.name) + QLatin1Char(' ') +
                     QLatin1String(value.value != 0 ? kind.channelOn : kind.channelOff);
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace

// The cases go from special to general: a failed or empty reading has no text, a kind with channel
// words lists all its values, and any other kind shows its first value alone. The check for empty
// values must stay ahead of front(). A kind's suffix is attached directly and takes the place of
// the unit, which would follow after a space.
QString ValueText(const Reading& reading) {
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return {};
    }
    const ReadingKindRow& kind = ReadingKindOf(reading.kind);
    if (kind.channelOn != nullptr) {
        return ChannelsText(reading, kind);
    }
    const ReadingValue& value = reading.values.front();
    if (kind.valueSuffix != nullptr) {
        return Number(value.value) + QLatin1String(kind.valueSuffix);
    }
    return value.unit.empty() ? Number(value.value)
                              : Number(value.value) + QLatin1Char(' ') + Utf8(value.unit);
}

// Whole units, rounded down, each kept until there are two of the next: 119 s reads "119 s ago",
// 120 s "2 min ago", 7199 s "119 min ago", 7200 s "2 h ago" and 48 hours "2 d ago". A time in the
// future counts as age 0 and reads "now".
QString AgeText(std::int64_t ageMs) {
    const std::int64_t seconds = std::max<std::int64_t>(0, ageMs) / 1000;
    if (seconds < 1) {
        return QStringLiteral("now");
    }
    if (seconds < 120) {
        return QStringLiteral("%1 s ago").arg(seconds);
    }
    if (seconds < 120 * 60) {
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    }
    if (seconds < 48 * 3600) {
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    }
    return QStringLiteral("%1 d ago").arg(seconds / 86400);
}

// The value comes first, then the limit it crossed, as in "ALARM high: 31.5 > 30". For a stale
// sensor the value is a number of seconds and the limit is left out.
QString AlarmText(AlarmCondition condition, double limit, double value) {
    const QString head = QStringLiteral("ALARM ") + ConditionText(condition) + QStringLiteral(": ");
    switch (condition) {
    case AlarmCondition::Low:
        return head + Number(value) + QStringLiteral(" < ") + Number(limit);
    case AlarmCondition::High:
        return head + Number(value) + QStringLiteral(" > ") + Number(limit);
    case AlarmCondition::Stale:
        return head + Number(value) + QStringLiteral(" s");
    }
    return head;
}

ReadingsModel::ReadingsModel(QObject* parent)
    : QAbstractTableModel(parent), recent_(kSparklineMs, kRecentPerSensor) {}

int ReadingsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: Qt also asks for the children of a cell, and a valid parent must get 0 or
    // a view would take the cells for branches.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The titles stand in the order of the column enum. A column added there needs its title at
    // the same place here, or the headers after it shift.
    static const char* const kTitles[ColumnCount] = {"Tag",  "Sensor", "Kind",      "Value",
                                                     "Time", "Status", "Last hour", "Sensor key"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    // isValid() already rules out a negative row or column, so only the upper ends are checked.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
        index.column() >= ColumnCount) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[column];
    case Qt::ToolTipRole:
        // Columns for which RefreshRow sets no tip show their own text, which helps when a narrow
        // column cuts it off.
        return row.tips[column].isEmpty() ? row.texts[column] : row.tips[column];
    case CopyRole:
        // The time column shows an age, which would mean nothing once pasted elsewhere, so the
        // full local date and time is copied.
        return column == TimeColumn ? row.time : row.texts[column];
    case SortRole:
        // Sorted as text, "10 s ago" would come before "9 s ago", so the time column gives its
        // milliseconds and the value column its first number. A failed reading has no number to
        // sort by and falls through to its empty text.
        if (column == TimeColumn) {
            return QVariant::fromValue<qlonglong>(row.last.timeMs);
        }
        if (column == ValueColumn && !row.last.values.empty() &&
            row.last.status == ReadingStatus::Ok) {
            return row.last.values.front().value;
        }
        return row.texts[column];
    case SensorKeyRole:
        return Utf8(row.last.sensorKey);
    case SparklineRole:
        return row.sparkline;
    case StepsRole:
        return ReadingKindOf(row.last.kind).onOffAxis;
    case MarkedRole:
        return row.marked;
    case OverdueRole:
        return row.overdue;
    case Qt::ForegroundRole:
        if (row.marked) {
            return QBrush(kMarkedText);
        }
        return column == TimeColumn && row.overdue ? QVariant(QBrush(kOverdueText)) : QVariant();
    case Qt::BackgroundRole:
        return row.marked ? QVariant(QBrush(kMarkedBackground)) : QVariant();
    case Qt::DecorationRole:
        return column == StatusColumn ? QVariant(StatusIcon(row)) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == ValueColumn) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

const QIcon& ReadingsModel::StatusIcon(const Row& row) const {
    // Filled at the first request, when a QApplication and its style must exist, and kept from
    // then on.
    if (icons_.empty()) {
        const QStyle* style = QApplication::style();
        for (const QStyle::StandardPixmap icon :
             {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
              QStyle::SP_DialogApplyButton}) {
            // Rendered once at the size the cells draw it, so painting only copies a pixmap.
            const QIcon standard = style->standardIcon(icon);
            QIcon made;
            for (const int size : {16, 32}) {
                made.addPixmap(standard.pixmap(size, size));
            }
            icons_.push_back(made);
        }
    }
    // The numbers are positions in the list above: 0 critical, 1 warning, 2 fine. A failed reading
    // takes precedence over a raised alarm.
    const std::size_t which = row.last.status != ReadingStatus::Ok ? 0
                              : !row.alarms.empty()                ? 1
                                                                   : 2;
    return icons_[which];
}

// Only queued here; the next PassEnded applies it, even when that pass itself brings neither
// readings nor alarms.
void ReadingsModel::AlarmChanged(const AlarmEvent& event) {
    pendingAlarms_.push_back(event);
}

void ReadingsModel::ApplyAlarm(const AlarmEvent& event) {
    const auto found = rowOfKey_.find(event.sensorKey);
    if (found == rowOfKey_.end()) {
        return; // an alarm on a sensor not seen yet: its row shows it once it reads
    }
    auto& alarms = rows_[static_cast<std::size_t>(found->second)].alarms;
    // A sensor holds at most one alarm per condition. Taking out the old one first means that an
    // alarm raised again replaces its limit and value instead of being listed twice, and that an
    // event with `raised` false simply clears it.
    alarms.erase(std::remove_if(
                     alarms.begin(), alarms.end(),
                     [&](const RaisedAlarm& alarm) { return alarm.condition == event.condition; }),
                 alarms.end());
    if (event.raised) {
        alarms.push_back({event.condition, event.limit, event.value});
    }
}

// A known sensor's last reading is overwritten in place, while a new sensor's row is collected in
// `added`, because rows may only be inserted between the model's begin and end calls. rowOfKey_
// does not know those new rows yet, hence the search through `added`. When a pass holds several
// readings of one sensor, the last one visited stays in the row, though all of them go to recent_.
void ReadingsModel::TakeReading(const Reading& reading, std::vector<Row>* added) {
    recent_.Add(reading);
    const auto found = rowOfKey_.find(reading.sensorKey);
    if (found != rowOfKey_.end()) {
        rows_[static_cast<std::size_t>(found->second)].last = reading;
        return;
    }
    bool alreadyAdded = false;
    for (Row& row : *added) {
        if (row.last.sensorKey == reading.sensorKey) {
            row.last = reading;
            alreadyAdded = true;
        }
    }
    if (!alreadyAdded) {
        Row row;
        row.last = reading;
        added->push_back(std::move(row));
    }
}

// The order matters: rows are inserted before alarms are applied, since ApplyAlarm finds a sensor
// only through rowOfKey_, and rows are refreshed after both, since the status text is made from
// the alarms. The listener comes last, when the model already shows the pass.
void ReadingsModel::PassEnded(const ReadingPass& pass) {
    const std::int64_t timeMs = pass.endedMs;
    lastPassMs_ = std::max(lastPassMs_, timeMs);
    bool anyReading = false;
    bool anyAlarm = false;
    // Starts at the pass's end and moves back to its earliest reading, which the overdue test
    // below compares against.
    std::int64_t passFirstMs = timeMs;
    VisitPass(
        pass,
        [&](const Reading& reading) {
            anyReading = true;
            passFirstMs = std::min(passFirstMs, reading.timeMs);
        },
        [&](const AlarmEvent&) { anyAlarm = true; });
    if (!anyReading && !anyAlarm && pendingAlarms_.empty()) {
        return;
    }
    std::vector<Row> added;
    VisitPass(
        pass, [&](const Reading& reading) { TakeReading(reading, &added); },
        [](const AlarmEvent&) {});
    if (!added.empty()) {
        // New rows go at the end, so the row numbers stored in rowOfKey_ stay right. The last
        // number given to beginInsertRows is inclusive: with 5 rows and 2 added it announces 5 to
        // 6. The new rows are still without texts here; the refresh below fills them and reports
        // them as changed.
        const int first = static_cast<int>(rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        for (Row& row : added) {
            rowOfKey_[row.last.sensorKey] = static_cast<int>(rows_.size());
            rows_.push_back(std::move(row));
        }
        endInsertRows();
    }
    // Those of new rules first: they came before this pass.
    for (const AlarmEvent& event : pendingAlarms_) {
        ApplyAlarm(event);
    }
    pendingAlarms_.clear();
    VisitPass(
        pass, [](const Reading&) {}, [this](const AlarmEvent& event) { ApplyAlarm(event); });
    // The cells the pass changed, as one block: a view (and its rows sized to their contents)
    // works through every change it is told of, so one signal a pass, and none for the columns
    // and rows left as they were.
    int firstRow = -1, lastRow = -1, firstColumn = ColumnCount, lastColumn = -1;
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        Row& row = rows_[at];
        // Must be taken before the overdue flag and the row are touched, or the comparison would
        // find nothing changed.
        const Shown before = ShownOf(row);
        // Overdue: the sensor gave nothing in a pass that brought readings of others.
        row.overdue = anyReading && row.last.timeMs < passFirstMs;
        // A reading stamped later than the pass's end is measured against its own time, so its age
        // is 0.
        RefreshRow(row, std::max(timeMs, row.last.timeMs));
        bool changed[ColumnCount];
        ChangedCells(before, ShownOf(row), changed);
        for (int column = 0; column < ColumnCount; ++column) {
            if (changed[column]) {
                // Grows one rectangle around all changes: changed cells at row 2, column 3 and row
                // 7, column 5 give rows 2 to 7 and columns 3 to 5, the unchanged cells between
                // them included.
                firstRow = firstRow < 0 ? static_cast<int>(at) : firstRow;
                lastRow = static_cast<int>(at);
                firstColumn = std::min(firstColumn, column);
                lastColumn = std::max(lastColumn, column);
            }
        }
    }
    if (firstRow >= 0) {
        emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
    }
    // Not called for a pass that brought alarms alone.
    if (passListener_ && anyReading) {
        std::vector<Reading> readings;
        VisitPass(
            pass, [&](const Reading& reading) { readings.push_back(reading); },
            [](const AlarmEvent&) {});
        passListener_(readings);
    }
}

ReadingsModel::Shown ReadingsModel::ShownOf(const Row& row) {
    Shown shown;
    for (int column = 0; column < ColumnCount; ++column) {
        shown.texts[column] = row.texts[column];
        shown.tips[column] = row.tips[column];
    }
    shown.time = row.time;
    shown.sparkline = row.sparkline;
    shown.marked = row.marked;
    shown.overdue = row.overdue;
    // The time and first value come from the row's own copies, not from row.last: TakeReading has
    // already overwritten that when the state before the refresh is taken, and a comparison with
    // it would miss the change.
    shown.timeMs = row.shownTimeMs;
    shown.firstValue = row.shownValue;
    return shown;
}

void ReadingsModel::ChangedCells(const Shown& before, const Shown& after,
                                 bool changed[ColumnCount]) {
    for (int column = 0; column < ColumnCount; ++column) {
        // A row marked or unmarked changes its colours in every cell.
        changed[column] = before.marked != after.marked ||
                          before.texts[column] != after.texts[column] ||
                          before.tips[column] != after.tips[column];
    }
    // What else a cell shows or sorts by: the age's colour and whole time, the value's number
    // (finer than its text), the line of the last hour.
    changed[TimeColumn] = changed[TimeColumn] || before.overdue != after.overdue ||
                          before.time != after.time || before.timeMs != after.timeMs;
    changed[ValueColumn] = changed[ValueColumn] || before.firstValue != after.firstValue;
    changed[SparklineColumn] = changed[SparklineColumn] || before.sparkline != after.sparkline;
}

// Rebuilds the row's shown state from its last reading, its alarms, its overdue flag and recent_,
// so these must be up to date before the call. `nowMs` affects only the age text.
void ReadingsModel::RefreshRow(Row& row, std::int64_t nowMs) {
    const Reading& last = row.last;
    row.shownTimeMs = last.timeMs;
    row.shownValue = last.values.empty() ? 0.0 : last.values.front().value;
    const QString revision = QStringLiteral(" rev ") + QString::number(last.clusterRev);
    const QString tagNumber = QStringLiteral("tag ") + Utf8(last.clusterId) + revision;
    // A tag with neither a description nor a number is still named as one.
    const QString tagName = !last.clusterDescription.empty() ? Utf8(last.clusterDescription)
                            : !last.clusterId.empty()        ? Utf8(last.clusterId)
                                                             : QStringLiteral("tag");
    // With the description "Cellar", the id 12 and revision 3, the cell reads "Cellar rev 3" and
    // its tip "Cellar (tag 12 rev 3)".
    row.texts[TagColumn] = tagName + revision;
    row.tips[TagColumn] =
        last.clusterDescription.empty()
            ? tagNumber
            : Utf8(last.clusterDescription) + QStringLiteral(" (") + tagNumber + QLatin1Char(')');
    row.texts[SensorColumn] = SensorName(last);
    row.tips[SensorColumn] =
        SensorName(last) + QStringLiteral("\nkey ") + Utf8(last.sensorKey) +
        (last.rom.empty() ? QString() : QStringLiteral("\nROM ") + Utf8(last.rom));
    row.texts[KindColumn] = KindText(last.kind);
    row.texts[ValueColumn] = ValueText(last);
    row.time = QDateTime::fromMSecsSinceEpoch(last.timeMs)
                   .toLocalTime()
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row.texts[TimeColumn] = AgeText(nowMs - last.timeMs);
    row.tips[TimeColumn] =
        row.overdue ? row.time + QStringLiteral(" (no reading in the last pass)") : row.time;
    row.texts[KeyColumn] = Utf8(last.sensorKey);
    // The failure comes first, then each raised alarm. This list alone decides whether the row is
    // marked, so the colours and the status text cannot disagree.
    QStringList status;
    if (last.status != ReadingStatus::Ok) {
        status << QStringLiteral("FAILED: ") + Utf8(last.reason);
    }
    for (const RaisedAlarm& alarm : row.alarms) {
        status << AlarmText(alarm.condition, alarm.limit, alarm.value);
    }
    row.marked = !status.isEmpty();
    row.texts[StatusColumn] = status.isEmpty() ? QStringLiteral("ok") : status.join("; ");
    // A failure alone gives just its reason, without the "FAILED: " of the cell; otherwise each
    // entry has its own line. For a row in order the tip is empty and data() falls back to "ok".
    row.tips[StatusColumn] = last.status != ReadingStatus::Ok && row.alarms.empty()
                                 ? Utf8(last.reason)
                                 : status.join(QLatin1Char('\n'));

    // The window ends 1 ms past the sensor's last reading, so that this reading lies before its
    // end. It hangs on that reading and not on the current time, so a sensor gone quiet keeps its
    // line.
    const std::vector<SeriesPoint> points =
        recent_.PointsBetween(last.sensorKey, last.timeMs - kSparklineMs, last.timeMs + 1);
    row.sparkline.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PlotSegment& segment :
         PlotSegments(points, last.timeMs - kSparklineMs, last.timeMs + 1, kSparklineColumns)) {
        if (!row.sparkline.isEmpty()) {
            // A point without a number separates two segments, so that a gap can be told from a
            // line running on. Its x of 0 carries no meaning.
            row.sparkline << QPointF(0, nan);
        }
        for (const PlotPoint& point : segment) {
            // x is in seconds relative to the last reading: a point 90000 ms before it lies at
            // -90, the last reading itself at 0.
            row.sparkline << QPointF(static_cast<double>(point.timeMs - last.timeMs) / 1000.0,
                                     point.value);
        }
    }
    // Taken from the points before they are reduced to columns, so the count is of good readings,
    // not of points in the line.
    const RangeFigures figures = FiguresOf(points);
    row.tips[SparklineColumn] = figures.good == 0
                                    ? QStringLiteral("no good reading in the last hour")
                                    : QStringLiteral("last hour: %1 readings, min %2, max %3")
                                          .arg(figures.good)
                                          .arg(Number(figures.min), Number(figures.max));
}

// Without a description the name is the kind followed by the ROM, or by the sensor key when there
// is no ROM either, so two undescribed sensors of one kind can still be told apart.
QString SensorName(const Reading& reading) {
    if (!reading.description.empty()) {
        return Utf8(reading.description);
    }
    return KindText(reading.kind) + QLatin1Char(' ') +
           Utf8(reading.rom.empty() ? reading.sensorKey : reading.rom);
}

// Changes the age texts only; the overdue flag, tips and status wait for the next pass. An age
// going from 130 s to 131 s reads "2 min ago" both times and is not reported. The signal spans the
// first to the last changed row in the time column alone.
void ReadingsModel::TickAges(std::int64_t nowMs) {
    int first = -1;
    int last = -1;
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        Row& row = rows_[at];
        const QString age = AgeText(nowMs - row.last.timeMs);
        if (age != row.texts[TimeColumn]) {
            row.texts[TimeColumn] = age;
            first = first < 0 ? static_cast<int>(at) : first;
            last = static_cast<int>(at);
        }
    }
    if (first >= 0) {
        emit dataChanged(index(first, TimeColumn), index(last, TimeColumn));
    }
}

// -1 for a sensor that has no row.
int ReadingsModel::RowOf(const std::string& sensorKey) const {
    const auto found = rowOfKey_.find(sensorKey);
    return found == rowOfKey_.end() ? -1 : found->second;
}

// Null for a row out of range. The pointer leads into rows_, so it must not be kept across a pass:
// new sensors may move the rows in memory, and a new reading overwrites what it points to.
const Reading* ReadingsModel::LastReading(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? &rows_[static_cast<std::size_t>(row)].last
               : nullptr;
}
