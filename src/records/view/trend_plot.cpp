/*
 * Draws a TrendSeries as a trace over time or row number inside a visible window x0_..x1_ and a
 * value range y0_..y1_, and lets the user zoom, pan, box-zoom, follow the newest rows and read the
 * row under the pointer. Every change of the window goes through setView(), which keeps the width
 * positive and finite and refits the values unless yFixed_ holds them. seriesChanged() must be
 * called after the series grows or is replaced; it keeps quantity_, the window and cursorRow_
 * valid for the new data. render() is shared by paintEvent() and savePicture(), so the saved PNG
 * or SVG matches the screen.
 */
#include "records/view/trend_plot.h"

#include "records/safe_file_writer.h"
#include "records/trend_ticks.h"

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pixel margins around the plot: the left one holds value labels and the rotated unit, the bottom
// one tick labels and the axis title, and the top one the cursor read-out.
constexpr int kLeft = 72;
constexpr int kRight = 16;
constexpr int kTop = 26;
constexpr int kBottom = 52;
/** A wheel notch or a key press zooms by this much. */
constexpr double kZoomStep = 0.8;
/** Follow leaves this share of the width free right of the newest row. */
constexpr double kFollowMargin = 0.02;

// Trace colour, the fill for segments of another quantity, and the dashed mark where a segment
// starts.
const QColor kTraceColour(0, 90, 200);
const QColor kOtherUnitColour(225, 225, 225);
const QColor kMarkColour(200, 60, 0);

} // namespace

// Mouse tracking lets the cursor read-out follow the pointer without a button held; the opaque
// attribute holds because render() fills the whole widget white.
TrendPlot::TrendPlot(const TrendSeries& series, QWidget* parent)
    : QWidget(parent)
    , series_(series)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Width and height are clamped to at least 1 so the pixel mappings never divide by zero; at
// 320x200 this gives the rectangle 72,26 of size 232x122.
QRect TrendPlot::plotArea(const QSize& size)
{
    return QRect(
        kLeft, kTop, std::max(1, size.width() - kLeft - kRight), std::max(1, size.height() - kTop - kBottom));
}

// Linear map that relies on x1_ > x0_, which setView() keeps; with x0_ 0, x1_ 100 and a plot from
// 72 of width 232, x 50 lands at 188.
double TrendPlot::toPixel(double x, const QRect& plot) const
{
    return plot.left() + (x - x0_) / (x1_ - x0_) * plot.width();
}

double TrendPlot::fromPixel(double px, const QRect& plot) const
{
    return x0_ + (px - plot.left()) / plot.width() * (x1_ - x0_);
}

// Pads a range narrower than two pads so the window never has zero width: a single row n becomes
// n-0.5..n+0.5, and time gets 500 ms on each side.
std::pair<double, double> TrendPlot::fullRange() const
{
    auto [a, b] = series_.xRange(axis_);
    const double pad = axis_ == TrendSeries::Axis::Time ? 500.0 : 0.5;
    if (b - a < 2 * pad)
        return { a - pad, b + pad };
    return { a, b };
}

// A quantity index out of range falls back to that of the last segment, and an empty series has
// none (-1).
void TrendPlot::seriesChanged()
{
    const int quantities = int(series_.quantities().size());
    if ((quantity_ < 0 || quantity_ >= quantities) && !series_.segments().empty())
        quantity_ = series_.segments().back().quantity;
    if (series_.count() == 0)
        quantity_ = -1;
    if (showAll_ || series_.count() == 0) {
        std::tie(x0_, x1_) = fullRange();
    } else if (follow_) {
        const double width = x1_ - x0_;
        x1_ = fullRange().second + width * kFollowMargin;
        x0_ = x1_ - width;
    }
    fitValues();
    if (cursorRow_ >= series_.count())
        cursorRow_ = -1;
    update();
    emit viewChanged();
}

// Old x values mean nothing on another axis, so the whole range is shown and the cursor dropped.
void TrendPlot::setAxis(TrendSeries::Axis axis)
{
    if (axis_ == axis)
        return;
    axis_ = axis;
    showAll_ = true;
    cursorRow_ = -1;
    seriesChanged();
}

