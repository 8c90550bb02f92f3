// The alarm rules of every known sensor in one table: low and high limit, hysteresis and the
// no-reading time; an empty cell means none. Saving changes the rules' file in place (only the
// entries changed, numbers as typed, the person's comments and forms kept; never a file that
// does not load) and says what is wrong when it cannot.
#pragma once

#include "app/readview/alarms_text_edit.h"
#include "readings/alarm_rule.h"

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTableWidget;

class AlarmSettingsDialog : public QDialog {
  public:
    // `sensors`: key and description of each sensor the readings window shows; keys only in
    // `rules` get rows too.
    AlarmSettingsDialog(std::vector<std::pair<std::string, QString>> sensors,
                        const std::vector<AlarmRule>& rules, std::string path,
                        QWidget* parent = nullptr);

    // The rules the table holds, or an error naming the row and cell.
    bool ReadTable(std::vector<AlarmRule>* rules, QString* error) const;
    // Reads the table and writes the file; on failure the error is shown and false given back.
    bool Save();
    const std::vector<AlarmRule>& SavedRules() const { return saved_; }
    // Every row's cells as typed.
    std::vector<TypedAlarmRule> TypedRules() const;
    QTableWidget* Table() const { return table_; }
    QString ErrorText() const;

    void accept() override;

  private:
    std::string path_;
    std::vector<AlarmRule> saved_;
    QTableWidget* table_;
    QLabel* error_;
};
