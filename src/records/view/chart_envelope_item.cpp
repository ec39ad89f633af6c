/*
 * Draws a dense chart page as one min-to-max bar per pixel column, in the chart's own scene and
 * over its plot area, in place of a series with every point. The constructor ties the item to the
 * chart's plot rectangle and to both axes' ranges. setColumns and setStyle supply what to draw and
 * ask for a repaint. paint maps values through the value axis and column indexes through the plot
 * width. Nothing is drawn until a style other than None and at least one column are set.
 */
#include "records/view/chart_envelope_item.h"

#include <QChart>
#include <QLineF>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace {
// Just above the chart's series, which share one level.
constexpr qreal seriesLevel = 5.0;
} // namespace

ChartEnvelopeItem::ChartEnvelopeItem(QChart* chart, QValueAxis* ordinalAxis, QValueAxis* valueAxis)
    : QGraphicsItem(chart)
    , chart_(chart)
    , valueAxis_(valueAxis)
{
    // Half a level above the series, so the bars are painted over any series at the same place.
    setZValue(seriesLevel + 0.5);
    // Painting is clipped to the default shape, the bounding rectangle (the plot area), so bars
    // for values outside the axis range do not spill onto the axes.
    setFlag(QGraphicsItem::ItemClipsToShape);
    // plot_ is both the bounding rectangle and the drawing frame, so it is re-read when the chart
    // lays out again; an axis range change only alters the mapping and needs just a repaint. The
    // chart is the context, so these connections go with it.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { plotChanged(); });
    QObject::connect(valueAxis, &QValueAxis::rangeChanged, chart, [this] { update(); });
    QObject::connect(ordinalAxis, &QValueAxis::rangeChanged, chart, [this] { update(); });
    // Takes the plot area as it is now, since the signal reports only later changes.
    plotChanged();
}

void ChartEnvelopeItem::setColumns(std::vector<ChartPager::EnvelopeColumn> columns, int columnCount)
{
    columns_ = std::move(columns);
    // At least one, so xScale in paint never divides by zero.
    columnCount_ = std::max(columnCount, 1);
    update();
}

void ChartEnvelopeItem::setStyle(Style style, const QPen& pen, const QBrush& brush)
{
    style_ = style;
    pen_ = pen;
    brush_ = brush;
    update();
}

void ChartEnvelopeItem::plotChanged()
{
    // Must come before plot_ changes, because boundingRect returns plot_ and the scene needs the
    // old geometry first.
    prepareGeometryChange();
    plot_ = chart_->plotArea();
    update();
}

QRectF ChartEnvelopeItem::boundingRect() const
{
    return plot_;
}

void ChartEnvelopeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (style_ == Style::None || columns_.empty() || plot_.isEmpty())
        return;
    const double axisLow = valueAxis_->min();
    const double yTop = valueAxis_->max();
    // An empty, inverted or NaN range would give an infinite or negative scale, so nothing is
    // drawn.
    if (!(yTop > axisLow))
        return;
    const double yScale = plot_.height() / (yTop - axisLow);
    // Columns split the plot width evenly, and x takes a column's centre: with 400 px and 400
    // columns, column 10 sits at left + 10.5.
    const double xScale = plot_.width() / columnCount_;
    auto y = [&](double v) { return plot_.top() + (yTop - v) * yScale; };
    auto x = [&](int column) { return plot_.left() + (column + 0.5) * xScale; };

    // Each bar spans its column's extremes and, as a line through every
    // point would, half of the step to the neighbouring columns' points.
    QList<QLineF> bars;
    bars.reserve(qsizetype(columns_.size()) + 3);
    QList<QRectF> fill;
    for (size_t k = 0; k < columns_.size(); ++k) {
        const ChartPager::EnvelopeColumn& c = columns_[k];
        double high = c.maximum;
        double low = c.minimum;
        auto reach = [&](double v) {
            high = std::max(high, v);
            low = std::min(low, v);
        };
        // Example: the previous column's last value is 4 and this column's first is 8, so the
        // midpoint is 6. A column spanning 7..9 then reaches down to 6, where the neighbour's bar
        // reaches up to meet it.
        if (k > 0)
            reach((columns_[k - 1].last + c.first) / 2);
        if (k + 1 < columns_.size())
            reach((c.last + columns_[k + 1].first) / 2);
        const double top = y(high);
        bars.append(QLineF(x(c.column), top, x(c.column), y(low)));
        if (style_ == Style::Area)
            fill.append(QRectF(plot_.left() + c.column * xScale, top, xScale, plot_.bottom() - top));
    }

    painter->save();
    painter->setClipRect(plot_);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (style_ == Style::Area) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush_);
        // The fill goes first so the outline drawn afterwards lies on top of it.
        painter->drawRects(fill);
        // The outline closes the area down the first and last column and along the bottom.
        const double firstX = x(columns_.front().column);
        const double lastX = x(columns_.back().column);
        // The ends rise to the first column's first value and the last column's last value, where
        // a line through the points would begin and end.
        bars.append(QLineF(firstX, y(columns_.front().first), firstX, plot_.bottom()));
        bars.append(QLineF(lastX, y(columns_.back().last), lastX, plot_.bottom()));
        bars.append(QLineF(firstX, plot_.bottom(), lastX, plot_.bottom()));
    }
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(bars);
    painter->restore();
}
