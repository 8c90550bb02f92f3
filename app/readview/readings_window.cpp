#include "app/readview/readings_window.h"

#include "app/readview/active_alarms.h"

#include "app/readview/alarm_settings_dialog.h"
#include "app/readview/elided_text_delegate.h"
#include "app/readview/plot_window.h"
#include "app/readview/sparkline_delegate.h"
#include "app/readview/tag_groups_model.h"
#include "app/windows/app_settings.h"
#include "app/windows/frame_keeper.h"
#include "app/windows/window_menu.h"
#include "readings/reading_kinds.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kGeometryKey = QStringLiteral("readingsWindow/geometry");
// The column layout as the header saves it. Layouts of older runs (other columns, widths that
// cut their texts, another order, the tag shown on every row) are under older keys and left
// unread.
const QString kColumnsKey = QStringLiteral("readingsWindow/columns5");
const QString kOlderColumnsKeys[] = {
    QStringLiteral("readingsWindow/columns"), QStringLiteral("readingsWindow/columns2"),
    QStringLiteral("readingsWindow/columns3"), QStringLiteral("readingsWindow/columns4")};
// The columns in the order they are shown at first.
// The status, which may be long and is cut, last of the four that matter.
constexpr ReadingsModel::Column kFirstColumns[] = {
    ReadingsModel::SensorColumn,    ReadingsModel::ValueColumn, ReadingsModel::TimeColumn,
    ReadingsModel::StatusColumn,    ReadingsModel::KindColumn,  ReadingsModel::TagColumn,
    ReadingsModel::SparklineColumn, ReadingsModel::KeyColumn};
// The smallest step between two values of a kind, to which a plot gives its figures.
double ResolutionOf(ReadingKind kind) {
    return ReadingKindOf(kind).resolution;
}

bool IsSwitch(ReadingKind kind) {
    return ReadingKindOf(kind).onOffAxis;
}

// The unit of a sensor's headline value; a switch's "on" (1) and "off" (0) are a unit of their
// own, so that they get an axis apart from any measured value.
QString UnitOf(const Reading& reading) {
    // Level and activity share this one unit, so a plot can hold both on the same axis.
    if (IsSwitch(reading.kind)) {
        return QStringLiteral("on/off");
    }
    // A reading may carry no values, so front() needs this check; the unit is then empty.
    return reading.values.empty() ? QString() : QString::fromStdString(reading.values.front().unit);
}

// Room for a sparkline that shows its shape.
constexpr int kSparklineWidth = 90;
// No column is widened past this: a longer text (a failure's reason, a long description) is cut
// instead of pushing the other columns out of the window.
constexpr int kWidestColumn = 200;
// The status column stops a little earlier: beside the main window at scale 2 the first four
// columns still fit.
constexpr int kWidestStatusColumn = 180;
} // namespace

