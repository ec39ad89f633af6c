/*
 * Keeps every chart point in one vector whose index 0 is a placeholder, beside a block summary of
 * minima and maxima that must receive each index in the order the vector grows. Page actions set
 * the page, the four button states, the caption and whether the view follows the last page, then
 * emit controlsChanged and pageChanged. The drawing queries turn the current page into an ordinal
 * range and reduce it to per-column minima and maxima through the block summary, so their cost
 * depends mostly on the pixel width.
 */
#include "records/chart_pager.h"

#include "records/whole_number.h"

#include <algorithm>

ChartPager::ChartPager(QObject* parent)
    : QObject(parent)
{
    clearPoints();
}

void ChartPager::clearPoints()
{
    // Both are emptied before the placeholder goes back in, so blocks_ again matches values_ from
    // index 0.
    values_.clear();
    blocks_.clear();
    values_.push_back(placeholderValue);
    blocks_.add(0);
}

void ChartPager::addPoint(double value)
{
    // The value goes in before blocks_.add, which reads it through values_ by its index.
    values_.push_back(value);
    const size_t index = values_.size() - 1;
    blocks_.add(index);
    if (followsLast_) {
        // With 100 per page, the point that brings the count, placeholder included, to 101 moves
        // the page from 1 to 2.
        page_ = pageCount();
        caption_ = QString::number(page_);
        emit controlsChanged();
    }
    emit pageChanged();
}

void ChartPager::BtNewClick()
{
    clearPoints();
    emit pageChanged();
}

int ChartPager::pageCount() const
{
    const qsizetype n = pointCount();
    if (pointsPerPage_ <= 0 || n == 0)
        return 1;
    // Rounds up: 250 points at 100 per page gives (250 + 99) / 100 = 3 pages.
    return int((n + pointsPerPage_ - 1) / pointsPerPage_);
}

void ChartPager::setPage(int page)
{
    page_ = std::clamp(page, 1, pageCount());
    emit pageChanged();
}

void ChartPager::setPointsPerPage(int count)
{
    // A negative count becomes 0, all points on one page.
    pointsPerPage_ = std::max(count, 0);
    if (page_ > pageCount())
        page_ = pageCount();
    // The caption names the page on show, so it moves with the page.
    caption_ = QString::number(page_);
    emit controlsChanged();
    emit pageChanged();
}

void ChartPager::MaxrecordExit(const QString& text)
{
    // parse runs first, so when it throws setPointsPerPage is never reached.
    setPointsPerPage(wholenumber::parse(text));
}

void ChartPager::finishPageAction(bool followsLast)
{
    followsLast_ = followsLast;
    caption_ = QString::number(page_);
    emit controlsChanged();
    emit pageChanged();
}

void ChartPager::BtFirstClick()
{
    page_ = 1;
    buttons_ = { false, false, true, true };
    finishPageAction(false);
}

void ChartPager::BTPreviousClick()
{
    // Already on page 1, only the buttons are put into their first-page state.
    if (page_ <= 1) {
        buttons_ = { false, false, true, true };
    } else {
        // The clamp matters after New, when page_ may lie beyond pageCount(): Previous then lands
        // on the last existing page.
        page_ = std::clamp(page_ - 1, 1, pageCount());
        buttons_.next = buttons_.last = true;
    }
    finishPageAction(false);
}

void ChartPager::BtNextClick()
{
    // Also taken when page_ lies beyond pageCount() after New, which then only disables Next and
    // Last.
    if (page_ >= pageCount()) {
        buttons_ = { true, true, false, false };
    } else {
        ++page_;
        buttons_.first = buttons_.previous = true;
    }
    finishPageAction(false);
}

void ChartPager::BTlastClick()
{
    page_ = pageCount();
    buttons_ = { true, true, false, false };
    finishPageAction(true);
}

void ChartPager::pageAfterReading()
{
    // Turning to the first page after every reading, as the paging step once
    // did, would keep the newest readings off the chart for good.
    if (!followsLast_)
        return;
    const PageButtons onLast { true, true, false, false };
    // Returning here keeps each reading from emitting both signals while nothing changes.
    if (page_ == pageCount() && buttons_ == onLast)
        return;
    page_ = pageCount();
    buttons_ = onLast;
    caption_ = QString::number(page_);
    emit controlsChanged();
    emit pageChanged();
}