// Releases a value range fixed by a box zoom so the new quantity is fitted.
void TrendPlot::setQuantity(int quantity)
{
    quantity_ = quantity;
    yFixed_ = false;
    fitValues();
    update();
    emit viewChanged();
}

void TrendPlot::fitValues()
{
    if (yFixed_)
        return;
    const auto range = quantity_ >= 0 ? series_.valueRange(quantity_, x0_, x1_, axis_) : std::nullopt;
    if (!range) {
        y0_ = -1;
        y1_ = 1;
        return;
    }
    double lo = range->first;
    double hi = range->second;
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(lo) * 0.05, 1e-3);
    y0_ = lo - pad;
    y1_ = hi + pad;
}

void TrendPlot::setView(double x0, double x1)
{
    // Inverted, empty or non-finite windows are ignored, so x1_ > x0_ always holds.
    if (!(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1))
        return;
    // Never narrower than a millisecond or a tenth of a row.
    const double least = axis_ == TrendSeries::Axis::Time ? 1.0 : 0.1;
    if (x1 - x0 < least) {
        const double mid = (x0 + x1) / 2;
        x0 = mid - least / 2;
        x1 = mid + least / 2;
    }
    // Follow is dropped only when the new right edge moves left of both the current edge and the
    // newest row, so zooming at the right edge keeps following.
    if (follow_ && x1 < x1_ && x1 < fullRange().second)
        setFollow(false);
    x0_ = x0;
    x1_ = x1;
    showAll_ = false;
    fitValues();
    // Re-reads the row under the stored cursor x so the read-out stays current.
    if (cursorRow_ >= 0)
        setCursorAt(cursorX_);
    update();
    emit viewChanged();
}

// A factor below 1 narrows the window while the anchor x keeps its pixel: window 0..100, anchor 50
// and factor 0.8 give 10..90.
void TrendPlot::zoom(double factor, double x)
{
    if (follow_) {
        // Following, the newest rows stay at the right edge.
        const double right = x1_;
        setView(right - (x1_ - x0_) * factor, right);
        return;
    }
    setView(x - (x - x0_) * factor, x + (x1_ - x) * factor);
}

// Shifts by a share of the width; a move back in time stops following.
void TrendPlot::pan(double fraction)
{
    const double shift = (x1_ - x0_) * fraction;
    if (shift < 0)
        setFollow(false);
    setView(x0_ + shift, x1_ + shift);
}

// Boxes under 3 pixels either way are ignored, so a plain right click changes nothing.
void TrendPlot::zoomToBox(const QRect& box)
{
    const QRect plot = plotArea(size());
    const QRect r = box.normalized().intersected(plot);
    if (r.width() < 3 || r.height() < 3)
        return;
    const auto valueAt
        = [&](int py) { return y0_ + double(plot.bottom() - py) / plot.height() * (y1_ - y0_); };
    setFollow(false);
    const double a = fromPixel(r.left(), plot);
    const double b = fromPixel(r.right(), plot);
    const double top = valueAt(r.top());
    const double bottom = valueAt(r.bottom());
    // setView() refits the values, so the box's value range is set after it and then fixed; the
    // top pixel gives the higher value.
    yFixed_ = false;
    setView(a, b);
    y0_ = bottom;
    y1_ = top;
    yFixed_ = true;
    update();
}

// Shows all rows and fits the values again, discarding any fixed range.
void TrendPlot::home()
{
    yFixed_ = false;
    showAll_ = true;
    std::tie(x0_, x1_) = fullRange();
    fitValues();
    update();
    emit viewChanged();
}

void TrendPlot::setFollow(bool on)
{
    if (follow_ == on)
        return;
    follow_ = on;
    // With showAll_ set the window already spans all rows, so only a zoomed window jumps to the
    // newest rows, keeping its width.
    if (on && !showAll_) {
        const double width = x1_ - x0_;
        x1_ = fullRange().second + width * kFollowMargin;
        x0_ = x1_ - width;
        fitValues();
        update();
        emit viewChanged();
    }
    emit followChanged(on);
}

