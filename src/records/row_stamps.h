#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>

#include <vector>

/**
 * The full local date-time of the logged rows of a records table, which the
 * table file cannot hold: its "Time" field keeps the time of day alone.
 *
 * Rows are logged in runs on one day at one UTC offset, so each run keeps
 * its day and offset once, and a row's date-time is that day at the row's
 * own time of day with that offset. A day costs a few bytes, not a row.
 * Rows outside every run (read from a table file) carry no date.
 */
class RowStamps {
public:
    /** The day and UTC offset a run of rows was logged on. */
    struct Day {
        QDate date;
        int offsetSeconds = 0;
    };

    RowStamps() = default;
    /** One stamp per row from the first; a null stamp dates nothing. */
    RowStamps(const QList<QDateTime>& stamps);

    /**
     * Row @p row was logged at @p stamp (a null stamp dates nothing). Rows
     * are given in ascending order; an earlier row is ignored.
     */
    void set(qint64 row, const QDateTime& stamp);
    /** Forgets every row (the table was emptied, replaced or closed). */
    void clear() { runs_.clear(); }

    /** The day and offset of @p row, or null when it carries no date. */
    const Day* dayOf(qint64 row) const;
    /** The first row that carries a date, or -1 when none does. */
    qint64 firstDated() const { return runs_.empty() ? -1 : runs_.front().first; }

private:
    struct Run {
        qint64 first;
        qint64 last;
        Day day;
    };
    std::vector<Run> runs_;
};