ChartPager::PageButtons ChartPager::pageButtons() const
{
    PageButtons b = buttons_;
    // The hold masks the result without touching buttons_, so page actions go on updating it
    // during the hold.
    if (held_)
        b.next = b.last = false;
    return b;
}

void ChartPager::setNextAndLastHeld(bool held)
{
    held_ = held;
    if (!held)
        buttons_.next = buttons_.last = true;
    emit controlsChanged();
}

std::pair<double, double> ChartPager::pageXRange() const
{
    if (pointsPerPage_ <= 0)
        return { 0.0, double(std::max<qsizetype>(pointCount() - 1, 1)) };
    // Page 3 at 100 per page spans 200 to 300, whether or not 300 points exist.
    const double first = double(page_ - 1) * pointsPerPage_;
    return { first, first + pointsPerPage_ };
}

ChartPager::Extremes ChartPager::extremesIn(size_t begin, size_t end) const
{
    return blocks_.in(begin, end);
}

std::pair<size_t, size_t> ChartPager::pageIndexRange() const
{
    size_t begin = 0;
    size_t end = values_.size();
    if (pointsPerPage_ > 0) {
        // Clamping begin to the size gives an empty range for a page past the end; with 250
        // values, page 3 at 100 per page is [200, 250).
        begin = std::min(size_t(page_ - 1) * size_t(pointsPerPage_), end);
        end = std::min(begin + size_t(pointsPerPage_), end);
    }
    return { begin, end };
}

qsizetype ChartPager::pagePointCount() const
{
    const auto [begin, end] = pageIndexRange();
    return qsizetype(end - begin);
}

std::vector<ChartPager::EnvelopeColumn> ChartPager::pageEnvelope(int columns) const
{
    std::vector<EnvelopeColumn> envelope;
    const auto [begin, end] = pageIndexRange();
    if (begin == end || columns <= 0)
        return envelope;
    const auto [first, last] = pageXRange();
    const size_t origin = size_t(first);
    const size_t span = size_t(last - first);
    const size_t width = size_t(columns);
    envelope.reserve(width);
    for (size_t c = 0; c < width; ++c) {
        // Column c holds the ordinals whose position (i - origin) * width / span lies in [c, c + 1);
        // the last column also takes the right edge itself.
        const size_t from = std::max(origin + (c * span + width - 1) / width, begin);
        const size_t to = c + 1 == width ? end : std::min(origin + ((c + 1) * span + width - 1) / width, end);
        // Columns past the end of a partly filled page come out empty and are skipped.
        if (from >= to)
            continue;
        const Extremes e = extremesIn(from, to);
        envelope.push_back(
            { int(c), values_[e.minIndex], values_[e.maxIndex], values_[from], values_[to - 1] });
    }
    return envelope;
}

QList<QPointF> ChartPager::pagePoints(int pixelWidth) const
{
    const auto [begin, end] = pageIndexRange();
    const size_t count = end - begin;
    QList<QPointF> points;
    const size_t columns = size_t(std::max(pixelWidth, 1));
    if (count <= columns) {
        points.reserve(qsizetype(count));
        for (size_t i = begin; i < end; ++i)
            points.append(QPointF(double(i), values_[i]));
        return points;
    }
    points.reserve(qsizetype(2 * columns));
    for (size_t c = 0; c < columns; ++c) {
        // Splits the page evenly by count: 1000 points over 400 columns gives each column 2 or 3
        // points.
        const size_t from = begin + count * c / columns;
        const size_t to = begin + count * (c + 1) / columns;
        if (from == to)
            continue;
        const Extremes e = extremesIn(from, to);
        // Minimum and maximum go out in ordinal order so the line keeps its time order; one point
        // when they share an index.
        const size_t a = std::min(e.minIndex, e.maxIndex);
        const size_t b = std::max(e.minIndex, e.maxIndex);
        points.append(QPointF(double(a), values_[a]));
        if (b != a)
            points.append(QPointF(double(b), values_[b]));
    }
    return points;
}

void ChartPager::setValueRange(double minimum, double maximum)
{
    valueMin_ = minimum;
    valueMax_ = maximum;
    emit controlsChanged();
}

void ChartPager::ShowSeries(int index)
{
    // Any other index leaves no series active.
    activeSeries_ = (index == 0 || index == 1) ? index : -1;
    emit controlsChanged();
}
