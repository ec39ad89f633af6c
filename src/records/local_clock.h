#pragma once

#include <QDateTime>

/**
 * The local date-time now, without asking the system for the zone on every
 * call: the UTC offset is asked once per UTC second and kept.
 *
 * With TZ unset, every local-time conversion makes the C library look at
 * /etc/localtime again, which is a noticeable cost per logged row while the
 * meter streams. An offset changes only on whole hours (daylight saving),
 * so the result is the same as QDateTime::currentDateTime(), and a change of
 * the system zone shows within a second.
 *
 * The date-times carry their offset (Qt::OffsetFromUTC), so reading their
 * offset or instant later costs no conversion either.
 */
class LocalClock {
public:
    /** The local date-time now. */
    QDateTime now();
    /** The local date-time at @p utcMsecs since the epoch. */
    QDateTime at(qint64 utcMsecs);

private:
    qint64 second_ = 0;
    int offsetSeconds_ = 0;
    bool known_ = false;
};