ReadingsWindow::ReadingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Tressel readings"));
    setObjectName(QStringLiteral("ReadingsWindow"));
    model_ = new ReadingsModel(this);
    history_ = &model_->Recent();
    groups_ = new TagGroupsModel(model_, this);
    proxy_ = new TagGroupsSort(this);
    proxy_->setSourceModel(groups_);
    // A tag's sensors stay under its heading when a filter keeps them; a filter that names the
    // tag keeps them all.
    proxy_->setRecursiveFilteringEnabled(true);
    proxy_->setAutoAcceptChildRows(true);
    proxy_->setSortRole(ReadingsModel::SortRole);
    proxy_->setFilterKeyColumn(-1);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setDynamicSortFilter(true);

    view_ = new QTreeView(this);
    view_->setModel(proxy_);
    // One level below the headings, always open: no room taken by indentation or arrows, and a
    // double click on a heading does nothing.
    view_->setRootIsDecorated(false);
    view_->setIndentation(0);
    view_->setItemsExpandable(false);
    view_->setExpandsOnDoubleClick(false);
    view_->setAllColumnsShowFocus(true);
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder); // the order sensors appeared until asked
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setItemDelegateForColumn(ReadingsModel::SparklineColumn, new SparklineDelegate(view_));
    view_->setItemDelegateForColumn(ReadingsModel::TagColumn,
                                    new ElidedTextDelegate(Qt::ElideMiddle, view_));
    // Columns as wide as their texts; a text longer than the widest column (a failure's reason,
    // an alarm) stays on one line, cut at its end, and is whole in its tooltip.
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view_->header();
    header->setStretchLastSection(true); // a wider window gives the sparkline the room
    header->setSectionsMovable(true);
    header->setMinimumSectionSize(40);
    // Columns start narrow and are widened to their texts: none takes room it does not use.
    header->setDefaultSectionSize(40);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setColumnWidth(ReadingsModel::SparklineColumn, kSparklineWidth);
    // What matters first from the left, so that a narrow window (a large scale) still shows it.
    for (int visual = 0; visual < int(std::size(kFirstColumns)); ++visual) {
        header->moveSection(header->visualIndex(kFirstColumns[visual]), visual);
    }
    view_->setColumnHidden(ReadingsModel::KeyColumn, true);
    // The headings name the tag; the column stays in the column menu, for copied rows that
    // must say their tag.
    view_->setColumnHidden(ReadingsModel::TagColumn, true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(QStringLiteral("Filter: any text of a row"));
    filter_->setClearButtonEnabled(true);
    auto* copyButton = new QPushButton(QStringLiteral("Copy rows"), this);
    auto* plotButton = new QPushButton(QStringLiteral("Plot"), this);
    auto* alarmsButton = new QPushButton(QStringLiteral("Alarms..."), this);
    auto* bar = new QHBoxLayout();
    bar->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    bar->addWidget(filter_, 1);
    bar->addWidget(copyButton);
    bar->addWidget(plotButton);
    bar->addWidget(alarmsButton);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("Notice"));
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setStyleSheet(QStringLiteral("color: #b00000"));
    notice_->hide();
    auto* menus = new QMenuBar(this);
    menus->setObjectName(QStringLiteral("ReadingsMenuBar"));
    AddWindowMenu(menus);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(notice_);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    alarmBar_ = new QStatusBar(this);
    alarmBar_->setObjectName(QStringLiteral("AlarmBar"));
    alarmBar_->setSizeGripEnabled(false);
    alarmBar_->hide();
    layout->addWidget(alarmBar_);

    connect(filter_, &QLineEdit::textChanged, proxy_,
            [this](const QString& text) { proxy_->setFilterFixedString(text); });
    connect(copyButton, &QPushButton::clicked, this, &ReadingsWindow::CopySelectedRows);
    connect(plotButton, &QPushButton::clicked, this, &ReadingsWindow::PlotSelectedRows);
    connect(alarmsButton, &QPushButton::clicked, this, &ReadingsWindow::OpenAlarmSettings);
    connect(view_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { OpenPlot(index); });
    auto* copyKey = new QShortcut(QKeySequence::Copy, view_);
    connect(copyKey, &QShortcut::activated, this, &ReadingsWindow::CopySelectedRows);
    model_->SetPassListener([this](const std::vector<Reading>& pass) {
        sincePass_.start();
        FeedPlots(pass);
    });
    // Ages go on between passes, on the program's clock from the last pass's end.
    auto* ages = new QTimer(this);
    ages->setObjectName(QStringLiteral("AgeTimer"));
    connect(ages, &QTimer::timeout, this, [this] {
        if (sincePass_.isValid()) {
            model_->TickAges(model_->LastPassMs() + sincePass_.elapsed());
        }
    });
    ages->start(1000);
    connect(model_, &QAbstractItemModel::dataChanged, this, &ReadingsWindow::FitChangedCells);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ReadingsWindow::FitColumns);
    // Rows the filter lets through again may have widened while they were hidden.
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &ReadingsWindow::FitColumns);
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid()) {
            ShowHeadings();
        }
    });
    connect(proxy_, &QAbstractItemModel::modelReset, this, &ReadingsWindow::ShowHeadings);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &ReadingsWindow::ShowHeadings);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!fitting_ && column >= 0 && column < ReadingsModel::ColumnCount) {
            sizedByHand_[static_cast<std::size_t>(column)] = true;
        }
    });
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowColumnMenu(view_->header()->mapToGlobal(at)); });
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowRowMenu(view_->viewport()->mapToGlobal(at)); });

    resize(1000, 300);
    RestoreLayout();
    KeepFrameOnScreen(this);
}

ReadingsWindow::~ReadingsWindow() {
    // The plots are children of this window, as the model is. Left to the parent's own cleanup,
    // the model could go first and leave a plot with a dangling history. A plot already destroyed
    // is a null QPointer, and deleting null does nothing.
    for (const QPointer<PlotWindow>& plot : plots_) {
        delete plot.data(); // a plot reads this window's history source
    }
}

