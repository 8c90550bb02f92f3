// One sensor's history (and that of further sensors added to it) as a chart: a time axis in local
// time, the last hour, day, week or all of it (opened on the shortest that holds the data, its axis
// spanning the data), zoom by dragging (right click zooms out), the range's min/max/mean, failed
// readings as gaps, new points arriving live, closed by Esc or Ctrl+W, and export of the shown
// range as CSV and of the plot as PNG. Long ranges are reduced to each pixel column's lowest and
// highest point before they are drawn; a source that can sums the columns up itself, so a plot of
// months is read as a few thousand points.
#pragma once

#include <functional>

#include "readings/plot_series.h"
#include "readings/reading_history_source.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QValueAxis;

class PlotWindow : public QWidget {
  public:
    enum class Range { Hour, Day, Week, All };

    // `source` must outlive the window. `nowMs` is the time the ranges end at (the last reading's
    // time: on the virtual clock it is not the wall clock).
    PlotWindow(const ReadingHistorySource& source, std::string sensorKey, QString title,
               QString unit, std::int64_t nowMs, QWidget* parent = nullptr);

    // The smallest step between two of the sensor's values (0.0625 for a thermometer): the
    // figures are given to it. 0 (the default): six significant digits.
    void SetResolution(double resolution);

    // Shows `range` ending at the latest time seen; queries the source only for what is not
    // loaded yet (for "All", first the sensor's oldest time).
    void ShowRange(Range range);
    // A new reading of this sensor: drawn at once when it falls in the shown range.
    void AddLivePoint(const SeriesPoint& point);
    // Shows [fromMs, toMs) (what a zoom does): from the loaded points, or, when they do not reach
    // back so far or their columns are too coarse for it, from the span's columns read anew.
    void ShowSpan(std::int64_t fromMs, std::int64_t toMs);

    // The shown range's points of every plotted sensor as CSV: a header, then
    // "time,sensor,name,value,unit,status" in time order (the sensors in plot order at one time),
    // times ISO 8601 UTC, an empty value for failed readings. False when the file cannot be
    // written.
    bool ExportCsv(const QString& path) const;
    bool ExportPng(const QString& path);

    // Draws the sensor's line as steps (a switch holds its value until the next reading).
    void SetSteps(bool steps);
    // Adds a further sensor to the plot, in a colour of its own and named in the legend: on the
    // value axis when its unit is the first sensor's, else on a second axis at the right for its
    // unit. False (nothing added) for a third unit.
    bool AddSensor(std::string sensorKey, QString name, QString unit, bool steps);
    // A new reading of any of the plot's sensors.
    void AddLivePointOf(const std::string& sensorKey, const SeriesPoint& point);
    // The first sensor's key and those added, in order.
    std::vector<std::string> SensorKeys() const;

    const std::string& SensorKey() const { return sensorKey_; }
    // What is drawn: the points of every line, in order (tests and benchmarks).
    std::vector<std::vector<QPointF>> DrawnLines() const;
    // The range's min/max/mean line; with several sensors one line each, named.
    QString FiguresText() const;
    std::int64_t ShownFromMs() const { return shownFromMs_; }
    std::int64_t ShownToMs() const { return shownToMs_; }
    // The points currently loaded from the source point by point (plus live ones), and the
    // summed-up columns before them.
    std::size_t LoadedCount() const { return loaded_.size(); }
    std::size_t LoadedColumns() const { return columns_.size(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct ExtraSensor {
        std::string key;
        QString name;
        QString unit;
        bool steps = false;
        QColor colour;
        QValueAxis* axis = nullptr;
        std::vector<SeriesPoint> loaded; // oldest first
        std::vector<SeriesColumn> columns;
        std::vector<QLineSeries*> lines;
    };
    // What a sensor shows of [shownFromMs_, shownToMs_): its columns' points and figures there,
    // then its loaded points'.
    struct Shown {
        std::vector<SeriesPoint> points;
        RangeFigures figures;
    };
    Shown ShownOf(const std::vector<SeriesColumn>& columns,
                  const std::vector<SeriesPoint>& loaded) const;
    std::vector<SeriesPoint> PointsIn(const std::vector<SeriesPoint>& loaded) const;
    // Every point from `fromMs` on loaded (only what is missing is read); the columns keep what
    // lies before it.
    void LoadPoints(std::int64_t fromMs);
    // The columns of [fromMs, toMs) up to where the loaded points begin, read anew; false when
    // the source cannot sum them up.
    bool LoadColumns(std::int64_t fromMs, std::int64_t toMs);
    // Loads what [shownFromMs_, shownToMs_) needs that is not loaded yet.
    void LoadShownSpan();
    void LoadExtra(ExtraSensor& extra) const;
    void DrawExtra(ExtraSensor& extra, const std::vector<PlotSegment>& segments);
    void HideRepeatedLegendEntries();
    // Chooses the shortest range that holds the sensor's data and shows the span of the data.
    void OpenOnData();
    void Redraw();
    QString ValueText(double value, int extraDigits) const;
    QString FiguresLine(const RangeFigures& figures, const QString& unit) const;
    void ChooseRange(int index);
    void AskExport(const QString& kind, const std::function<bool(const QString&)>& save);
    void AxisChanged();
    // The time axis's format and label count for the shown span and the plot's width.
    void FitTimeAxis();
    // Every point of the shown range of the sensor `key` whose points from loadedFromMs_ on are
    // `loaded` (for the export: not the columns' sums).
    std::vector<SeriesPoint> ShownPoints(const std::string& key,
                                         const std::vector<SeriesPoint>& loaded) const;

    const ReadingHistorySource& source_;
    std::string sensorKey_;
    QString name_;
    QString unit_;
    std::int64_t latestMs_;
    std::int64_t shownFromMs_ = 0;
    std::int64_t shownToMs_ = 0;
    std::int64_t loadedFromMs_ = kLatestMs; // loaded_ holds every point from here on
    std::vector<SeriesPoint> loaded_;       // oldest first
    // Columns of [columnsFromMs_, columnsToMs_), which ends at or before loadedFromMs_.
    std::int64_t columnsFromMs_ = 0;
    std::int64_t columnsToMs_ = 0;
    int columnCount_ = 0; // how many the span was cut into
    std::vector<SeriesColumn> columns_;
    bool redrawing_ = false;
    double resolution_ = 0;
    bool steps_ = false;
    std::vector<ExtraSensor> extras_;
    QValueAxis* secondAxis_ = nullptr;
    QString secondUnit_;

    QChart* chart_;
    QChartView* view_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QComboBox* rangeBox_;
    QLabel* figures_;
    std::vector<QLineSeries*> lines_;
};

// A file name for an export of the sensor `sensorKey`'s plot from `fromMs` on: only letters,
// digits, '-' and '_' of the key, so that no sensor makes it a path elsewhere.
QString ExportFileName(const std::string& sensorKey, std::int64_t fromMs, const QString& suffix);

// `path` as a save dialog gave it, with `.suffix` added when its file name has no suffix.
QString WithSuffix(const QString& path, const QString& suffix);

// The time axis's label format for `ticks` labels over `spanMs`: fine enough that no two labels
// read the same (seconds when they are less than a minute apart, the date past most of a day).
QString TimeAxisFormat(std::int64_t spanMs, int ticks);

// How far back each range reaches; All: everything.
std::int64_t RangeSpanMs(PlotWindow::Range range);
