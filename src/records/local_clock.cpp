/*
 * Gives local date-times that carry a cached UTC offset, recomputing the offset only when the UTC
 * second changes.
 */
#include "records/local_clock.h"

namespace {

qint64 secondOf(qint64 msecs)
{
    // Rounds toward minus infinity, so -1 ms falls in second -1 (not 0), as (-1 - 999) / 1000 =
    // -1.
    return msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
}

} // namespace

QDateTime LocalClock::now()
{
    return at(QDateTime::currentMSecsSinceEpoch());
}

QDateTime LocalClock::at(qint64 utcMsecs)
{
    const qint64 second = secondOf(utcMsecs);
    if (!known_ || second != second_) {
        // One conversion to local time; asking it for its offset would convert again.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMsecs);
        const qint64 wall = QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
        // For example, local wall time 15:00 at 14:00 UTC gives 3600000 ms, so an offset of 3600
        // seconds.
        offsetSeconds_ = int((wall - utcMsecs) / 1000);
        second_ = second;
        known_ = true;
    }
    return QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::OffsetFromUTC, offsetSeconds_);
}
