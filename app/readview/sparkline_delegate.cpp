#include "app/readview/sparkline_delegate.h"

#include "app/readview/readings_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

void SparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index); // background, selection
    const QPolygonF points = index.data(ReadingsModel::SparklineRole).value<QPolygonF>();
    double low = 0;
    double high = 0;
    bool any = false;
    for (const QPointF& point : points) {
        if (std::isnan(point.y())) {
            continue;
        }
        low = any ? std::min(low, point.y()) : point.y();
        high = any ? std::max(high, point.y()) : point.y();
        any = true;
    }
    if (!any) {
        return;
    }
    const QRectF area = QRectF(option.rect).adjusted(3, 3, -3, -3);
    const double span = high > low ? high - low : 1;
    const double seconds = static_cast<double>(ReadingsModel::kSparklineMs) / 1000.0;
    const auto place = [&](const QPointF& point) {
        const double x = area.right() + point.x() / seconds * area.width();
        const double y = high > low ? area.bottom() - (point.y() - low) / span * area.height()
                                    : area.center().y();
        return QPointF(x, y);
    };
    QPainterPath path;
    bool open = false;
    for (const QPointF& point : points) {
        if (std::isnan(point.y())) {
            open = false;
            continue;
        }
        if (open) {
            path.lineTo(place(point));
        } else {
            path.moveTo(place(point));
            path.lineTo(place(point) + QPointF(0.5, 0)); // a lone point still shows
            open = true;
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->setPen(QPen(
        selected ? option.palette.highlightedText().color() : option.palette.text().color(), 1.2));
    painter->drawPath(path);
    painter->restore();
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), 120));
    return size;
}
