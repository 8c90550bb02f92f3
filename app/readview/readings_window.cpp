#include "app/readview/readings_window.h"

#include "app/readview/alarm_settings_dialog.h"
#include "app/readview/elided_text_delegate.h"
#include "app/readview/plot_window.h"
#include "app/readview/reading_time_delegate.h"
#include "app/readview/sparkline_delegate.h"
#include "app/windows/app_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kGeometryKey = QStringLiteral("readingsWindow/geometry");
// The column layout as the header saves it. Layouts of older runs, whose columns were too wide
// for the window beside the main window on a laptop screen, are under the old key and left unread.
const QString kColumnsKey = QStringLiteral("readingsWindow/columns2");
const QString kOlderColumnsKey = QStringLiteral("readingsWindow/columns");

// Widths that fit the window where it is placed beside the main window and a tag window on a
// 1366x768 screen, all columns in view: the sensor's description takes the room left (and all
// that a wider window gives), the others are cut with their full text as a tooltip.
struct ColumnWidth {
    ReadingsModel::Column column;
    int width;
};
constexpr ColumnWidth kColumnWidths[] = {
    {ReadingsModel::TagColumn, 64},    {ReadingsModel::KindColumn, 76},
    {ReadingsModel::ValueColumn, 96},  {ReadingsModel::TimeColumn, 66},
    {ReadingsModel::StatusColumn, 72}, {ReadingsModel::SparklineColumn, 64},
};
} // namespace

ReadingsWindow::ReadingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Tressel readings"));
    setObjectName(QStringLiteral("ReadingsWindow"));
    model_ = new ReadingsModel(this);
    history_ = &model_->Recent();
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(ReadingsModel::SortRole);
    proxy_->setFilterKeyColumn(-1);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setDynamicSortFilter(true);

    view_ = new QTableView(this);
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder); // the order sensors appeared until asked
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setItemDelegateForColumn(ReadingsModel::SparklineColumn, new SparklineDelegate(view_));
    view_->setItemDelegateForColumn(ReadingsModel::TagColumn,
                                    new ElidedTextDelegate(Qt::ElideMiddle, view_));
    view_->setItemDelegateForColumn(ReadingsModel::TimeColumn, new ReadingTimeDelegate(view_));
    view_->setWordWrap(false); // one line a row: a cut text rather than a row twice as tall
    view_->verticalHeader()->hide();
    QHeaderView* header = view_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setMinimumSectionSize(40);
    for (const ColumnWidth& column : kColumnWidths) {
        view_->setColumnWidth(column.column, column.width);
    }
    header->setSectionResizeMode(ReadingsModel::SensorColumn, QHeaderView::Stretch);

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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice_);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    connect(filter_, &QLineEdit::textChanged, proxy_,
            [this](const QString& text) { proxy_->setFilterFixedString(text); });
    connect(copyButton, &QPushButton::clicked, this, &ReadingsWindow::CopySelectedRows);
    connect(plotButton, &QPushButton::clicked, this, [this] {
        const QModelIndex current = view_->currentIndex();
        if (current.isValid()) {
            OpenPlot(current.row());
        }
    });
    connect(alarmsButton, &QPushButton::clicked, this, &ReadingsWindow::OpenAlarmSettings);
    connect(view_, &QTableView::activated, this,
            [this](const QModelIndex& index) { OpenPlot(index.row()); });
    auto* copyKey = new QShortcut(QKeySequence::Copy, view_);
    connect(copyKey, &QShortcut::activated, this, &ReadingsWindow::CopySelectedRows);
    model_->SetPassListener([this](const std::vector<Reading>& pass) { FeedPlots(pass); });

    resize(1000, 300);
    RestoreLayout();
}

ReadingsWindow::~ReadingsWindow() {
    for (const QPointer<PlotWindow>& plot : plots_) {
        delete plot.data(); // a plot reads this window's history source
    }
}

void ReadingsWindow::SetAlarmRules(std::vector<AlarmRule> rules, std::string path,
                                   std::function<void(const std::vector<AlarmRule>&)> apply) {
    rules_ = std::move(rules);
    alarmsPath_ = std::move(path);
    applyRules_ = std::move(apply);
}

void ReadingsWindow::SetNotice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString ReadingsWindow::Notice() const {
    return notice_->text();
}

QString ReadingsWindow::SelectedRowsText() const {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    const QHeaderView* header = view_->horizontalHeader();
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (column == ReadingsModel::SparklineColumn || header->isSectionHidden(column)) {
                continue;
            }
            cells << proxy_->index(row.row(), column).data().toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void ReadingsWindow::CopySelectedRows() const {
    const QString text = SelectedRowsText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

PlotWindow* ReadingsWindow::OpenPlot(int viewRow) {
    const QModelIndex index = proxy_->index(viewRow, 0);
    if (!index.isValid()) {
        return nullptr;
    }
    const int sourceRow = proxy_->mapToSource(index).row();
    const Reading* last = model_->LastReading(sourceRow);
    if (last == nullptr) {
        return nullptr;
    }
    for (const QPointer<PlotWindow>& plot : plots_) {
        if (plot && plot->SensorKey() == last->sensorKey) {
            plot->show();
            plot->raise();
            plot->activateWindow();
            return plot.data();
        }
    }
    QString unit;
    if (!last->values.empty()) {
        unit = QString::fromStdString(last->values.front().unit);
    }
    const QString title = QString::fromStdString(last->description) + QStringLiteral(" (") +
                          QString::fromStdString(last->sensorKey) + QLatin1Char(')');
    auto* plot = new PlotWindow(*history_, last->sensorKey, title, unit, last->timeMs, this);
    plots_.erase(std::remove(plots_.begin(), plots_.end(), nullptr), plots_.end());
    plots_.emplace_back(plot);
    plot->show();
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
    for (const QPointer<PlotWindow>& plot : plots_) {
        if (!plot) {
            continue;
        }
        for (const Reading& reading : readings) {
            if (reading.sensorKey == plot->SensorKey()) {
                plot->AddLivePoint(PointOf(reading));
            }
        }
    }
}

void ReadingsWindow::OpenAlarmSettings() {
    std::vector<std::pair<std::string, QString>> sensors;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const Reading* last = model_->LastReading(row);
        sensors.emplace_back(last->sensorKey, QString::fromStdString(last->description));
    }
    AlarmSettingsDialog dialog(std::move(sensors), rules_, alarmsPath_, this);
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
    settings->setValue(kColumnsKey, view_->horizontalHeader()->saveState());
    settings->remove(kOlderColumnsKey);
}

void ReadingsWindow::RestoreLayout() {
    const auto settings = OpenAppSettings();
    const QByteArray geometry = settings->value(kGeometryKey).toByteArray();
    restoredGeometry_ = !geometry.isEmpty() && restoreGeometry(geometry);
    QHeaderView* header = view_->horizontalHeader();
    header->restoreState(settings->value(kColumnsKey).toByteArray());
    // Whatever a saved layout holds, the description takes the room the others leave.
    header->setSectionResizeMode(ReadingsModel::SensorColumn, QHeaderView::Stretch);
}

void ReadingsWindow::closeEvent(QCloseEvent* event) {
    SaveLayout();
    QWidget::closeEvent(event);
}
