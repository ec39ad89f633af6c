/*
 * Keeps a compact, append-only copy of the table's readings for charting: per row a time as a
 * double and the displayed digits as a qint32, with the decimal places stored once per segment.
 * update reads only the rows beyond count() through one TableReadings, and append extends the
 * segments, the block extremes over the digits and the whole-table statistics together. Queries
 * map x to rows with lowerBound, then take minima and maxima over row ranges from the blocks and
 * scale digits by their segment's decimals. Range statistics are rebuilt from the stored points,
 * whole-table ones are kept as rows arrive, and both have their extremes renumbered to the rows'
 * "No".
 */
#include "records/trend_series.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by decimals from 0 to 15; scaled clamps into that range.
constexpr double kPowersOfTen[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
// The largest magnitude kept; its negative is one above kOverload, so a clamped value never reads
// as an overload.
constexpr qint64 kLargestDigits = std::numeric_limits<qint32>::max();

} // namespace

TrendSeries::TrendSeries() = default;
TrendSeries::~TrendSeries() = default;

void TrendSeries::clear()
{
    rows_ = RecordsSnapshot();
    readings_.reset();
    msecs_.clear();
    // clear() keeps capacity; shrink_to_fit hands the memory back.
    msecs_.shrink_to_fit();
    digits_.clear();
    digits_.shrink_to_fit();
    blocks_.clear();
    segments_.clear();
    quantities_.clear();
    timed_ = false;
    onCalendar_ = false;
    whole_.clear();
    wholeUnits_.clear();
}

void TrendSeries::update(RecordsSnapshot rows)
{
    // Rows read before any row had a date sit on day 0; once one has, they belong on its day.
    if (count() > 0 && !onCalendar_ && rows.stamps().firstDated() >= 0)
        clear();
    // Assigned before the reader is made or repointed, so the reader follows this member's current
    // snapshot.
    rows_ = std::move(rows);
    if (!readings_)
        readings_ = std::make_unique<TableReadings>(rows_);
    else
        readings_->follow(rows_);
    // A table without "Value" or "Unit" is never read; count stays 0.
    if (!readings_->hasReadings())
        return;
    onCalendar_ = rows_.stamps().firstDated() >= 0;
    const qint64 total = rows_.rowCount();
    // Grown by a quarter at a time, so that a point never holds more than about 15 bytes.
    if (size_t(total) > digits_.capacity()) {
        const size_t size = digits_.size();
        // First fill reserves exactly the row count; later growth is at least a quarter plus 4096:
        // at 100,000 rows and 100,001 in the table, max(100,001, 100,000 + 25,000 + 4,096) =
        // 129,096.
        const size_t capacity = size == 0 ? size_t(total) : std::max(size_t(total), size + size / 4 + 4096);
        msecs_.reserve(capacity);
        digits_.reserve(capacity);
    }
    // Only new rows, continuing the reader's ascending order.
    for (qint64 row = count(); row < total; ++row)
        append(readings_->read(row));
    // Copied after reading, since rows read here can add units.
    quantities_ = readings_->units();
}

void TrendSeries::append(const TableReadings::Reading& reading)
{
    const qint64 row = count();
    // A row without a time takes the previous row's, and max keeps msecs_ never decreasing, which
    // lowerBound's binary search depends on.
    double msecs = msecs_.empty() ? 0.0 : msecs_.back();
    if (reading.msecs) {
        if (!timed_) {
            // Rows before the first with a time are drawn at its time.
            std::fill(msecs_.begin(), msecs_.end(), double(*reading.msecs));
            timed_ = true;
        }
        msecs = std::max(msecs, double(*reading.msecs));
    }
    qint32 digits = kOverload;
    int decimals = -1;
    if (reading.value) {
        // Drops trailing digits until the digits fit in qint32, giving up one decimal each time:
        // 12,345,678,901 with 3 decimals becomes 1,234,567,890 with 2, then 123,456,789 with 1; at
        // 0 decimals the clamp takes over.
        qint64 d = reading.value->digits;
        decimals = reading.value->decimals;
        // Beyond nine digits only the leading ones can be drawn apart.
        while ((d > kLargestDigits || d < -kLargestDigits) && decimals > 0) {
            d /= 10;
            --decimals;
        }
        digits = qint32(std::clamp(d, -kLargestDigits, kLargestDigits));
    }
    Segment* last = segments_.empty() ? nullptr : &segments_.back();
    const bool sameQuantity = last && last->quantity == reading.unit;
    // A row joins the last segment when the unit matches and the decimals agree or either is
    // unknown, so an overload (-1) never splits a segment and an overload-only segment takes the
    // first decimals read.
    if (sameQuantity && (decimals < 0 || last->decimals < 0 || last->decimals == decimals)) {
        if (last->decimals < 0)
            last->decimals = decimals;
        last->end = row + 1;
    } else {
        segments_.push_back({ row, row + 1, reading.unit, decimals });
    }
    // Fed with the row position as the number; numbered turns it into "No" when the statistics are
    // read.
    if (reading.unit >= 0) {
        if (size_t(reading.unit) >= wholeUnits_.size())
            wholeUnits_.resize(size_t(reading.unit) + 1, -1);
        int& unit = wholeUnits_[size_t(reading.unit)];
        if (unit < 0) {
            const auto& q = readings_->units()[size_t(reading.unit)];
            unit = whole_.unitIndex(q.unit, q.acDc);
        }
        std::optional<double> v;
        if (reading.value)
            v = reading.value->value();
        whole_.addValue(unit, row, v, reading.msecs, reading.onCalendar);
    }
    msecs_.push_back(msecs);
    digits_.push_back(digits);
    // After the push, since the block keys read the digit from digits_.
    blocks_.add(size_t(row));
}

