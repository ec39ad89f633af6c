/*
 * Packs per-row dates into runs of consecutive rows that share one date and UTC offset. set()
 * extends the last run or starts a new one, and dayOf() finds a row's run by binary search. Rows
 * must arrive in ascending order so the runs stay sorted.
 */
#include "records/row_stamps.h"

#include <algorithm>

RowStamps::RowStamps(const QList<QDateTime>& stamps)
{
    for (qsizetype row = 0; row < stamps.size(); ++row)
        set(row, stamps[row]);
}

void RowStamps::set(qint64 row, const QDateTime& stamp)
{
    // An invalid stamp, or a row at or before the last run's end, is dropped, keeping the runs
    // sorted and disjoint for lower_bound.
    if (!stamp.isValid() || (!runs_.empty() && row <= runs_.back().last))
        return;
    const Day day { stamp.date(), stamp.offsetFromUtc() };
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Rows 4 and 5 with the same date and offset become run {4,5}, but row 7 after them starts
        // a new run.
        if (last.last + 1 == row && last.day.date == day.date
            && last.day.offsetSeconds == day.offsetSeconds) {
            last.last = row;
            return;
        }
    }
    runs_.push_back({ row, row, day });
}

const RowStamps::Day* RowStamps::dayOf(qint64 row) const
{
    // The first run that ends at or after the row; it holds the row if it starts before it.
    const auto run = std::lower_bound(
        runs_.begin(), runs_.end(), row, [](const Run& r, qint64 wanted) { return r.last < wanted; });
    if (run == runs_.end() || run->first > row)
        return nullptr;
    return &run->day;
}
