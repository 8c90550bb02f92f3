/*
 * Shows the alarm rules as a table with one row a sensor, lets the user edit the limits and writes
 * them back to the alarms file. The table itself holds the edits: saving reads its cells twice,
 * first as numbers to check them, then as typed text to hand to the file. A problem at either step
 * appears in the error label, and the dialog stays open with the edits in place.
 */
#include "app/readview/alarm_settings_dialog.h"

#include "app/readview/alarms_text_edit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The order is that of the header labels, and the count must match the table's six columns.
enum Column { SensorColumn, KeyColumn, LowColumn, HighColumn, HysteresisColumn, NoReadingColumn };

// Up to ten significant digits without trailing zeros, so 0.1 shows as 0.1; no value gives an
// empty cell.
QString Cell(const std::optional<double>& value) {
    return value ? QString::number(*value, 'g', 10) : QString();
}

// An empty cell is no value; anything else must be a number.
bool NumberOf(const QTableWidgetItem* item, std::optional<double>* value) {
    const QString text = item != nullptr ? item->text().trimmed() : QString();
    if (text.isEmpty()) {
        value->reset();
        return true;
    }
    bool ok = false;
    // Reads a decimal point whatever the system's locale, so "1,5" is refused. On a refusal *value
    // keeps what it had.
    const double number = text.toDouble(&ok);
    if (ok) {
        *value = number;
    }
    return ok;
}

} // namespace

