/*
 * Draws a cell's readings as a small graph. A point's x is seconds before the right edge, so 0 is
 * at the right and older points are negative; a NaN y marks a failed reading. Painting takes the
 * value range and the time span from the points first, since the mapping to pixels needs both,
 * then draws filled bands for a switch or a broken line for other values.
 */
#include "app/readview/sparkline_delegate.h"

#include "app/readview/readings_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kShortestSpanSeconds = 60;

} // namespace

// Failed points do not count towards the oldest. An oldest x of -10 gives 60, -600 gives 600, and
// no points at all gives 60. std::clamp needs its bounds in order, so kSparklineMs must not fall
// below 60000.
double SparklineSpanSeconds(const QPolygonF& points) {
    double oldest = 0;
    for (const QPointF& point : points) {
        if (!std::isnan(point.y())) {
            oldest = std::min(oldest, point.x());
        }
    }
    const double hour = static_cast<double>(ReadingsModel::kSparklineMs) / 1000.0;
    return std::clamp(-oldest, kShortestSpanSeconds, hour);
}

void SparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index); // background, selection
    const QPolygonF points = index.data(ReadingsModel::SparklineRole).value<QPolygonF>();
    const bool steps = index.data(ReadingsModel::StepsRole).toBool();
    double low = 0;
    double high = 0;
    bool any = false;
    for (const QPointF& point : points) {
        if (std::isnan(point.y())) {
            continue;
        }
        // The first real value sets both bounds; starting from 0 would flatten values such as 20
        // to 22 against the top.
        low = any ? std::min(low, point.y()) : point.y();
        high = any ? std::max(high, point.y()) : point.y();
        any = true;
    }
    if (!any) {
        return;
    }
    if (steps) {
        low = 0; // off and on, whatever the last hour held
        high = 1;
    }
    const QRectF area = QRectF(option.rect).adjusted(3, 3, -3, -3);
    // Equal values leave no range to divide by; they are drawn at mid height instead.
    const double span = high > low ? high - low : 1;
    const double seconds = SparklineSpanSeconds(points);
    // With a span of 60 seconds, x = -30 lands halfway across the cell.
    const auto xOf = [&](double x) { return area.right() + x / seconds * area.width(); };
    const auto place = [&](const QPointF& point) {
        const double y = high > low ? area.bottom() - (point.y() - low) / span * area.height()
                                    : area.center().y();
        return QPointF(xOf(point.x()), y);
    };
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QColor ink =
        selected ? option.palette.highlightedText().color() : option.palette.text().color();
    painter->save();
    if (steps) {
        // A switch: a thin base line where it read, a filled band where it was on until its
        // next reading.
        QColor band = ink;
        band.setAlphaF(0.55);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF& point = points[i];
            if (std::isnan(point.y())) {
                continue;
            }
            // With no next reading, or a failed one, how long the state held is unknown, so the
            // band is a 1.5 pixel stub. Otherwise it is at least 1 pixel wide, so short states
            // stay visible.
            const bool last = i + 1 >= points.size() || std::isnan(points[i + 1].y());
            const double left = xOf(point.x());
            const double right = last ? left + 1.5 : std::max(left + 1, xOf(points[i + 1].x()));
            painter->fillRect(QRectF(left, area.bottom() - 1, right - left, 1), ink);
            if (point.y() != 0) {
                painter->fillRect(QRectF(left, area.top() + area.height() * 0.2, right - left,
                                         area.height() * 0.8),
                                  band);
            }
        }
        painter->restore();
        return;
    }
    QPainterPath path;
    bool open = false;
    for (const QPointF& point : points) {
        if (std::isnan(point.y())) {
            // The next good point starts a new piece, which leaves the gap.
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
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, 1.2));
    painter->drawPath(path);
    painter->restore();
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), 90));
    return size;
}
