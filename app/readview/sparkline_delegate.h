// Paints a cell's sparkline (the model's SparklineRole) as a thin line scaled to the cell, broken
// where readings failed.
#pragma once

#include <QStyledItemDelegate>

class SparklineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