const TrendSeries::Segment& TrendSeries::segmentOf(qint64 row) const
{
    // Segments run back to back from row 0 in order, so the first whose end exceeds row holds it;
    // a row past the last falls back to the last segment.
    const auto it = std::upper_bound(
        segments_.begin(), segments_.end(), row, [](qint64 r, const Segment& s) { return r < s.end; });
    return it == segments_.end() ? segments_.back() : *it;
}

double TrendSeries::scaled(qint32 digits, int decimals) const
{
    // 12345 digits with 3 decimals gives 12.345; -1 decimals counts as 0.
    return double(digits) / kPowersOfTen[std::clamp(decimals, 0, 15)];
}

double TrendSeries::x(qint64 row, Axis axis) const
{
    return axis == Axis::RowNumber ? double(row + 1) : msecs_[size_t(row)];
}

std::optional<double> TrendSeries::value(qint64 row) const
{
    const qint32 d = digits_[size_t(row)];
    if (d == kOverload)
        return std::nullopt;
    return scaled(d, segmentOf(row).decimals);
}

qint64 TrendSeries::lowerBound(double x, Axis axis) const
{
    if (axis == Axis::RowNumber)
        return std::clamp<qint64>(qint64(std::ceil(x)) - 1, 0, count());
    // Binary search, valid because msecs_ never decreases.
    return qint64(std::lower_bound(msecs_.begin(), msecs_.end(), x) - msecs_.begin());
}

qint64 TrendSeries::nearest(double x, Axis axis, qint64 begin, qint64 end) const
{
    if (end < 0)
        end = count();
    if (begin >= end)
        return -1;
    // Checks the row before as well; on a tie the earlier row wins.
    const qint64 after = std::clamp(lowerBound(x, axis), begin, end - 1);
    if (after > begin && std::abs(this->x(after - 1, axis) - x) <= std::abs(this->x(after, axis) - x))
        return after - 1;
    return after;
}

std::pair<double, double> TrendSeries::xRange(Axis axis) const
{
    if (digits_.empty())
        return { 0, 0 };
    return { x(0, axis), x(count() - 1, axis) };
}

std::optional<std::pair<double, double>> TrendSeries::valueRange(
    int quantity, double x0, double x1, Axis axis) const
{
    std::optional<std::pair<double, double>> range;
    const qint64 first = lowerBound(x0, axis);
    // nextafter makes x1 inclusive: the bound is the first row strictly past x1.
    const qint64 last = lowerBound(std::nextafter(x1, INFINITY), axis);
    for (const Segment& s : segments_) {
        if (s.quantity != quantity || s.end <= first || s.begin >= last)
            continue;
        const qint64 from = std::max(s.begin, first);
        const qint64 to = std::min(s.end, last);
        const auto e = blocks_.in(size_t(from), size_t(to));
        // Overloads rank last for the minimum, so the minimum row is an overload only when every
        // row in the range is one.
        if (digits_[e.minIndex] == kOverload)
            continue;
        const double lo = scaled(digits_[e.minIndex], s.decimals);
        const double hi = scaled(digits_[e.maxIndex], s.decimals);
        range = range ? std::pair { std::min(range->first, lo), std::max(range->second, hi) }
                      : std::pair { lo, hi };
    }
    return range;
}

