// Paints a cell's sparkline (the model's SparklineRole) scaled to the cell: the time axis spans
// the points there are (at most the last hour, at least a minute), so a run of a few seconds is
// a line and not a dot; a measured value is a line broken where readings failed, a switch
// (StepsRole) a band that is filled where it was on.
#pragma once

#include <QStyledItemDelegate>

class SparklineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The seconds the sparkline of `points` spans: from its oldest point to its last (x = 0), no less
// than a minute, no more than the model's hour.
double SparklineSpanSeconds(const QPolygonF& points);