QString TrendPlot::valueTitle() const
{
    if (quantity_ < 0 || quantity_ >= int(series_.quantities().size()))
        return {};
    const auto& q = series_.quantities()[size_t(quantity_)];
    return ReadingStatistics::shownUnit(q.unit, q.acDc);
}

QString TrendPlot::timeTitle() const
{
    if (axis_ == TrendSeries::Axis::RowNumber)
        return tr("Row number");
    return series_.onCalendar() ? tr("Date and time") : tr("Time of day");
}

// Joins row number, time when the series is timed, and value with unit, separated by three spaces;
// a row without a value reads "overload", and negative decimals count as zero.
QString TrendPlot::readOut(double x) const
{
    const qint64 row = series_.nearest(x, axis_);
    if (row < 0)
        return {};
    const auto& segment = series_.segmentOf(row);
    QString unit;
    if (segment.quantity >= 0) {
        const auto& q = series_.quantities()[size_t(segment.quantity)];
        unit = ReadingStatistics::shownUnit(q.unit, q.acDc);
    }
    const auto v = series_.value(row);
    const QString value = v ? QString::number(*v, 'f', std::max(segment.decimals, 0)) : tr("overload");
    QStringList parts { tr("No %1").arg(series_.number(row)) };
    if (series_.timed())
        parts << TrendTicks::timeLabel(series_.x(row, TrendSeries::Axis::Time), series_.onCalendar());
    parts << (value + QLatin1Char(' ') + unit).trimmed();
    return parts.join(QStringLiteral("   "));
}

void TrendPlot::setCursorAt(double x)
{
    cursorX_ = x;
    const qint64 row = series_.nearest(x, axis_);
    // The signal fires only when the row under the cursor changes, not on every pixel moved.
    if (row != cursorRow_) {
        cursorRow_ = row;
        emit cursorChanged(readOut(x));
    }
    update();
}

void TrendPlot::drawSegments(QPainter& p, const QRect& plot) const
{
    drawnSegments_ = 0;
    // First row at or after x0_ and first row past x1_; nextafter makes a row exactly at x1_ count
    // as inside.
    const qint64 first = series_.lowerBound(x0_, axis_);
    const qint64 end = series_.lowerBound(std::nextafter(x1_, INFINITY), axis_);
    const auto& segments = series_.segments();
    // Finds the first segment ending after the first visible row; the loop stops at the first
    // segment starting past the window.
    auto s = std::upper_bound(segments.begin(), segments.end(), first,
        [](qint64 r, const TrendSeries::Segment& seg) { return r < seg.end; });
    if (s != segments.begin())
        --s; // the segment before may reach into the view
    const auto yOf = [&](double v) { return plot.bottom() - (v - y0_) / (y1_ - y0_) * plot.height(); };
    // One pixel wide: the raster engine draws it line by line, however the column bars zig-zag.
    const QPen trace(kTraceColour, 1);
    QPen mark(kMarkColour, 1, Qt::DashLine);
    for (; s != segments.end() && s->begin <= end; ++s) {
        const double left = toPixel(series_.x(s->begin, axis_), plot);
        // A segment of another quantity is a grey band, labelled with its unit when wider than 40
        // pixels.
        if (s->quantity != quantity_) {
            const double right = toPixel(series_.x(s->end - 1, axis_), plot);
            const QRectF band(left, plot.top(), std::max(1.0, right - left), plot.height());
            p.fillRect(band.intersected(plot), kOtherUnitColour);
            if (band.width() > 40 && s->quantity >= 0) {
                const auto& q = series_.quantities()[size_t(s->quantity)];
                p.setPen(Qt::darkGray);
                p.drawText(band.intersected(plot).adjusted(4, 4, -4, -4), Qt::AlignTop | Qt::AlignLeft,
                    ReadingStatistics::shownUnit(q.unit, q.acDc));
            }
        } else {
            // One entry per pixel column; each adds its first, minimum, maximum and last value, so
            // the polyline joins neighbouring columns at their real end points.
            const auto columns = series_.envelope(*s, x0_, x1_, plot.width(), axis_);
            if (!columns.empty()) {
                ++drawnSegments_;
                QPolygonF line;
                line.reserve(qsizetype(columns.size() * 4));
                for (const auto& c : columns) {
                    const double px = plot.left() + c.column + 0.5;
                    line << QPointF(px, yOf(c.first));
                    if (c.minimum != c.maximum)
                        line << QPointF(px, yOf(c.minimum)) << QPointF(px, yOf(c.maximum));
                    line << QPointF(px, yOf(c.last));
                }
                p.setPen(trace);
                // A single point would make an invisible polyline, so it is drawn as a small dot.
                if (columns.size() == 1 && columns.front().minimum == columns.front().maximum)
                    p.drawEllipse(line.front(), 2, 2);
                else
                    p.drawPolyline(line);
            }
        }
        // A new unit or range starts here.
        if (s->begin > 0 && left >= plot.left() && left <= plot.right()) {
            p.setPen(mark);
            p.drawLine(QPointF(left, plot.top()), QPointF(left, plot.bottom()));
            QPainterPath triangle;
            triangle.moveTo(left - 5, plot.top());
            triangle.lineTo(left + 5, plot.top());
            triangle.lineTo(left, plot.top() + 8);
            triangle.closeSubpath();
            p.fillPath(triangle, kMarkColour);
        }
    }
}

