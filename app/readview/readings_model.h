// The readings as a table, one row per sensor key in the order sensors first appeared: tag
// (its cluster's description and revision), sensor, kind, last value with its unit, the age of
// the last reading, status, the last hour as a sparkline and the sensor key. Every cell's
// tooltip holds its whole text. It is a reading sink: readings and alarm events of a pass are taken
// in as they come and shown together when the pass ends, so views change once per pass.
#pragma once

#include "readings/reading.h"
#include "readings/reading_sink.h"
#include "readings/recent_readings.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPolygonF>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ReadingsModel : public QAbstractTableModel, public ReadingSink {
  public:
    enum Column {
        TagColumn,
        SensorColumn,
        KindColumn,
        ValueColumn,
        TimeColumn,
        StatusColumn,
        SparklineColumn,
        KeyColumn,
        ColumnCount
    };
    enum Role {
        SortRole = Qt::UserRole + 1, // numbers sort as numbers, times as times
        SensorKeyRole,               // the row's sensor key (std::string as QString, UTF-8)
        SparklineRole,               // QPolygonF: x seconds before the last reading, y value; NaN y
                                     // breaks the line
        MarkedRole,                  // bool: failed or in alarm
        StepsRole,                   // bool: the sparkline is a switch's, drawn as on/off steps
        OverdueRole,                 // bool: the sensor gave no reading in the last pass
        CopyRole, // the cell as copied: the display text, but the whole time for the age
    };
    // The sparkline covers this much time before the row's last reading.
    static constexpr std::int64_t kSparklineMs = 3600 * 1000;

    explicit ReadingsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void PassEnded(const ReadingPass& pass) override;
    void AlarmChanged(const AlarmEvent& event) override;

    // The Time column's ages again as at `nowMs` (between passes: they tick every second); only
    // the cells that changed are reported.
    void TickAges(std::int64_t nowMs);
    // The time the last pass ended at, on the program's clock; 0 before the first.
    std::int64_t LastPassMs() const { return lastPassMs_; }

    // The row of `sensorKey`, or -1.
    int RowOf(const std::string& sensorKey) const;
    const Reading* LastReading(int row) const;
    // The readings of this run kept for the sparklines (the last hour of each sensor).
    const RecentReadings& Recent() const { return recent_; }
    // Called at the end of each pass with that pass's readings, after the rows changed.
    void SetPassListener(std::function<void(const std::vector<Reading>&)> listener) {
        passListener_ = std::move(listener);
    }

  private:
    struct RaisedAlarm {
        AlarmCondition condition;
        double limit;
        double value;
    };
    struct Row {
        Reading last;
        std::vector<RaisedAlarm> alarms;
        QString texts[ColumnCount];
        QString tips[ColumnCount];
        QString time; // the last reading's whole local time
        QPolygonF sparkline;
        bool marked = false;
        bool overdue = false;
        // What the cells were last made from: `last` is replaced before they are made again.
        std::int64_t shownTimeMs = 0;
        double shownValue = 0;
    };
    // What a row's cells show and sort by, to tell which cells a pass changed.
    struct Shown {
        QString texts[ColumnCount];
        QString tips[ColumnCount];
        QString time;
        QPolygonF sparkline;
        bool marked = false;
        bool overdue = false;
        std::int64_t timeMs = 0;
        double firstValue = 0;
    };
    static Shown ShownOf(const Row& row);
    static void ChangedCells(const Shown& before, const Shown& after, bool changed[ColumnCount]);
    void RefreshRow(Row& row, std::int64_t nowMs);
    const QIcon& StatusIcon(const Row& row) const;
    void ApplyAlarm(const AlarmEvent& event);
    // A reading of the pass into its row, or into `added` when its sensor has none yet.
    void TakeReading(const Reading& reading, std::vector<Row>* added);

    std::vector<Row> rows_;
    std::map<std::string, int> rowOfKey_;
    // Alarms changed outside a pass (new rules), shown with the next pass.
    std::vector<AlarmEvent> pendingAlarms_;
    RecentReadings recent_;
    std::function<void(const std::vector<Reading>&)> passListener_;
    std::int64_t lastPassMs_ = 0;
    // Made once, on the first paint that asks: a style's standard icon is decoded anew each time.
    mutable std::vector<QIcon> icons_;
};

// A reading's value as a person reads it, with its unit: "21.5 °C", "ch0 HIGH  ch1 LOW",
// "3 answering", "0 rpm". Empty for a failed reading.
QString ValueText(const Reading& reading);
// What the Sensor column calls a sensor: its description, or, when the tag gave it none, its kind
// and ROM ("temperature D6000000004711A2"; the sensor key when it has no ROM).
QString SensorName(const Reading& reading);
// How long ago a reading was, as the time column gives it: "12 s ago", "5 min ago", "3 h ago",
// "2 d ago"; "now" under a second.
QString AgeText(std::int64_t ageMs);
// A raised alarm as the status column gives it: "ALARM high: 31.2 > 30".
QString AlarmText(AlarmCondition condition, double limit, double value);
