/*
 * Two credit pools: live credits come from rowsAdded(), drain credits refill at drainRate_ a
 * second up to drainCap_, and spend() uses live credits first.
 */
#include "publish/publish_pace.h"

#include <algorithm>
#include <cmath>

PublishPace::PublishPace(int drainRate, int liveCap)
    : drainRate_(std::max(1, drainRate))
    // A tenth of a second's worth of backlog may go in one burst.
    , drainCap_(std::max(1.0, drainRate_ / 10))
    , liveCap_(std::max(1, liveCap))
    , drain_(drainCap_)
{
}

void PublishPace::rowsAdded(int count)
{
    live_ = std::min(liveCap_, live_ + std::max(0, count));
}

void PublishPace::refill(qint64 nowMs)
{
    // The first call only sets lastMs_. With rate 200 (cap 20), 50 ms adds 10 credits.
    if (lastMs_ >= 0 && nowMs > lastMs_)
        drain_ = std::min(drainCap_, drain_ + (nowMs - lastMs_) * drainRate_ / 1000.0);
    lastMs_ = std::max(lastMs_, nowMs);
}

int PublishPace::allowance(qint64 nowMs)
{
    refill(nowMs);
    return live_ + int(std::floor(drain_));
}

void PublishPace::spend(int rows)
{
    const int fromLive = std::min(live_, rows);
    live_ -= fromLive;
    drain_ = std::max(0.0, drain_ - (rows - fromLive));
}

int PublishPace::waitMs(qint64 nowMs)
{
    if (allowance(nowMs) > 0)
        return 0;
    // The time until drain reaches one credit: 0.4 at rate 200 gives ceil(0.6*1000/200) = 3 ms.
    return std::max(1, int(std::ceil((1.0 - drain_) * 1000.0 / drainRate_)));
}
