/*
 * Marks acknowledged rows in place and pops the front run, moving the cursor to the last row
 * popped.
 */
#include "publish/in_flight_rows.h"

void InFlightRows::sent(qint64 cursor, int mid)
{
    rows_.push_back({ cursor, mid, false });
}

std::optional<qint64> InFlightRows::acknowledge(int mid)
{
    bool found = false;
    for (Row& row : rows_) {
        if (row.mid == mid && !row.acked) {
            row.acked = true;
            found = true;
            break;
        }
    }
    // Example: rows 5 and 6 are sent; acknowledging 6 only marks it, and acknowledging 5 then
    // returns 6.
    if (!found || !rows_.front().acked)
        return std::nullopt;
    while (!rows_.empty() && rows_.front().acked) {
        acknowledged_ = rows_.front().cursor;
        rows_.pop_front();
    }
    return acknowledged_;
}
