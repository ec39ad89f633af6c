#pragma once

#include "records/block_extremes.h"
#include "records/chart_pager.h"
#include "records/reading_statistics.h"
#include "records/records_snapshot.h"
#include "records/table_readings.h"

#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

/**
 * The rows of the records table as a trend over time, without any drawing:
 * one point per row, each at its moment (TableReadings) or at its row
 * number, with its value in its unit.
 *
 * Rows are cut into segments: a change of unit, of DC/AC or of the range
 * (the digits after the decimal mark) starts a new one, so a view never
 * joins readings that are not comparable. A point costs 12 bytes (its time
 * and its digits as displayed) plus a quarter byte of block extremes, and a
 * view of any size is reduced to one minimum and maximum per pixel column
 * from those blocks, as the dense chart does.
 */
class TrendSeries {
public:
    enum class Axis { Time, RowNumber };

    /** Rows [begin, end) of one unit and range. */
    struct Segment {
        qint64 begin = 0;
        qint64 end = 0;
        int quantity = -1; ///< index into quantities(); -1 for rows without a unit
        int decimals = -1; ///< digits after the decimal mark; -1 while only overloads were read
    };
    using Quantity = TableReadings::Unit;

    TrendSeries();
    ~TrendSeries();
    TrendSeries(const TrendSeries&) = delete;
    TrendSeries& operator=(const TrendSeries&) = delete;

    /** Forgets every row. */
    void clear();
    /**
     * Reads the rows of @p rows beyond those held: the table's newer state.
     * Call clear() first when the table was replaced or emptied.
     */
    void update(RecordsSnapshot rows);

    qint64 count() const { return qint64(digits_.size()); }
    const std::vector<Segment>& segments() const { return segments_; }
    const std::vector<Quantity>& quantities() const { return quantities_; }
    /** The segment holding row @p row. */
    const Segment& segmentOf(qint64 row) const;
    /** Whether any row has a time, and whether times lie on the calendar (some row has a date). */
    bool timed() const { return timed_; }
    bool onCalendar() const { return onCalendar_; }

    /** Position of row @p row on @p axis: milliseconds since 1970 UTC, or its row number from 1. */
    double x(qint64 row, Axis axis) const;
    /** Value of row @p row in its unit; none for an overload. */
    std::optional<double> value(qint64 row) const;
    /** The first row at or after @p x on @p axis (count() when none). */
    qint64 lowerBound(double x, Axis axis) const;
    /** The row nearest @p x on @p axis among rows [@p begin, @p end); -1 when the range is empty. */
    qint64 nearest(double x, Axis axis, qint64 begin = 0, qint64 end = -1) const;
    /** x of the first and the last row. */
    std::pair<double, double> xRange(Axis axis) const;
    /** Smallest and largest value of @p quantity's rows within [@p x0, @p x1]; none when it has no value
     * there. */
    std::optional<std::pair<double, double>> valueRange(int quantity, double x0, double x1, Axis axis) const;

    /**
     * The rows of @p segment within [@p x0, @p x1] reduced to @p columns pixel
     * columns: column c holds the rows from x0 + c (x1 - x0) / columns on.
     * Columns without a value are left out.
     */
    std::vector<ChartPager::EnvelopeColumn> envelope(
        const Segment& segment, double x0, double x1, int columns, Axis axis) const;

    /**
     * Statistics of the rows within [@p x0, @p x1], or of every row; the
     * numbers of the extremes are the rows' "No".
     */
    QList<ReadingStatistics::Summary> statistics(double x0, double x1, Axis axis) const;
    QList<ReadingStatistics::Summary> statistics() const;

    /** The record number "No" of row @p row. */
    qint64 number(qint64 row) const;
    /** The rows read, for exports. */
    const RecordsSnapshot& rows() const { return rows_; }

    /** Bytes held for the points beyond the table's own rows. */
    qint64 memoryBytes() const;

private:
    static constexpr qint32 kOverload = std::numeric_limits<qint32>::min();

    struct Keys {
        const std::vector<qint32>* digits = nullptr;
        qint64 minKey(size_t i) const
        {
            const qint32 d = (*digits)[i];
            return d == kOverload ? std::numeric_limits<qint64>::max() : d;
        }
        qint64 maxKey(size_t i) const
        {
            const qint32 d = (*digits)[i];
            return d == kOverload ? std::numeric_limits<qint64>::min() : d;
        }
    };

    void append(const TableReadings::Reading& reading);
    double scaled(qint32 digits, int decimals) const;
    QList<ReadingStatistics::Summary> statisticsOf(qint64 begin, qint64 end) const;
    /** @p summaries with the row positions of their extremes turned into record numbers. */
    QList<ReadingStatistics::Summary> numbered(QList<ReadingStatistics::Summary> summaries) const;

    RecordsSnapshot rows_;
    std::unique_ptr<TableReadings> readings_;
    std::vector<double> msecs_; ///< never decreasing: a step back in time is drawn at the time before
    std::vector<qint32> digits_;
    BlockExtremes<Keys> blocks_ { Keys { &digits_ } };
    std::vector<Segment> segments_;
    std::vector<Quantity> quantities_;
    bool timed_ = false;
    bool onCalendar_ = false;
    // The whole table's statistics, kept as rows come in; a unit's index there for each quantity.
    ReadingStatistics whole_;
    std::vector<int> wholeUnits_;
};
