// The readings window: every sensor's last reading in a table under its tag's heading row (the
// tags in walk order), sorted within each tag (click a column's title) and filtered by text (Esc
// empties the filter), columns as wide as their texts (the
// sensor key's column shown on request), rows and sensor keys copied as text, failures and alarms
// marked in red with an icon and their text. Enter or a double click on a row opens its plot; the
// alarm settings are one button away. Selection and scroll position stay across passes (the model
// changes in place); the geometry and column layout are remembered between runs.
#pragma once

#include "app/readview/readings_model.h"
#include "readings/alarm_rule.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class PlotWindow;
class QLabel;
class QStatusBar;
class QLineEdit;
class QSortFilterProxyModel;
class QTreeView;
class ReadingHistorySource;
class TagGroupsModel;

class ReadingsWindow : public QWidget {
  public:
    explicit ReadingsWindow(QWidget* parent = nullptr);
    ~ReadingsWindow() override;

    // The sink the program's fan-out feeds.
    ReadingsModel& Model() { return *model_; }
    QTreeView* View() const { return view_; }
    QSortFilterProxyModel* Proxy() const { return proxy_; }
    QLineEdit* Filter() const { return filter_; }

    // Where plots read their points; by default the readings of this run kept in memory.
    void SetHistorySource(const ReadingHistorySource* source) { history_ = source; }
    // What the alarm settings start from, where they are saved, and what applies saved rules.
    void SetAlarmRules(std::vector<AlarmRule> rules, std::string path,
                       std::function<void(const std::vector<AlarmRule>&)> apply);

    // A line above the table (an alarms file that did not load); empty hides it.
    void SetNotice(const QString& text);
    // How many alarms are raised now, in the title and a status bar (hidden while none is).
    void ShowAlarmCount(int count);
    QString Notice() const;

    // The Sensor cell of the view's `n`th sensor row (headings not counted) in view order;
    // invalid past the last.
    QModelIndex SensorIndex(int n) const;
    // The last reading of the sensor on the view's row `viewIndex`; none for a heading.
    const Reading* ReadingAt(const QModelIndex& viewIndex) const;

    // The selected sensor rows as text: one line per row in view order, columns (not the
    // sparkline) separated by tabs.
    QString SelectedRowsText() const;
    void CopySelectedRows() const;
    // The selected rows' sensor keys, one a line, in view order; and to the clipboard.
    QString SelectedSensorKeys() const;
    void CopySensorKeys() const;
    // Opens the plot of the selected row, or one plot of all the selected rows' sensors.
    void PlotSelectedRows();
    // One plot of the sensors of the view's `rows` (at most two units: the rest are named in the
    // notice).
    PlotWindow* PlotRows(const QModelIndexList& rows);
    // The width the window needs to show every shown column whole.
    int WidthForColumns() const;
    // Opens (or raises) the plot of the sensor on the view's row `viewIndex`; none for a heading.
    PlotWindow* OpenPlot(const QModelIndex& viewIndex);
    void OpenAlarmSettings();
    // The plot windows open now.
    std::vector<PlotWindow*> Plots() const;

    // Keeps the window's place and size and the column layout for the next run (also done when
    // the window is closed).
    void SaveLayout() const;
    // Whether the window took a place and size saved by an earlier run.
    bool HasSavedGeometry() const { return restoredGeometry_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void RestoreLayout();
    // Widens each column a person has not sized to its longest text: all its cells, or the cells
    // that changed.
    void FitColumns();
    void FitChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    bool FittedColumn(int column) const;
    void WidenColumn(int column, int textWidth);
    void ShowColumnMenu(const QPoint& globalAt);
    // Every heading's sensors shown (again after a filter or a new tag).
    void ShowHeadings();
    QModelIndexList SelectedSensorRows() const;
    void ShowRowMenu(const QPoint& globalAt);
    void FeedPlots(const std::vector<Reading>& readings);
    // Keeps `plot` among the open plots and shows it in front, with the keys: the person asked for
    // it, and the readings window the request came from must not keep it behind.
    PlotWindow* ShowPlot(PlotWindow* plot);

    ReadingsModel* model_;
    TagGroupsModel* groups_;
    QSortFilterProxyModel* proxy_;
    QTreeView* view_;
    QLineEdit* filter_;
    QLabel* notice_;
    QStatusBar* alarmBar_;
    const ReadingHistorySource* history_ = nullptr;
    std::vector<QPointer<PlotWindow>> plots_;
    std::vector<AlarmRule> rules_;
    std::string alarmsPath_;
    std::function<void(const std::vector<AlarmRule>&)> applyRules_;
    QElapsedTimer sincePass_; // since the last pass with readings
    bool restoredGeometry_ = false;
    bool fitting_ = false;
    std::array<bool, ReadingsModel::ColumnCount> sizedByHand_{};
};
