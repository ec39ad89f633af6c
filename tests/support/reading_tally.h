#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace testsupport {

/**
 * Counts published readings as a consumer would: every (run, no) received,
 * the duplicates, the rows missing, the rows out of order per meter, and the
 * delay from a reading's time to its arrival.
 *
 * A meter is the topic level before "reading"; a run's rows are numbered
 * from 1, so a number not received below the highest received is missing.
 * Order is judged on first arrivals: within a run, each new number must be
 * higher than every one before it.
 */
class ReadingTally {
public:
    struct Summary {
        qint64 received = 0; ///< messages, duplicates included
        qint64 unique = 0; ///< distinct (meter, run, no)
        qint64 duplicates = 0;
        qint64 missing = 0;
        qint64 outOfOrder = 0;
        qint64 unreadable = 0; ///< payloads without a run, a number or a time
        double delayMedianMs = 0; ///< over first arrivals
        double delayP99Ms = 0;
    };

    /** One message on @p topic, arrived at @p arrivedMs (milliseconds since the epoch). */
    void add(const QByteArray& topic, const QByteArray& payload, qint64 arrivedMs);
    Summary summary() const;

    /** The numbers of @p run that arrived more than once. */
    QSet<qint64> duplicated(const QString& run) const;
    /** The numbers of @p run in order of first arrival. */
    QList<qint64> firstArrivals(const QString& run) const;

private:
    struct Run {
        QHash<qint64, int> times; ///< arrivals per number
        QList<qint64> order; ///< numbers in order of first arrival
        qint64 highest = 0;
        qint64 outOfOrder = 0;
    };
    QHash<QString, Run> runs_; ///< by meter and run
    QList<double> delays_;
    qint64 received_ = 0;
    qint64 unreadable_ = 0;
};

} // namespace testsupport
