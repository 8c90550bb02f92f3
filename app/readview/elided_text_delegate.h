// Draws a column's text cut where it says least when the column is too narrow for it: a tag's
// name in the middle (its revision stays). The whole text is the cell's tooltip.
#pragma once

#include <QStyledItemDelegate>

class ElidedTextDelegate : public QStyledItemDelegate {
  public:
    ElidedTextDelegate(Qt::TextElideMode mode, QObject* parent)
        : QStyledItemDelegate(parent), mode_(mode) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    Qt::TextElideMode mode_;
};