// Only stores what it is given. The apply function is called later, when the alarm dialog is
// accepted, and may be empty.
void ReadingsWindow::SetAlarmRules(std::vector<AlarmRule> rules, std::string path,
                                   std::function<void(const std::vector<AlarmRule>&)> apply) {
    rules_ = std::move(rules);
    alarmsPath_ = std::move(path);
    applyRules_ = std::move(apply);
}

void ReadingsWindow::SetNotice(const QString& text) {
    notice_->setText(text);
    // An empty text hides the label, so the notice takes no room when there is nothing to say.
    notice_->setVisible(!text.isEmpty());
}

QString ReadingsWindow::Notice() const {
    return notice_->text();
}

void ReadingsWindow::ShowHeadings() {
    view_->expandAll();
}

QModelIndex ReadingsWindow::SensorIndex(int n) const {
    for (int group = 0; group < proxy_->rowCount(); ++group) {
        const QModelIndex heading = proxy_->index(group, 0);
        const int sensors = proxy_->rowCount(heading);
        if (n < sensors) {
            return proxy_->index(n, ReadingsModel::SensorColumn, heading);
        }
        n -= sensors;
    }
    return {};
}

const Reading* ReadingsWindow::ReadingAt(const QModelIndex& viewIndex) const {
    const QModelIndex source = groups_->mapToSource(proxy_->mapToSource(viewIndex));
    return source.isValid() ? model_->LastReading(source.row()) : nullptr;
}

QModelIndexList ReadingsWindow::SelectedSensorRows() const {
    QModelIndexList rows;
    for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
        if (ReadingAt(row) != nullptr) {
            rows << row;
        }
    }
    // In view order: by heading, then within it.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return std::pair(a.parent().row(), a.row()) < std::pair(b.parent().row(), b.row());
    });
    return rows;
}

QString ReadingsWindow::SelectedRowsText() const {
    const QModelIndexList rows = SelectedSensorRows();
    QStringList lines;
    const QHeaderView* header = view_->header();
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (column == ReadingsModel::SparklineColumn || header->isSectionHidden(column)) {
                continue;
            }
            cells << row.sibling(row.row(), column).data(ReadingsModel::CopyRole).toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void ReadingsWindow::CopySelectedRows() const {
    const QString text = SelectedRowsText();
    // With no row selected the clipboard keeps what it had.
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

PlotWindow* ReadingsWindow::OpenPlot(const QModelIndex& viewIndex) {
    const Reading* last = ReadingAt(viewIndex);
    if (last == nullptr) {
        return nullptr;
    }
    for (const QPointer<PlotWindow>& plot : plots_) {
        if (plot && plot->SensorKeys().size() == 1 && plot->SensorKey() == last->sensorKey) {
            plot->show();
            plot->raise();
            plot->activateWindow();
            return plot.data();
        }
    }
    const QString unit = UnitOf(*last);
    const QString title = QString::fromStdString(last->description) + QStringLiteral(" (") +
                          QString::fromStdString(last->sensorKey) + QLatin1Char(')');
    auto* plot = new PlotWindow(*history_, last->sensorKey, title, unit, last->timeMs, this);
    plot->SetResolution(ResolutionOf(last->kind));
    plot->SetSteps(IsSwitch(last->kind));
    return ShowPlot(plot);
}

PlotWindow* ReadingsWindow::ShowPlot(PlotWindow* plot) {
    // Entries whose window is gone have turned null and are dropped here, so the list does not
    // grow with each plot opened and closed.
    plots_.erase(std::remove(plots_.begin(), plots_.end(), nullptr), plots_.end());
    plots_.emplace_back(plot);
    plot->show();
    plot->raise();
    plot->activateWindow();
    return plot;
}

std::vector<PlotWindow*> ReadingsWindow::Plots() const {
    std::vector<PlotWindow*> open;
    for (const QPointer<PlotWindow>& plot : plots_) {
        if (plot) {
            open.push_back(plot.data());
        }
    }
    return open;
}

void ReadingsWindow::FeedPlots(const std::vector<Reading>& readings) {
    // Entries of destroyed plots stay in the list until the next ShowPlot, hence the null check.
    for (const QPointer<PlotWindow>& plot : plots_) {
        if (!plot) {
            continue;
        }
        const std::vector<std::string> keys = plot->SensorKeys();
        for (const Reading& reading : readings) {
            // A plot gets just the readings of its own sensors, in the order of the pass. The same
            // reading may go to several plots.
            if (std::find(keys.begin(), keys.end(), reading.sensorKey) != keys.end()) {
                plot->AddLivePointOf(reading.sensorKey, PointOf(reading));
            }
        }
    }
}

void ReadingsWindow::OpenAlarmSettings() {
    // Keys and descriptions are copied rather than pointed to, because exec() below runs an event
    // loop in which passes may go on changing the rows.
    std::vector<std::pair<std::string, QString>> sensors;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const Reading* last = model_->LastReading(row);
        // LastReading gives null only for a row out of range, which this loop cannot ask for.
        sensors.emplace_back(last->sensorKey, QString::fromStdString(last->description));
    }
    AlarmSettingsDialog dialog(std::move(sensors), rules_, alarmsPath_, this);
    // Cancelling changes nothing: the rules, the notice and the running alarms stay as they are.
    if (dialog.exec() == QDialog::Accepted) {
        rules_ = dialog.SavedRules();
        SetNotice(QString());
        if (applyRules_) {
            applyRules_(rules_);
        }
    }
}

void ReadingsWindow::SaveLayout() const {
    const auto settings = OpenAppSettings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kColumnsKey, view_->header()->saveState());
    for (const QString& older : kOlderColumnsKeys) {
        settings->remove(older);
    }
}

