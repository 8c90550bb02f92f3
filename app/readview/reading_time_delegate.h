// Draws a reading's time as a person scanning the column wants it: the time of day alone for a
// reading of today, the date alone for an older one (a sensor gone quiet stands out). The whole
// date and time stay in the model, for copying, sorting and the cell's tooltip.
#pragma once

#include <QDate>
#include <QStyledItemDelegate>

class ReadingTimeDelegate : public QStyledItemDelegate {
  public:
    explicit ReadingTimeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    // `text` as the model gives it ("yyyy-MM-dd HH:mm:ss"), shown on `today`.
    static QString ShortText(const QString& text, const QDate& today);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