// The sensors are taken by value because rows are added to the list below for rules that name
// other sensors.
AlarmSettingsDialog::AlarmSettingsDialog(std::vector<std::pair<std::string, QString>> sensors,
                                         const std::vector<AlarmRule>& rules, std::string path,
                                         QWidget* parent)
    : QDialog(parent), path_(std::move(path)), saved_(rules) {
    setWindowTitle(QStringLiteral("Tressel alarms"));
    // A rule whose sensor is not in the list still gets a row, with an empty description, so it
    // can be seen and edited. Two rules with the same unlisted key add one row, as the second
    // finds the key the first one added.
    for (const AlarmRule& rule : rules) {
        bool known = false;
        for (const auto& sensor : sensors) {
            known = known || sensor.first == rule.sensorKey;
        }
        if (!known) {
            sensors.emplace_back(rule.sensorKey, QString());
        }
    }
    // The table owns the items put into it, and the dialog owns its child widgets, so nothing here
    // is deleted by hand.
    table_ = new QTableWidget(static_cast<int>(sensors.size()), 6, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Sensor"), QStringLiteral("Key"),
                                       QStringLiteral("Low"), QStringLiteral("High"),
                                       QStringLiteral("Hysteresis"),
                                       QStringLiteral("No reading for (s)")});
    for (int row = 0; row < static_cast<int>(sensors.size()); ++row) {
        const auto& [key, description] = sensors[static_cast<std::size_t>(row)];
        for (int column : {SensorColumn, KeyColumn}) {
            auto* item = new QTableWidgetItem(column == SensorColumn ? description
                                                                     : QString::fromStdString(key));
            // Read-only, since saving takes the key cell's text as the rule's sensor.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table_->setItem(row, column, item);
        }
        const AlarmRule* rule = FindRule(rules, key);
        table_->setItem(row, LowColumn, new QTableWidgetItem(rule ? Cell(rule->low) : QString()));
        table_->setItem(row, HighColumn, new QTableWidgetItem(rule ? Cell(rule->high) : QString()));
        // A hysteresis of 0 is shown as an empty cell, which ReadTable turns back into 0.
        table_->setItem(row, HysteresisColumn,
                        new QTableWidgetItem(rule && rule->hysteresis != 0
                                                 ? QString::number(rule->hysteresis, 'g', 10)
                                                 : QString()));
        table_->setItem(row, NoReadingColumn,
                        new QTableWidgetItem(rule ? Cell(rule->noReadingSeconds) : QString()));
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #a00000"));
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel(QStringLiteral("Kept in ") + QString::fromStdString(path_) +
                                QStringLiteral(" (see docs/alarms.md). An empty cell: none."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlarmSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlarmSettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(table_, 1);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    // As wide as every column needs (the last one's heading is the longest), up to the screen's.
    table_->resizeColumnsToContents();
    const QMargins margins = layout->contentsMargins();
    // The header's length is the sum of the column widths, so it is right only after the columns
    // were resized. Room for a vertical scroll bar is always counted in; otherwise a long table's
    // bar would cover part of what the columns need.
    const int needed = table_->verticalHeader()->sizeHint().width() +
                       table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_) +
                       margins.left() + margins.right();
    // At least 720, but the screen has the last word: a need of 900 on a screen 800 wide gives
    // 800, and the table scrolls sideways.
    int width = std::max(720, needed);
    if (const QScreen* shownOn = screen()) {
        width = std::min(width, shownOn->availableGeometry().width());
    }
    resize(width, 360);
}

// Stops at the first bad row, with `rules` holding just the rows before it, so the result is
// usable only when this returns true. Rows are numbered from 1 in the messages: a letter in the
// Low cell of the second row gives "Row 2, Low: not a number".
bool AlarmSettingsDialog::ReadTable(std::vector<AlarmRule>* rules, QString* error) const {
    rules->clear();
    for (int row = 0; row < table_->rowCount(); ++row) {
        AlarmRule rule;
        rule.sensorKey = table_->item(row, KeyColumn)->text().toStdString();
        std::optional<double> hysteresis;
        // Pairs each column with the place its number goes, so that one loop checks them all and
        // can name the column at fault. Hysteresis goes through a local, because the rule holds a
        // plain number where an empty cell must become 0.
        const struct {
            int column;
            std::optional<double>* value;
        } cells[] = {{LowColumn, &rule.low},
                     {HighColumn, &rule.high},
                     {HysteresisColumn, &hysteresis},
                     {NoReadingColumn, &rule.noReadingSeconds}};
        for (const auto& cell : cells) {
            if (!NumberOf(table_->item(row, cell.column), cell.value)) {
                *error = QStringLiteral("Row %1, %2: not a number")
                             .arg(row + 1)
                             .arg(table_->horizontalHeaderItem(cell.column)->text());
                return false;
            }
        }
        rule.hysteresis = hysteresis.value_or(0);
        // Hysteresis alone makes no rule: a row with only that cell filled is skipped here, before
        // RuleProblem sees it.
        if (!rule.low && !rule.high && !rule.noReadingSeconds) {
            continue; // no alarm on this sensor
        }
        const std::string problem = RuleProblem(rule);
        if (!problem.empty()) {
            *error = QStringLiteral("Row %1: ").arg(row + 1) + QString::fromStdString(problem);
            return false;
        }
        rules->push_back(std::move(rule));
    }
    return true;
}

bool AlarmSettingsDialog::Save() {
    std::vector<AlarmRule> rules;
    QString error;
    if (!ReadTable(&rules, &error)) {
        error_->setText(error);
        return false;
    }
    // The file gets the text as typed, not the parsed numbers, so "20.50" is passed on with its
    // last zero. The parse above has already shown that each filled cell is a number.
    const std::string problem = SaveAlarmsInPlace(path_, TypedRules());
    if (!problem.empty()) {
        error_->setText(QString::fromStdString(problem));
        return false;
    }
    error_->clear();
    // Replaced only once the file was written, so after a failed save saved_ still holds the
    // earlier rules.
    saved_ = std::move(rules);
    return true;
}

std::vector<TypedAlarmRule> AlarmSettingsDialog::TypedRules() const {
    // The position in this array is the field's index in TypedAlarmRule, so the order must follow
    // that type's fields, not the table's layout.
    const int columns[TypedAlarmRule::FieldCount] = {LowColumn, HighColumn, HysteresisColumn,
                                                     NoReadingColumn};
    std::vector<TypedAlarmRule> rules;
    for (int row = 0; row < table_->rowCount(); ++row) {
        TypedAlarmRule rule;
        rule.sensorKey = table_->item(row, KeyColumn)->text().toStdString();
        for (int field = 0; field < TypedAlarmRule::FieldCount; ++field) {
            const QTableWidgetItem* item = table_->item(row, columns[field]);
            const QString text = item != nullptr ? item->text().trimmed() : QString();
            // An empty cell leaves its field as constructed. The row is still passed on when all
            // its cells are empty, so the result has one entry for each row, in row order.
            if (!text.isEmpty()) {
                rule.fields[field] = text.toStdString();
            }
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

QString AlarmSettingsDialog::ErrorText() const {
    return error_->text();
}

// Closes the dialog only after a successful save; otherwise it stays open, showing the problem.
void AlarmSettingsDialog::accept() {
    if (Save()) {
        QDialog::accept();
    }
}