bool ReadingsWindow::FittedColumn(int column) const {
    return column != ReadingsModel::SparklineColumn && !view_->isColumnHidden(column) &&
           !sizedByHand_[static_cast<std::size_t>(column)];
}

void ReadingsWindow::WidenColumn(int column, int textWidth) {
    // Widened to the longest text, never narrowed: a column that jumps each pass is hard to read.
    const int widest = column == ReadingsModel::StatusColumn ? kWidestStatusColumn : kWidestColumn;
    const int wanted =
        std::min(std::max(textWidth, view_->header()->sectionSizeHint(column)), widest);
    if (wanted > view_->columnWidth(column)) {
        fitting_ = true;
        view_->setColumnWidth(column, wanted);
        fitting_ = false;
    }
}

void ReadingsWindow::FitColumns() {
    // The headings too: theirs are the Sensor column's cells.
    for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
        if (FittedColumn(column)) {
            WidenColumn(column, static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(column));
        }
    }
}

void ReadingsWindow::FitChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // Columns are never narrowed, so only the cells that changed can widen them; measuring just
    // those keeps a pass from measuring every cell of the table.
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        if (!FittedColumn(column)) {
            continue;
        }
        int widest = 0;
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QModelIndex shown =
                proxy_->mapFromSource(groups_->mapFromSource(model_->index(row, column)));
            if (shown.isValid()) {
                widest = std::max(widest, view_->sizeHintForIndex(shown).width());
            }
        }
        WidenColumn(column, widest);
    }
}

int ReadingsWindow::WidthForColumns() const {
    const QHeaderView* header = view_->header();
    int width = 0;
    for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
        if (!header->isSectionHidden(column)) {
            width += column == ReadingsModel::SparklineColumn ? kSparklineWidth
                                                              : view_->columnWidth(column);
        }
    }
    const QMargins outer = layout()->contentsMargins();
    const int scrollBar =
        std::max(view_->verticalScrollBar()->sizeHint().width(),
                 style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_));
    // The frame's two edges, and a few pixels the style's frame may draw inside them.
    constexpr int kFrameSlack = 4;
    return width + 2 * view_->frameWidth() + outer.left() + outer.right() + scrollBar + kFrameSlack;
}

void ReadingsWindow::ShowColumnMenu(const QPoint& globalAt) {
    QMenu menu(this);
    for (int column = 0; column < ReadingsModel::ColumnCount; ++column) {
        QAction* action = menu.addAction(model_->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!view_->isColumnHidden(column));
        // FitColumns skips hidden columns, so one shown again may have missed longer texts and is
        // fitted at once.
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            view_->setColumnHidden(column, !shown);
            FitColumns();
        });
    }
    // exec() returns when the menu closes, so the menu can live on the stack and take its actions
    // and their connections with it.
    menu.exec(globalAt);
}

void ReadingsWindow::ShowRowMenu(const QPoint& globalAt) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Plot"), this, &ReadingsWindow::PlotSelectedRows);
    menu.addAction(QStringLiteral("Copy rows"), this, &ReadingsWindow::CopySelectedRows);
    menu.addAction(QStringLiteral("Copy sensor key"), this, &ReadingsWindow::CopySensorKeys);
    QAction* keys = menu.addAction(QStringLiteral("Show sensor keys"));
    keys->setCheckable(true);
    // Set before the connection below, so that showing the present state does not trigger the
    // handler.
    keys->setChecked(!view_->isColumnHidden(ReadingsModel::KeyColumn));
    connect(keys, &QAction::toggled, this, [this](bool shown) {
        view_->setColumnHidden(ReadingsModel::KeyColumn, !shown);
        FitColumns();
    });
    menu.exec(globalAt);
}