void TrendPlot::drawAxes(QPainter& p, const QRect& plot, const QSize& size) const
{
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    // Values.
    const auto yOf = [&](double v) { return plot.bottom() - (v - y0_) / (y1_ - y0_) * plot.height(); };
    // Value ticks come about one per 40 pixels, at least 2, each with a light grid line across the
    // plot.
    for (const auto& t : TrendTicks::valueTicks(y0_, y1_, std::max(2, plot.height() / 40))) {
        const double y = yOf(t.at);
        p.setPen(QColor(235, 235, 235));
        p.drawLine(QPointF(plot.left() + 1, y), QPointF(plot.right() - 1, y));
        p.setPen(Qt::black);
        p.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
        p.drawText(QRectF(0, y - fm.height() / 2.0, plot.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    // Time or row number.
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("00:00:00.000")) + 16;
    const int count = std::max(2, plot.width() / labelWidth);
    const auto ticks = axis_ == TrendSeries::Axis::RowNumber
        ? TrendTicks::rowTicks(x0_, x1_, count)
        : TrendTicks::timeTicks(x0_, x1_, count, series_.onCalendar());
    for (const auto& t : ticks) {
        const double x = toPixel(t.at, plot);
        p.setPen(QColor(235, 235, 235));
        p.drawLine(QPointF(x, plot.top() + 1), QPointF(x, plot.bottom() - 1));
        p.setPen(Qt::black);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        p.drawText(QRectF(x - labelWidth / 2.0, plot.bottom() + 5, labelWidth, 2 * fm.height()),
            Qt::AlignHCenter | Qt::AlignTop, t.label);
    }
    p.drawText(QRect(plot.left(), size.height() - fm.height() - 2, plot.width(), fm.height()),
        Qt::AlignHCenter, timeTitle());
    // The unit, across the left edge.
    p.save();
    // Turned a quarter left so the unit reads upwards, centred on the plot's height.
    p.translate(fm.height() / 2.0 + 2, plot.center().y());
    p.rotate(-90);
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(-plot.height() / 2.0, -fm.height() / 2.0, plot.height(), fm.height() + 2),
        Qt::AlignCenter, valueTitle());
    p.restore();
}

void TrendPlot::render(QPainter& p, const QSize& size) const
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const QRect plot = plotArea(size);
    // The trace is clipped to the plot and drawn without antialiasing; the axes come afterwards so
    // the frame lies over it.
    p.save();
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawSegments(p, plot);
    p.restore();
    drawAxes(p, plot, size);
    if (series_.count() == 0) {
        p.setPen(Qt::darkGray);
        p.drawText(plot, Qt::AlignCenter, tr("No readings"));
    }
    // The cursor line is drawn only inside the plot, while the read-out in the top margin shows
    // even when the row is out of view.
    if (cursorRow_ >= 0) {
        const double x = toPixel(series_.x(cursorRow_, axis_), plot);
        if (x >= plot.left() && x <= plot.right()) {
            p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        p.setPen(Qt::black);
        p.drawText(QRect(plot.left(), 4, plot.width(), kTop - 6), Qt::AlignLeft | Qt::AlignVCenter,
            readOut(series_.x(cursorRow_, axis_)));
    }
}

bool TrendPlot::savePicture(const QString& path, Picture kind, QString* error) const
{
    // At least 640x400 so a small widget still gives a legible picture; the bytes are built in
    // memory and handed to SafeFileWriter in one call.
    const QSize picture = size().expandedTo(QSize(640, 400));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (kind == Picture::Png) {
        QImage image(picture, QImage::Format_RGB32);
        QPainter p(&image);
        render(p, picture);
        p.end();
        if (!image.save(&buffer, "PNG")) {
            *error = tr("the picture could not be encoded");
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(picture);
        svg.setViewBox(QRect(QPoint(0, 0), picture));
        svg.setTitle(tr("Trend"));
        QPainter p(&svg);
        render(p, picture);
        p.end();
    }
    return SafeFileWriter::write(path, bytes, error);
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    render(p, size());
    // The translucent box is drawn only during a box drag.
    if (dragFrom_ && boxDrag_) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.fillRect(QRect(*dragFrom_, dragTo_).normalized(), QColor(0, 90, 200, 40));
        p.drawRect(QRect(*dragFrom_, dragTo_).normalized());
    }
}

void TrendPlot::wheelEvent(QWheelEvent* event)
{
    // 120 angle units make a notch; one notch forward zooms by 0.8 around the pointer, two by
    // 0.64, and one back by 1.25.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    zoom(std::pow(kZoomStep, notches), fromPixel(event->position().x(), plotArea(size())));
    event->accept();
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    // Right button or Shift with left starts a box; plain left starts a pan; other buttons are
    // ignored.
    boxDrag_ = event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() != Qt::LeftButton && !boxDrag_)
        return;
    dragFrom_ = event->position().toPoint();
    dragTo_ = *dragFrom_;
    // The pan is measured from the window at press time, so moves do not add up.
    dragX0_ = x0_;
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    const QRect plot = plotArea(size());
    const QPoint pos = event->position().toPoint();
    if (dragFrom_ && boxDrag_) {
        dragTo_ = pos;
        update();
    } else if (dragFrom_) {
        const double width = x1_ - x0_;
        // Dragging right gives a negative shift and shows earlier rows; moving back in time stops
        // following.
        const double shift = -double(pos.x() - dragFrom_->x()) / plot.width() * width;
        const double from = dragX0_ + shift;
        if (from < x0_)
            setFollow(false);
        setView(from, from + width);
    }
    // Runs on every move, with or without a button, thanks to mouse tracking.
    setCursorAt(fromPixel(pos.x(), plot));
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing ends any drag; only a box drag zooms.
    if (dragFrom_ && boxDrag_)
        zoomToBox(QRect(*dragFrom_, event->position().toPoint()));
    dragFrom_.reset();
    boxDrag_ = false;
    update();
}

void TrendPlot::leaveEvent(QEvent*)
{
    // Leaving the widget hides the cursor line and clears the read-out.
    cursorRow_ = -1;
    emit cursorChanged({});
    update();
}

void TrendPlot::keyPressEvent(QKeyEvent* event)
{
    // Plus or equals zooms in around the middle, minus out, arrows pan a tenth of the width, Home
    // shows all and F toggles follow; other keys go to QWidget.
    const double middle = (x0_ + x1_) / 2;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(kZoomStep, middle);
        break;
    case Qt::Key_Minus:
        zoom(1 / kZoomStep, middle);
        break;
    case Qt::Key_Left:
        pan(-0.1);
        break;
    case Qt::Key_Right:
        pan(0.1);
        break;
    case Qt::Key_Home:
        home();
        break;
    case Qt::Key_F:
        setFollow(!follow_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
