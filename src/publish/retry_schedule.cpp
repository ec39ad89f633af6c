/*
 * Yields reconnect waits that double up to a cap, each cut by random jitter.
 */
#include "publish/retry_schedule.h"

#include <QRandomGenerator>

#include <algorithm>

RetrySchedule::RetrySchedule(int firstMs, int longestMs)
    : firstMs_(std::max(1, firstMs))
    , longestMs_(std::max(firstMs_, longestMs))
    , nextMs_(firstMs_)
{
}

int RetrySchedule::next()
{
    const int wait = nextMs_;
    nextMs_ = int(std::min<qint64>(qint64(nextMs_) * 2, longestMs_));
    // For a wait of 1000, jitter is 0 to 100, so 900 to 1000 is returned.
    const int jitter = int(QRandomGenerator::global()->bounded(wait / 10 + 1));
    return wait - jitter;
}