QString ReadingsWindow::SelectedSensorKeys() const {
    const QModelIndexList rows = SelectedSensorRows();
    QStringList keys;
    for (const QModelIndex& row : rows) {
        keys << row.data(ReadingsModel::SensorKeyRole).toString();
    }
    return keys.join(QLatin1Char('\n'));
}

void ReadingsWindow::CopySensorKeys() const {
    const QString keys = SelectedSensorKeys();
    if (!keys.isEmpty()) {
        QApplication::clipboard()->setText(keys);
    }
}

void ReadingsWindow::PlotSelectedRows() {
    const QModelIndexList rows = SelectedSensorRows();
    if (rows.size() <= 1) {
        const QModelIndex current = rows.isEmpty() ? view_->currentIndex() : rows.front();
        if (current.isValid()) {
            OpenPlot(current);
        }
        return;
    }
    PlotRows(rows);
}

PlotWindow* ReadingsWindow::PlotRows(const QModelIndexList& rows) {
    std::vector<const Reading*> sensors;
    for (const QModelIndex& row : rows) {
        if (const Reading* last = ReadingAt(row)) {
            sensors.push_back(last);
        }
    }
    if (sensors.empty()) {
        return nullptr;
    }
    const Reading& first = *sensors.front();
    std::int64_t nowMs = first.timeMs;
    QStringList names;
    for (const Reading* sensor : sensors) {
        nowMs = std::max(nowMs, sensor->timeMs);
        names << QString::fromStdString(sensor->description);
    }
    auto* plot =
        new PlotWindow(*history_, first.sensorKey, QString::fromStdString(first.description),
                       UnitOf(first), nowMs, this);
    plot->SetResolution(ResolutionOf(first.kind));
    plot->SetSteps(IsSwitch(first.kind));
    QStringList refused;
    for (std::size_t i = 1; i < sensors.size(); ++i) {
        const Reading& sensor = *sensors[i];
        if (!plot->AddSensor(sensor.sensorKey, QString::fromStdString(sensor.description),
                             UnitOf(sensor), IsSwitch(sensor.kind))) {
            refused << QString::fromStdString(sensor.description);
        }
    }
    plot->setWindowTitle(QStringLiteral("Tressel plot: ") + names.join(QStringLiteral(", ")));
    if (!refused.isEmpty()) {
        SetNotice(QStringLiteral("A plot holds sensors of two units at the most; not plotted: ") +
                  refused.join(QStringLiteral(", ")));
    }
    return ShowPlot(plot);
}

void ReadingsWindow::RestoreLayout() {
    const auto settings = OpenAppSettings();
    const QByteArray geometry = settings->value(kGeometryKey).toByteArray();
    restoredGeometry_ = !geometry.isEmpty() && restoreGeometry(geometry);
    QHeaderView* header = view_->header();
    // Order, widths and hidden columns as kept; a column still grows to a longer text.
    fitting_ = true;
    header->restoreState(settings->value(kColumnsKey).toByteArray());
    fitting_ = false;
}

void ReadingsWindow::keyPressEvent(QKeyEvent* event) {
    // Esc empties the filter (wherever the focus is: the table and the filter pass it on); it
    // never reaches the scripts from here.
    if (event->key() == Qt::Key_Escape && !filter_->text().isEmpty()) {
        // Clearing emits textChanged, which resets the proxy's filter, so the rows come back
        // without further work here.
        filter_->clear();
        event->accept();
        return;
    }
    // Other keys, and Esc with an empty filter, get the usual handling.
    QWidget::keyPressEvent(event);
}

void ReadingsWindow::closeEvent(QCloseEvent* event) {
    // The layout is stored on closing; the destructor does not do it.
    SaveLayout();
    QWidget::closeEvent(event);
}

void ReadingsWindow::ShowAlarmCount(int count) {
    const QString text = QString::fromStdString(AlarmCountText(count));
    setWindowTitle(text.isEmpty()
                       ? QStringLiteral("Tressel readings")
                       : QStringLiteral("Tressel readings (") + text + QStringLiteral(")"));
    alarmBar_->showMessage(text.isEmpty() ? QString() : text + QStringLiteral(" raised"));
    alarmBar_->setVisible(!text.isEmpty());
}