std::vector<ChartPager::EnvelopeColumn> TrendSeries::envelope(
    const Segment& segment, double x0, double x1, int columns, Axis axis) const
{
    std::vector<ChartPager::EnvelopeColumn> out;
    if (columns <= 0 || !(x1 > x0))
        return out;
    const double width = (x1 - x0) / columns;
    const qint64 first = std::max(segment.begin, lowerBound(x0, axis));
    const qint64 end = std::min(segment.end, lowerBound(std::nextafter(x1, INFINITY), axis));
    qint64 from = first;
    while (from < end) {
        // The column of the first remaining row; the next column starts at the first row at or
        // past its left edge, and the from + 1 floor makes every pass advance.
        const int c = std::clamp(int((x(from, axis) - x0) / width), 0, columns - 1);
        // The rows of column c: up to the first row at the next column's left edge.
        const qint64 to
            = c + 1 == columns ? end : std::clamp(lowerBound(x0 + (c + 1) * width, axis), from + 1, end);
        const auto e = blocks_.in(size_t(from), size_t(to));
        // Columns of overloads only are left out.
        if (digits_[e.minIndex] != kOverload) {
            // First and last non-overload rows of the column; both loops stop because the column
            // holds at least one value.
            qint64 a = from;
            while (digits_[size_t(a)] == kOverload)
                ++a;
            qint64 b = to - 1;
            while (digits_[size_t(b)] == kOverload)
                --b;
            out.push_back({ c, scaled(digits_[e.minIndex], segment.decimals),
                scaled(digits_[e.maxIndex], segment.decimals), scaled(digits_[size_t(a)], segment.decimals),
                scaled(digits_[size_t(b)], segment.decimals) });
        }
        from = to;
    }
    return out;
}

QList<ReadingStatistics::Summary> TrendSeries::statisticsOf(qint64 begin, qint64 end) const
{
    ReadingStatistics stats;
    std::vector<int> index(quantities_.size(), -1);
    for (const Segment& s : segments_) {
        // Rows without a unit take no part in the statistics.
        if (s.end <= begin || s.begin >= end || s.quantity < 0)
            continue;
        int& unit = index[size_t(s.quantity)];
        if (unit < 0)
            unit
                = stats.unitIndex(quantities_[size_t(s.quantity)].unit, quantities_[size_t(s.quantity)].acDc);
        for (qint64 row = std::max(s.begin, begin); row < std::min(s.end, end); ++row) {
            const qint32 d = digits_[size_t(row)];
            std::optional<double> v;
            if (d != kOverload)
                v = scaled(d, s.decimals);
            std::optional<qint64> msecs;
            // Without any time the statistics get no moments at all.
            if (timed_)
                msecs = qint64(msecs_[size_t(row)]);
            // The row's position for now; its "No" is looked up for the extremes below.
            stats.addValue(unit, row, v, msecs, onCalendar_);
        }
    }
    return numbered(stats.summaries());
}

QList<ReadingStatistics::Summary> TrendSeries::numbered(QList<ReadingStatistics::Summary> summaries) const
{
    for (auto& s : summaries) {
        if (s.count > 0) {
            // Two display-text lookups per unit rather than one per row.
            s.minimum.number = number(s.minimum.number);
            s.maximum.number = number(s.maximum.number);
        }
    }
    return summaries;
}

QList<ReadingStatistics::Summary> TrendSeries::statistics(double x0, double x1, Axis axis) const
{
    return statisticsOf(lowerBound(x0, axis), lowerBound(std::nextafter(x1, INFINITY), axis));
}

QList<ReadingStatistics::Summary> TrendSeries::statistics() const
{
    return numbered(whole_.summaries());
}

qint64 TrendSeries::number(qint64 row) const
{
    // Looked up by name on each call; a "No" whose text is not a whole number falls back to the
    // position from 1.
    const int field = rows_.fieldIndex(QStringLiteral("No"));
    if (field < 0)
        return row + 1;
    bool ok = false;
    const qint64 n = rows_.displayText(row, field).toLongLong(&ok);
    return ok ? n : row + 1;
}

qint64 TrendSeries::memoryBytes() const
{
    // Counts capacity rather than size, since reserved space is held too.
    return qint64(msecs_.capacity() * sizeof(double) + digits_.capacity() * sizeof(qint32)
        + blocks_.memoryBytes() + segments_.capacity() * sizeof(Segment));
}
