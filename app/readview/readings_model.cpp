#include "app/readview/readings_model.h"

#include "readings/plot_series.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Enough points for a cell; each column keeps its lowest and highest.
constexpr int kSparklineColumns = 120;
// Up to one reading per second for an hour, per sensor.
constexpr std::size_t kRecentPerSensor = 3600;

const QColor kMarkedText(160, 0, 0);
const QColor kMarkedBackground(255, 225, 225);

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

QString Number(double value) {
    return QString::number(value, 'g', 6);
}

QString KindText(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::Temperature:
        return QStringLiteral("temperature");
    case ReadingKind::Level:
        return QStringLiteral("level");
    case ReadingKind::Activity:
        return QStringLiteral("activity");
    case ReadingKind::OnList:
        return QStringLiteral("on-list");
    case ReadingKind::Velocity:
        return QStringLiteral("velocity");
    case ReadingKind::Count:
        return QStringLiteral("count");
    }
    return {};
}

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

QString ChannelName(const std::string& name) {
    const std::string prefix = "channel";
    return name.rfind(prefix, 0) == 0 ? QStringLiteral("ch") + Utf8(name.substr(prefix.size()))
                                      : Utf8(name);
}

QString ChannelsText(const Reading& reading, const char* on, const char* off) {
    QStringList parts;
    for (const ReadingValue& value : reading.values) {
        parts << ChannelName(value.name) + QLatin1Char(' ') +
                     QLatin1String(value.value != 0 ? on : off);
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace

QString ValueText(const Reading& reading) {
    if (reading.status != ReadingStatus::Ok || reading.values.empty()) {
        return {};
    }
    switch (reading.kind) {
    case ReadingKind::Level:
        return ChannelsText(reading, "HIGH", "LOW");
    case ReadingKind::Activity:
        return ChannelsText(reading, "YES", "NO");
    case ReadingKind::OnList:
        return Number(reading.values.front().value) + QStringLiteral(" answering");
    default: {
        const ReadingValue& value = reading.values.front();
        return value.unit.empty() ? Number(value.value)
                                  : Number(value.value) + QLatin1Char(' ') + Utf8(value.unit);
    }
    }
}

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
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReadingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const kTitles[ColumnCount] = {"Tag",  "Sensor", "Kind",     "Value",
                                                     "Time", "Status", "Last hour"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}

QVariant ReadingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
        index.column() >= ColumnCount) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (role == Qt::ToolTipRole && column == StatusColumn && !row.last.reason.empty()) {
            return Utf8(row.last.reason);
        }
        return row.texts[column];
    case SortRole:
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
    case MarkedRole:
        return row.marked;
    case Qt::ForegroundRole:
        return row.marked ? QVariant(QBrush(kMarkedText)) : QVariant();
    case Qt::BackgroundRole:
        return row.marked ? QVariant(QBrush(kMarkedBackground)) : QVariant();
    case Qt::DecorationRole:
        if (column == StatusColumn) {
            const QStyle::StandardPixmap icon =
                row.last.status != ReadingStatus::Ok ? QStyle::SP_MessageBoxCritical
                : !row.alarms.empty()                ? QStyle::SP_MessageBoxWarning
                                                     : QStyle::SP_DialogApplyButton;
            return QApplication::style()->standardIcon(icon);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == ValueColumn) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

void ReadingsModel::Accept(const Reading& reading) {
    pendingReadings_.push_back(reading);
}

void ReadingsModel::AlarmChanged(const AlarmEvent& event) {
    pendingAlarms_.push_back(event);
}

void ReadingsModel::ApplyAlarm(const AlarmEvent& event) {
    const auto found = rowOfKey_.find(event.sensorKey);
    if (found == rowOfKey_.end()) {
        return; // an alarm on a sensor not seen yet: its row shows it once it reads
    }
    auto& alarms = rows_[static_cast<std::size_t>(found->second)].alarms;
    alarms.erase(std::remove_if(
                     alarms.begin(), alarms.end(),
                     [&](const RaisedAlarm& alarm) { return alarm.condition == event.condition; }),
                 alarms.end());
    if (event.raised) {
        alarms.push_back({event.condition, event.limit, event.value});
    }
}

void ReadingsModel::PassEnded(std::int64_t) {
    if (pendingReadings_.empty() && pendingAlarms_.empty()) {
        return;
    }
    std::vector<Reading> pass;
    if (passListener_) {
        pass = pendingReadings_;
    }
    std::vector<Row> added;
    for (Reading& reading : pendingReadings_) {
        recent_.Add(reading);
        const auto found = rowOfKey_.find(reading.sensorKey);
        if (found != rowOfKey_.end()) {
            rows_[static_cast<std::size_t>(found->second)].last = std::move(reading);
            continue;
        }
        bool alreadyAdded = false;
        for (Row& row : added) {
            if (row.last.sensorKey == reading.sensorKey) {
                row.last = reading;
                alreadyAdded = true;
            }
        }
        if (!alreadyAdded) {
            Row row;
            row.last = std::move(reading);
            added.push_back(std::move(row));
        }
    }
    pendingReadings_.clear();
    if (!added.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        for (Row& row : added) {
            rowOfKey_[row.last.sensorKey] = static_cast<int>(rows_.size());
            rows_.push_back(std::move(row));
        }
        endInsertRows();
    }
    for (const AlarmEvent& event : pendingAlarms_) {
        ApplyAlarm(event);
    }
    pendingAlarms_.clear();
    for (Row& row : rows_) {
        RefreshRow(row);
    }
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
    }
    if (passListener_ && !pass.empty()) {
        passListener_(pass);
    }
}

void ReadingsModel::RefreshRow(Row& row) {
    const Reading& last = row.last;
    row.texts[TagColumn] =
        Utf8(last.clusterId) + QStringLiteral(" rev ") + QString::number(last.clusterRev);
    row.texts[SensorColumn] = Utf8(last.description);
    row.texts[KindColumn] = KindText(last.kind);
    row.texts[ValueColumn] = ValueText(last);
    row.texts[TimeColumn] = QDateTime::fromMSecsSinceEpoch(last.timeMs)
                                .toLocalTime()
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QStringList status;
    if (last.status != ReadingStatus::Ok) {
        status << QStringLiteral("FAILED: ") + Utf8(last.reason);
    }
    for (const RaisedAlarm& alarm : row.alarms) {
        status << AlarmText(alarm.condition, alarm.limit, alarm.value);
    }
    row.marked = !status.isEmpty();
    row.texts[StatusColumn] = status.isEmpty() ? QStringLiteral("ok") : status.join("; ");

    const std::vector<SeriesPoint> points =
        recent_.PointsBetween(last.sensorKey, last.timeMs - kSparklineMs, last.timeMs + 1);
    row.sparkline.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PlotSegment& segment :
         PlotSegments(points, last.timeMs - kSparklineMs, last.timeMs + 1, kSparklineColumns)) {
        if (!row.sparkline.isEmpty()) {
            row.sparkline << QPointF(0, nan);
        }
        for (const PlotPoint& point : segment) {
            row.sparkline << QPointF(static_cast<double>(point.timeMs - last.timeMs) / 1000.0,
                                     point.value);
        }
    }
}

int ReadingsModel::RowOf(const std::string& sensorKey) const {
    const auto found = rowOfKey_.find(sensorKey);
    return found == rowOfKey_.end() ? -1 : found->second;
}

const Reading* ReadingsModel::LastReading(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? &rows_[static_cast<std::size_t>(row)].last
               : nullptr;
}
